/*
 * Checks how the record I/O statements (READ, WRITE, REWRITE, DELETE, UNLOCK, LOCATE, FLUSH) read
 * their options, and then the option bookkeeping alone. The statement tests parse one statement
 * through the shared fixture and look at its messages, its node, or the keyword marks found again
 * in the statement's text. The last test fills an OptionSet directly and reads the results from
 * the global ErrorTable, which its fixture clears before and after.
 */
#include "IOStatementTestSupport.h"

#include "PliParse/Diagnostics.h"
#include "PliParse/OptionSet.h"
#include "PliParse/RecordIO.h"

namespace {

using io_test::IOStatementTest;
using io_test::Repr;

class RecordIO : public IOStatementTest {};

// Options in any order, the statement's own subset, conflicts that look only
// at the row of the option being added, and the required options.
TEST_F(RecordIO, OptionMessages) {
    // An expected entry is the message number and the word or sign it concerns, with #2 for the
    // second occurrence: in "READ FILE(F) FROM(R);" the second "(" is the one after FROM. Order
    // matters in the KEY and IGNORE pair: KEY before IGNORE is accepted, IGNORE before KEY raises
    // 5711.
    const io_test::MessageCase cases[] = {
        {"READ INTO(R) FILE(F);", ""},
        {"READ FILE(F) FROM(R);", "5782 FROM, 5780 (#2"},
        {"READ FILE(F) INTO(A) INTO(B);", "5685 INTO#2"},
        {"READ FILE(F) IGNORE(1) INTO(R);", "5711 INTO"},
        {"READ FILE(F) KEY(K) IGNORE(1);", ""},
        {"READ FILE(F) IGNORE(1) KEY(K);", "5711 KEY"},
        {"READ FILE(F) SET(P) EVENT(E);", "5711 EVENT"},
        {"READ FILE(F) INTO(R) NOLOCK;", "5783 READ"},
        {"READ FILE(F) INTO(R) KEY(K) NOLOCK;", ""},
        {"WRITE FILE(F) FROM(R) NOLOCK;", "5782 NOLOCK"},
        {"WRITE FILE(F) KEYFROM(K) KEYTO(T) FROM(R);", "5711 KEYTO"},
        {"WRITE FILE(F);", "5784 WRITE"},
        {"REWRITE FILE(F) FROM(R) KEY(K) EVENT(E);", ""},
        {"REWRITE FILE(F) INTO(R);", "5782 INTO, 5780 (#2"},
        {"DELETE KEY(K);", "5781 DELETE"},
        {"DELETE FILE(F) KEY(K) X;", "5780 X"},
        {"UNLOCK FILE(F);", "5785 UNLOCK"},
        {"LOCATE B FILE(F) SET(P) KEYFROM(K);", ""},
        {"READ FILE F;", "5738 F"},
        {"READ FILE(F) KEY(K;", "5739 ;"},
        {"FLUSH FILE(*);", ""},
        {"FLUSH FILE(F) X;", "5780 X"},
        {"FLUSH F;", "5933 F"},
    };
    RunMessageCases(cases);
}

TEST_F(RecordIO, ReadKeepsEveryOptionWithItsWord) {
    // Kept in a variable because ExpectMarkAt looks up the option word in this same text.
    const std::string statement = "READ FILE(F) SET(P) KEY(K+1) NOLOCK;";
    auto* read = Single<CpliRead>(statement);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Repr(read->GetFile()), "F");
    EXPECT_EQ(Repr(read->GetSet()), "P");
    // The key is the expression K+1, not a plain name, so just its presence is checked.
    EXPECT_NE(read->GetKey(), nullptr);
    EXPECT_TRUE(read->nolock);
    // An option that was not written leaves both its value null and its keyword mark unset.
    EXPECT_EQ(read->GetInto(), nullptr);
    EXPECT_FALSE(read->KeyInto.Present());
    ExpectMarkAt(read->GetKeySet(), statement, "SET");
    ExpectMarkAt(read->GetKeyKey(), statement, "KEY");
    ExpectMarkAt(read->Semicolon, statement, ";");
    // The statement's own keyword is the dispatcher's.
    EXPECT_FALSE(read->GetKeyRead().Present());
    // SET declares its pointer and FILE its file where they are not declared.
    EXPECT_EQ(ContextualAttributes("P"), "AUTOMATIC POINTER");
    EXPECT_EQ(ContextualAttributes("F"), "EXTERNAL FILE");
}

// A repeated option is reported as 5685, but unlike the failures in FailedStatementsBuildNoNode it
// does not drop the statement. The value and the keyword mark must both move to the second INTO,
// so that they stay a pair.
TEST_F(RecordIO, RepeatedOptionKeepsTheLastArgument) {
    const std::string statement = "READ FILE(F) INTO(A) INTO(B);";
    auto* read = Single<CpliRead>(statement);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Repr(read->GetInto()), "B");
    ExpectMarkAt(read->KeyInto, statement, "INTO", 2);
}

TEST_F(RecordIO, StatementNodes) {
    auto* write = Single<CpliWrite>("WRITE FILE(F) FROM(R) KEYFROM(K) EVENT(E);");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(Repr(write->GetFrom()), "R");
    EXPECT_EQ(Repr(write->GetKeyfrom()), "K");
    EXPECT_EQ(Repr(write->GetEvent()), "E");
    EXPECT_EQ(ContextualAttributes("E"), "EVENT");

    auto* locate = Single<CpliLocate>("LOCATE B FILE(F) SET(P);");
    ASSERT_NE(locate, nullptr);
    EXPECT_EQ(Repr(locate->GetBasedVar()), "B");
    EXPECT_EQ(Repr(locate->GetFile()), "F");
    EXPECT_EQ(Repr(locate->GetSet()), "P");
    // The based variable follows LOCATE directly, without a keyword of its own. The node also
    // leaves its semicolon unmarked, whereas UNLOCK below marks it.
    EXPECT_FALSE(locate->KeyBasedVar.Present());
    EXPECT_FALSE(locate->Semicolon.Present());

    auto* unlock = Single<CpliUnlock>("UNLOCK FILE(F) KEY(K);");
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(Repr(unlock->GetKey()), "K");
    EXPECT_TRUE(unlock->Semicolon.Present());

    auto* flush = Single<CpliFlush>("FLUSH FILE(*);");
    ASSERT_NE(flush, nullptr);
    EXPECT_TRUE(flush->GetFile() && flush->GetFile()->IsKindOf(CpliAsterisk::ClassMark()));
    // The mark stays unset although FILE is written in the statement.
    EXPECT_FALSE(flush->KeyFile.Present());
}

// Searches the flattened tree for the common base class, so a leftover node of any I/O statement
// type fails the case.
TEST_F(RecordIO, FailedStatementsBuildNoNode) {
    for (const char* statement : {"DELETE KEY(K);", "READ FILE(F) FROM(R);", "LOCATE ;", "FLUSH FILE(F) X;"}) {
        SCOPED_TRACE(statement);
        ParseStatement(statement);
        for (CNode* node : Flattened())
            EXPECT_FALSE(node->IsKindOf(CpliIOStatement::ClassMark())) << node->Name();
    }
}

// The option bookkeeping on its own.
class OptionSetTest : public ::testing::Test {
protected:
    // ErrorTable is shared by the tests, and the test below reads its messages by index, so it has
    // to start empty.
    void SetUp() override {
        ErrorTable->Reset();
        ResetDiagnostics();
    }
    void TearDown() override { ErrorTable->Reset(); }
};

TEST_F(OptionSetTest, DuplicatesAndOneWayConflicts) {
    static const char16_t* const words[] = {u"A", u"B", u"C"};
    // One row per option, indexed like words. A row names the options that may not already be
    // present when that option is added, so the relation works in one direction only.
    const _int256_ conflicts[] = {{}, OptionBits({0, 2}), {}};  // B may not follow A or C
    OptionSet set(conflicts, words, 3);
    const Pos at(1, Coord(0, 4, 7, 7));

    // Add returns true just when the option is new and free of conflicts. After A and C are in,
    // adding B meets its row {0, 2}, finds both present and reports 'A' 'C'; B is then left out of
    // the set.
    EXPECT_TRUE(set.Add(0, at));
    EXPECT_FALSE(set.Add(0, at));  // duplicate
    EXPECT_TRUE(set.Add(2, at));
    EXPECT_FALSE(set.Add(1, at));  // conflicts with A and C
    EXPECT_FALSE(set.Has(1));
    EXPECT_TRUE(set.Has(0) && set.Has(2));

    const auto& reported = ErrorTable->Messages();
    // Stops on a wrong count, since the checks below index both messages.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].number, 5685);
    EXPECT_EQ(reported[0].args.at(0), String("A"));
    EXPECT_EQ(reported[1].number, 5711);
    EXPECT_EQ(reported[1].args.at(0), String("B"));
    EXPECT_EQ(reported[1].args.at(1), String("'A' 'C'"));
    EXPECT_EQ(reported[1].text, String("B conflicts with 'A' 'C'."));  // one blank

    // The conflict row of C is empty: A before C is no conflict.
    EXPECT_TRUE(set.Conflicts(2).IsNull());
    EXPECT_EQ(set.ConflictText(_int256_()), String(""));
}

}  // namespace
