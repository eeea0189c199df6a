// The shipped legacy configuration document and the severities of the
// messages that decide whether a parse counts as good.
#include "baselib/ErrorTable.h"
#include "servicelib/Tag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kDialects[] = {"IBM_VISUAL_AGE_20", "IBM_VISUAL_AGE_32", "IBM_OS_DOS_60"};

Tag LoadShippedDocument() {
    Tag root;
    EXPECT_TRUE(root.Load(ZIVO_DATA_DIR "/legacy.xml"));
    return root;
}

// Each catalogue test reads its own table, so severity overrides left by
// other tests in the shared ErrorTable cannot mask the shipped values.
class PliParseShippedData : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(catalogue_.LoadCatalogue(ZIVO_DATA_DIR "/messages.txt")); }
    CMessageTable catalogue_;
};

// The severity reader asserts on a msg without num or sev and applies any
// number it is given, so every entry must be complete and name a catalogued
// message with a severity on the scale.
TEST_F(PliParseShippedData, EveryDialectHasWellFormedSeverityOverrides) {
    const Tag vaz = LoadShippedDocument()["VAZ"];
    for (const char* dialect : kDialects) {
        SCOPED_TRACE(dialect);
        const Tag overrides = vaz[dialect]["OverloadedDiagnostics"];
        ASSERT_FALSE(overrides.IsEmpty());
        for (const Tag& msg : overrides.Children()) {
            ASSERT_EQ(msg.Name(), "msg");
            ASSERT_TRUE(msg.HasAttr("num") && msg.HasAttr("sev"));
            EXPECT_TRUE(catalogue_.HasMessage(msg.Attr("num").toInt())) << msg.Attr("num").ToConstChar();
            const int severity = msg.Attr("sev").toInt();
            EXPECT_TRUE(severity >= 1 && severity <= 4) << severity;
        }
    }
}

// An embedment without Module or Entry is skipped without a word, so a typo
// there would silently turn EXEC parsing off; SQL goes to our SQL module.
TEST(PliParseLegacyDocument, EveryDialectEmbedsSqlThroughTheInProcessModule) {
    const Tag root = LoadShippedDocument();
    ASSERT_EQ(root.Name(), "Legacy");
    struct Key {
        const char* name;
        const char* value;
    };
    const Key sqlKeys[] = {
        {"Module", "SQL"}, {"Init", "SQLInit"}, {"Entry", "SQLParse"}, {"PostProcess", "SQLPostProcess"}};
    for (const char* dialect : kDialects) {
        SCOPED_TRACE(dialect);
        const Tag embedments = root["VAZ"][dialect]["Embedments"];
        ASSERT_FALSE(embedments.IsEmpty());
        for (const Tag& language : embedments.Children()) {
            SCOPED_TRACE(language.Name().ToConstChar());
            EXPECT_FALSE(language.Value("Module").isEmpty());
            EXPECT_FALSE(language.Value("Entry").isEmpty());
        }
        for (const Key& key : sqlKeys) EXPECT_EQ(embedments["SQL"].Value(key.name), key.value) << key.name;
    }
}

// By default nothing is forced on programs and no macro call is recorded,
// but both branches are there for a site to fill.
TEST(PliParseLegacyDocument, PreprocessorBranchesArePresentAndEmpty) {
    const Tag vaz = LoadShippedDocument()["VAZ"];
    for (const char* branch : {"ForcedMacros", "SaveMacroParams"}) {
        SCOPED_TRACE(branch);
        ASSERT_FALSE(vaz[branch].IsEmpty());
        EXPECT_TRUE(vaz[branch].Children().empty());
        EXPECT_TRUE(vaz[branch].Attributes().empty());
    }
}

// A kept construct warns, a failed one is an error: these decide whether a
// parse with them counts as good.
TEST_F(PliParseShippedData, DecidingMessagesHaveTheirSeverityAndArguments) {
    struct Case {
        int number;
        int severity;
        bool takesArgument;
    };
    const Case cases[] = {
        {5827, 2, false},  // a generated main procedure wraps the program
        {5951, 2, true},   // the standard file is implied
        {5807, 2, true},   // the EXEC statement is kept, its language unknown
        {5631, 3, true},   // the include member's text is missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(catalogue_.HasMessage(c.number));
        EXPECT_EQ(catalogue_.GetSeverity(c.number), c.severity);
        const std::string text = catalogue_.FormatMessage(c.number, "@ARG@").ToConstChar();
        EXPECT_EQ(text.find("@ARG@") != std::string::npos, c.takesArgument) << text;
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
    }
}

}  // namespace
