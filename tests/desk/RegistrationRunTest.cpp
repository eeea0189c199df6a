// The registration road below the window: collecting chosen and dropped
// files and folders, the file dialog's filter, the reload question and the
// failure report, over a fresh workspace.
#include "DeskTestKit.h"
#include "DialogAnswerer.h"
#include "frontend/desk/startup/Registration.h"
#include "services/content/Archivers.h"
#include "workspace/FrontEnd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace {

// Missing parent folders are made first, so a test can name a nested path directly. WriteOnly
// truncates, so writing the same path again replaces its contents.
void Write(const QString& path, const QByteArray& text = " X: PROC; END X;\n") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// Every test gets a fresh temporary root. Input files go to "in/", beside the workspace folder
// "Bank", so the originals stay apart from the copies that registration puts under Bank/Sources.
// The root is declared first and therefore destroyed last, after the front end that works inside
// it.
class RegistrationRunTest : public ::testing::Test {
protected:
    // The front end has to be started before it can create a workspace. A failed ASSERT here makes
    // gtest skip the test body, so tests can rely on an open workspace. A dialog that no test
    // announced becomes a test failure through onUnexpected.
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
        // This is the live options document of the open workspace, so the next filter or
        // registration sees the new list at once. Nothing here saves it to disk.
        OptionsDocument& options = *frontEnd.WorkspaceOptions();
        pugi::xml_node old = options.Select("//LIST[@NAME='Extension']");
        // The parent is fetched before the removal, because remove_child destroys the node that
        // "old" refers to.
        pugi::xml_node parent = old.parent();
        parent.remove_child(old);
        pugi::xml_document fragment;
        fragment.load_string(list);
        // append_copy clones the list into the options document. The clone is needed because the
        // fragment and its nodes go away when this function returns.
        parent.append_copy(fragment.first_child());
    }

    QTemporaryDir root;
    FrontEnd frontEnd{ZIVO_DATA_DIR};
    StringTable strings;
    DialogAnswerer answerer;
};

TEST_F(RegistrationRunTest, AFoldersOwnFilesComeBeforeItsSubfoldersAndKeepTheDroppedFoldersName) {
    // The files are created in another order than the one expected below, so the expected order
    // has to come from the collection itself.
    for (const char* file : {"sub/b/z.pli", "sub/a/p.pli", "sub/top.PLI", "sub/q.pli", "one.inc"}) Write(Source(file));
    // The blanks around the second path are deliberate: the collection still finds the file, so
    // surrounding blanks are dropped.
    const Collection collection = CollectFiles({Source("sub"), " " + Source("one.inc") + " "});
    QStringList relative;
    for (const CollectedFile& file : collection.files) relative << file.RelativePath();
    // Within "sub" the files q and top come first, then folder a, then folder b. The dropped
    // folder's name stays in front of each path, while "one.inc", dropped as a file, has no folder
    // part. The second dropped path follows after everything from the first.
    EXPECT_EQ(relative, QStringList({"sub/q.pli", "sub/top.PLI", "sub/a/p.pli", "sub/b/z.pli", "one.inc"}));
    // Extensions once each, in the letter case met first.
    EXPECT_EQ(collection.extensions, (std::vector<std::string>{".pli", ".inc"}));
    EXPECT_TRUE(collection.missing.isEmpty());
    // A path that names nothing stops the collection.
    const Collection missing = CollectFiles({Source("one.inc"), Source("nothing")});
    EXPECT_EQ(missing.missing, Source("nothing"));
    // "one.inc" exists and comes first, yet it is not handed back either: one missing path empties
    // the whole result, so a caller cannot register half of a selection.
    EXPECT_TRUE(missing.files.empty());
}

TEST_F(RegistrationRunTest, ALinkBackToAnOuterFolderDoesNotMakeTheCollectionEndless) {
    Write(Source("loop/a.pli"));
    // The link sits inside the folder it points to. Following it blindly would give
    // loop/again/a.pli, loop/again/again/a.pli and so on.
    ASSERT_TRUE(QFile::link(Source("loop"), Source("loop/again")));
    const Collection collection = CollectFiles({Source("loop")});
    // Exactly one file is expected, so the link must not add even a single second copy of a.pli.
    ASSERT_EQ(collection.files.size(), 1u);
    EXPECT_EQ(collection.files.front().RelativePath(), "loop/a.pli");
}

TEST_F(RegistrationRunTest, OnlyVisibleLegacyTypesAreFilterEntries) {
    // The VAZ strings cover four situations: an extension without a dot, one with a dot, a repeat
    // that differs in letter case, and one that is not checked. CHECKED is given as both "true"
    // and "TRUE", and both count.
    SetExtensionList(R"(<LIST NAME="Extension">
        <CASE NAME="VAZ" VISIBLE="TRUE"><STRINGS><STRING CHECKED="true" VALUE="pli"/>
            <STRING CHECKED="true" VALUE=".PL1"/><STRING CHECKED="TRUE" VALUE="PLI"/>
            <STRING CHECKED="false" VALUE="x"/></STRINGS></CASE>
        <CASE NAME="PLIINCLUDE" VISIBLE="no"><STRINGS><STRING CHECKED="true" VALUE="inc"/></STRINGS></CASE>
        <CASE NAME="PROGRAM"><STRINGS><STRING CHECKED="true" VALUE="prg"/></STRINGS></CASE>
      </LIST>)");
    // The preselected type is given in lower case and still finds the type VAZ.
    const FileFilter filter = BuildFileFilter(frontEnd, "vaz");
    // PLIINCLUDE is hidden; PROGRAM is no legacy type.
    EXPECT_EQ(filter.filter, "All Zivolt Tessaron files (pli;.PL1)|*.pli;*.PL1|PL/I Program (pli;.PL1)|*.pli;*.PL1");
    EXPECT_EQ(filter.types, QStringList({"VAZ"}));
    // The index counts from 1, and entry 1 is the one for all types, so the first real type has
    // index 2. The types list has no item for entry 1, so position 0 there belongs to index 2.
    EXPECT_EQ(filter.index, 2);
    // A type that is not among the entries falls back to the all-types entry.
    EXPECT_EQ(BuildFileFilter(frontEnd, "OTHER").index, 1);
    // A CASE without VISIBLE is listed.
    SetExtensionList(R"(<LIST NAME="Extension"><CASE NAME="PLIINCLUDE"><STRINGS>
        <STRING CHECKED="true" VALUE=""/></STRINGS></CASE></LIST>)");
    // An empty extension turns into the pattern "*", not "*.", so files without an extension are
    // matched as well.
    EXPECT_EQ(BuildFileFilter(frontEnd, "").filter, "All Zivolt Tessaron files ()|*|PL/I Include ()|*");
    // Archives show under every entry.
    EXPECT_EQ(BuildFileFilter(frontEnd, "", {".ZIP", ".RAR"}).filter,
              "All Zivolt Tessaron files ()|*;*.ZIP;*.RAR|PL/I Include ()|*;*.ZIP;*.RAR");
}

// The all-types entry lists the patterns while they take at most 255
// characters; longer, it offers every file.
TEST_F(RegistrationRunTest, TheAllTypesEntryListsItsPatternsUpTo255Characters) {
    // The pattern is two characters longer than the extension: 253 + 2 = 255 still fits, and 254 +
    // 2 = 256 is one too many.
    for (const auto& [length, all] : {std::pair{253, true}, std::pair{254, false}}) {
        const QString extension(length, QChar('x'));  // its pattern "*." + extension
        // The pointer from c_str() belongs to a temporary string that lives until the end of this
        // statement, which is long enough because SetExtensionList parses the text before it
        // returns.
        SetExtensionList(QString(R"(<LIST NAME="Extension"><CASE NAME="VAZ"><STRINGS>
            <STRING CHECKED="true" VALUE="%1"/></STRINGS></CASE></LIST>)").arg(extension).toStdString().c_str());
        // The filter alternates label and pattern, separated by "|", so fields 0 and 1 are the
        // whole first entry. The VAZ entry behind it is left out of the comparison.
        const QString first = BuildFileFilter(frontEnd, "").filter.section('|', 0, 1);
        EXPECT_EQ(first, all ? QString("All Zivolt Tessaron files (%1)|*.%1").arg(extension) : QString("All files |*"))
            << length;
    }
}

TEST_F(RegistrationRunTest, AnExistingObjectIsReloadedOnlyAfterTheQuestion) {
    // Three files in different folders share the name P.pli. They lead to the same object name,
    // which is what provokes the question.
    Write(Source("a/P.pli"));
    Write(Source("b/P.pli"), " P: PROC; /* newer */ END P;\n");
    Write(Source("c/P.pli"));
    RegistrationRun run(frontEnd, strings);
    // Nothing is registered yet, so no dialog is announced here; one appearing would fail the
    // test.
    const QStringList first = run.Register(CollectFiles({Source("a/P.pli")}), {});
    ASSERT_EQ(first.size(), 1);
    // One file: three buttons; Yes copies the new text over the source.
    answerer.Expect({"Registration warning", "Object 'P.pli' of type 'PL/I Program' already exists.",
                     {"&Yes", "&No", "Cancel"}},
                    "&Yes");
    // The reload returns the id of the first registration, so the object is kept and not replaced
    // by a new one.
    EXPECT_EQ(run.Register(CollectFiles({Source("b/P.pli")}), {}), first);
    QFile copy(root.filePath("Bank/Sources/VAZ/P.pli"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("newer"));
    // Two files: five buttons; "No to All" passes every later one over.
    answerer.Expect({"Registration warning", {}, {"&Yes", "Yes to &All", "&No", "No &to All", "Cancel"}},
                    "No &to All");
    // Both files clash with the registered P.pli, but one answer is announced. A second question
    // would count as unexpected, and the empty list shows that neither file was reloaded.
    EXPECT_TRUE(run.Register(CollectFiles({Source("a/P.pli"), Source("c/P.pli")}), {}).isEmpty());
    // Cancel ends the loop.
    answerer.Expect({"Registration warning", {}, {}}, "Cancel");
    // Cancel at the first file also leaves the second one unasked, again with no ids returned.
    EXPECT_TRUE(run.Register(CollectFiles({Source("a/P.pli"), Source("c/P.pli")}), {}).isEmpty());
    // This catches the opposite mistake: an announced dialog that did not appear.
    EXPECT_TRUE(answerer.AllAnswered());
}

// An extension entry without CHECKED (or VALUE) is an error of the options:
// nothing is registered, and the user is told what to mend.
TEST_F(RegistrationRunTest, AMalformedExtensionEntryIsReportedAndNothingIsRegistered) {
    Write(Source("P.pli"));
    // The entry has a VALUE but lacks CHECKED, so it cannot be told whether the extension is meant
    // to apply.
    SetExtensionList(R"(<LIST NAME="Extension"><CASE NAME="VAZ"><STRINGS>
        <STRING VALUE="pli"/></STRINGS></CASE></LIST>)");
    answerer.Expect({"Zivolt Tessaron", "The Registration options of PL/I Program hold an extension without CHECKED or "
                     "VALUE.\nNo file was registered.", {"OK"}}, "OK");
    EXPECT_TRUE(RegistrationRun(frontEnd, strings).Register(CollectFiles({Source("P.pli")}), {}).isEmpty());
    EXPECT_TRUE(answerer.AllAnswered());
    // An empty id list alone could hide a leftover, so the test also looks for the source copy in
    // the workspace folder.
    EXPECT_FALSE(QFileInfo::exists(root.filePath("Bank/Sources/VAZ/P.pli")));
}

TEST_F(RegistrationRunTest, AFailureOffersToGoOnWithTheRestUnlessItIsTheLastFile) {
    Write(Source("Q.pli"));
    Write(Source("R.pli"));
    // The copies are there already, so registering gives "already exists".
    Write(root.filePath("Bank/Sources/VAZ/Q.pli"));
    // These files are put straight into the source folder, without an object in the repository.
    // The reload question asks about existing objects and so stays away; the clash shows up later,
    // as a failure of the registration itself.
    Write(root.filePath("Bank/Sources/VAZ/R.pli"));
    RegistrationRun run(frontEnd, strings);
    // With Q.pli failing as the first of two files, one is left, hence "the rest of 1 files" and a
    // choice. R.pli is the last, so its report has nothing to go on with and offers just OK.
    answerer.Expect({"Registration Error", "File Q.pli already exists in the Workspace directory. \nDo you wish to "
                     "continue registration of the rest of 1 files?", {"Yes", "No"}}, "Yes");
    answerer.Expect({"Registration Error", "File R.pli already exists", {"OK"}}, "OK");
    EXPECT_TRUE(run.Register(CollectFiles({Source("Q.pli"), Source("R.pli")}), {}).isEmpty());
    EXPECT_TRUE(answerer.AllAnswered());
}

TEST_F(RegistrationRunTest, TheTypesLanguageComponentIsAskedAboutEachNewObject) {
    ScopedRecordingComponent component("ZvPli.Language");
    // The journal is shared by the recording components and outlives a single test, so lines from
    // earlier tests have to be cleared first.
    RecordingComponent::Journal().clear();
    Write(Source("P.pli"));
    Write(Source("M.inc"));
    RegistrationRun run(frontEnd, strings);
    // The ids come back in the order of the collected files, so ids[0] is P.pli and ids[1] is
    // M.inc.
    const QStringList ids = run.Register(CollectFiles({Source("P.pli"), Source("M.inc")}), {});
    ASSERT_EQ(ids.size(), 2);
    // Only the PL/I program's type names the component.
    EXPECT_EQ(RecordingComponent::Journal(), QStringList({"ZvPli.Language OnObjectRegister " + ids[0]}));
}

// A ZIP of the members (name, bytes), written with libarchive.
void WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& members) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // libarchive wants its calls in this order: format, then output file, then a header and its
    // data for each member, and the close at the end.
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_open_filename(zip, path.toLocal8Bit().constData());
    for (const auto& [name, data] : members) {
        archive_entry* entry = archive_entry_new();
        // The name is stored as given, without any tidying, which lets a test write a member such
        // as "../up.pli".
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, data.size());
        // Writing the header takes the name, type, mode and size from the entry, so they are set
        // beforehand. The data follows its own header.
        archive_write_header(zip, entry);
        archive_write_data(zip, data.constData(), std::size_t(data.size()));
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory. The file is not a complete archive before this.
    archive_write_close(zip);
    archive_write_free(zip);
}

TEST_F(RegistrationRunTest, ArchiveMembersAreRegisteredWithTheArchiveAsTheirOrigin) {
    OptionsDocument userOptions;
    std::string error;
    const QString optionsFile = root.filePath("Options.User.xml");
    // The shipped user options are copied, so the test works on its own file and leaves the data
    // folder alone.
    ASSERT_TRUE(QFile::copy(QString(ZIVO_DATA_DIR) + "/options/Options.User.xml", optionsFile));
    ASSERT_TRUE(userOptions.Load(optionsFile.toStdString(), error)) << error;
    const Archivers archivers(userOptions);
    // An archive in the archive, and a member whose name climbs out.
    WriteZip(Source("inner/inner.zip"), {{"deep/Q.inc", " Q: PROC; END Q;\n"}});
    QFile inner(Source("inner/inner.zip"));
    ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
    WriteZip(Source("sources.zip"), {{"src/P.pli", " P: PROC; END P;\n"}, {"../up.pli", "up"}, {"inner.zip", inner.readAll()}});
    QString folder;
    {
        const Collection collection = CollectFiles({Source("sources.zip")}, &archivers);
        // Of the three members, P.pli counts as a file, inner.zip contributes Q.inc, and ../up.pli
        // is refused. That makes two files from two archives.
        ASSERT_EQ(collection.files.size(), 2u);
        ASSERT_EQ(collection.archives.size(), 2u);
        // The path is kept as a plain string outside the block, so the test can look for the
        // folder after the collection is gone.
        folder = collection.archives.front().folder->Path();
        // The folder's own files first: the inner archive, unpacked where it is met.
        EXPECT_EQ(collection.files[0].RelativePath(), "deep/Q.inc");
        EXPECT_EQ(collection.files[1].RelativePath(), "src/P.pli");
        ASSERT_EQ(collection.refusedMembers.size(), 1u);
        EXPECT_EQ(collection.refusedMembers.front().second, "../up.pli: the name leads outside the extraction folder");
        RegistrationRun run(frontEnd, strings);
        RecordingLog log;
        frontEnd.SetLog(&log);
        run.ReportUnpacking(collection);
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries.front().text, "Archive " + Source("sources.zip").toStdString() +
                                                ": ../up.pli: the name leads outside the extraction folder was left out");
        // Registration has to happen while the collection is alive, because the files lie in its
        // extraction folders and vanish with them.
        const QStringList ids = run.Register(collection, {});
        ASSERT_EQ(ids.size(), 2);
        // The origin holds one line per step: the archive on disk, each archive inside it, and
        // finally the member's path. Q.inc therefore has three lines and P.pli two.
        EXPECT_EQ(frontEnd.Repository()->Attribute(ids[0].toStdString(), "OriginalSource").value_or(""),
                  Source("sources.zip").toStdString() + "\ninner.zip\ndeep/Q.inc");
        EXPECT_EQ(frontEnd.Repository()->Attribute(ids[1].toStdString(), "OriginalSource").value_or(""),
                  Source("sources.zip").toStdString() + "\nsrc/P.pli");
        // The log is a local of this block while the front end lives on, so it is detached before
        // it is destroyed.
        frontEnd.SetLog(nullptr);
    }
    EXPECT_FALSE(QFileInfo::exists(folder));  // the extraction folders go with the run
    EXPECT_FALSE(QFileInfo::exists(root.filePath("up.pli")));
    // An archive that cannot be read is named in a box.
    Write(Source("broken.zip"), "no archive");
    // An unreadable archive does not stop the collection with an error; it yields no files and is
    // remembered for the report.
    const Collection broken = CollectFiles({Source("broken.zip")}, &archivers);
    EXPECT_TRUE(broken.files.empty());
    answerer.Expect({"", "The archive " + Source("broken.zip") + " cannot be unpacked", {"OK"}}, "OK");
    RegistrationRun(frontEnd, strings).ReportUnpacking(broken);
    EXPECT_TRUE(answerer.AllAnswered());
}

}  // namespace
