// A user's own sources through "VerifyAll" without touching an option: a
// copylib of ".INC" members copied from the mainframe (upper-case member
// names, files in lower and mixed case), a program included by another, a
// %PROCESS right of column 1, a member that exists nowhere; then the
// regeneration of a program that verified bad.
#include "WorkbenchSupport.h"

#include "methods/Executor.h"
#include "methods/IncludeSearch.h"
#include "methods/Targets.h"

#include <algorithm>

namespace workbench_test {
namespace {

class UserSourcesTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        const fs::path in = root / "in";
        WriteFile(in / "copylib/acctstr.inc", "   DCL 1 ACCT,\n         2 NUM FIXED BIN(31),\n         2 BAL FIXED DEC(11,2);\n");
        WriteFile(in / "copylib/SqlCa.Inc", "   DCL 1 SQLCA,\n         2 SQLCODE FIXED BIN(31);\n");
        WriteFile(in / "BNKPKG.PLI", "   DCL BNK_RATE FIXED DEC(5,2) STATIC INIT(1.5);\n");
        WriteFile(in / "ACCTUPD.pli",
                  " ACCTUPD: PROC OPTIONS(MAIN);\n   %INCLUDE ACCTSTR;\n   %INCLUDE BNKPKG;\n   EXEC SQL INCLUDE SQLCA;\n"
                  "   NUM = 1;\n   BAL = BNK_RATE;\n   IF SQLCODE = 0 THEN NUM = 2;\n END ACCTUPD;\n");
        WriteFile(in / "ACCTRPT.pli",
                  "  %PROCESS MARGINS(2,72);\n  %PROCESS OPT(2);\n ACCTRPT: PROC;\n   %INCLUDE TXNSTR;\n"
                  "   DCL X FIXED BIN;\n   X = 1;\n END ACCTRPT;\n");
        Registrator registrator(frontEnd);
        std::vector<std::string> files;
        for (const char* name : {"copylib/acctstr.inc", "copylib/SqlCa.Inc", "BNKPKG.PLI", "ACCTUPD.pli", "ACCTRPT.pli"})
            files.push_back((in / name).string());
        ids = registrator.RegisterFiles(files, "", nullptr);  // typed by extension
        ASSERT_EQ(ids.size(), files.size());
    }

    int Verify(const std::vector<std::string>& which) {
        MethodExecutor executor(ZVANALYZE_PATH);
        QStringList list;
        for (const std::string& id : which) list << QString::fromStdString(id);
        EXPECT_TRUE(executor.Run("VerifyAll", frontEnd, list));
        return executor.Wait();
    }

    std::string IdOf(const std::string& type, const std::string& name) {
        auto object = Repository().FindObject(type, name);
        return object ? object->id : std::string();
    }

    std::vector<std::string> Names(const std::vector<ObjectRef>& objects) {
        std::vector<std::string> names;
        for (const ObjectRef& o : objects) names.push_back(o.type + " " + o.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        for (const RecordingLog::Entry& e : log.entries) texts.push_back(e.text);
        return texts;
    }

    std::vector<std::string> ids;
};

TEST_F(UserSourcesTest, TheRegisteredSourcesAreTheIncludeSearchList) {
    const MethodsRegistry* registry = frontEnd.Methods();
    const IncludeSearch search = RegisteredIncludeSearch(frontEnd, *registry->Action("VerifyAll"));
    // The include members' folder, then the options'; not the programs' folders (BNKPKG is found
    // beside ACCTUPD, in the program's own folder, which the host searches first).
    EXPECT_EQ(search.folders, (QStringList{"Sources/PLIINCLUDE"}));
    EXPECT_EQ(search.extensions, (QStringList{".inc", ".pli", ".cpy"}));

    const std::string update = IdOf("VAZ", "ACCTUPD.pli"), report = IdOf("VAZ", "ACCTRPT.pli");
    Verify({update, report});
    EXPECT_EQ(Attribute(update, "ParseStatus"), "1");
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/ACCTUPD.pli.errors"));
    // %INCLUDE and EXEC SQL INCLUDE found the registered members whatever
    // their case, and the included program is the registered program.
    EXPECT_EQ(Names(Repository().Related(update, "Included")),
              (std::vector<std::string>{"PLIINCLUDE SqlCa.Inc", "PLIINCLUDE acctstr.inc", "VAZ BNKPKG.PLI"}));
    EXPECT_EQ(Names(Repository().Related(IdOf("VAZ", "BNKPKG.PLI"), "Includer")), (std::vector<std::string>{"VAZ ACCTUPD.pli"}));

    // The program with a misplaced %PROCESS and a missing member: one
    // message for both %PROCESS lines, and the missing member says where it
    // was looked for.
    EXPECT_EQ(Attribute(report, "ParseStatus"), "2");
    const std::string errors = ReadFile(workspace / "Sources/VAZ/ACCTRPT.pli.errors");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_NE(errors.find("\" 1 3 warning Verify %PROCESS must start in column 1"), std::string::npos) << errors;
    EXPECT_NE(errors.find("The include member TXNSTR was not found with the extensions .inc, .pli, .cpy or as written; "
                          "folders searched: the program's own, 1 folder of registered members "
                          "(no include folder is set in the options)."),
              std::string::npos)
        << errors;
    // A folder the user names follows, by its name.
    fs::create_directories(workspace / "copylib");
    frontEnd.WorkspaceOptions()->Select(option_queries::kIncludeDirectories).attribute("VALUE") = "copylib";
    EXPECT_EQ(RegisteredIncludeSearch(frontEnd, *registry->Action("VerifyAll")).registeredFolders, 1);
    Verify({report});
    EXPECT_NE(ReadFile(workspace / "Sources/VAZ/ACCTRPT.pli.errors")
                  .find("folders searched: the program's own, 1 folder of registered members and copylib."),
              std::string::npos);
}

// An include folder the host would never read is refused with its reason
// when the user gives it, instead of being accepted and searched in vain.
TEST_F(UserSourcesTest, IncludeFoldersOutsideTheWorkspaceAreRefused) {
    fs::create_directories(workspace / "copylib/old");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", workspace / "linked");
    const std::string folder = workspace.string();
    struct Case {
        QString setting, refusal;  // the refusal's first sentence; empty: accepted
    };
    const Case cases[] = {
        {"", ""},
        {"copylib, copylib/old,Sources/PLIINCLUDE", ""},
        {"copylib\\old", ""},
        {QString::fromStdString((root / "elsewhere").string()), "it is an absolute path."},
        {"copylib,../elsewhere", "it climbs out with \"..\"."},
        {"copylib/../../elsewhere", "it climbs out with \"..\"."},
        {"copylib,nowhere", "there is no such folder in the workspace folder."},
        {"linked", "it leads out of the workspace folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        const QString refusal = IncludeFolderRefusal(c.setting, folder);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        const QString first = refusal.section('\n', 0, 0);
        EXPECT_TRUE(first.startsWith("The include folder \"")) << first.toStdString();
        EXPECT_TRUE(first.endsWith(" cannot be searched: " + c.refusal)) << first.toStdString();
        EXPECT_TRUE(refusal.contains("File > Add Files to Workspace...")) << refusal.toStdString();
    }
}

// One line per source with its counts, one summary line at the end, and no
// exit code of the host.
TEST_F(UserSourcesTest, TheVerifyLogCountsAndSummarises) {
    const std::string update = IdOf("VAZ", "ACCTUPD.pli"), report = IdOf("VAZ", "ACCTRPT.pli");
    EXPECT_EQ(Verify({update, report}), 2);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"ACCTUPD.pli: good", "ACCTRPT.pli: bad, 1 error, 1 warning",
                                                    "Verified 2 of 2 sources: 1 good, 0 relaxed, 1 bad, 0 failed"}));
    EXPECT_EQ(log.entries.back().kind, 2);
    Verify({update});
    EXPECT_EQ(log.entries.back().text, "Verified 1 of 1 sources: 1 good, 0 relaxed, 0 bad, 0 failed");
    EXPECT_EQ(log.entries.back().kind, 0);
}

// The current project's verification settings reach the host: relaxed
// parsing counts the program with errors as verified relaxed; a setting the
// host cannot take is refused, with its name, before anything is verified.
TEST_F(UserSourcesTest, TheProjectsVerificationSettingsGoToTheHost) {
    ASSERT_FALSE(frontEnd.GetZivoName(FrontEnd::kCurrentProject).empty());
    const std::string report = IdOf("VAZ", "ACCTRPT.pli");
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(frontEnd.LoadProjectOptions(options, error)) << error;
    const auto set = [&](const char* name, const char* value) {
        options.Select(std::string("//CASE[@ID='Verify']/*[@NAME='") + name + "']").attribute("VALUE").set_value(value);
        ASSERT_TRUE(options.Save(error)) << error;
    };
    set("RelaxedParsing", "true");
    Verify({report});
    EXPECT_EQ(Attribute(report, "ParseStatus"), "3");

    struct Bad {
        const char* name;
        const char* value;
        const char* message;
    };
    const Bad bad[] = {
        {"RelaxedParsing", "maybe", "RelaxedParsing has the value \"maybe\", which is not \"true\" or \"false\""},
        {"Leftinmargin", "two", "Leftinmargin has the value \"two\", which is not a column from 1 to 8191"},
        {"Leftinmargin", "72", "left margin (72) does not lie left of its right margin (72)"},
    };
    set("RelaxedParsing", "false");
    for (const Bad& b : bad) {
        const std::string kept = options.Value(std::string("//CASE[@ID='Verify']/*[@NAME='") + b.name + "']");
        set(b.name, b.value);
        log.entries.clear();
        MethodExecutor executor(ZVANALYZE_PATH);
        EXPECT_FALSE(executor.Run("VerifyAll", frontEnd, {QString::fromStdString(report)})) << b.value;
        ASSERT_EQ(log.entries.size(), 1u) << b.value;
        EXPECT_NE(log.entries[0].text.find(b.message), std::string::npos) << log.entries[0].text;
        set(b.name, kept.c_str());
    }
    Verify({report});
    EXPECT_EQ(Attribute(report, "ParseStatus"), "2");
}

// A program written from column 1 comes back bad at the left margin's
// column: its log line says the margins may not fit and where to set them.
// A source whose first error lies elsewhere, or one read from column 1,
// gets no such hint.
TEST_F(UserSourcesTest, TextLeftOfTheMarginPointsToTheMarginOptions) {
    const fs::path in = root / "in";
    WriteFile(in / "FROMCOL1.pli", "/* written from column 1 */\nFROMCOL1: PROC;\nDCL X FIXED BIN;\nX = 1;\nEND FROMCOL1;\n");
    Registrator registrator(frontEnd);
    ASSERT_EQ(registrator.RegisterFiles({(in / "FROMCOL1.pli").string()}, "", nullptr).size(), 1u);
    const std::string program = IdOf("VAZ", "FROMCOL1.pli"), report = IdOf("VAZ", "ACCTRPT.pli");
    const std::string hint =
        "; its line 1 has text left of column 2, the First column: check the margins in Tools > Project Options";
    log.entries.clear();
    Verify({program, report});
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_TRUE(log.entries[0].text.starts_with("FROMCOL1.pli: bad, ")) << log.entries[0].text;
    EXPECT_TRUE(log.entries[0].text.ends_with(hint)) << log.entries[0].text;
    EXPECT_EQ(log.entries[1].text, "ACCTRPT.pli: bad, 1 error, 1 warning");

    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(frontEnd.LoadProjectOptions(options, error)) << error;
    options.Select("//CASE[@ID='Verify']/*[@NAME='Leftinmargin']").attribute("VALUE").set_value("1");
    ASSERT_TRUE(options.Save(error)) << error;
    log.entries.clear();
    Verify({program});
    EXPECT_EQ(log.entries.front().text, "FROMCOL1.pli: good");
}

// A program that verified bad regenerates without what could not be read;
// the log says so and gives no success.
TEST_F(UserSourcesTest, ALossyRegenerationIsAWarningThatSaysWhatTheTargetLacks) {
    const std::string report = IdOf("VAZ", "ACCTRPT.pli");
    Verify({report});
    log.entries.clear();
    MethodExecutor executor(ZVANALYZE_PATH);
    ASSERT_TRUE(executor.Run("Regenerate", frontEnd, {QString::fromStdString(report)}));
    executor.Wait();
    ASSERT_FALSE(log.entries.empty());
    const RecordingLog::Entry& last = log.entries.back();
    EXPECT_EQ(last.kind, 1) << last.text;
    EXPECT_NE(last.text.find("the program has errors"), std::string::npos) << last.text;
    EXPECT_NE(last.text.find("2 %PROCESS line(s) are missing"), std::string::npos) << last.text;
}

TEST(TargetShortfall, SaysWhatTheTargetLacks) {
    struct Case {
        const char* source;
        const char* target;
        bool withLines;
        std::string lacks;
    };
    const Case cases[] = {
        {" A = 1;\n B = 2;\n", " A = 1;\n B = 2;\n", true, ""},
        {"%PROCESS OPT(2);\n %INCLUDE X;\n A = 1;\n", " A = 1;\n", true,
         "it has 1 of the source's 3 lines, 1 %PROCESS line(s) are missing, 1 %INCLUDE line(s) are missing"},
        {"*PROCESS;\n A = 1;\n", "%process;\n A = 1;\n", true, ""},
        {"  %include X;\n", "  %INCLUDE Y;\n", true, ""},
        // A good program's expanded macro statements are no loss.
        {" %DCL L FIXED;\n %L = 4;\n A = L;\n", " A = 4;\n", false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(targets::TargetShortfall(c.source, c.target, c.withLines), c.lacks) << c.source;
}

}  // namespace
}  // namespace workbench_test
