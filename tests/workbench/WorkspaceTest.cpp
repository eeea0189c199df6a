// The workspace environment, settings, option documents and the component
// registry.
#include "WorkbenchSupport.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "workspace/OptionQueries.h"
#include "workspace/RepositoryWatcher.h"
#include "workspace/Settings.h"
#include "workspace/Strings.h"

#include <QObject>
#include <QThread>

#include <cctype>
#include <fstream>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace workbench_test {
namespace {

[[maybe_unused]] ::testing::Environment* const qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TEST_F(WorkspaceTest, CreateLaysOutTheWorkspaceAndOpenFindsItsProject) {
    for (const char* made : {"Bank.zvp", "Bank/Repository.db", "Bank/Options.WorkSpace.xml", "Bank/Projects/Bank", "Bank/Output"})
        EXPECT_TRUE(fs::exists(root / made)) << made;
    EXPECT_FALSE(fs::exists(workspace / "Sources"));  // source folders come on first use
    EXPECT_EQ(frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder), workspace.string());
    EXPECT_EQ(frontEnd.GetZivoName(FrontEnd::kOpenWorkspace), (root / "Bank.zvp").string());
    EXPECT_EQ(frontEnd.GetZivoName(FrontEnd::kCurrentProject), "Bank");
    ASSERT_TRUE(frontEnd.CreateProject("Second"));
    EXPECT_EQ(frontEnd.GetZivoName(FrontEnd::kCurrentProject), "Second");

    std::string error;
    ASSERT_TRUE(frontEnd.CloseWorkspace());
    EXPECT_EQ(frontEnd.State(), 0);
    ASSERT_TRUE(frontEnd.OpenWorkspace(root.string(), "Bank", error)) << error;
    EXPECT_EQ(frontEnd.GetZivoName(FrontEnd::kCurrentProject), "Second");  // the last current project
    EXPECT_FALSE(frontEnd.CreateWorkspace(root.string(), "Bank", error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
}

TEST_F(WorkspaceTest, AFolderWithoutOurMarkerIsNotOpened) {
    std::string error;
    fs::create_directories(root / "Foreign");
    WriteFile(root / "Foreign.zvp", "[Workspace]\nMarker=SomethingElse\n");
    EXPECT_FALSE(frontEnd.OpenWorkspace(root.string(), "Foreign", error));
    EXPECT_NE(error.find("is not a workspace file of this program"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(root / "Foreign" / "Repository.db"));
    EXPECT_FALSE(frontEnd.OpenWorkspace(root.string(), "Missing", error));
    for (const char* name : {"", "..", "a/b"}) EXPECT_FALSE(frontEnd.CreateWorkspace(root.string(), name, error)) << name;
}

// Options nested `levels` deep, the root the first level.
std::string NestedOptions(int levels) {
    std::string text = "<OPTIONS>";
    for (int i = 1; i < levels; ++i) text += "<a>";
    for (int i = 1; i < levels; ++i) text += "</a>";
    return text + "</OPTIONS>";
}

// A damaged workspace is refused with the damaged file named and left as it
// was: a repository cut to nothing or gone is never taken for a new one;
// workspace options that are well-formed XML but no option document (a
// document type with entities, another root or two, nesting no page has,
// even half a million levels deep) are not taken; nor are options that are no
// regular file (a FIFO is refused without waiting for a writer), larger than
// any option document, or a link that leads out of the workspace.
TEST_F(WorkspaceTest, DamagedWorkspaceFilesAreRefusedNamingTheFile) {
    const std::string good = ReadFile(workspace / "Options.WorkSpace.xml");
    enum Make { Text, Remove, Fifo, Folder, LinkOut };
    const struct {
        const char* file;
        Make make;
        std::string content;  // the text written, or the link's target
        const char* why;
    } cases[] = {
        {"Repository.db", Text, "", "the file is empty"},
        {"Repository.db", Remove, "", "the file is missing"},
        {"Options.WorkSpace.xml", Text, "<!DOCTYPE OPTIONS [<!ENTITY big 'x'>]><OPTIONS>&big;</OPTIONS>", "document type"},
        {"Options.WorkSpace.xml", Text, "<Options><CASE/></Options>", "root element is not OPTIONS"},
        {"Options.WorkSpace.xml", Text, "<OPTIONS/><OPTIONS/>", "more than one root element"},
        {"Options.WorkSpace.xml", Text, NestedOptions(500000), "nest deeper than 32 levels"},
        {"Options.WorkSpace.xml", Text, NestedOptions(33), "nest deeper than 32 levels"},
        {"Options.WorkSpace.xml", Text, "<OPTIONS>" + std::string(5 << 20, ' ') + "</OPTIONS>",
         "more than the limit of 4194304"},
        {"Options.WorkSpace.xml", Fifo, "", "not a regular file"},
        {"Options.WorkSpace.xml", Folder, "", "not a regular file"},
        {"Options.WorkSpace.xml", LinkOut, (root / "Outside.xml").string(), "outside its folder"},
    };
    WriteFile(root / "Outside.xml", good);
    ASSERT_TRUE(frontEnd.CloseWorkspace());
    const std::string database = ReadFile(workspace / "Repository.db");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path file = workspace / c.file;
        fs::remove(file);
        if (c.make == Text) WriteFile(file, c.content);
        if (c.make == Fifo) {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        if (c.make == Folder) fs::create_directory(file);
        if (c.make == LinkOut) fs::create_symlink(c.content, file);
        std::string error;
        EXPECT_FALSE(frontEnd.OpenWorkspace(root.string(), "Bank", error));
        EXPECT_EQ(frontEnd.State(), 0);
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error.substr(0, 300);
        if (c.make == Text) {
            EXPECT_EQ(ReadFile(file).size(), c.content.size());
        }
        fs::remove_all(file);
        WriteFile(workspace / "Repository.db", database);
        WriteFile(workspace / "Options.WorkSpace.xml", good);
    }
    EXPECT_EQ(ReadFile(root / "Outside.xml"), good);
    // 32 levels are an option document's most.
    WriteFile(workspace / "Options.WorkSpace.xml", NestedOptions(32));
    std::string error;
    EXPECT_TRUE(frontEnd.OpenWorkspace(root.string(), "Bank", error)) << error;
}

// A workspace whose folder this user may not write opens for reading: its
// project is found, the template's options stand in for a missing file,
// and nothing is written (neither options nor the project choice). The
// check runs in a child process that may not write: as another user when
// the tests run as root, else with the folders made read-only. As another
// user it reads a copy of the data folder, whose own folder (a build tree in
// a private folder, say) that user may not enter.
TEST_F(WorkspaceTest, AWorkspaceTheUserMayNotWriteOpensReadOnly) {
    ASSERT_TRUE(frontEnd.CloseWorkspace());
    fs::remove(workspace / "Options.WorkSpace.xml");
    const std::string zvp = ReadFile(root / "Bank.zvp");
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    const bool root_user = geteuid() == 0;
    const fs::path dataCopy = MakeTempFolder("zvdata");
    fs::copy(ZIVO_DATA_DIR, dataCopy, fs::copy_options::recursive);
    fs::permissions(dataCopy, readable);
    for (const fs::path& folder : {root, workspace}) {
        fs::permissions(folder, readable);
        if (!root_user) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    }
    const pid_t child = fork();
    if (child == 0) {
        if (root_user && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        setenv("ZIVO_DATA_DIR", dataCopy.c_str(), 1);
        FrontEnd reader{dataCopy.string()};
        std::string error;
        if (!reader.Start(error)) _exit(1);
        if (!reader.OpenWorkspace(root.string(), "Bank", error)) _exit(2);
        if (!reader.ReadOnly()) _exit(3);
        if (reader.GetZivoName(FrontEnd::kCurrentProject) != "Bank") _exit(4);
        if (reader.Repository()->ObjectsOfType("FOLDER").size() != 1) _exit(5);
        _exit(reader.CreateProject("Other") ? 6 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    for (const fs::path& folder : {root, workspace}) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(dataCopy);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(workspace / "Options.WorkSpace.xml"));
    EXPECT_EQ(ReadFile(root / "Bank.zvp"), zvp);
    // The writer that opens it afterwards finds it as it was.
    std::string error;
    ASSERT_TRUE(frontEnd.OpenWorkspace(root.string(), "Bank", error)) << error;
    EXPECT_FALSE(frontEnd.ReadOnly());
}

TEST_F(WorkspaceTest, StoredPathsStayInsideTheWorkspace) {
    fs::create_symlink("/tmp", workspace / "out");
    EXPECT_EQ(frontEnd.WorkspacePath("Sources\\VAZ\\A.pli"), (workspace / "Sources/VAZ/A.pli").string());
    for (const char* outside : {"/etc/passwd", "../Bank.zvp", "Sources/../../x", "out/x", ""})
        EXPECT_FALSE(frontEnd.WorkspacePath(outside)) << outside;
}

TEST_F(WorkspaceTest, TheWatcherSignalsOwnChangesAndPollsForOthers) {
    RepositoryWatcher watcher(Repository(), 5);
    QStringList seen;
    QObject::connect(&watcher, &RepositoryWatcher::objectAdded, [&](const QString& id) { seen << "added " + id; });
    QObject::connect(&watcher, &RepositoryWatcher::objectsLinked,
                     [&](const QString& from, const QString& relation, const QString& to) {
                         seen << from + " " + relation + " " + to;
                     });
    QObject::connect(&watcher, &RepositoryWatcher::changedElsewhere, [&] { seen << "elsewhere"; });
    const std::string id = Repository().NewObject("VAZ", "A.pli").id;
    Repository().Link(id, "BelongsTo", frontEnd.CurrentProjectId());
    std::string error;
    auto other = ObjectModel::Open((workspace / FrontEnd::kRepositoryFile).string(), frontEnd.Model(), error);
    ASSERT_TRUE(other) << error;
    other->NewObject("VAZ", "B.pli");
    for (int i = 0; i < 200 && !seen.contains("elsewhere"); ++i) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(seen, (QStringList{"added VAZ#1", "VAZ#1 BelongsTo FOLDER#1", "elsewhere"}));
}

TEST(WorkbenchSettingsTest, SettingsLiveInTheUsersConfigurationFolder) {
    UserSettings::SetValue("Registration", "Directory", "/src");
    UserSettings::SetValue("Browser\\Tree View", "Width", "200");
    EXPECT_EQ(UserSettings::Value("Registration", "Directory"), "/src");
    EXPECT_EQ(UserSettings::Value("Browser\\Tree View", "Width"), "200");
    EXPECT_TRUE(UserSettings::FilePath().startsWith(QString::fromStdString(QtEnvironment::Home().string())))
        << UserSettings::FilePath().toStdString();
    UserSettings::RemoveSection("Browser");
    EXPECT_EQ(UserSettings::Value("Browser\\Tree View", "Width", "none"), "none");
    EXPECT_EQ(UserSettings::Value("Registration", "Directory"), "/src");
}

// A project's options made from an older template get the pages added
// since; a page the file has keeps its values.
TEST_F(WorkspaceTest, AProjectsOptionsFromAnOlderTemplateGetTheNewPages) {
    const fs::path file = workspace / "Projects/Bank/Options.Project.xml";
    for (const char* old : {R"(<OPTIONS><CASE NAME="Zivolt" ID="Project"/></OPTIONS>)",
                            R"(<OPTIONS><CASE NAME="Zivolt" ID="Project"><CASE ID="Verify" NAME="Verify">)"
                            R"(<BOOL NAME="RelaxedParsing" VALUE="true"/></CASE></CASE></OPTIONS>)"}) {
        WriteFile(file, old);
        OptionsDocument options;
        std::string error;
        ASSERT_TRUE(frontEnd.LoadProjectOptions(options, error)) << error;
        EXPECT_EQ(options.SelectAll("//CASE[@ID='Verify']").size(), 1u) << old;
        const bool kept = std::string(old).find("RelaxedParsing") != std::string::npos;
        EXPECT_EQ(options.Value("//CASE[@ID='Verify']/BOOL[@NAME='RelaxedParsing']"), kept ? "true" : "false") << old;
    }
}

// A workspace made before the description existed gains it (empty) when
// opened, and keeps the other values of its options; one it has stays.
TEST_F(WorkspaceTest, AWorkspacesOptionsFromAnOlderTemplateGetTheDescription) {
    const std::string pli = R"(<CASE ID="PLI" NAME="PLI"><TEXT NAME="IncludeDirectories" VALUE="copylib"/></CASE>)";
    const std::string description = R"(<LIST NAME="Zv"><CASE NAME="General">)"
                                    R"(<TEXT NAME="Description" VALUE="Billing run"/></CASE></LIST>)";
    struct Case {
        std::string product, description;
    };
    for (const Case& c : {Case{pli, ""}, Case{description + pli, "Billing run"}}) {
        const std::string stored = R"(<OPTIONS><CASE NAME="Zivolt" ID="Workspace">)" + c.product + "</CASE></OPTIONS>";
        ASSERT_TRUE(frontEnd.CloseWorkspace());
        WriteFile(workspace / "Options.WorkSpace.xml", stored);
        std::string error;
        ASSERT_TRUE(frontEnd.OpenWorkspace(root.string(), "Bank", error)) << error;
        OptionsDocument& options = *frontEnd.WorkspaceOptions();
        EXPECT_EQ(options.SelectAll(option_queries::kWorkspaceDescription).size(), 1u) << stored;
        EXPECT_EQ(options.Value(option_queries::kWorkspaceDescription), c.description) << stored;
        EXPECT_EQ(options.Value(option_queries::kIncludeDirectories), "copylib");
        EXPECT_TRUE(options.Select(option_queries::kRegistrationPage)) << stored;  // a page added since
    }
}

// Every query the code makes finds its element in the shipped documents.
TEST_F(WorkspaceTest, EveryOptionQueryFindsItsElementInTheShippedDocuments) {
    using namespace option_queries;
    OptionsDocument& global = frontEnd.GlobalOptions();
    OptionsDocument& options = *frontEnd.WorkspaceOptions();
    EXPECT_TRUE(global.Select(kSourceDirectory, {{"type", "VAZ"}})) << global.LastError();
    EXPECT_FALSE(global.SelectAll(kVerifiedTypes).empty()) << global.LastError();
    const pugi::xml_node list = options.Select(kExtensionList);
    ASSERT_TRUE(list) << options.LastError();
    for (const std::string& type : frontEnd.Model().EntityOrder())
        if (frontEnd.Model().Entity(type)->Has(kLegacy)) {
            const pugi::xml_node entry = options.Select(kExtensionEntry, {{"type", type}}, list);
            ASSERT_TRUE(entry) << type;
            EXPECT_FALSE(options.SelectAll(kExtensionStrings, {}, entry).empty()) << type;
        }
    EXPECT_TRUE(options.Select(kIgnoreUnknownExtensions)) << options.LastError();
    EXPECT_TRUE(options.Select(kWorkspaceDescription)) << options.LastError();
    // The encoding options: the Registration page's switches, a type's sequence numbers, the
    // legacy encoding with its shift bytes, and the chosen encoding found in the global list.
    const pugi::xml_node page = options.Select(kRegistrationPage);
    const pugi::xml_node vaz = options.Select(kRegistrationType, {{"type", "VAZ"}}, page);
    for (const pugi::xml_node node : {vaz, options.Select(kExpandTabs, {}, page), options.Select(kRemoveNumeration, {}, page),
                                      options.Select(kTypeNumeration, {}, vaz), options.Select(kTypeRemoveLeadNumeration, {}, vaz)})
        EXPECT_TRUE(node);
    const pugi::xml_node legacy = options.Select(kLegacySourcesEncoding);
    EXPECT_TRUE(options.Select(kSOSI, {}, legacy));
    const std::string chosen = options.Value(kObjectComputerEncoding);
    const pugi::xml_node encodings = global.Select(kEncodingList);
    ASSERT_TRUE(encodings);
    for (const pugi::xml_node choice : options.SelectAll(std::string(kObjectComputerEncoding) + "/CASE")) {
        const pugi::xml_node encoding = global.Select(kEncodingEntry, {{"name", choice.attribute("NAME").value()}}, encodings);
        ASSERT_TRUE(encoding) << choice.attribute("NAME").value();
        EXPECT_TRUE(global.Select(kEncodingTable, {}, encoding));
        EXPECT_TRUE(global.Select(kRegisteredLocale, {}, encoding));
        EXPECT_TRUE(global.Select(kSourceLocale, {}, encoding) || global.Select(kEncodingDBCS, {}, encoding));
    }
    EXPECT_TRUE(global.Select(kEncodingEntry, {{"name", chosen}}, encodings)) << chosen;
    // The project options: the verification page and its settings.
    OptionsDocument project;
    std::string error;
    ASSERT_TRUE(frontEnd.LoadProjectOptions(project, error)) << error;
    const pugi::xml_node verify = project.Select(kProjectVerifyPage);
    for (const char* name : {"RelaxedParsing", "Leftinmargin", "Rightinmargin"})
        EXPECT_TRUE(project.Select(kProjectVerifySetting, {{"name", name}}, verify)) << name;
    // A hostile value stays a value.
    EXPECT_FALSE(global.Select(kSourceDirectory, {{"type", "VAZ' or '1'='1"}}));
    EXPECT_FALSE(global.Select("//CASE[").attribute("NAME"));
    EXPECT_NE(global.LastError().find("malformed query"), std::string::npos);
}

TEST(WorkbenchStringsTest, TablesFillPlaceholdersAndRejectMalformedLines) {
    StringTable table;
    std::string error;
    ASSERT_TRUE(table.Parse("# comment\n509\tUnable to copy file from %1 to %2\n549\tA %1,\\n\\rB %2\n", error)) << error;
    EXPECT_EQ(table.Fill(509, {"a", "b"}), "Unable to copy file from a to b");
    EXPECT_EQ(table.Fill(549, {"x"}), "A x,\n\rB %2");
    EXPECT_EQ(table.Text(1), "");
    for (const char* bad : {"12 no tab\n", "x\ttext\n", "1\ta\n1\tb\n"}) EXPECT_FALSE(table.Parse(bad, error)) << bad;
}

// A shipped table is read once for every window that asks; one that cannot
// be read is said once, under the name of the window that asked first.
TEST(WorkbenchStringsTest, ShippedTablesAreReadOnceAndAMissingOneIsLoggedOnce) {
    FrontEnd frontEnd(ZIVO_DATA_DIR);
    RecordingLog log;
    frontEnd.SetLog(&log);
    const StringTable& shipped = ShippedStringTable(frontEnd, "registration.txt", "Registration");
    EXPECT_GT(shipped.Size(), 0u);
    EXPECT_EQ(&ShippedStringTable("registration.txt"), &shipped);
    for (const char* operation : {"Query Viewer", "Target View"})
        EXPECT_EQ(ShippedStringTable(frontEnd, "no-such-table.txt", operation).Size(), 0u);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].operation, "Query Viewer");
    EXPECT_NE(log.entries[0].text.find("no-such-table.txt"), std::string::npos);
    EXPECT_EQ(ShippedStrings(ZIVO_DATA_DIR, "no-such-table.txt").loadError, log.entries[0].text);
}

// The frontend's table ships in English, Japanese and Korean, each with
// every id of the English one and the same placeholders.
TEST(WorkbenchStringsTest, TheLanguageTablesHoldEveryEnglishIdWithItsPlaceholders) {
    const std::string folder = std::string(ZIVO_DATA_DIR) + "/strings/";
    const auto placeholders = [](const std::string& text) {
        std::set<std::string> found;
        for (std::size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size(); at = text.find('%', at + 1))
            if (std::isdigit(static_cast<unsigned char>(text[at + 1]))) found.insert(text.substr(at, 2));
        return found;
    };
    // The ids as the table's lines give them ("ID<TAB>text", '#' comments).
    const auto ids = [](const std::string& path) {
        std::ifstream file(path);
        std::set<int> found;
        for (std::string line; std::getline(file, line);)
            if (!line.empty() && line[0] != '#') found.insert(std::stoi(line.substr(0, line.find('\t'))));
        return found;
    };
    StringTable english;
    std::string error;
    ASSERT_TRUE(english.Load(folder + "frontend.txt", error)) << error;
    const std::set<int> englishIds = ids(folder + "frontend.txt");
    ASSERT_EQ(englishIds.size(), english.Size());
    for (const char* language : {"frontend.ja.txt", "frontend.ko.txt"}) {
        StringTable table;
        ASSERT_TRUE(table.Load(folder + language, error)) << error;
        EXPECT_EQ(ids(folder + language), englishIds) << language;
        for (const int id : englishIds) {
            EXPECT_FALSE(table.Text(id).empty()) << language << " " << id;
            EXPECT_EQ(placeholders(table.Text(id)), placeholders(english.Text(id))) << language << " " << id;
        }
    }
}

// The workspace locale chooses the table's language, English for any other.
TEST(WorkbenchStringsTest, TheLocaleChoosesTheTablesLanguage) {
    FrontEnd frontEnd(ZIVO_DATA_DIR);
    std::string error;
    ASSERT_TRUE(frontEnd.Start(error)) << error;
    const std::pair<int, const char*> languages[] = {{1033, "C&lose Workspace"},
                                                    {1041, "ワークスペースを閉じる(&L)"},
                                                    {1042, "작업 영역 닫기(&L)"},
                                                    {1049, "C&lose Workspace"}};
    for (const auto& [locale, text] : languages) {
        ASSERT_TRUE(frontEnd.UseStringsOf(locale, error)) << error;
        EXPECT_EQ(frontEnd.Strings().Text(152), text) << locale;
    }
}

// A component that records what it receives.
class RecordingComponent : public QObject, public LanguageComponent {
    Q_OBJECT
public:
    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE QString Echo(const QString& text) { return "echo:" + text; }
    bool OnObjectRegister(FrontEnd&, QString& objectId) override {
        seen << objectId;
        return true;
    }
    QStringList seen;
public slots:
    void Reset() { seen.clear(); }
};

TEST(ComponentRegistryTest, CreatesByProgIdAndCallsOnlyInvokableMembersByName) {
    ComponentRegistry& registry = ComponentRegistry::Instance();
    ASSERT_TRUE(RegisterComponent<RecordingComponent>("Test.Recording"));
    EXPECT_FALSE(RegisterComponent<RecordingComponent>("Test.Recording"));  // the first stays
    EXPECT_TRUE(registry.Has("Test.Recording"));
    EXPECT_FALSE(registry.Create("No.Such.Component"));
    auto component = registry.Create("Test.Recording");
    ASSERT_TRUE(component);
    EXPECT_TRUE(ProtocolOf<LanguageComponent>(component.get()));
    EXPECT_FALSE(ProtocolOf<Archive>(component.get()));

    QVariant result;
    QString error;
    ASSERT_TRUE(InvokeByName(component.get(), "Add", {2, "40"}, &result, error)) << error.toStdString();
    EXPECT_EQ(result.toInt(), 42);
    ASSERT_TRUE(InvokeByName(component.get(), "Echo", {"x"}, &result, error)) << error.toStdString();
    EXPECT_EQ(result.toString(), "echo:x");
    // Slots, inherited members and unknown names are not reachable from data.
    for (const char* member : {"Reset", "deleteLater", "destroyed", "Nothing"})
        EXPECT_FALSE(InvokeByName(component.get(), member, {}, &result, error)) << member;
    EXPECT_FALSE(InvokeByName(component.get(), "Add", {1}, &result, error));  // wrong count
    EXPECT_FALSE(InvokeByName(component.get(), "Add", {1, "one"}, &result, error));  // does not convert
    EXPECT_FALSE(InvokeByName(nullptr, "Add", {1, 2}, &result, error));
    registry.Unregister("Test.Recording");
    EXPECT_FALSE(registry.Has("Test.Recording"));
}

}  // namespace
}  // namespace workbench_test

#include "WorkspaceTest.moc"
