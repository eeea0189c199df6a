// The registration road below the window: collecting chosen and dropped
// files and folders, the file dialog's filter, the reload question and the
// failure report, over a fresh workspace.
#include "DeskTestKit.h"
#include "DialogAnswerer.h"
#include "frontend/desk/startup/Registration.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Write(const QString& path, const QByteArray& text = " X: PROC; END X;\n") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

class RegistrationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(frontEnd.Start(error)) << error;
        ASSERT_TRUE(strings.Load(std::string(ZIVO_DATA_DIR) + "/strings/startup.txt", error)) << error;
        ASSERT_TRUE(frontEnd.CreateWorkspace(root.path().toStdString(), "Bank", error)) << error;
        answerer.onUnexpected = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    void TearDown() override { frontEnd.CloseWorkspace(); }
    QString Source(const QString& relative) { return root.filePath("in/" + relative); }
    // Rewrites the workspace options' extension list.
    void SetExtensionList(const char* list) {
        OptionsDocument& options = *frontEnd.WorkspaceOptions();
        pugi::xml_node old = options.Select("//LIST[@NAME='Extension']");
        pugi::xml_node parent = old.parent();
        parent.remove_child(old);
        pugi::xml_document fragment;
        fragment.load_string(list);
        parent.append_copy(fragment.first_child());
    }

    QTemporaryDir root;
    FrontEnd frontEnd{ZIVO_DATA_DIR};
    StringTable strings;
    DialogAnswerer answerer;
};

TEST_F(RegistrationRunTest, AFoldersOwnFilesComeBeforeItsSubfoldersAndKeepTheDroppedFoldersName) {
    for (const char* file : {"sub/b/z.pli", "sub/a/p.pli", "sub/top.PLI", "sub/q.pli", "one.inc"}) Write(Source(file));
    const Collection collection = CollectFiles({Source("sub"), " " + Source("one.inc") + " "});
    QStringList relative;
    for (const CollectedFile& file : collection.files) relative << file.RelativePath();
    EXPECT_EQ(relative, QStringList({"sub/q.pli", "sub/top.PLI", "sub/a/p.pli", "sub/b/z.pli", "one.inc"}));
    // Extensions once each, in the letter case met first.
    EXPECT_EQ(collection.extensions, (std::vector<std::string>{".pli", ".inc"}));
    EXPECT_TRUE(collection.missing.isEmpty());
    // A path that names nothing stops the collection.
    const Collection missing = CollectFiles({Source("one.inc"), Source("nothing")});
    EXPECT_EQ(missing.missing, Source("nothing"));
    EXPECT_TRUE(missing.files.empty());
}

TEST_F(RegistrationRunTest, ALinkBackToAnOuterFolderDoesNotMakeTheCollectionEndless) {
    Write(Source("loop/a.pli"));
    ASSERT_TRUE(QFile::link(Source("loop"), Source("loop/again")));
    const Collection collection = CollectFiles({Source("loop")});
    ASSERT_EQ(collection.files.size(), 1u);
    EXPECT_EQ(collection.files.front().RelativePath(), "loop/a.pli");
}

TEST_F(RegistrationRunTest, OnlyVisibleLegacyTypesAreFilterEntries) {
    SetExtensionList(R"(<LIST NAME="Extension">
        <CASE NAME="VAZ" VISIBLE="TRUE"><STRINGS><STRING CHECKED="true" VALUE="pli"/>
            <STRING CHECKED="true" VALUE=".PL1"/><STRING CHECKED="TRUE" VALUE="PLI"/>
            <STRING CHECKED="false" VALUE="x"/></STRINGS></CASE>
        <CASE NAME="PLIINCLUDE" VISIBLE="no"><STRINGS><STRING CHECKED="true" VALUE="inc"/></STRINGS></CASE>
        <CASE NAME="PROGRAM"><STRINGS><STRING CHECKED="true" VALUE="prg"/></STRINGS></CASE>
      </LIST>)");
    const FileFilter filter = BuildFileFilter(frontEnd, "vaz");
    // PLIINCLUDE is hidden; PROGRAM is no legacy type.
    EXPECT_EQ(filter.filter, "All Tessaron files (pli;.PL1)|*.pli;*.PL1|PL/I Program (pli;.PL1)|*.pli;*.PL1");
    EXPECT_EQ(filter.types, QStringList({"VAZ"}));
    EXPECT_EQ(filter.index, 2);
    EXPECT_EQ(BuildFileFilter(frontEnd, "OTHER").index, 1);
    // A CASE without VISIBLE is listed.
    SetExtensionList(R"(<LIST NAME="Extension"><CASE NAME="PLIINCLUDE"><STRINGS>
        <STRING CHECKED="true" VALUE=""/></STRINGS></CASE></LIST>)");
    EXPECT_EQ(BuildFileFilter(frontEnd, "").filter, "All Tessaron files ()|*|PL/I Include ()|*");
}

TEST_F(RegistrationRunTest, AnExistingObjectIsReloadedOnlyAfterTheQuestion) {
    Write(Source("a/P.pli"));
    Write(Source("b/P.pli"), " P: PROC; /* newer */ END P;\n");
    Write(Source("c/P.pli"));
    RegistrationRun run(frontEnd, strings);
    const QStringList first = run.Register(CollectFiles({Source("a/P.pli")}), {});
    ASSERT_EQ(first.size(), 1);
    // One file: three buttons; Yes copies the new text over the source.
    answerer.Expect({"Registration warning", "Object 'P.pli' of type 'PL/I Program' already exists.",
                     {"&Yes", "&No", "Cancel"}},
                    "&Yes");
    EXPECT_EQ(run.Register(CollectFiles({Source("b/P.pli")}), {}), first);
    QFile copy(root.filePath("Bank/Sources/VAZ/P.pli"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("newer"));
    // Two files: five buttons; "No to All" passes every later one over.
    answerer.Expect({"Registration warning", {}, {"&Yes", "Yes to &All", "&No", "No &to All", "Cancel"}},
                    "No &to All");
    EXPECT_TRUE(run.Register(CollectFiles({Source("a/P.pli"), Source("c/P.pli")}), {}).isEmpty());
    // Cancel ends the loop.
    answerer.Expect({"Registration warning", {}, {}}, "Cancel");
    EXPECT_TRUE(run.Register(CollectFiles({Source("a/P.pli"), Source("c/P.pli")}), {}).isEmpty());
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST_F(RegistrationRunTest, AFailureOffersToGoOnWithTheRestUnlessItIsTheLastFile) {
    Write(Source("Q.pli"));
    Write(Source("R.pli"));
    // The copies are there already, so registering gives "already exists".
    Write(root.filePath("Bank/Sources/VAZ/Q.pli"));
    Write(root.filePath("Bank/Sources/VAZ/R.pli"));
    RegistrationRun run(frontEnd, strings);
    answerer.Expect({"Registration Error", "File Q.pli already exists in the Workspace directory. \nDo you wish to "
                     "continue registration of the rest of 1 files?", {"Yes", "No"}}, "Yes");
    answerer.Expect({"Registration Error", "File R.pli already exists", {"OK"}}, "OK");
    EXPECT_TRUE(run.Register(CollectFiles({Source("Q.pli"), Source("R.pli")}), {}).isEmpty());
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST_F(RegistrationRunTest, TheTypesLanguageComponentIsAskedAboutEachNewObject) {
    ScopedRecordingComponent component("ZvPli.Language");
    RecordingComponent::Journal().clear();
    Write(Source("P.pli"));
    Write(Source("M.inc"));
    RegistrationRun run(frontEnd, strings);
    const QStringList ids = run.Register(CollectFiles({Source("P.pli"), Source("M.inc")}), {});
    ASSERT_EQ(ids.size(), 2);
    // Only the PL/I program's type names the component.
    EXPECT_EQ(RecordingComponent::Journal(), QStringList({"ZvPli.Language OnObjectRegister " + ids[0]}));
}

}  // namespace
