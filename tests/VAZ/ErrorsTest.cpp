/*
 * Checks that creating an ErrDescr records a message in the global ErrorTable, and that format and
 * MakeArgs build texts and argument lists correctly. The error tests read the table after each
 * step, so the order of constructions within a test determines the expected counts and indexes.
 */
#include "VAZ/Common/ErrDescr.h"

#include "baselib/ErrorTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class VAZErrors : public ::testing::Test {
protected:
    // The table is shared by the whole process: clearing it first makes the counts start at zero,
    // and clearing it afterwards keeps these messages out of other tests.
    void SetUp() override { ErrorTable->Reset(); }
    void TearDown() override { ErrorTable->Reset(); }
    const std::vector<ReportedMessage>& Reported() const { return ErrorTable->Messages(); }
};

TEST_F(VAZErrors, ConstructionReportsOnceWithItsPosition) {
    std::unique_ptr<ErrDescr> positioned(new ErrDescr(Pos(1, Coord(0, 10, 5, 0)), 5710, String("FOO"), 3));
    ASSERT_EQ(Reported().size(), 1u);
    // Refers into the table, so it is read before the next report is added further down.
    const ReportedMessage& m = Reported()[0];
    EXPECT_EQ(m.number, 5710);
    EXPECT_EQ(m.where.File(), 0);
    EXPECT_EQ(m.where.Line(), 10);
    EXPECT_EQ(m.where.Column(), 5);
    // The number 3 is stored as text, like the string argument before it.
    EXPECT_EQ(m.args, (MessageArgs{String("FOO"), String("3")}));
    EXPECT_EQ(positioned->GetNumber(), 5710);

    // Copying and assigning must not report again: the count stays at 1 and only the number is
    // carried over.
    ErrDescr copy(*positioned);
    copy = *positioned;
    EXPECT_EQ(Reported().size(), 1u);
    EXPECT_EQ(copy.GetNumber(), 5710);

    // Without a position or arguments the message still gets an entry, with a default coordinate
    // and an empty argument list.
    ErrDescr plain(5638);
    ASSERT_EQ(Reported().size(), 2u);
    EXPECT_EQ(Reported()[1].where, FileCoordinate());
    EXPECT_TRUE(Reported()[1].args.empty());
}

TEST_F(VAZErrors, FatalErrReportsEvenWhenNotThrown) {
    // The caller owns the returned object. Creating it is what reports, so the message is there
    // although nothing is thrown.
    std::unique_ptr<ErrDescr> fatal(FatalErr());
    ASSERT_NE(fatal, nullptr);
    EXPECT_EQ(fatal->GetNumber(), synmFatal);
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0].number, 5637);

    // Thrown by pointer; the handler owns it and needs only the number.
    try {
        throw new ErrDescr(5644, String("name"));
    } catch (ErrDescr* e) {
        std::unique_ptr<ErrDescr> owned(e);
        EXPECT_EQ(owned->GetNumber(), 5644);
    }
}

TEST(VAZFormat, FormatsAnyLength) {
    struct Case {
        String got;
        const char* expected;
    };
    // A doubled percent sign gives one, %5s pads "ab" on the left to five characters, and %-3d
    // pads 1 on the right to three.
    const Case cases[] = {
        {format(u"%%CONTROL (%s);", String("NOLIST")), "%CONTROL (NOLIST);"},
        {format(u"%d-%u-%c-%5s|%-3d|", -4, 7u, u'x', String("ab"), 1), "-4-7-x-   ab|1  |"},
        {format(u"plain"), "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, String(c.expected));

    // Long enough to show that the result is not cut to a short fixed buffer: 3000 characters plus
    // the two brackets make 3002.
    const String longText(3000, u'q');
    const String formatted = format(u"<%s>", longText);
    EXPECT_EQ(formatted.len(), 3002);
    EXPECT_EQ(formatted, String("<") + longText + ">");
}

TEST(VAZFormat, MakeArgsKeepsTheOrderAndTheTexts) {
    const char16_t* first = u"";
    // A named String, so that the text behind c_str() is still alive when args is compared.
    const String source("prog.pli");
    const auto args = MakeArgs(first, source.c_str());
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], first);
    EXPECT_EQ(args[1], source.c_str());
}

}  // namespace
