// Archive extraction: members with hostile names, links and sizes are left
// out and nothing is written outside the folder; encrypted members ask for
// the password; the archivers of the user options and the command line of
// an outside extractor as an argv.
#include "WorkbenchSupport.h"

#include "components/Registry.h"
#include "services/content/Archivers.h"
#include "services/registration/Archives.h"

#include <QDir>

#include <archive.h>
#include <archive_entry.h>

#include <fstream>

namespace workbench_test {
namespace {

// Set either the data or the link target: WriteZip declares a size only for plain files.
struct Member {
    std::string name;
    std::string data;
    std::string linkTarget;  // a symbolic link when set
};

// A ZIP written by libarchive, encrypted with `password` when it is set.
void WriteZip(const fs::path& path, const std::vector<Member>& members, const std::string& password = {}) {
    // The order is libarchive's: the format first, then its options and the passphrase, and only
    // then the file is opened, since the settings must be known before anything is written.
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    if (!password.empty()) {
        // AES rather than the traditional cipher: its one-byte check lets a
        // wrong password through once in 256 tries, which made the refusal
        // tests fail now and then.
        ASSERT_EQ(archive_write_set_options(zip, "zip:encryption=aes256"), ARCHIVE_OK) << archive_error_string(zip);
        archive_write_set_passphrase(zip, password.c_str());
    }
    // A failed ASSERT ends only this helper, not the test that called it.
    ASSERT_EQ(archive_write_open_filename(zip, path.c_str()), ARCHIVE_OK);
    for (const Member& member : members) {
        archive_entry* entry = archive_entry_new();
        // The name is stored just as given, so "../x.pli" really stands in the archive and the
        // extraction has to deal with it.
        archive_entry_set_pathname(entry, member.name.c_str());
        if (member.linkTarget.empty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size belongs to the header and so must be set before it is written; libarchive
            // accepts no more data for the entry than was declared.
            archive_entry_set_size(entry, la_int64_t(member.data.size()));
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.linkTarget.c_str());
        }
        archive_entry_set_perm(entry, 0644);
        archive_write_header(zip, entry);
        if (!member.data.empty()) archive_write_data(zip, member.data.data(), member.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory, without which readers would not find a complete
    // archive.
    archive_write_close(zip);
    archive_write_free(zip);
}

class ArchiveTest : public ::testing::Test {
protected:
    // The output folder lies three levels below root on purpose. From there "../x.pli" would land
    // in a/b and "../../../escape.pli" in root itself, so an escape by either name would still be
    // within the reach of FilesEverywhere and of TearDown.
    void SetUp() override {
        root = MakeTempFolder("zvzip");
        fs::create_directories(root / "a" / "b" / "out");
        out = root / "a" / "b" / "out";
    }
    void TearDown() override { fs::remove_all(root); }
    ExtractionOutcome Extract(const fs::path& archive, ExtractionLimits limits = {}) {
        ExtractionRequest request;
        request.archiveFile = QString::fromStdString(archive.string());
        request.outputPath = QString::fromStdString(out.string());
        request.limits = limits;
        // Plays the user at the password question. Each call is counted, then the next prepared
        // answer is used up; no answer left, or an empty one, means that the user refuses.
        request.askPassword = [this](QString& password) {
            ++asked;
            if (answers.empty()) return false;
            password = answers.front();
            answers.erase(answers.begin());
            return !password.isEmpty();
        };
        return ExtractArchive(request);
    }
    // Every file below the test's folder, relative to it.
    std::vector<std::string> FilesEverywhere() {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
        // The directory iterator promises no order, so the names are sorted to make them
        // comparable with a fixed list.
        std::sort(files.begin(), files.end());
        return files;
    }
    fs::path root, out;
    std::vector<QString> answers;
    int asked = 0;
};

TEST(ArchiveNamesTest, StoredNamesBecomePathsInsideTheFolderOrNothing) {
    // An empty result means that the name is refused. Backslashes count as separators, and empty
    // and "." parts drop out, so "./a//b/./c.pli" becomes "a/b/c.pli". "a/../../x" climbs above
    // the folder, and "a/.." leaves no name at all. The last name is built with its length,
    // because the literal alone would end at the zero byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"src/p.pli", "src/p.pli"}, {"./a//b/./c.pli", "a/b/c.pli"}, {"src\\a.pli", "src/a.pli"},
        {"../x", ""},              {"a/../../x", ""},                {"a/..", ""},
        {"/etc/passwd", ""},       {"\\\\server\\x", ""},          {"C:/x.pli", ""},
        {"", ""},                  {"..\\x", ""},                   {std::string("a\0b", 3), ""},
    };
    for (const auto& [stored, path] : cases) EXPECT_EQ(SafeMemberPath(stored), path) << stored;
}

TEST_F(ArchiveTest, HostileMembersAreLeftOutAndNothingLandsOutsideTheFolder) {
    // A good member stands at each end of the list, so that "last.pli" shows that the refusals
    // before it do not stop the extraction.
    WriteZip(root / "in.zip", {{"src/p.pli", " P: PROC; END P;\n", ""},
                                {"../x.pli", "up", ""},
                                {"../../../escape.pli", "far up", ""},
                                {"/tmp/absolute.pli", "absolute", ""},
                                {"link", "", "/etc"},
                                {"up", "", "../.."},
                                {"big.pli", std::string(5000, 'B'), ""},
                                {"last.pli", "L", ""}});
    ExtractionLimits limits;
    // Lies between the sizes in use: the member of 5000 bytes is over it and the others are far
    // below.
    limits.memberBytes = 4096;
    const ExtractionOutcome outcome = Extract(root / "in.zip", limits);
    // Refused members do not make the extraction fail; they are reported beside the extracted
    // ones, in the archive's order and under their stored names.
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(outcome.files, QStringList({"src/p.pli", "last.pli"}));
    EXPECT_EQ(outcome.refused, QStringList({"../x.pli: the name leads outside the extraction folder",
                                            "../../../escape.pli: the name leads outside the extraction folder",
                                            "/tmp/absolute.pli: the name leads outside the extraction folder",
                                            "link: not a plain file", "up: not a plain file",
                                            "big.pli: larger than 4096 bytes"}));
    // The archive itself lies in root and is therefore part of the list.
    EXPECT_EQ(FilesEverywhere(), (std::vector<std::string>{"a/b/out/last.pli", "a/b/out/src/p.pli", "in.zip"}));
    // This path is not below root, so FilesEverywhere cannot see it and it is checked on its own.
    EXPECT_FALSE(fs::exists("/tmp/absolute.pli"));
    EXPECT_EQ(ReadFile(out / "src/p.pli"), " P: PROC; END P;\n");
}

TEST_F(ArchiveTest, TheWholeArchiveHasASizeLimitToo) {
    WriteZip(root / "in.zip", {{"a.pli", std::string(600, 'a'), ""}, {"b.pli", std::string(600, 'b'), ""},
                                {"c.pli", "c", ""}});
    ExtractionLimits limits;
    // The first member's 600 bytes fit, and the second would bring the total to 1200. Unlike the
    // limit for one member, passing this one ends the whole extraction: ok is false, and even the
    // single byte of "c.pli" is no longer written.
    limits.totalBytes = 1000;
    const ExtractionOutcome outcome = Extract(root / "in.zip", limits);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "the archive holds more than 1000 bytes");
    EXPECT_FALSE(fs::exists(out / "b.pli"));  // no half member stays
    EXPECT_FALSE(fs::exists(out / "c.pli"));
}

TEST_F(ArchiveTest, AnArchiveOverTheMemberLimitIsRefusedBeforeAnyMemberIsWritten) {
    std::vector<Member> members;
    for (int i = 0; i < 12; ++i) members.push_back({"m" + std::to_string(i) + ".pli", "x", ""});
    WriteZip(root / "many.zip", members);
    struct Case {
        std::size_t limit;
        bool ok;
    };
    // With 12 members in the archive, a limit of 12 passes and 11 fails, so the limit itself is
    // still allowed. The limit of 1 shows that the members are counted before the first is
    // written, as the folder must be empty even though one member would have been within it.
    for (const Case& c : {Case{11, false}, Case{12, true}, Case{1, false}}) {
        ExtractionLimits limits;
        limits.members = c.limit;
        const ExtractionOutcome outcome = Extract(root / "many.zip", limits);
        EXPECT_EQ(outcome.ok, c.ok) << c.limit;
        if (!c.ok) {
            EXPECT_EQ(outcome.error, QString("the archive has more than %1 members").arg(c.limit));
            EXPECT_TRUE(fs::is_empty(out)) << c.limit;  // not even the first member
        }
        // The passing case fills the folder, so it is made anew before the next case checks that
        // it is empty.
        fs::remove_all(out);
        fs::create_directories(out);
    }
}

// One budget for everything a registration unpacks: each archive gets what
// is left, and what it wrote is charged.
TEST(ExtractionBudgetTest, FoldersAreChargedUntilTheBudgetIsSpent) {
    const fs::path root = MakeTempFolder("zvbudget");
    // Makes a folder whose files together have the given size. They sit one level down, so the
    // charge has to look into subfolders.
    const auto folderOf = [&](const std::string& name, std::uintmax_t bytes, int files) {
        const fs::path folder = root / name;
        fs::create_directories(folder / "sub");
        for (int i = 0; i < files; ++i) {
            // resize_file needs a file that exists, so an empty one is made and closed first; it
            // is then stretched to its share, here 314572800 / 3 = 104857600 bytes, without
            // writing that much data.
            std::ofstream{folder / "sub" / std::to_string(i)}.close();
            fs::resize_file(folder / "sub" / std::to_string(i), bytes / std::uintmax_t(files));  // sparse
        }
        return QString::fromStdString(folder.string());
    };
    ExtractionBudget budget;
    QString error;
    EXPECT_TRUE(budget.Charge(folderOf("a", 300ull << 20, 3), error));
    EXPECT_EQ(budget.BytesLeft(), ExtractionBudget::kBytes - (300ull << 20));
    // Only the three files are charged as members, not the folder "sub" that holds them.
    EXPECT_EQ(budget.MembersLeft(), ExtractionBudget::kMembers - 3);
    EXPECT_TRUE(budget.Spent().isEmpty());
    // The second archive alone would fit the old allowance of each archive,
    // not what is left of the registration's.
    EXPECT_FALSE(budget.Charge(folderOf("b", 300ull << 20, 3), error));
    EXPECT_EQ(error, "the archives of this registration hold more than 536870912 bytes");
    // The budget keeps the reason, so a later caller can ask for it without charging again; before
    // the failed charge it was empty.
    EXPECT_EQ(budget.Spent(), error);
    fs::remove_all(root);
}

TEST_F(ArchiveTest, EncryptedMembersAskForThePasswordUntilItIsRefused) {
    WriteZip(root / "secret.zip", {{"a.pli", "secret A", ""}, {"b.pli", "secret B", ""}}, "opensesame");
    // The wrong password leads to a second question, and the right one then serves both members:
    // two questions in all, none of them for "b.pli".
    answers = {"wrong", "opensesame"};
    ExtractionOutcome outcome = Extract(root / "secret.zip");
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(outcome.files, QStringList({"a.pli", "b.pli"}));
    EXPECT_EQ(ReadFile(out / "b.pli"), "secret B");
    EXPECT_EQ(asked, 2);
    // Refused once: no further question during this extraction.
    fs::remove_all(out);
    // The files of the first pass have to go, or the check at the end would find the earlier
    // "a.pli".
    fs::create_directories(out);
    asked = 0;
    // With no answer prepared, the first question is refused. Both members are then reported as
    // refused although the question came only once.
    answers = {};
    outcome = Extract(root / "secret.zip");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(outcome.files.isEmpty());
    EXPECT_EQ(outcome.refused.size(), 2);
    EXPECT_FALSE(fs::exists(out / "a.pli"));
}

TEST_F(ArchiveTest, AnArchiveThatCannotBeReadIsRefused) {
    WriteFile(root / "bad.zip", "this is no archive");
    const ExtractionOutcome outcome = Extract(root / "bad.zip");
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.isEmpty());
    // Built by hand because the fixture's Extract leaves the format at its default, and here the
    // RAR reader is to meet the same unreadable file.
    ExtractionRequest rar;
    rar.archiveFile = QString::fromStdString((root / "bad.zip").string());
    rar.outputPath = QString::fromStdString(out.string());
    rar.format = ArchiveFormat::Rar;
    EXPECT_FALSE(ExtractArchive(rar).ok);
    EXPECT_FALSE(Extract(root / "missing.zip").ok);
    // Holds for all three attempts: the unreadable file, the same file as RAR, and the missing
    // one.
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(ArchiveTest, OneMemberCanBeExtracted) {
    WriteZip(root / "in.zip", {{"SRC/A.VAZ", "a", ""}, {"src/a.pli", "b", ""}});
    ExtractionRequest request;
    request.archiveFile = QString::fromStdString((root / "in.zip").string());
    request.outputPath = QString::fromStdString(out.string());
    // Given with a backslash while the archive stores "SRC/A.VAZ": the separators are matched, and
    // the outcome reports the stored form. The second member has a similar name but must not be
    // picked.
    request.extractWhat = "SRC\\A.VAZ";
    const ExtractionOutcome outcome = ExtractArchive(request);
    EXPECT_EQ(outcome.files, QStringList({"SRC/A.VAZ"}));
    EXPECT_FALSE(fs::exists(out / "src/a.pli"));
}

TEST(ArchiveCommandLineTest, TemplatesBecomeArgvsWithTheValuesAsWholeWords) {
    struct Case {
        QString commandTemplate, archive, folder, member;
        QStringList argv;
    };
    // Placeholders work in either case and also inside a word, so "-o%p" becomes "-o/t". A blank
    // in a value does not split it into two words, while blanks around the member's name are
    // trimmed. A "%" that begins no known placeholder stays as it is, and an empty template gives
    // an empty argv.
    const std::vector<Case> cases = {
        {"unzip -o %f -d %p", "/in/a.zip", "/tmp/x", "", {"unzip", "-o", "/in/a.zip", "-d", "/tmp/x"}},
        {"unzip %F %N -d %P", "/my files/a b.zip", "/tmp/with blank", " src/p.pli ",
         {"unzip", "/my files/a b.zip", "src/p.pli", "-d", "/tmp/with blank"}},
        // An empty member leaves no empty word; a quoted one stays.
        {"x %f %n", "a.zip", "", "", {"x", "a.zip"}},
        {"x \"%n\" \"a b\"", "a.zip", "", "", {"x", "", "a b"}},
        // Values are never read as placeholders or as shell syntax.
        {"x %f -o%p", "a%p;rm -rf $HOME`id`.zip", "/t", "", {"x", "a%p;rm -rf $HOME`id`.zip", "-o/t"}},
        {"x 100% %q", "a", "", "", {"x", "100%", "%q"}},
        {"", "a", "", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCommandLine(c.commandTemplate, c.archive, c.folder, c.member), c.argv) << c.commandTemplate.toStdString();
}

TEST(ArchiversTest, TheUserOptionsNameTheArchivesAndTheirExtractors) {
    const fs::path root = MakeTempFolder("zvarc");
    // One entry for each way this can go: a built-in extractor, an archiver switched off, a
    // command line that works, one whose program does not exist, and an extractor id that is not
    // registered. VISIBLE is written in mixed case to show that its case does not matter.
    WriteFile(root / "Options.User.xml", R"(<OPTIONS><CASE ID="Archiver"><LIST>
        <CASE NAME=".ZIP" VISIBLE="TRUE"><TEXT NAME="ExtractProgID" CAPTION="ZvRegistration.ZIP"/></CASE>
        <CASE NAME=".TGZ" VISIBLE="false"/>
        <CASE NAME=".CPY" VISIBLE="true"><TEXT NAME="UnpackAll" VALUE="cp %f %p"/></CASE>
        <CASE NAME=".BAD" VISIBLE="true"><TEXT NAME="UnpackAll" VALUE="/no/such/program %f"/></CASE>
        <CASE NAME=".NONE" VISIBLE="true"><TEXT NAME="ExtractProgID" CAPTION="No.Such.Extractor"/></CASE>
        </LIST></CASE></OPTIONS>)");
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(options.Load((root / "Options.User.xml").string(), error)) << error;
    const Archivers archivers(options);
    EXPECT_EQ(archivers.Extensions(), QStringList({".ZIP", ".CPY", ".BAD", ".NONE"}));
    // The option says ".ZIP" and the file ends in ".zip": extensions are compared without regard
    // to case.
    EXPECT_TRUE(archivers.IsArchive("/x/a.zip"));
    // The entry exists but is not visible, so such a file does not count as an archive.
    EXPECT_FALSE(archivers.IsArchive("/x/a.tgz"));

    WriteZip(root / "in.zip", {{"p.pli", "P", ""}});
    // Declared outside the block so that the path outlives the extraction, whose end is meant to
    // remove the folder.
    QString folder;
    {
        const ArchiveExtraction zip = archivers.Extract(QString::fromStdString((root / "in.zip").string()), {});
        ASSERT_TRUE(zip.folder) << zip.error.toStdString();
        folder = zip.folder->Path();
        // The folder's name carries the archive's base name, here "in" from "in.zip".
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/zivo-in-"));
        EXPECT_EQ(ReadFile(folder.toStdString() + "/p.pli"), "P");
        // Masks out the rights of other users; none of them may be set on the unpacked files'
        // folder.
        EXPECT_EQ(fs::status(folder.toStdString()).permissions() & fs::perms::others_all, fs::perms::none);
    }
    EXPECT_FALSE(fs::exists(folder.toStdString()));  // gone with its last owner

    // A command line runs without a shell: the name's ";" is just a character.
    WriteFile(root / "a;touch pwned.cpy", "copied");
    const ArchiveExtraction copied = archivers.Extract(QString::fromStdString((root / "a;touch pwned.cpy").string()), {});
    ASSERT_TRUE(copied.folder) << copied.error.toStdString();
    EXPECT_EQ(ReadFile(copied.folder->Path().toStdString() + "/a;touch pwned.cpy"), "copied");
    // A shell would have split the command at the ";" and run touch, which would have left this
    // file in the working directory.
    EXPECT_FALSE(fs::exists("pwned.cpy"));

    // The archive is never created: the program cannot be started, so its absence plays no part.
    const ArchiveExtraction bad = archivers.Extract(QString::fromStdString((root / "x.bad").string()), {});
    EXPECT_FALSE(bad.folder);
    EXPECT_TRUE(bad.notStarted);
    // The command line comes back with the path filled in, even though nothing ran, so that a
    // message can show what was tried.
    EXPECT_EQ(bad.commandLine.toStdString(), "/no/such/program " + (root / "x.bad").string());
    // The extension is known, but its extractor id yields no component, and this too ends without
    // a folder.
    EXPECT_FALSE(archivers.Extract("/x/a.none", {}).folder);
    EXPECT_FALSE(archivers.Extract("/x/a.rar", {}).folder);  // no archiver for it
    fs::remove_all(root);
}

TEST(ArchiversTest, TheShippedUserOptionsUseTheBuiltInExtractors) {
    OptionsDocument options;
    std::string error;
    ASSERT_TRUE(options.Load(std::string(ZIVO_DATA_DIR) + "/options/Options.User.xml", error)) << error;
    const Archivers archivers(options);
    EXPECT_EQ(archivers.Extensions(), QStringList({".ZIP", ".RAR"}));
    for (const QString& extension : archivers.Extensions()) {
        // Two steps: the entry is found by its extension, and the second query then starts from
        // that entry, so each extension gets its own extractor id and not the first in the
        // document.
        const pugi::xml_node entry = options.Select(option_queries::kArchiverEntry, {{"name", extension.toStdString()}});
        const QString progId = options.Select(option_queries::kExtractProgID, {}, entry).attribute("CAPTION").value();
        auto component = ComponentRegistry::Instance().Create(progId);
        // The null check comes first, so an id that is not registered fails the expectation
        // without being asked for its protocol. Being registered is not enough: the component must
        // also offer Archive.
        EXPECT_TRUE(component && ProtocolOf<Archive>(component.get())) << progId.toStdString();
    }
}

}  // namespace
}  // namespace workbench_test
