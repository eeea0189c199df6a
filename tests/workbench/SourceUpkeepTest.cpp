// Keeping registered objects in step with their sources: what goes when an
// object is invalidated or deleted (never anything outside the workspace or
// behind a link), and the refresh from the originals.
#include "WorkbenchSupport.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "services/registration/DerivedFiles.h"
#include "services/registration/Registration.h"

#include <QObject>

namespace workbench_test {
namespace {

using derived_files::Removal;

// Builds a workspace with traps around it: a file outside, a link leading to that file's folder,
// and a link to a file inside. The tests remove entries and then look at what is left on disk.
class DerivedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeTempFolder("zvderived");
        workspace = root / "ws";
        WriteFile(workspace / "Output/A.lst", "a");
        WriteFile(workspace / "Output/Empty/Deeper/.keep-nothing", "");
        // Removing the file again leaves two nested folders without any file in them, the case of
        // a folder that may be deleted.
        fs::remove(workspace / "Output/Empty/Deeper/.keep-nothing");
        WriteFile(workspace / "Output/Full/B.lst", "b");
        WriteFile(root / "outside/Secret.txt", "keep me");
        // Secret.txt can now be reached by a path that looks as if it stayed inside the workspace.
        fs::create_directory_symlink(root / "outside", workspace / "LinkOut");
        // The target of this link lies inside the workspace, so a refusal can only come from the
        // entry being a link.
        fs::create_symlink(workspace / "Output/A.lst", workspace / "Output/LinkToA");
    }
    // Deletes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(root); }
    fs::path root, workspace;
};

TEST_F(DerivedFilesTest, OnlyPlainPathsInsideTheWorkspaceAreRemoved) {
    // The refused paths are those that climb out, are absolute, pass through or name a link, or
    // name the workspace itself (empty or "."). A folder that still holds a file is kept, and an
    // entry of kind '*' is kept although its file exists. A backslash works as a separator, as in
    // "Output\Empty".
    struct {
        DerivedFile entry;
        Removal expected;
        const char* stays;  // a file that must still be there afterwards
    } const cases[] = {
        {{'.', "../outside/Secret.txt"}, Removal::Refused, "../outside/Secret.txt"},
        {{'.', (fs::path(root) / "outside/Secret.txt").string()}, Removal::Refused, "../outside/Secret.txt"},
        {{'.', "LinkOut/Secret.txt"}, Removal::Refused, "../outside/Secret.txt"},
        {{'/', "LinkOut"}, Removal::Refused, "../outside/Secret.txt"},
        {{'.', "Output/LinkToA"}, Removal::Refused, "Output/A.lst"},
        {{'/', "Output/Full"}, Removal::Kept, "Output/Full/B.lst"},
        {{'/', "Output\\Empty"}, Removal::Removed, "Output/A.lst"},
        {{'.', "Output/Missing.lst"}, Removal::Missing, "Output/A.lst"},
        {{'*', "Output/A.lst"}, Removal::Kept, "Output/A.lst"},
        {{'/', ""}, Removal::Refused, "Output/A.lst"},
        {{'/', "."}, Removal::Refused, "Output/A.lst"},
        {{'.', "Output/A.lst"}, Removal::Removed, "Output/Full/B.lst"},
    };
    // The cases share one tree and run in order. Output/A.lst has to be removed last, because
    // earlier cases expect it to survive them.
    for (const auto& c : cases) {
        EXPECT_EQ(derived_files::RemoveEntry(workspace, c.entry), c.expected) << c.entry.kind << c.entry.path;
        // The path is relative to the workspace, so the outside file is checked through "..".
        EXPECT_TRUE(fs::exists(workspace / c.stays)) << c.entry.path << " took " << c.stays;
    }
    // The folder went together with its empty subfolder Deeper.
    EXPECT_FALSE(fs::exists(workspace / "Output/Empty"));
    EXPECT_FALSE(fs::exists(workspace / "Output/A.lst"));
}

TEST(ReferencePathTest, ListLines) {
    // After SOURCE, in either case, the path begins behind the first comma, so "VAZ,B,C" gives
    // "B,C"; without a comma the whole line is returned. For another keyword it begins behind the
    // first colon, so "//MAP:x:y" gives "x:y". A line without the slashes or without a colon is a
    // path as it stands.
    const std::pair<const char*, const char*> cases[] = {
        {"//SOURCE:VAZ,OUT\\A.pli", "OUT\\A.pli"}, {"//SOURCE:VAZ", "//SOURCE:VAZ"}, {"//source:VAZ,B,C", "B,C"},
        {"//DIR:", ""},                            {"//DIR:OUT", "OUT"},            {"//MAP:x:y", "x:y"},
        {"plain/path.txt", "plain/path.txt"},      {"//no colon", "//no colon"},    {"//", "//"},
    };
    for (const auto& [line, path] : cases) EXPECT_EQ(derived_files::ReferencePath(line), path) << line;
}

TEST_F(DerivedFilesTest, AListFileTakesWhatItNamesAndKeepsModels) {
    WriteFile(workspace / "Gen/OUT/A.pli", "a");
    WriteFile(workspace / "Gen/model.xml", "m");
    // The names are relative to the folder of the list, here Gen. The folder OUT stands before the
    // file in it, so it is not yet empty when its line is first reached. The last two lines both
    // lead to the outside file, one by climbing out and one through the link.
    WriteFile(workspace / "Gen/list.txt",
              "//DIR:OUT\n//SOURCE:VAZ,OUT\\A.pli\n//MODEL:model.xml\n../../outside/Secret.txt\n//X:../LinkOut/Secret.txt\n");
    // The result is Removed although two of the named files were refused: it speaks for the list
    // itself.
    EXPECT_EQ(derived_files::RemoveEntry(workspace, {':', "Gen/list.txt"}), Removal::Removed);
    EXPECT_FALSE(fs::exists(workspace / "Gen/OUT")) << "emptied by the first pass, removed by the next";
    // A MODEL line names a file that outlives the list.
    EXPECT_TRUE(fs::exists(workspace / "Gen/model.xml"));
    EXPECT_FALSE(fs::exists(workspace / "Gen/list.txt"));
    EXPECT_TRUE(fs::exists(root / "outside/Secret.txt"));
}

TEST(SearchSourceFileTest, OwnFilesFirstThenLibraryFoldersThenSubfolders) {
    const fs::path folder = MakeTempFolder("zvsearch");
    const std::vector<std::string> extensions{".pli", ".inc"};
    // The full name is tried first, then the part before "_OF_" (in either case) in the folder
    // named after it, then that part in the folder itself, and subfolders last. So PAYROLL.inc in
    // the folder wins over a/PAYROLL.pli, although .pli comes first in the extensions. A name that
    // already ends in one of the extensions gets no second one: MAIN.pli does not match
    // MAIN.pli.pli.
    struct {
        const char* name;
        std::vector<const char*> files;  // present in the folder
        const char* found;               // relative, empty for none
    } const cases[] = {
        {"PAYROLL_OF_PRODLIB", {"PAYROLL.inc", "PAYROLL_OF_PRODLIB.pli"}, "PAYROLL_OF_PRODLIB.pli"},
        {"PAYROLL_OF_PRODLIB", {"PAYROLL.pli", "PRODLIB/PAYROLL.pli"}, "PRODLIB/PAYROLL.pli"},
        {"PAYROLL_of_PRODLIB", {"PAYROLL.inc", "PAYROLL.pli"}, "PAYROLL.pli"},
        {"PAYROLL_OF_PRODLIB", {"PAYROLL.inc", "a/PAYROLL.pli"}, "PAYROLL.inc"},
        {"PAYROLL", {"b/PAYROLL.inc", "a/x/PAYROLL.pli"}, "a/x/PAYROLL.pli"},
        {"MAIN.pli", {"MAIN.pli.pli", "sub/MAIN.pli"}, "sub/MAIN.pli"},
        {"MAIN.inc", {"MAIN.inc.pli"}, ""},
        {"MAIN", {"OTHER.pli"}, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so a file of the case before cannot be found.
        fs::remove_all(folder);
        for (const char* file : c.files) WriteFile(folder / file, "x");
        const std::string found = RegistrationService::SearchSourceFile(c.name, folder.string(), extensions);
        // An empty result means nothing was found and is compared as it is, since fs::relative
        // could turn it into a path.
        EXPECT_EQ(found.empty() ? std::string() : fs::relative(found, folder).string(), c.found) << c.name;
    }
    fs::remove_all(folder);
}

class SourceUpkeepTest : public WorkspaceTest {
protected:
    // Writes the original outside the workspace and registers it, so that a test can later change
    // or delete the original without touching the copy.
    std::string Register(const std::string& name, const std::string& text) {
        const fs::path original = root / "originals" / name;
        WriteFile(original, text);
        EXPECT_EQ(service.RegisterEx(frontEnd, "VAZ", name, original.string(), true), rOK);
        // The service holds the id of its latest registration, so it is read before another object
        // is registered.
        return service.RegisteredObjectId();
    }
    // What a verify leaves: a status and an error file recorded as derived.
    void MarkVerified(const std::string& id, const std::string& errors) {
        WriteFile(workspace / errors, "error line");
        // Only recorded files go with an invalidation. The tests therefore read the error file's
        // absence as "invalidated" and its presence as "left alone".
        Repository().AddDerivedFile(id, {'.', errors});
    }
    RegistrationService service;
};

TEST_F(SourceUpkeepTest, RefreshCopiesAChangedOriginalAndInvalidates) {
    const std::string id = Register("MAIN.pli", " A: PROC; END A;\n");
    MarkVerified(id, "Sources/VAZ/MAIN.pli.errors");
    WriteFile(root / "originals/MAIN.pli", " B: PROC; END B;\n");
    // Starts at -1, a value no refresh returns, to show that the count is really written.
    int copied = -1;
    EXPECT_EQ(service.RefreshSource(frontEnd, id, copied), unsigned(rOK));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(ReadFile(workspace / "Sources/VAZ/MAIN.pli"), " B: PROC; END B;\n");
    // The copy changed, so the results of the earlier verify no longer apply and are removed.
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/MAIN.pli.errors"));

    // The same bytes again: nothing to do, nothing invalidated.
    MarkVerified(id, "Sources/VAZ/MAIN.pli.errors");
    EXPECT_EQ(service.RefreshSource(frontEnd, id, copied), unsigned(rOK));
    EXPECT_EQ(copied, 0);
    EXPECT_TRUE(fs::exists(workspace / "Sources/VAZ/MAIN.pli.errors"));
}

// The file added again from another folder replaces the copy, and the
// refresh that follows reads that file, not the first one.
TEST_F(SourceUpkeepTest, ARefreshFromAGivenFileMakesItTheOriginal) {
    const std::string id = Register("MAIN.pli", " A: PROC; END A;\n");
    const fs::path second = root / "elsewhere/MAIN.pli";
    WriteFile(second, " B: PROC; END B;\n");
    MarkVerified(id, "Sources/VAZ/MAIN.pli.errors");
    int copied = 0;
    // The file given here takes precedence over the original recorded at registration.
    EXPECT_EQ(service.RefreshSource(frontEnd, id, copied, second.string()), unsigned(rOK));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(ReadFile(workspace / "Sources/VAZ/MAIN.pli"), " B: PROC; END B;\n");
    EXPECT_EQ(Attribute(id, "OriginalSource"), second.string());
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/MAIN.pli.errors"));
    // The first original still holds the old text. Had this refresh read it, it would have copied
    // that text back and counted 1.
    EXPECT_EQ(service.RefreshSource(frontEnd, id, copied), unsigned(rOK));
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(ReadFile(workspace / "Sources/VAZ/MAIN.pli"), " B: PROC; END B;\n");
    // A given file that is missing changes nothing.
    EXPECT_EQ(service.RefreshSource(frontEnd, id, copied, (root / "none/MAIN.pli").string()),
              unsigned(rOK | rSourceFileIsMissed));
    EXPECT_EQ(Attribute(id, "OriginalSource"), second.string());
}

// A language component that would keep every object from invalidation.
class KeepingComponent : public QObject, public LanguageComponent {
public:
    bool OnObjectRegister(FrontEnd&, QString&) override { return true; }
    // False is the veto that StrongInvalidateTakesOneObjectWithoutHooksOrLog expects to be passed
    // over.
    bool OnObjectInvalidate(FrontEnd&, const QString&) override { return false; }
};

// An include member as a verify leaves it: the program that includes it was
// verified (its error file), the member has derived files of its own.
class InvalidationTest : public SourceUpkeepTest {
protected:
    // The base class has to set up the workspace before anything can be registered in it.
    void SetUp() override {
        SourceUpkeepTest::SetUp();
        user = Register("MAIN.pli", " A: PROC; %INCLUDE EMPREC; END A;\n");
        MarkVerified(user, "Sources/VAZ/MAIN.pli.errors");
    }
    std::string Member(const std::string& name, bool withSource) {
        const std::string id = Repository().NewObject("PLIINCLUDE", name).id;
        // Sets only the attribute and writes no file; the attribute alone decides whether the
        // object counts as having a source.
        if (withSource) Repository().Post(ObjectEdit(id).Set("Source", "Sources/PLIINCLUDE/" + name));
        WriteFile(workspace / "Output" / (name + ".lst"), "derived");
        Repository().AddDerivedFile(id, {'.', "Output/" + name + ".lst"});
        // This link from the program to the member is how an invalidation of the member finds its
        // user.
        Repository().Link(user, "Includes", id);
        return id;
    }
    bool UserVerified() { return fs::exists(workspace / "Sources/VAZ/MAIN.pli.errors"); }
    std::string user;
};

TEST_F(InvalidationTest, AnObjectThatReceivesItsFirstSourceIsInvalidatedWithItsUsers) {
    // An object without a source is taken over by the registration, whether it is named EMPREC or
    // EMPREC.pli, and keeps its id. Once EMPREC has a source, EMPREC.pli becomes an object of its
    // own and nothing is invalidated.
    struct {
        const char* what;
        const char* existing;  // the member as a verify made it, none when empty
        bool withSource;
        bool invalidated;  // the existing member and the program that uses it
    } const cases[] = {
        {"taken over by its file name", "EMPREC", false, true},
        {"the same name without a source", "EMPREC.pli", false, true},
        {"a bare name with a source stays as it is", "EMPREC", true, false},
        {"a new object", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated in each round, because an invalidation in the round before has removed the
        // file.
        MarkVerified(user, "Sources/VAZ/MAIN.pli.errors");
        const std::string existing = *c.existing ? Member(c.existing, c.withSource) : std::string();
        WriteFile(root / "originals/EMPREC.pli", " DCL EMP CHAR(8);\n");
        ASSERT_EQ(service.RegisterEx(frontEnd, "PLIINCLUDE", "EMPREC.pli", (root / "originals/EMPREC.pli").string(), true),
                  rOK);
        const std::string registered = service.RegisteredObjectId();
        // A taken-over member has the id it had before. With no member at all, existing is empty
        // and cannot equal the new id.
        EXPECT_EQ(registered == existing, c.invalidated);
        EXPECT_EQ(UserVerified(), !c.invalidated);
        if (!existing.empty()) {
            EXPECT_EQ(fs::exists(workspace / "Output" / (std::string(c.existing) + ".lst")), !c.invalidated);
        }
        EXPECT_EQ(Attribute(registered, "Source"), "Sources/PLIINCLUDE/EMPREC.pli");
        // Both objects and the copy go, so the next case does not meet a member left by this one.
        // When the member was taken over the two ids are the same, and one deletion is enough.
        Repository().DeleteObjects({registered});
        if (!existing.empty() && existing != registered) Repository().DeleteObjects({existing});
        fs::remove(workspace / "Sources/PLIINCLUDE/EMPREC.pli");
    }
}

TEST_F(InvalidationTest, StrongInvalidateTakesOneObjectWithoutHooksOrLog) {
    // With this component in place an invalidation that asked it would leave the object alone, so
    // the results below show that it is not asked.
    ASSERT_TRUE(ComponentRegistry::Instance().Register(
        "ZvPli.Language", [] { return std::unique_ptr<QObject>(new KeepingComponent); }));
    const std::string member = Member("EMPREC.pli", true);
    WriteFile(root / "outside.txt", "keep");
    Repository().AddDerivedFile(member, {'.', "../outside.txt"});
    // Unknown ids and the empty one give false and leave the program verified. The member comes
    // last, since the log checks after the loop look at its round.
    struct {
        std::string id;
        bool result;
    } const cases[] = {{"VAZ#9999", false}, {"NOSUCH#1", false}, {"", false}, {user, true}, {member, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        MarkVerified(user, "Sources/VAZ/MAIN.pli.errors");
        // Cleared in each round, so the entries after the loop are those of the member alone.
        log.entries.clear();
        EXPECT_EQ(service.StrongInvalidate(frontEnd, c.id), c.result);
        // The component's say is not asked: the object and its users go.
        EXPECT_EQ(UserVerified(), !c.result);
        if (!c.result) {
            EXPECT_TRUE(log.entries.empty());
        }
    }
    // The registry is shared by the whole process. The component is taken out before the next
    // ASSERT, which could leave the test early and pass it on to other tests.
    ComponentRegistry::Instance().Unregister("ZvPli.Language");
    EXPECT_FALSE(fs::exists(workspace / "Output/EMPREC.pli.lst"));
    EXPECT_TRUE(fs::exists(root / "outside.txt"));
    // The refused entry is said once, not taken for a failure.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].text.find("../outside.txt"), std::string::npos);
}

// The copy itself given as the original changes nothing; a file with the
// copy's bytes becomes the original without an invalidation; a copy that
// went missing is written again and its users go unverified.
TEST_F(SourceUpkeepTest, TheCopyItselfAnEqualFileAndAMissingCopy) {
    const std::string id = Register("MAIN.pli", " A: PROC; END A;\n");
    const fs::path copy = workspace / "Sources/VAZ/MAIN.pli";
    const fs::path equal = root / "elsewhere/MAIN.pli";
    WriteFile(equal, " A: PROC; END A;\n");
    const std::string first = Attribute(id, "OriginalSource");
    // The cases build on each other: the second makes the equal file the original, and the third
    // gives no file, so the missing copy is written again from that one.
    const struct {
        const char* what;
        fs::path given;
        bool removeCopy;
        unsigned result;
        int copied;
        std::string original;  // "OriginalSource" afterwards
        bool invalidated;
    } cases[] = {
        {"the copy itself", copy, false, rOK, 0, first, false},
        {"a file with the same bytes", equal, false, rOK, 0, equal.string(), false},
        {"a missing copy", {}, true, rOK, 1, equal.string(), true},
    };
    for (const auto& c : cases) {
        // Records the error file anew, so each case can show by itself whether it invalidates.
        MarkVerified(id, "Sources/VAZ/MAIN.pli.errors");
        if (c.removeCopy) fs::remove(copy);
        int copied = -1;
        EXPECT_EQ(service.RefreshSource(frontEnd, id, copied, c.given.string()), c.result) << c.what;
        EXPECT_EQ(copied, c.copied) << c.what;
        EXPECT_EQ(Attribute(id, "OriginalSource"), c.original) << c.what;
        EXPECT_EQ(ReadFile(copy), " A: PROC; END A;\n") << c.what;
        EXPECT_EQ(fs::exists(workspace / "Sources/VAZ/MAIN.pli.errors"), !c.invalidated) << c.what;
    }
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(SourceUpkeepTest, AProjectRefreshLogsEachMissingOriginalAndGoesOn) {
    const std::string gone = Register("GONE.pli", " G: PROC; END G;\n");
    const std::string kept = Register("KEPT.pli", " K: PROC; END K;\n");
    Repository().IncludeInFolder(frontEnd.CurrentProjectId(), {gone, kept});
    fs::remove(root / "originals/GONE.pli");
    WriteFile(root / "originals/KEPT.pli", " K2: PROC; END K2;\n");
    int copied = 0;
    // Given a project, the refresh goes through its objects and joins their results: the flag of
    // the missing original is set although the other object was copied.
    EXPECT_EQ(service.RefreshSource(frontEnd, frontEnd.CurrentProjectId(), copied), unsigned(rOK | rSourceFileIsMissed));
    EXPECT_EQ(copied, 1);
    ASSERT_EQ(log.entries.size(), 1u);
    // The entry carries the object's id, so it can be traced to the object whose original is gone.
    EXPECT_EQ(log.entries[0].objectId, gone);
    EXPECT_EQ(log.entries[0].text, "Original source file not found");
}

// The default folder of originals is asked for when the option is empty:
// once per refresh (two objects in a project, one question), Cancel sets
// CancelPressed, and a folder chosen is kept in the options file, so the
// next refresh does not ask. Without a window nothing is asked.
TEST_F(SourceUpkeepTest, AnObjectWithoutASourceIsRegisteredFromTheFolderTheUserChose) {
    const std::string orphan = Repository().NewObject("VAZ", "ORPHAN.pli").id;
    const std::string other = Repository().NewObject("VAZ", "OTHER.pli").id;
    Repository().IncludeInFolder(frontEnd.CurrentProjectId(), {orphan, other});
    int copied = 0;
    // No folder question has been set yet, so the source stays unknown and nothing counts as
    // cancelled.
    EXPECT_EQ(service.RefreshSource(frontEnd, orphan, copied), unsigned(rOK | rOriginalSourceUnknown));
    EXPECT_FALSE(frontEnd.CancelPressed());

    std::vector<std::string> titles;
    std::optional<std::string> answer;  // nullopt: Cancel
    // Captures by reference: assigning to answer later changes the reply without setting the
    // question again.
    frontEnd.SetFolderQuestion([&](const std::string& title) {
        titles.push_back(title);
        return answer;
    });
    EXPECT_EQ(service.RefreshSource(frontEnd, frontEnd.CurrentProjectId(), copied),
              unsigned(rOK | rOriginalSourceUnknown));
    EXPECT_EQ(titles, std::vector<std::string>{"Select Default Source Directory"});
    EXPECT_TRUE(frontEnd.CancelPressed());
    // Cleared by hand, so that the check after the next refresh shows the outcome of that refresh.
    frontEnd.SetCancelPressed(false);

    // Lies one folder below the chosen one, so it is found only if subfolders are searched too.
    WriteFile(root / "library/old/ORPHAN.pli", " O: PROC; END O;\n");
    answer = (root / "library").string();
    // ORPHAN.pli is registered, while OTHER.pli is not in the folder. Its result is now a missing
    // file and no longer an unknown source, because a folder is set.
    EXPECT_EQ(service.RefreshSource(frontEnd, frontEnd.CurrentProjectId(), copied), unsigned(rOK | rSourceFileIsMissed));
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_FALSE(frontEnd.CancelPressed());
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(Attribute(orphan, "Source"), "Sources/VAZ/ORPHAN.pli");
    EXPECT_EQ(ReadFile(workspace / "Sources/VAZ/ORPHAN.pli"), " O: PROC; END O;\n");

    // Kept on disk: a fresh load of the options finds it, and no question follows.
    OptionsDocument saved;
    // A second document read from disk shows that the folder was saved, not just changed in the
    // loaded options.
    std::string error;
    ASSERT_TRUE(saved.Load(frontEnd.WorkspaceOptions()->Path(), error)) << error;
    EXPECT_EQ(saved.Value("//CASE[@ID='Encoding']//FILE[@NAME='DefSourceDir']"), (root / "library").string());
    WriteFile(root / "library/OTHER.pli", " T: PROC; END T;\n");
    EXPECT_EQ(service.RefreshSource(frontEnd, other, copied), unsigned(rOK));
    EXPECT_EQ(titles.size(), 2u);
    // The question refers to local variables of this test, so it is removed before they go out of
    // scope.
    frontEnd.SetFolderQuestion({});
}

TEST_F(SourceUpkeepTest, UnregisterRemovesTheObjectItsCopyAndItsFilesButKeepsTheLastProject) {
    const std::string id = Register("MAIN.pli", " A: PROC; END A;\n");
    MarkVerified(id, "Sources/VAZ/MAIN.pli.errors");
    WriteFile(root / "outside.txt", "keep");
    Repository().AddDerivedFile(id, {'.', "../outside.txt"});
    // The current project stands in the list beside the object to show that it alone is left out.
    std::vector<std::string> ids{id, frontEnd.CurrentProjectId()};
    EXPECT_TRUE(service.GroupUnregister(frontEnd, ids));
    // The list is changed by the call: afterwards it holds just the ids that were unregistered,
    // without the project.
    EXPECT_EQ(ids, std::vector<std::string>{id});
    EXPECT_FALSE(Repository().Object(id));
    EXPECT_TRUE(Repository().Object(frontEnd.CurrentProjectId()));
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/MAIN.pli"));
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/MAIN.pli.errors"));
    // The derived entry leading out of the workspace does not stop the unregistering. Its file
    // stays, and the last log entry names it.
    EXPECT_TRUE(fs::exists(root / "outside.txt"));
    ASSERT_FALSE(log.entries.empty());
    EXPECT_NE(log.entries.back().text.find("../outside.txt"), std::string::npos);
}

}  // namespace
}  // namespace workbench_test
