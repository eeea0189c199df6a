// Source registration, the extension map of the Registration options,
// project membership and the order of the objects handed to verify.
#include "WorkbenchSupport.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "services/registration/Registration.h"

#include <QObject>

namespace workbench_test {
namespace {

// Fixture for single registrations. Originals are written under root/originals, apart from the
// workspace, so a test can tell the registered copy from the file it came from.
class RegistrationTest : public WorkspaceTest {
protected:
    // Writes the file on every call, with the same default text unless told otherwise. A test may
    // therefore call it again just to name the original or compare with it.
    fs::path Original(const std::string& name, const std::string& text = " A: PROC; END A;\n") {
        const fs::path path = root / "originals" / name;
        WriteFile(path, text);
        return path;
    }
    RegistrationResult Register(const std::string& type, const std::string& name, const fs::path& file) {
        return service.RegisterEx(frontEnd, type, name, file.string(), true);
    }
    // Shared by all registrations of one test. RegisteredObjectId() speaks of the latest call, so
    // read it before registering anything else.
    RegistrationService service;
};

// A language component that refuses every object.
class RefusingComponent : public QObject, public LanguageComponent {
public:
    // Returning false ends the registration with rNoRefreshNeeded, as
    // TheTypesComponentMayRefuseANewObject expects.
    bool OnObjectRegister(FrontEnd&, QString&) override { return false; }
};

TEST_F(RegistrationTest, ASourceIsCopiedIntoItsTypesFolderAndRecorded) {
    const fs::path original = Original("MAIN.pli");
    ASSERT_EQ(Register("VAZ", "MAIN.pli", original), rOK);
    const std::string id = service.RegisteredObjectId();
    EXPECT_EQ(ObjectModel::TypeOfId(id), "VAZ");
    EXPECT_EQ(ReadFile(workspace / "Sources/VAZ/MAIN.pli"), ReadFile(original));
    EXPECT_EQ(Attribute(id, "Source"), "Sources/VAZ/MAIN.pli");
    EXPECT_EQ(Attribute(id, "OriginalSource"), original.string());
}

TEST_F(RegistrationTest, EdgeCasesOfRegistration) {
    struct Case {
        const char* what;
        std::function<RegistrationResult()> run;
        RegistrationResult expected;
    };
    // Fills the name so that the whole path has exactly 254 characters. With root "/tmp/w" the
    // prefix "/tmp/w/originals/" takes 17, which leaves 237 times 'L'. The subtraction is
    // unsigned, so a prefix longer than 254 would wrap to a huge count.
    const std::string longName(254 - (root / "originals/").string().size(), 'L');
    const std::string tooLong = longName + "X";
    // The lambdas capture by reference and run later, in table order, against one workspace. Each
    // case uses its own object names, so an earlier one can't change a later result. In the
    // relative path case "Sources/VAZ/" has 12 characters, so 243 times 'N' make 255, while the
    // original path stays short and only the Source attribute can fail.
    std::vector<Case> cases = {
        {"twice from the same file",
         [&] {
             // This result is dropped on purpose: the call only sets the scene, and the second one
             // is compared.
             Register("VAZ", "TWICE.pli", Original("TWICE.pli"));
             return Register("VAZ", "TWICE.pli", Original("TWICE.pli"));
         },
         rFileAllreadyExists},
        {"the copy itself, object without a source",
         [&] {
             // File and object are made by hand, so the object has no Source yet. Registering the
             // copy that already lies in place then succeeds.
             WriteFile(workspace / "Sources/VAZ/COPY.pli", " C: PROC; END C;\n");
             Repository().NewObject("VAZ", "COPY.pli");
             return Register("VAZ", "COPY.pli", workspace / "Sources/VAZ/COPY.pli");
         },
         rOK},
        {"the copy itself, object with a source",
         [&] {
             Register("VAZ", "OWN.pli", Original("OWN.pli"));
             // Here the file offered is the workspace's own copy and the object already has a
             // Source, hence a different result from offering the same original twice.
             return Register("VAZ", "OWN.pli", workspace / "Sources/VAZ/OWN.pli");
         },
         rObjectAllreadyExists},
        {"a missing file", [&] { return Register("VAZ", "GONE.pli", root / "originals/GONE.pli"); }, rSourceFileIsMissed},
        {"a source path of 254 characters", [&] { return Register("VAZ", "L.pli", Original(longName)); }, rOK},
        {"a source path of 255 characters", [&] { return Register("VAZ", "T.pli", Original(tooLong)); },
         rErrorOnSetOriginalSourceAttr},
        {"a relative path of 255 characters",
         [&] { return Register("VAZ", std::string(255 - std::string("Sources/VAZ/").size(), 'N'), Original("N.pli")); },
         rErrorOnSetSourceAttr},
        {"a type without a language component", [&] { return Register("PLIINCLUDE", "INC.pli", Original("INC.pli")); }, rOK},
        {"a name that leads out of the folder", [&] { return Register("VAZ", "../../ESCAPE.pli", Original("E.pli")); },
         rUnexpectedRegistrationError},
        {"an unknown type", [&] { return Register("NOSUCH", "X.pli", Original("X.pli")); }, rUnexpectedRegistrationError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.expected);
        // An id is present exactly when the case succeeded. Because the service is shared, this
        // also shows that a failure clears the id of an earlier success, as in the first case,
        // whose first registration precedes the refused one.
        EXPECT_EQ(service.RegisteredObjectId().empty(), c.expected != rOK);
    }
    EXPECT_FALSE(fs::exists(root / "ESCAPE.pli"));
    // A missing source file must not leave an object behind.
    EXPECT_FALSE(Repository().FindObject("VAZ", "GONE.pli"));
}

// A type that keeps dropped folders names its objects by relative path: the
// copy keeps the folders below the type's folder and never leaves it.
TEST_F(RegistrationTest, RelativeNamesStayBelowTheTypesFolder) {
    fs::create_directories(root / "outside");
    // The type's folder has to exist before the link can be created in it.
    fs::create_directories(workspace / "Sources/VAZ");
    // Makes "linked" look like a subfolder of the type while it really leads outside. Names
    // through it hold no "..", so checking the text of the name alone would not refuse them.
    fs::create_directory_symlink(root / "outside", workspace / "Sources/VAZ/linked");
    // Accepted names are stored with forward slashes: sub\b\Q.pli becomes sub/b/Q.pli. Names with
    // "..", ".", an empty part, a leading or trailing slash, or a link on the way are refused.
    struct {
        const char* name;
        const char* object;  // the object's name, empty when refused
    } const cases[] = {
        {"sub/a/P.pli", "sub/a/P.pli"},
        {"sub\\b\\Q.pli", "sub/b/Q.pli"},
        {"sub/../../X.pli", ""},
        {"../X.pli", ""},
        {"/tmp/X.pli", ""},
        {"sub//X.pli", ""},
        {"./X.pli", ""},
        {"sub/", ""},
        {"linked/X.pli", ""},
        {"linked", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both accepted rounds register the same original P.pli and both succeed, since the object
        // names differ. Sharing an original is thus no reason for refusal.
        const RegistrationResult result = Register("VAZ", c.name, Original("P.pli"));
        if (!*c.object) {
            EXPECT_EQ(result, rUnexpectedRegistrationError);
            EXPECT_FALSE(service.LastError().empty());
            continue;
        }
        // An assertion, not an expectation: without success there is no id, and the lookup below
        // would dereference an object that isn't there.
        ASSERT_EQ(result, rOK);
        const std::string id = service.RegisteredObjectId();
        // Name, Source attribute and place on disk must all follow the normalised name, not the
        // spelling passed in.
        EXPECT_EQ(Repository().Object(id)->name, c.object);
        EXPECT_EQ(Attribute(id, "Source"), std::string("Sources/VAZ/") + c.object);
        EXPECT_EQ(ReadFile(workspace / "Sources/VAZ" / c.object), ReadFile(Original("P.pli")));
    }
    // Shows that nothing was written through the link, which the result code alone would not
    // prove.
    EXPECT_TRUE(fs::is_empty(root / "outside"));
    EXPECT_FALSE(fs::exists(root / "X.pli"));
}

TEST_F(RegistrationTest, AnObjectWithoutASourceIsTakenOverByItsFileName) {
    // The object is called "MAIN" and the file "MAIN.pli". Registration finds the object by the
    // name without extension, keeps its id and renames it to the full file name.
    const std::string bare = Repository().NewObject("VAZ", "MAIN").id;
    ASSERT_EQ(Register("VAZ", "MAIN.pli", Original("MAIN.pli")), rOK);
    EXPECT_EQ(service.RegisteredObjectId(), bare);
    EXPECT_EQ(Repository().Object(bare)->name, "MAIN.pli");
    // With a source, the bare object stays and a new one is made.
    const std::string other = Repository().NewObject("VAZ", "SECOND").id;
    // Setting the attribute is enough to make the object count as having a source; the test writes
    // no file at that path.
    Repository().Post(ObjectEdit(other).Set("Source", "Sources/VAZ/SECOND"));
    ASSERT_EQ(Register("VAZ", "SECOND.pli", Original("SECOND.pli")), rOK);
    EXPECT_NE(service.RegisteredObjectId(), other);
}

TEST_F(RegistrationTest, TheTypesComponentMayRefuseANewObject) {
    // The registry is a single instance that outlives this test, so the component must be
    // unregistered again below.
    ASSERT_TRUE(ComponentRegistry::Instance().Register(
        "ZvPli.Language", [] { return std::unique_ptr<QObject>(new RefusingComponent); }));
    // An expectation rather than an assertion, so that a mismatch still reaches the Unregister
    // call and the refusing component doesn't leak into other tests.
    EXPECT_EQ(Register("VAZ", "NO.pli", Original("NO.pli")), rNoRefreshNeeded);
    ComponentRegistry::Instance().Unregister("ZvPli.Language");
    // A refusal must leave no id, no object and no copied file.
    EXPECT_TRUE(service.RegisteredObjectId().empty());
    EXPECT_FALSE(Repository().FindObject("VAZ", "NO.pli"));
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/NO.pli"));
}

TEST_F(RegistrationTest, WithoutADirectoryOptionTheFolderIsSourcesAndTheType) {
    frontEnd.GlobalOptions().Select(option_queries::kSourceDirectory, {{"type", "PLIINCLUDE"}}).parent().remove_child("TEXT");
    EXPECT_EQ(frontEnd.SourceDirectory("PLIINCLUDE"), "Sources/PLIINCLUDE");
    // The option may be written with backslashes; the directory comes back with forward slashes
    // and is taken relative to the workspace.
    frontEnd.GlobalOptions().Select(option_queries::kSourceDirectory, {{"type", "VAZ"}}).attribute("VALUE") = "Code\\Pli";
    EXPECT_EQ(frontEnd.SourceDirectory("VAZ"), "Code/Pli");
    ASSERT_EQ(Register("VAZ", "A.pli", Original("A.pli")), rOK);
    EXPECT_TRUE(fs::exists(workspace / "Code/Pli/A.pli"));
}

TEST(RegistrationLinesTest, SourceLinesEndInAnyOfTheThreeWays) {
    // "\r\n" has to count as one line end. Taken as two, it would put an empty line between "b"
    // and "c". The last line counts although nothing ends it.
    const std::string text = "a\nb\r\nc\rd";
    EXPECT_EQ(RegistrationService::ProcessLines({text.begin(), text.end()}),
              (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The extension map and the question about unknown and overloaded extensions.
class ExtensionTest : public WorkspaceTest {
protected:
    // Replaces a type's whole extension list in the workspace options. Each pair is CHECKED and
    // VALUE; a CHECKED of "-" leaves that attribute out, and a null visible leaves out VISIBLE.
    void SetExtensions(const std::string& type, const std::vector<std::pair<std::string, std::string>>& strings,
                       const char* visible = "true") {
        pugi::xml_node entry = frontEnd.WorkspaceOptions()->Select(
            std::string(option_queries::kExtensionList) + "/CASE[@NAME=$type]", {{"type", type}});
        // In a helper this assertion only leaves the helper; the calling test records the failure
        // but runs on.
        ASSERT_TRUE(entry);
        // Removed first because the helper is called repeatedly for one type, and appending alone
        // would pile up duplicate attributes.
        entry.remove_attribute("VISIBLE");
        if (visible) entry.append_attribute("VISIBLE") = visible;
        pugi::xml_node list = entry.child("STRINGS");
        while (list.first_child()) list.remove_child(list.first_child());
        for (const auto& [checked, value] : strings) {
            pugi::xml_node string = list.append_child("STRING");
            if (checked != "-") string.append_attribute("CHECKED") = checked.c_str();
            string.append_attribute("VALUE") = value.c_str();
        }
    }
    // One registrator serves all rounds while the options change beneath it, so the map must be
    // built from the current options on each call.
    Registrator registrator{frontEnd};
};

TEST_F(ExtensionTest, TheMapFollowsTheOptions) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> vaz, include;
        const char* vazVisible;
        ExtensionMap expected;
    };
    // Keys come out as "*." plus the trimmed upper-case extension, so ".inc" and " INC " meet in
    // "*.INC", while "" and "." both give "*.". A type is listed once per key, and a type without
    // VISIBLE still counts.
    const std::vector<Case> cases = {
        {"one type claims each", {{"true", ".pli"}}, {{"true", "inc"}}, "true", {{"*.PLI", {"VAZ"}}, {"*.INC", {"PLIINCLUDE"}}}},
        {"both claim one, written differently", {{"true", ".inc"}}, {{"TRUE", " INC "}}, "TRUE",
         {{"*.INC", {"VAZ", "PLIINCLUDE"}}}},
        {"the same extension twice in a type", {{"true", ".pli"}, {"true", "PLI"}}, {}, "true", {{"*.PLI", {"VAZ"}}}},
        {"no extension", {{"true", ""}, {"true", "."}}, {}, nullptr, {{"*.", {"VAZ"}}}},
        {"unchecked", {{"false", ".pli"}}, {{"true", ".inc"}}, "true", {{"*.INC", {"PLIINCLUDE"}}}},
        {"a hidden type", {{"true", ".pli"}}, {{"true", ".inc"}}, "false", {{"*.INC", {"PLIINCLUDE"}}}},
    };
    // The table is about two types: the others claim nothing.
    for (const char* other : {"COBOL", "COPYBOOK", "MFS", "JAVAFILE", "BMSMAP"}) SetExtensions(other, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetExtensions("VAZ", c.vaz, c.vazVisible);
        SetExtensions("PLIINCLUDE", c.include);
        ExtensionMap map;
        std::string error;
        ASSERT_TRUE(registrator.BuildExtensionMap(map, error)) << error;
        EXPECT_EQ(map, c.expected);
    }
    // An entry without CHECKED makes the whole build fail; it is not treated as unchecked.
    SetExtensions("VAZ", {{"-", ".pli"}});
    ExtensionMap map;
    std::string error;
    EXPECT_FALSE(registrator.BuildExtensionMap(map, error));
    EXPECT_NE(error.find("without CHECKED or VALUE"), std::string::npos) << error;
}

TEST_F(ExtensionTest, UnknownAndOverloadedExtensionsAreReportedAndTheAnswerDecides) {
    // ".inc" is now claimed by both types and so is overloaded, ".pli" has a single owner, and
    // ".txt" and "." have none.
    SetExtensions("VAZ", {{"true", ".pli"}, {"true", ".inc"}});
    SetExtensions("PLIINCLUDE", {{"true", "inc"}});
    struct Case {
        std::vector<std::string> extensions;
        std::string answer;
        bool goesOn;
        std::string message;  // empty: no question
    };
    // The messages are compared to the character, including the odd "\n\r" breaks, which differ
    // between the overloaded-only and the combined text. Extensions appear as passed in, types by
    // their display names. An empty answer to a question stops, just as "Cancel" does.
    const std::vector<Case> cases = {
        {{".pli"}, "", true, ""},
        {{".inc"}, "Ok", true, "Files with extension(s): .inc - (PL/I Program,PL/I Include), \n\r \nwhich are overloaded will be ignored"},
        {{".txt", "."}, "Cancel", false, "Files with extension(s): .txt, ., \n\rwhich are unknown to Zivolt Tessaron will be ignored"},
        {{".txt", ".inc"}, "", false,
         "Files with extension(s): .txt, \n\rwhich are unknown to Zivolt Tessaron, and files with extension(s): "
         ".inc - (PL/I Program,PL/I Include), \n\rwhich are overloaded will be ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions.front());
        ExtensionMap map;
        std::string asked;
        EXPECT_EQ(registrator.CheckExtensions(map, c.extensions, false, [&](const std::string& m) {
            asked = m;
            return c.answer;
        }), c.goesOn);
        EXPECT_EQ(asked, c.message);
        // With the flag set, even the cases refused above go on.
        EXPECT_TRUE(registrator.CheckExtensions(map, c.extensions, true, nullptr));  // ignored: no question
    }
}

// Membership and the objects handed to verify.
TEST_F(WorkspaceTest, IncludeIntoProjectLinksSeedObjectsWithASourceOnce) {
    RegistrationService service;
    WriteFile(root / "A.pli", " A: PROC; END A;\n");
    WriteFile(root / "B.pli", " B: PROC; END B;\n");
    ASSERT_EQ(service.RegisterEx(frontEnd, "VAZ", "A.pli", (root / "A.pli").string()), rOK);
    const std::string a = service.RegisteredObjectId();
    ASSERT_EQ(service.RegisterEx(frontEnd, "VAZ", "B.pli", (root / "B.pli").string()), rOK);
    const std::string b = service.RegisteredObjectId();
    const std::string noSource = Repository().NewObject("VAZ", "NOSOURCE").id;
    const std::string program = Repository().NewObject("PROGRAM", "P").id;  // not a seed type
    const std::string standIn = Repository().NewObject("VAZ", "STANDIN").id;
    Repository().Post(ObjectEdit(standIn).Set("Sid", b));
    const std::string first = frontEnd.CurrentProjectId();
    ASSERT_TRUE(frontEnd.CreateProject("Second"));
    const std::string second = frontEnd.CurrentProjectId();

    Registrator registrator(frontEnd);
    // Links a to the second project beforehand. Its membership there must not keep it out of the
    // first, and it is the one that "already belonged" further down.
    Repository().Link(a, "BelongsTo", second);
    // Of the seven entries only a and b are added. The blank and the repeated a still count
    // towards the progress maximum of 7, yet the repeat isn't reported as already belonging.
    EXPECT_TRUE(registrator.IncludeIntoProject(first, {" ", a, b, noSource, program, standIn, a}, false, ""));
    EXPECT_EQ(Repository().ContainedObjects(first).size(), 2u);
    EXPECT_EQ(log.entries.back().text, "2 object(s) added to the project");
    EXPECT_EQ(log.entries.back().kind, 0);
    EXPECT_EQ(progress.maximum, 7);
    // A repeated link counts as belonging.
    EXPECT_TRUE(registrator.IncludeIntoProject(second, {a, b}, false, ""));
    EXPECT_EQ(log.entries.back().text, "1 object(s) added to the project, 1 object(s) already belonged to the project");
    EXPECT_EQ(log.entries.back().kind, 1);
    // Moving out of every project.
    EXPECT_TRUE(registrator.IncludeIntoProject(second, {a, b}, true, "All"));
    EXPECT_TRUE(Repository().ContainedObjects(first).empty());
    EXPECT_EQ(Repository().ContainedObjects(second).size(), 2u);
    // A pressed cancel makes the call return false and closes the log with -3.
    frontEnd.SetCancelPressed(true);
    EXPECT_FALSE(registrator.IncludeIntoProject(first, {a}, false, ""));
    EXPECT_EQ(log.closedWith.back(), -3);
}

TEST_F(WorkspaceTest, VerifyTakesTheObjectsGroupedByTheVerifiedTypesEachOnce) {
    // Two verified types in this order: PLIINCLUDE first, then VAZ.
    pugi::xml_node sources = frontEnd.GlobalOptions().Select("//CASE[@ID='Inventory']/LIST");
    // The "Verify" entry is what makes a type count as verified in the options.
    sources.find_child_by_attribute("CASE", "NAME", "PLIINCLUDE").append_child("TEXT").append_attribute("NAME") = "Verify";
    // Moves PLIINCLUDE to the front of the inventory. The method below names VAZ first, so the
    // expected order can only come from the options.
    sources.prepend_move(sources.find_child_by_attribute("CASE", "NAME", "PLIINCLUDE"));
    MethodsRegistry both;
    std::string error;
    ASSERT_TRUE(both.Parse("<METHODS><ACTION ID='VerifyAll' HOST='verify'><TYPE NAME='VAZ'/><TYPE NAME='PLIINCLUDE'/>"
                           "<TYPE NAME='PROGRAM'/></ACTION></METHODS>",
                           error))
        << error;
    // The front end gets a pointer to a local registry, so it is pointed back to the fixture's
    // methods before the test ends.
    frontEnd.SetMethods(&both);
    Registrator registrator(frontEnd);
    struct Case {
        std::vector<std::string> ids, expected;
    };
    // Within a type the given order stays: VAZ#2 comes before VAZ#1 because it was passed first.
    // PROGRAM is named by the method but has no Verify entry, so it drops out.
    for (const Case& c : std::vector<Case>{
             {{"VAZ#2", "PLIINCLUDE#1", "VAZ#1", "PLIINCLUDE#3"}, {"PLIINCLUDE#1", "PLIINCLUDE#3", "VAZ#2", "VAZ#1"}},
             {{"VAZ#1", "VAZ#1", "PROGRAM#1", "FOLDER#1", "nonsense"}, {"VAZ#1"}},  // no Verify entry, not an id
             {{}, {}}}) {
        EXPECT_EQ(registrator.OrderForVerify(c.ids), c.expected);
    }
    frontEnd.SetMethods(&methods);  // the shipped action applies to VAZ alone
    // PLIINCLUDE still has its Verify entry, but this method doesn't name it. A type needs both to
    // be taken.
    EXPECT_EQ(registrator.OrderForVerify({"PLIINCLUDE#1", "VAZ#3"}), (std::vector<std::string>{"VAZ#3"}));
}

}  // namespace
}  // namespace workbench_test
