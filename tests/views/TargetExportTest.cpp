// The export of target files over a real workspace: the files and folders
// it copies, the answers to the overwrite question, the batch's shared
// choice, the move that unregisters the object, and the failures it logs.
#include "controls/targetview/TargetExport.h"
#include "DialogAnswerer.h"
#include "ViewsTestKit.h"

#include "repository/ObjectModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

namespace fs = std::filesystem;
using namespace views_test;
using targetview::TargetExport;

// Gives "(none)" when the file cannot be opened, so a missing file never compares equal to the
// texts expected here and shows up by name in the failure message instead of looking like an empty
// file.
std::string Read(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
}

class TargetExportTest : public WorkspaceTest {
protected:
    // The export folder is only named here, not created: the tests that export into it as it
    // stands must expect the question whether to create it. It lies below folder_, so the base
    // class's TearDown removes it with the workspace.
    void SetUp() override {
        WorkspaceTest::SetUp();
        out_ = folder_ / "out";
        MakePayTarget();
    }
    // Builds the PAY files and registers a new object for them, replacing id_. It can be called
    // again after a move has taken both away; an id read from id_ before that call names the
    // earlier object.
    void MakePayTarget() {
        Write("Output/Targets/PAY/PAYROLL.pli", "new payroll\n");
        Write("Output/Targets/PAY/inc/EMPREC.pli", "new emprec\n");
        fs::create_directories(Workspace() / "Output/Targets/PAY/empty");
        // Four lines make three entries: the two SOURCE lines name their file after the comma, the
        // plain line names a folder, and the NOTES line names nothing to copy.
        Write("Output/Targets/PAY/bre.cmp",
              "//SOURCE:VAZ,PAYROLL.pli\n//SOURCE:PLIINCLUDE,inc/EMPREC.pli\n//NOTES:made by a test\nempty\n");
        id_ = Target("PAY", "Output/Targets/PAY/bre.cmp");
    }
    // The chooser: `folder` typed, "Move files" as given.
    ExpectedDialog Chooser(const fs::path& folder, bool move) const {
        // The box is set in both directions rather than only when a move is wanted, because the
        // "Move files" choice is kept in the workspace options and could come back from an earlier
        // run.
        return {{"Export object '", {}, {}},
                {{DialogAction::Type, "Text1", QString::fromStdString(folder.string())},
                 {DialogAction::Check, "CheckBoxMove", move ? "on" : "off"}},
                {"OK", {}}};
    }
    // The cast is unchecked: it holds only while the front end's log is a RecordingLog.
    const RecordingLog& Log() { return static_cast<RecordingLog&>(frontEnd_.Log()); }

    fs::path out_;
    std::string id_;
};

TEST_F(TargetExportTest, CopiesEveryEntryKeepingItsPlaceAndLogsTheFolder) {
    DialogAnswerer answers;
    // The order matters: the chooser supplies the folder, and only then can the run find that it
    // does not exist and ask about it.
    answers.Expect(Chooser(out_, false)).Expect({"Export", "does not exist. Do you wish to create it?", {}}, "&Yes");
    TargetExport exporter;
    EXPECT_TRUE(exporter.Run(frontEnd_, {QString::fromStdString(id_)}));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(Read(out_ / "PAYROLL.pli"), "new payroll\n");
    EXPECT_EQ(Read(out_ / "inc/EMPREC.pli"), "new emprec\n");
    EXPECT_TRUE(fs::is_directory(out_ / "empty"));
    // The text of the NOTES line must not be taken for an entry.
    EXPECT_FALSE(fs::exists(out_ / "made by a test"));
    ASSERT_FALSE(Log().entries.empty());
    EXPECT_EQ(Log().entries.back().kind, 0);
    // The log line gives the folder as it was typed, while the option checked below keeps it with
    // a closing slash.
    EXPECT_EQ(Log().entries.back().text, "Exported (copied) to " + out_.string());
    // The choice is kept for the next export.
    EXPECT_EQ(frontEnd_.WorkspaceOptions()->Value("//*[@ID='Export']/FILE[@NAME='TargetDirectory']"),
              out_.string() + "/");
    // A copy, unlike a move, leaves the object registered.
    EXPECT_TRUE(frontEnd_.Repository()->Object(id_));
}

// The folder question comes in the middle of the run: the run's progress is
// held while it is open and goes on after it.
TEST_F(TargetExportTest, TheFolderQuestionHoldsTheRunsProgress) {
    // The flag is plain, not a counter: the last call to Hold or Release decides what it says.
    struct HoldingProgress : RecordingProgress {
        void Hold() override { held = true; }
        void Release() override { held = false; }
        bool held = false;
    } progress;
    frontEnd_.SetProgress(&progress);
    DialogAnswerer answers;
    QStringList heldWhileAsked;
    // Runs for each dialog request and notes the title only if the progress is held at that
    // moment.
    answers.onRequest = [&](const DialogRequest& request) {
        if (progress.held) heldWhileAsked << request.title;
    };
    answers.Expect(Chooser(out_, false)).Expect({"Export", "does not exist. Do you wish to create it?", {}}, "&Yes");
    TargetExport exporter;
    EXPECT_TRUE(exporter.Run(frontEnd_, {QString::fromStdString(id_)}));
    // The progress is a local of this test, while TearDown still uses the front end afterwards, so
    // the pointer is taken back before the local goes.
    frontEnd_.SetProgress(nullptr);
    // Two dialogs are answered but only one may find the progress held: the chooser comes before
    // there is a run to hold.
    EXPECT_EQ(heldWhileAsked.size(), 1) << heldWhileAsked.join(u'|').toStdString();
    EXPECT_FALSE(progress.held);
}

TEST_F(TargetExportTest, AnswersToTheOverwriteQuestion) {
    struct Case {
        const char* answer;
        const char* payroll;  // PAYROLL.pli afterwards
        const char* emprec;   // inc/EMPREC.pli afterwards
        int kind;             // of the log line
        int questions;        // overwrite questions asked
    };
    // Both files exist beforehand, so "&Yes" and "&No" are each asked twice, while "Yes to &All"
    // and "Cancel" settle the matter at the first question. Declining every overwrite still counts
    // as a finished move with kind 0; only the cancel gives -3.
    const Case cases[] = {
        {"&Yes", "new payroll\n", "new emprec\n", 0, 2},
        {"&No", "old\n", "old\n", 0, 2},
        {"Yes to &All", "new payroll\n", "new emprec\n", 0, 1},
        {"Cancel", "old\n", "old\n", -3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts from the same two old files. Because the folder exists again before the
        // run, no question about creating it is expected.
        fs::remove_all(out_);
        for (const char* name : {"PAYROLL.pli", "inc/EMPREC.pli"}) {
            fs::create_directories((out_ / name).parent_path());
            std::ofstream(out_ / name) << "old\n";
        }
        DialogAnswerer answers;
        answers.Expect(Chooser(out_, true));
        for (int i = 0; i < c.questions; ++i) answers.Expect({"Export", "already exists", {}}, c.answer);
        TargetExport exporter;
        exporter.Run(frontEnd_, {QString::fromStdString(id_)});
        EXPECT_TRUE(answers.AllAnswered()) << answers.Seen().join('\n').toStdString();
        EXPECT_EQ(Read(out_ / "PAYROLL.pli"), c.payroll);
        EXPECT_EQ(Read(out_ / "inc/EMPREC.pli"), c.emprec);
        EXPECT_EQ(Log().entries.back().kind, c.kind);
        // A cancelled move leaves the object registered and "Move files" off.
        const bool moved = c.kind == 0;
        // id_ still names the object of this run; MakePayTarget replaces it only at the end of the
        // pass.
        EXPECT_EQ(frontEnd_.Repository()->Object(id_).has_value(), !moved);
        EXPECT_EQ(frontEnd_.WorkspaceOptions()->Value("//*[@ID='Export']/BOOL[@NAME='MoveFiles']"),
                  moved ? "true" : "false");
        if (moved) {
            // The move took the files out of the workspace with the object.
            EXPECT_FALSE(fs::exists(Workspace() / "Output/Targets/PAY/PAYROLL.pli"));
            MakePayTarget();
        }
    }
}

TEST_F(TargetExportTest, ApplyToAllSettlesTheBatchYesToAllItsOverwrites) {
    // The second target holds a file of the same name as the first, so it collides with what the
    // first export has just written.
    Write("Output/Targets/TWO/bre.cmp", "PAYROLL.pli\n");
    Write("Output/Targets/TWO/PAYROLL.pli", "two\n");
    const std::string two = Target("TWO", "Output/Targets/TWO/bre.cmp");
    fs::create_directories(out_);
    std::ofstream(out_ / "PAYROLL.pli") << "old\n";
    DialogAnswerer answers;
    ExpectedDialog chooser = Chooser(out_, false);
    // With this box on, one chooser must serve both objects; a second chooser would have no
    // expected answer.
    chooser.actions.push_back({DialogAction::Check, "cbxAll", "on"});
    answers.Expect(chooser).Expect({"Export", "already exists", {}}, "Yes to &All");
    TargetExport exporter;
    EXPECT_TRUE(exporter.Run(frontEnd_, {QString::fromStdString(id_), QString::fromStdString(two)}));
    EXPECT_TRUE(answers.AllAnswered()) << answers.Seen().join('\n').toStdString();
    // The file goes from "old" to "new payroll" to "two": both overwrites took place, in the order
    // of the ids, after a single question.
    EXPECT_EQ(Read(out_ / "PAYROLL.pli"), "two\n");
    // The shared choice is one string: two letters, then the folder with its closing slash.
    EXPECT_EQ(exporter.SharedChoice(), "TF" + QString::fromStdString(out_.string()) + "/");
}

TEST_F(TargetExportTest, FailuresAreLoggedAndNothingIsCopied) {
    struct Case {
        const char* name;
        std::function<std::string()> prepare;  // the object to export
        const char* message;                   // a part of the log line
        int questions;                         // dialogs before the failure
    };
    // The preparations are lambdas so that each case changes the workspace only when its turn
    // comes. A missing list and an entry leading outside fail before the chooser opens; a list
    // whose notes record an earlier move fails only after the folder has been settled.
    const Case cases[] = {
        {"no list", [&] { return Target("NOLIST", "Output/none.cmp"); }, "Cannot find file 'Output/none.cmp'", 0},
        {"moved before",
         [&] {
             Write("Output/Targets/OLD/bre.cmp", "//NOTES:Exported (moved) to /tmp/x\na.pli\n");
             Write("Output/Targets/OLD/a.pli", "a\n");
             return Target("OLD", "Output/Targets/OLD/bre.cmp");
         },
         "Files already have been moved", 1},
        {"leads out",
         [&] {
             // Counted from Output/Targets/BAD, three steps up reach the workspace folder and the
             // fourth leaves it.
             Write("Output/Targets/BAD/bre.cmp", "../../../../secret\n");
             return Target("BAD", "Output/Targets/BAD/bre.cmp");
         },
         "outside the workspace", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = c.prepare();
        DialogAnswerer answers;
        // Any count but 0 brings the pair of dialogs, the chooser and the folder question.
        if (c.questions)
            answers.Expect(Chooser(out_, false)).Expect({"Export", "Do you wish to create it?", {}}, "&Yes");
        TargetExport exporter;
        EXPECT_FALSE(exporter.Run(frontEnd_, {QString::fromStdString(id)}));
        // The log grows over the cases, so only its last entry belongs to this one.
        EXPECT_EQ(Log().entries.back().kind, 2);
        EXPECT_NE(Log().entries.back().text.find(c.message), std::string::npos) << Log().entries.back().text;
        EXPECT_FALSE(fs::exists(out_ / "a.pli"));
    }
}

}  // namespace
