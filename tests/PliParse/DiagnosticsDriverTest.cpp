// Messages of whole parses: the dialect's severities, one message per fault
// and position, positions of messages about generated names, and texts that
// stay on one line.
#include "ParseTestSupport.h"

#include "PliParse/Declarations/DefaultRules.h"
#include "servicelib/Tag.h"

#include <algorithm>

namespace {

// A parse under a legacy document of the test's own, written into the
// project folder; the shipped document and the catalogue's severities are
// back in force afterwards.
class PliParseDialectSeverities : public ParseTest {
protected:
    void SetUp() override {
        ParseTest::SetUp();
        savedLegacyName_ = cfg->GetLegacyFileName();
    }
    void TearDown() override {
        ErrorTable->ClearSeverityOverrides();
        Legacy = Tag();
        cfg->SetLegacyFileName(savedLegacyName_);
        ParseTest::TearDown();
    }

    void UseLegacyDocument(const std::string& text) {
        const std::filesystem::path path = project_ / "legacy.xml";
        std::ofstream(path, std::ios::binary) << text;
        Legacy = Tag();  // read again on the next parse
        cfg->SetLegacyFileName(String(path.string()));
    }

    static int SeverityOf(int number) {
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == number) return m.severity;
        return 0;
    }

private:
    String savedLegacyName_;
};

}  // namespace

// The dialect elements stand under VAZ, as in the shipped document: an
// undeclared name (5822, a warning) raised to an error makes the parse bad;
// the ON condition's error lowered to information leaves it good.
TEST_F(PliParseDialectSeverities, TheDriverAppliesTheDialectsOverrides) {
    UseLegacyDocument(
        "<Legacy><VAZ><IBM_VISUAL_AGE_20><OverloadedDiagnostics>"
        "<msg num='5822' sev='3'/><msg num='5790' sev='1'/>"
        "</OverloadedDiagnostics></IBM_VISUAL_AGE_20></VAZ></Legacy>");
    Parse("T: PROC OPTIONS(MAIN);\n  X = 1;\nEND T;\n");
    EXPECT_EQ(SeverityOf(5822), sevError);
    ASSERT_NE(program_, nullptr);
    EXPECT_EQ(program_->ParseStatus, CpliProgram::Bad);

    Parse("T: PROC OPTIONS(MAIN);\n  DCL X FIXED;\n  ON NOSUCH X = 1;\nEND T;\n");
    EXPECT_EQ(SeverityOf(5790), sevInformation);
    EXPECT_EQ(program_->ParseStatus, CpliProgram::Good);
}

// Another dialect's overrides do not apply.
TEST_F(PliParseDialectSeverities, OnlyTheConfiguredDialectCounts) {
    UseLegacyDocument(
        "<Legacy><VAZ><IBM_OS_DOS_60><OverloadedDiagnostics><msg num='5822' sev='3'/>"
        "</OverloadedDiagnostics></IBM_OS_DOS_60></VAZ></Legacy>");
    Parse("T: PROC OPTIONS(MAIN);\n  X = 1;\nEND T;\n");
    EXPECT_EQ(SeverityOf(5822), sevWarning);
}

namespace {

using PliParseMessages = ParseTest;

}  // namespace

// One fault, one message: an END that closes nothing, and the program-level
// statement of a multiple assignment (5827 once, not once per target).
TEST_F(PliParseMessages, AFaultIsReportedOncePerPosition) {
    Parse("T: PROC OPTIONS(MAIN);\nEND T;\nEND Q;\n");
    EXPECT_EQ(CountOf(5709), 1);

    Parse("A, B = 1;\n");
    EXPECT_EQ(CountOf(5827), 1);
}

// The implied standard file of ON ENDFILE stands on the statement that
// implied it, so its implicit declaration is reported there, not at 1:1.
TEST_F(PliParseMessages, AnImpliedStandardFileIsReportedAtItsStatement) {
    Parse("T: PROC OPTIONS(MAIN);\n  DCL X FIXED;\n  ON ENDFILE X = 1;\nEND T;\n");
    EXPECT_EQ(messages, (std::vector<std::string>{"5951 3:7", "5934 3:7"}));
}

// The temporary of a multiple assignment (_0) stands on the expression it
// holds; at program level only the written statement is reported (5827),
// never a generated one at a made-up position.
TEST_F(PliParseMessages, GeneratedNamesStandAtTheirStatement) {
    Parse("A, B = X + 1;\n");
    EXPECT_EQ(messages, (std::vector<std::string>{"5827 1:2", "5822 1:9", "5822 1:2", "5822 1:5"}));
    const CpliDeclareStatement* temporary = nullptr;
    for (CSeqIterator it(Statements()); it; ++it)
        if (auto* declaration = NodeIf<CpliDeclareStatement>(*it)) temporary = declaration;
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->NodeStart(), FileCoordinate(0, 0, 8));  // X + 1
}

// A control character taken from the source shows escaped in the message.
TEST_F(PliParseMessages, AControlCharacterFromTheSourceIsEscaped) {
    Parse("T: PROC OPTIONS(MAIN);\n  GO \x0b X;\nEND T;\n");
    ASSERT_FALSE(ErrorTable->Messages().empty());
    for (const ReportedMessage& m : ErrorTable->Messages()) {
        const std::u16string_view text = m.text.view();
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20; }))
            << m.number << " " << m.text.ToConstChar();
    }
}

// A dump name that would leave the project folder is refused with 1002, as
// the preprocessor's output name is, and nothing is written.
TEST_F(PliParseMessages, ARefusedDumpNameIsReported) {
    CpliProgram* program = Parse("T: PROC OPTIONS(MAIN);\nEND T;\n");
    ErrorTable->Reset();
    DumpDefaults(program, String("../outside.xml"));
    TreeXMLDump(program, u"/tmp/outside.xml");
    EXPECT_EQ(Numbers(), (std::vector<int>{1002, 1002}));
    EXPECT_FALSE(std::filesystem::exists(project_.parent_path() / "outside.xml"));
}

// What the system says it ignores is a warning: it does not make a program bad.
TEST_F(PliParseMessages, IgnoredTextLeavesTheProgramGood) {
    struct Case {
        const char* what;
        const char* source;  // shifted to column 2
        int message;
    };
    const Case cases[] = {
        {"%PROCESS right of column 1", "%PROCESS MARGINS(2,72);\nT: PROC;\nEND T;\n", 5991},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Parse(c.source), nullptr);
        EXPECT_EQ(Numbers(), std::vector<int>{c.message});
        EXPECT_EQ(ErrorTable->Messages().front().severity, sevWarning);
        EXPECT_EQ(program_->ParseStatus, CpliProgram::Good);
    }
}
