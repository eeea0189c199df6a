/*
 * Exercises the message catalogue and the table that records reported messages. The fixture tests
 * load a small catalogue into a new table, report through Error, Critical, ErrorSev or ReportText,
 * and then read back the records, counts and listener calls. The later tests cover catalogue
 * parsing, the shipped catalogue, the process-wide ErrorTable and comment headers. Suspension,
 * severity overrides and the dropping of repeats are state within a table, so the order of calls
 * inside a test matters.
 */
#include "baselib/ErrorTable.h"

#include "baselib/DataPath.h"
#include "baselib/Node.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

// Each entry is number, tab, severity, tab, text; comment and blank lines are skipped. Severities
// run from 1 (information) to 4 (critical), so 10 is an error, 11 a warning and 12 a critical.
// Entry 13 holds backslash escapes as typed in a catalogue file, not real line breaks or tabs.
constexpr const char* kCatalogue =
    "# test catalogue\n"
    "\n"
    "10\t3\tName %1 at %2\n"
    "11\t2\tJust a warning\n"
    "12\t4\tGiving up on %1\n"
    "13\t1\tLine one\\nline two\\tand \\\\ a backslash\n";

// GoogleTest builds a new fixture for each test, so messages, overrides and suspensions do not
// carry over from one test to the next.
class BaselibErrorTable : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> problems;
        // A fatal failure here keeps the test body from running against a half-loaded catalogue.
        ASSERT_TRUE(table.LoadCatalogueText(kCatalogue, "test", &problems));
        ASSERT_TRUE(problems.empty());
    }
    CErrorTable table;
};

TEST_F(BaselibErrorTable, FormatsArgumentsMissingOrExtra) {
    struct Case {
        int number;
        MessageArgs args;
        const char* expected;
    } cases[] = {
        {10, {"X", "5"}, "Name X at 5"},
        {10, {"X"}, "Name X at "},                 // missing argument: empty
        {10, {}, "Name  at "},
        {10, {"X", "5", "extra"}, "Name X at 5"},  // extra arguments ignored
        {10, {"%2", "y"}, "Name %2 at y"},         // an argument is never a format
        {13, {}, "Line one\nline two\tand \\ a backslash"},
        {99, {}, "Message 99"},                    // unknown number keeps its arguments
        {99, {"a", "b"}, "Message 99: a, b"},
    };
    // The "%2" row guards against substituting in several passes: replacing %1 first and then
    // scanning the result again would give "Name y at y".
    for (const Case& c : cases) {
        EXPECT_EQ(table.vFormatMessage(c.number, c.args).ToConstChar(), c.expected) << c.number;
    }
    // FormatMessage turns mixed argument types into text itself, while vFormatMessage takes a
    // ready list. GetMessage returns the text with its placeholders untouched.
    EXPECT_EQ(table.FormatMessage(10, "X", 42).ToConstChar(), "Name X at 42");
    EXPECT_EQ(table.FormatMessage(10, String(u"\u00e9"), -1).ToConstChar(), "Name \u00e9 at -1");
    EXPECT_EQ(table.GetMessage(10).ToConstChar(), "Name %1 at %2");
}

TEST_F(BaselibErrorTable, SeverityOverrideDecidesCountsAndSurvivesReset) {
    EXPECT_EQ(table.GetSeverity(10), sevError);
    EXPECT_EQ(table.GetSeverity(11), sevWarning);
    EXPECT_EQ(table.GetSeverity(99), sevError);  // unknown numbers count as errors

    table.SetSeverity(11, sevCritical);
    table.SetSeverity(10, 9);  // clamped to the scale
    EXPECT_EQ(table.GetSeverity(11), sevCritical);
    EXPECT_EQ(table.GetSeverity(10), sevCritical);

    // Reset drops recorded messages but keeps overrides. Number 11 is a warning in the catalogue,
    // yet the next report counts as critical.
    table.Reset();
    table.Error(FileCoordinate(0, 1, 1), 11);
    EXPECT_TRUE(table.WereCriticals());
    ASSERT_EQ(table.Messages().size(), 1u);
    EXPECT_EQ(table.Messages()[0].severity, sevCritical);

    // Only this call brings back the catalogue's own severity.
    table.ClearSeverityOverrides();
    EXPECT_EQ(table.GetSeverity(11), sevWarning);
}

TEST_F(BaselibErrorTable, CountsBySeverity) {
    struct Case {
        std::vector<int> severities;
        bool errors, criticals;
    } cases[] = {
        {{}, false, false},
        {{sevInformation, sevWarning}, false, false},
        {{sevWarning, sevError}, true, false},
        {{sevCritical}, true, true},  // a critical is an error too
    };
    for (const Case& c : cases) {
        // Without this the counts of one row would carry into the next.
        table.Reset();
        // ErrorSev uses the severity passed in, not the 3 that the catalogue gives number 10.
        // Reports within a row share number, position and text, and differ in severity, so none is
        // dropped as a repeat.
        for (int severity : c.severities) table.ErrorSev(FileCoordinate(), severity, 10, "a");
        EXPECT_EQ(table.WereErrors(), c.errors) << c.severities.size();
        EXPECT_EQ(table.WereCriticals(), c.criticals) << c.severities.size();
        EXPECT_EQ(table.Messages().size(), c.severities.size());
    }
}

TEST_F(BaselibErrorTable, RecordsNumberPositionArgumentsAndText) {
    const FileCoordinate at(2, 30, -1);
    table.Error(at, 10, "id", 7);
    table.Critical(at, 12, "x");
    table.ReportText(at, 10, sevWarning, "queued %1 text");  // kept as it is

    const auto& m = table.Messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].number, 10);
    EXPECT_EQ(m[0].where, at);
    EXPECT_EQ(m[0].args, (MessageArgs{"id", "7"}));
    EXPECT_EQ(m[0].text.ToConstChar(), "Name id at 7");
    EXPECT_EQ(m[1].severity, sevCritical);
    EXPECT_EQ(m[2].text.ToConstChar(), "queued %1 text");
    // The three counters are separate: the critical is not added to ErrorCount, although
    // WereErrors also answers true for a critical.
    EXPECT_EQ(table.ErrorCount(), 1);
    EXPECT_EQ(table.CriticalCount(), 1);
    EXPECT_EQ(table.WarningCount(), 1);

    CNode node;
    node.SetNodeStart(FileCoordinate(1, 44, 3));
    // The overloads that take a node record the node's start position.
    table.Error(&node, 11);
    EXPECT_EQ(table.Messages().back().where, FileCoordinate(1, 44, 3));
    table.ErrorSev(&node, sevInformation, 10, "n");
    EXPECT_EQ(table.Messages().back().severity, sevInformation);
    // The cast selects the node overload. A null node still records the message, at a default
    // position.
    table.Error(static_cast<const CNode*>(nullptr), 11);
    EXPECT_EQ(table.Messages().back().where, FileCoordinate());
}

TEST_F(BaselibErrorTable, SuspendNestsAndDropsEverything) {
    table.Suspend();
    table.Suspend();
    table.Error(FileCoordinate(), 12, "a");
    table.Resume();
    // One of the two suspensions is still in force after the single Resume, so this report is
    // dropped as well.
    table.ReportText(FileCoordinate(), 10, sevError, "b");
    EXPECT_TRUE(table.Messages().empty());
    EXPECT_FALSE(table.WereErrors());

    // Matches the first Suspend, so reporting is on again from here.
    table.Resume();
    table.Resume();  // an unmatched Resume does not make the next Suspend void
    table.Error(FileCoordinate(), 10);
    EXPECT_EQ(table.Messages().size(), 1u);
    table.Suspend();
    table.Error(FileCoordinate(), 10);
    EXPECT_EQ(table.Messages().size(), 1u);
}

// One fault, one message: the same number, severity, position and text are
// recorded once per run, however often they are reported.
TEST_F(BaselibErrorTable, RecordsTheSameMessageAtTheSamePositionOnce) {
    const FileCoordinate at(0, 4, 2);
    table.Error(at, 10, "X", 1);
    table.Error(at, 10, "X", 1);
    // The comparison uses the finished text, so a message formatted elsewhere equals one formatted
    // here from its arguments.
    table.ReportText(at, 10, sevError, "Name X at 1");  // a queued copy of it
    table.Error(at, 10, "Y", 1);                        // another text
    table.Error(FileCoordinate(0, 4, 3), 10, "X", 1);   // another position
    table.Error(at, 11);
    // Four remain: X, Y, X at the other column, and number 11. The last is a warning in the
    // catalogue, so ErrorCount is 3.
    EXPECT_EQ(table.Messages().size(), 4u);
    EXPECT_EQ(table.ErrorCount(), 3);
    table.Reset();  // a new run reports it again
    table.Error(at, 10, "X", 1);
    EXPECT_EQ(table.Messages().size(), 1u);
}

// A control character (a form feed taken from the source, say) is shown
// escaped, so every message stays on one line; the arguments stay as given.
TEST_F(BaselibErrorTable, EscapesControlCharactersInTexts) {
    // Line breaks and tabs are escaped like other control characters: a form feed becomes \x0C, a
    // line break \x0A, a tab \x09 and DEL \x7F.
    table.Error(FileCoordinate(), 10, String(u"A\fB\nC\x7F"), "\t");
    table.ReportText(FileCoordinate(), 11, sevWarning, String(u"line\rend"));
    ASSERT_EQ(table.Messages().size(), 2u);
    EXPECT_EQ(table.Messages()[0].text.ToConstChar(), "Name A\\x0CB\\x0AC\\x7F at \\x09");
    EXPECT_EQ(table.Messages()[0].args[0], String(u"A\fB\nC\x7F"));
    EXPECT_EQ(table.Messages()[1].text.ToConstChar(), "line\\x0Dend");
    EXPECT_EQ(CErrorTable::EscapeControls(String("plain")).ToConstChar(), "plain");
}

TEST_F(BaselibErrorTable, ListenerSeesEachRecordedMessage) {
    std::vector<int> seen;
    // The listener runs once for each message recorded. The one reported during suspension never
    // reaches it, leaving 10 and 12.
    table.SetListener([&](const ReportedMessage& m) { seen.push_back(m.number); });
    table.Error(FileCoordinate(), 10);
    table.Suspend();
    table.Error(FileCoordinate(), 11);
    table.Resume();
    table.Error(FileCoordinate(), 12);
    EXPECT_EQ(seen, (std::vector<int>{10, 12}));
}

TEST(BaselibMessageCatalogue, RejectsMalformedLinesAndKeepsTheGoodOnes) {
    const char* text =
        "# comment\n"
        "1\t3\tgood one\n"
        "2 3 no tabs\n"
        "x3\t3\tbad number\n"
        "4\t5\tbad severity\n"
        "5\t3\t   \n"
        "1\t2\tduplicate\n"
        "6\t2\twindows line\r\n"
        "   \n"
        "7\t1\tlast, no line end";
    CMessageTable table;
    std::vector<std::string> problems;
    // The result is false as soon as one line is bad, but the good lines are loaded all the same.
    EXPECT_FALSE(table.LoadCatalogueText(text, "cat", &problems));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "cat:3: expected number<TAB>severity<TAB>text",
                            "cat:4: bad message number",
                            "cat:5: severity must be 1 to 4",
                            "cat:6: empty message text",
                            "cat:7: duplicate message number 1",
                        }));
    // Of two entries with one number the first stays, so "duplicate" does not replace it.
    EXPECT_EQ(table.GetMessage(1).ToConstChar(), "good one");
    // The carriage return of a Windows line end is not part of the text.
    EXPECT_EQ(table.GetMessage(6).ToConstChar(), "windows line");
    EXPECT_EQ(table.GetSeverity(7), sevInformation);
    EXPECT_FALSE(table.HasMessage(4));
}

TEST(BaselibMessageCatalogue, ShippedCatalogueLoadsCleanly) {
    CMessageTable table;
    std::vector<std::string> problems;
    EXPECT_TRUE(table.LoadCatalogue(ZIVO_DATA_DIR "/messages.txt", &problems));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(table.HasMessage(19201));
    EXPECT_TRUE(table.HasMessage(msgControlledSetting));

    std::vector<std::string> missing;
    // A file that cannot be read is reported as a single problem, along with the false result.
    EXPECT_FALSE(table.LoadCatalogue("/nonexistent/messages.txt", &missing));
    EXPECT_EQ(missing.size(), 1u);
}

TEST(BaselibMessageCatalogue, TheProcessTableFindsTheShippedCatalogue) {
    EXPECT_TRUE(ErrorTable->HasMessage(19201));
    EXPECT_EQ(ErrorTable->GetSeverity(msgUnsafeOutputPath), sevError);

    const char* saved = std::getenv("ZIVO_DATA_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    setenv("ZIVO_DATA_DIR", "/opt/zivo-data", 1);
    EXPECT_EQ(CMessageTable::DefaultCataloguePath(), "/opt/zivo-data/messages.txt");
    // An absent variable is removed again rather than set to empty text, so later tests see the
    // environment as it was.
    if (saved) setenv("ZIVO_DATA_DIR", previous.c_str(), 1);
    else unsetenv("ZIVO_DATA_DIR");
    // Fails if the directory were remembered from the time the variable was changed.
    EXPECT_NE(DataDirectory(), "/opt/zivo-data");
}

TEST(BaselibMessageCatalogue, HeaderKeepsItsTextsInsideTheComment) {
    EXPECT_EQ(CMessageTable::GetHeader("PROG.pli", "/*", "*/", "").ToConstChar(), "/* PROG.pli */");
    // Each line of the extra text gets a comment of its own, and a closing mark inside it is split
    // with a space so that it cannot end the comment early.
    EXPECT_EQ(CMessageTable::GetHeader("P", "/*", "*/", "first\nends */ early").ToConstChar(),
              "/* P */\n/* first */\n/* ends * / early */");
}

}  // namespace
