// Export of a project into a new workspace over a hand-made repository: what
// the seeds use, produce and refer to is copied with its sources and
// relationships, only the seeds become members; a cancelled export removes
// only what it made; targets that would overwrite the open workspace are
// refused; stored paths never lead outside either folder.
#include "WorkbenchSupport.h"
#include "repository/ObjectModel.h"
#include "services/content/ExportToWorkspace.h"

#include <algorithm>

using namespace workbench_test;

namespace {

// Builds a small repository and matching files on disk before each test, exports from it into a
// separate temporary folder, and judges the result by what lies there and by what a reopened copy
// holds. SetUp keeps the ids that tests pass as seeds. Files and Describe flatten a folder and a
// repository into lists of strings, so a single comparison catches missing and surplus items
// alike. Cancellation runs through a flag on the front end that stays set until the test clears
// it. The path and merge tests at the end call their functions directly, with no workspace.
class ExportToWorkspaceTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        ObjectModel& r = Repository();
        // The Source path is stored relative to the workspace folder; the file itself is written
        // separately further down.
        const auto source = [&](const char* type, const char* name, const std::string& path) {
            const ObjectRef object = r.NewObject(type, name);
            r.Post(ObjectEdit(object.id).Set("Source", path).Set("SourceLinesNum", "12"));
            return object.id;
        };
        seed = source("VAZ", "PAYROLL.pli", "Sources/VAZ/PAYROLL.pli");
        include = source("PLIINCLUDE", "DATES.inc", "Sources/PLIINCLUDE/DATES.inc");
        // Shares DATES.inc with the seed but is no project member and nothing leads from the seed
        // to it. Its absence from the copy shows that Includes is not followed backwards from the
        // include to its other users.
        outsider = source("VAZ", "OTHER.pli", "Sources/VAZ/OTHER.pli");
        program = r.NewObject("PROGRAM", "PAYROLL").id;
        entry = r.NewObject("PROGRAMENTRY", "TAXES").id;
        r.Link(seed, "Includes", include);
        r.Link(seed, "DefinesProgram", program);
        // TAXES is two steps from the seed, by way of PROGRAM PAYROLL, so it is copied only if the
        // export keeps following what it has just reached.
        r.Link(program, "Calls", entry);
        r.Link(outsider, "Includes", include);
        r.Link(seed, "BelongsTo", frontEnd.CurrentProjectId());
        r.Post(ObjectEdit(frontEnd.CurrentProjectId()).Set("Description", "Monthly payroll"));
        r.AddDerivedFile(seed, {'.', "Output/PAYROLL.lst"});
        // Each file holds its own path as text. PAYROLL.pli.err continues the source's full name
        // with a dot and is expected in the copy; PAYROLL.plix merely begins with the same letters
        // and must stay behind.
        for (const char* file : {"Sources/VAZ/PAYROLL.pli", "Sources/VAZ/PAYROLL.pli.err", "Sources/VAZ/PAYROLL.plix",
                                 "Sources/VAZ/OTHER.pli", "Sources/PLIINCLUDE/DATES.inc", "Projects/Bank/notes.txt",
                                 "Models/Sources/VAZ/PAYROLL.pli.tree", "Output/PAYROLL.lst"})
            WriteFile(workspace / file, file);
        target = MakeTempFolder("zvexport");
    }
    void TearDown() override {
        fs::remove_all(target);
        WorkspaceTest::TearDown();
    }
    std::vector<std::string> Files(const fs::path& folder) {
        std::vector<std::string> files;
        // SQLite's -wal and -shm side files come and go with open connections, so they are left
        // out. Directory iteration has no fixed order, hence the sort before comparing.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && !entry.path().string().ends_with("-wal") && !entry.path().string().ends_with("-shm"))
                files.push_back(fs::relative(entry.path(), folder).string());
        std::ranges::sort(files);
        return files;
    }
    // Gives one line per object, with types in the model's order, for example "PROGRAM PAYROLL
    // Source=- -> TAXES", where "-" marks an absent Source. Related objects appear by name, not
    // id, so the expected text does not depend on the ids in the new repository.
    static std::vector<std::string> Describe(const ObjectModel& r) {
        std::vector<std::string> lines;
        for (const std::string& type : r.Model().EntityOrder())
            for (const ObjectRef& object : r.ObjectsOfType(type)) {
                std::string line = type + " " + object.name + " Source=" + r.Attribute(object.id, "Source").value_or("-");
                for (const ObjectRef& to : r.Referenced(object.id)) line += " -> " + to.name;
                for (const ObjectRef& project : r.Related(object.id, "Project")) line += " in " + project.name;
                lines.push_back(line);
            }
        return lines;
    }
    std::string seed, include, outsider, program, entry;
    fs::path target;
};

TEST_F(ExportToWorkspaceTest, SeedsAndWhatTheyReachAreCopiedWithSourcesAndOnlySeedsBecomeMembers) {
    ProjectExport exporter(frontEnd);
    const std::vector<std::string> seeds = ProjectExport::ProjectSeeds(frontEnd);
    EXPECT_EQ(seeds, std::vector<std::string>{seed});
    const ExportOutcome outcome = exporter.Export(seeds, target.string(), "Payroll");
    ASSERT_EQ(outcome.kind, ExportOutcome::Done) << outcome.error;
    // The four are PAYROLL.pli, DATES.inc, PROGRAM PAYROLL and PROGRAMENTRY TAXES; the project
    // folder Bank is copied too but not counted.
    EXPECT_EQ(outcome.objects, 4u);
    EXPECT_EQ(Files(target), (std::vector<std::string>{
                                 "Payroll.zvp", "Payroll/Models/Sources/VAZ/PAYROLL.pli.tree",
                                 "Payroll/Options.WorkSpace.xml", "Payroll/Output/PAYROLL.lst", "Payroll/Projects/Bank/notes.txt",
                                 "Payroll/Repository.db", "Payroll/Sources/PLIINCLUDE/DATES.inc",
                                 "Payroll/Sources/VAZ/PAYROLL.pli", "Payroll/Sources/VAZ/PAYROLL.pli.err"}));
    std::string error;
    // A second front end opens the copy, so the first keeps its own workspace and the closing
    // checks can show that the export left it open.
    FrontEnd copy(ZIVO_DATA_DIR);
    ASSERT_TRUE(copy.Start(error) && copy.OpenWorkspace(target.string(), "Payroll", error)) << error;
    EXPECT_EQ(copy.GetZivoName(FrontEnd::kCurrentProject), "Bank");  // the project keeps its name
    EXPECT_EQ(Describe(*copy.Repository()),
              (std::vector<std::string>{"FOLDER Bank Source=-", "VAZ PAYROLL.pli Source=Sources/VAZ/PAYROLL.pli -> DATES.inc -> PAYROLL in Bank",
                                        "PLIINCLUDE DATES.inc Source=Sources/PLIINCLUDE/DATES.inc",
                                        "PROGRAM PAYROLL Source=- -> TAXES", "PROGRAMENTRY TAXES Source=-"}));
    const ObjectModel& r = *copy.Repository();
    EXPECT_EQ(r.Attribute(r.FindObject("FOLDER", "Bank")->id, "Description"), "Monthly payroll");
    EXPECT_EQ(r.Attribute(r.FindObject("VAZ", "PAYROLL.pli")->id, "SourceLinesNum"), "12");
    EXPECT_EQ(r.DerivedFiles(r.FindObject("VAZ", "PAYROLL.pli")->id),
              (std::vector<DerivedFile>{{'.', "Output/PAYROLL.lst"}}));
    // The source workspace is still the open one, unchanged.
    EXPECT_EQ(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder), workspace.string());
    EXPECT_EQ(Repository().CountObjects("VAZ"), 2);
}

TEST_F(ExportToWorkspaceTest, ACancelledExportRemovesOnlyWhatItMade) {
    // The two cases differ in whether the Payroll folder exists beforehand: one that the export
    // created must vanish, one that was there must survive with its content.
    const struct {
        const char* what;
        bool folderExists;
    } cases[] = {{"a new workspace", false}, {"an existing folder", true}};
    for (const auto& c : cases) {
        fs::remove_all(target);
        WriteFile(target / "beside.txt", "kept");
        if (c.folderExists) WriteFile(target / "Payroll" / "keep.txt", "kept");
        // Pressed before the export starts, and cleared after it because the next case uses the
        // same front end.
        frontEnd.SetCancelPressed(true);
        const ExportOutcome outcome = ProjectExport(frontEnd).Export({seed}, target.string(), "Payroll");
        frontEnd.SetCancelPressed(false);
        EXPECT_EQ(outcome.kind, ExportOutcome::Cancelled) << c.what;
        EXPECT_TRUE(fs::exists(target / "beside.txt")) << c.what;
        EXPECT_FALSE(fs::exists(target / "Payroll.zvp")) << c.what;
        EXPECT_EQ(fs::exists(target / "Payroll" / "keep.txt"), c.folderExists) << c.what;
        EXPECT_EQ(fs::exists(target / "Payroll"), c.folderExists) << c.what;
        EXPECT_FALSE(fs::exists(target / "Payroll" / "Repository.db")) << c.what;
        EXPECT_EQ(Repository().CountObjects("VAZ"), 2) << c.what;
        EXPECT_FALSE(progress.shown) << c.what;
    }
}

// The relationship copy steps the progress row by row, so its Cancel can be
// pressed (the window handles the click within a step), and asks for it as
// the object copy does: a cancel there removes the half-made workspace too.
TEST_F(ExportToWorkspaceTest, ACancelDuringTheRelationshipCopyRemovesTheNewWorkspace) {
    // Presses Cancel from inside a progress step, once the status shows that relationships are
    // being copied. The match is on the exact status text: if that wording changes, Cancel is
    // never pressed and the test fails on the outcome.
    struct CancellingProgress : RecordingProgress {
        explicit CancellingProgress(FrontEnd& front) : front(front) {}
        void Increase(int step) override {
            RecordingProgress::Increase(step);
            if (status == "Copying Relationships...") front.SetCancelPressed(true);
        }
        FrontEnd& front;
    } cancelling(frontEnd);
    frontEnd.SetProgress(&cancelling);
    const ExportOutcome outcome = ProjectExport(frontEnd).Export({seed}, target.string(), "Payroll");
    frontEnd.SetCancelPressed(false);
    // The front end outlives this local progress object, so the fixture's own must be put back
    // before the test returns.
    frontEnd.SetProgress(&progress);
    EXPECT_EQ(outcome.kind, ExportOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(target / "Payroll.zvp"));
    EXPECT_FALSE(fs::exists(target / "Payroll"));
    EXPECT_FALSE(cancelling.shown);
}

TEST_F(ExportToWorkspaceTest, TargetsThatWouldOverwriteTheOpenWorkspaceAreRefused) {
    fs::create_directories(root / "Link");
    // Link/Bank points at the open workspace, so Link/Bank.zvp names the same folder by a
    // different spelling; comparing the path texts alone would miss it.
    fs::create_directory_symlink(workspace, root / "Link" / "Bank");
    // A .zvp path stands for the folder of the same name without the extension: Bank.zvp goes with
    // Bank. Bank2.zvp guards against a bare prefix comparison, which would take Bank2 for
    // something within Bank.
    const struct {
        std::string zvp;
        bool refused;
    } cases[] = {
        {(root / "Bank.zvp").string(), true},               // the open workspace itself
        {(root / "Link" / "Bank.zvp").string(), true},      // the same through a link
        {root.string() + ".zvp", true},                     // the folder holding it
        {(root.parent_path() / ".zvp").string(), true},     // further up (a folder named "")
        {(workspace / "Inner.zvp").string(), true},         // inside it
        {(root / "Bank2.zvp").string(), false},             // a sibling whose name starts alike
        {(target / "Payroll.zvp").string(), false},
        {(target / "Payroll.xml").string(), true},          // not a workspace file
    };
    for (const auto& c : cases)
        EXPECT_EQ(!ExportTargetProblem(workspace.string(), c.zvp).empty(), c.refused) << c.zvp;
}

TEST_F(ExportToWorkspaceTest, StoredPathsLeadingOutOfTheWorkspaceAreNotCopied) {
    WriteFile(root / "Secret" / "LEAK.pli", "secret");
    const ObjectRef leak = Repository().NewObject("VAZ", "LEAK.pli");
    // From the workspace folder this path resolves to the Secret file just written, so the file
    // does exist and only the check on the path keeps it out.
    Repository().Post(ObjectEdit(leak.id).Set("Source", "../Secret/LEAK.pli"));
    // The extra level keeps a stray copy inside target: Deep/Payroll/../Secret would land in
    // Deep/Secret, where the checks below can see it.
    const fs::path deep = target / "Deep";
    const ExportOutcome outcome = ProjectExport(frontEnd).Export({leak.id}, deep.string(), "Payroll");
    // The outcome is still Done: a path leading outside costs the object its file but does not
    // fail the export.
    ASSERT_EQ(outcome.kind, ExportOutcome::Done) << outcome.error;
    EXPECT_FALSE(fs::exists(deep / "Secret"));
    for (const std::string& file : Files(target)) EXPECT_EQ(file.find("LEAK"), std::string::npos) << file;
}

// The tag's case does not matter. A SOURCE entry has a type and a comma before its path, while a
// MODEL entry's path follows the colon directly. Lines that do not fit come back whole.
TEST(ListEntryPathTest, TaggedEntriesGiveThePathAfterTheirTag) {
    const struct {
        const char* line;
        const char* path;
    } cases[] = {
        {"//SOURCE:VAZ,PAYROLL.pli", "PAYROLL.pli"},
        {"//source:VAZ,PAYROLL.pli", "PAYROLL.pli"},
        {"//MODEL:.\\PAYROLL.xml", ".\\PAYROLL.xml"},
        {"PLIINCLUDE\\DATES.inc", "PLIINCLUDE\\DATES.inc"},
        {"//SOURCE:PAYROLL.pli", "//SOURCE:PAYROLL.pli"},  // no comma: the whole line
        {"//", "//"},
        {"//NOCOLON", "//NOCOLON"},
    };
    for (const auto& c : cases) EXPECT_EQ(ListEntryPath(c.line), c.path) << c.line;
}

// The list is both input and result, and grows at its end: A brings B and C, then B brings D,
// giving A, B, C, D. Following each branch to its end first would put D before C. D leads back to
// A, which is already listed, so the walk stops.
TEST(MergeRelatedTest, WhatIsAddedIsFollowedInTheOrderItWasFound) {
    RelationMap map;
    map["A"].Add("B");
    map["A"].Add("C");
    map["B"].Add("D");
    map["D"].Add("A");  // a loop ends where it started
    ObjectIdList objects;
    objects.Add("A");
    MergeRelated(objects, map);
    EXPECT_EQ(objects.Ids(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

}  // namespace
