#include "baselib/Files.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/GetProc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class BaselibFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "zvfilesXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
};

TEST(BaselibConfinePath, KeepsRelativeNamesInsideTheirFolder) {
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;  // null: refused
    } cases[] = {
        {"out", "a.dmp", "out/a.dmp"},
        {"out/", "sub/x.txt", "out/sub/x.txt"},
        {"out", "./a//b", "out/a/b"},
        {"out", "sub\\x.txt", "out/sub/x.txt"},
        {"", "a.dmp", "a.dmp"},
        {"/", "a", "/a"},
        {"out", "a..b/c..", "out/a..b/c.."},  // dots inside names are fine
        {"out", "../x", nullptr},
        {"out", "..\\x", nullptr},
        {"out", "a/../../x", nullptr},
        {"out", "a/..", nullptr},
        {"out", "/etc/passwd", nullptr},
        {"out", "\\\\server\\share", nullptr},
        {"out", "C:\\x", nullptr},
        {"out", "", nullptr},
        {"out", "./.", nullptr},
    };
    for (const Case& c : cases) {
        std::string result = "untouched";
        bool ok = ConfinePath(c.folder, String(c.name), result);
        EXPECT_EQ(ok, c.expected != nullptr) << c.folder << " + " << c.name;
        if (c.expected) {
            EXPECT_EQ(result, c.expected) << c.name;
        }
    }
}

TEST_F(BaselibFiles, TextFileWritesUtf8AndFormattedText) {
    std::string path = dir + "/out.txt";
    TextFile f;
    ASSERT_TRUE(f.OpenAbs(path, "w"));
    f.PrintString(String(u"caf\u00e9 \u4e2d "));
    f.Print("%s=%d;", String("n"), -3);
    f.PutCh('!');
    f.Write(std::string("\n"));
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Close());  // closing twice is harmless
    EXPECT_EQ(ReadAll(path), "caf\xC3\xA9 \xE4\xB8\xAD n=-3;!\n");

    ASSERT_TRUE(f.Open(String(path), BaseFile::ForAppending));
    f.PrintString("more");
    f.Close();
    EXPECT_EQ(ReadAll(path), "caf\xC3\xA9 \xE4\xB8\xAD n=-3;!\nmore");
    EXPECT_TRUE(BaseFile::Exist(String(path)));
    EXPECT_FALSE(BaseFile::Exist(String(dir + "/none")));
    EXPECT_FALSE(f.OpenAbs(dir + "/no/such/folder/x", "w"));
}

TEST_F(BaselibFiles, IndentFileIndentsEveryLineItStarts) {
    std::string path = dir + "/indent.txt";
    IndentFile f(2);
    ASSERT_TRUE(f.OpenAbs(path, "w"));
    f.PrintString("root\n");
    f.Indent();
    f.PrintString("child ");
    f.PrintString("same line\n\nnext\n");
    f.Indent();
    f.PrintString("deep\n");
    f.Unindent();
    f.Unindent();
    f.Unindent();  // never below zero
    f.PrintString("end");
    f.Close();
    EXPECT_EQ(ReadAll(path), "root\n  child same line\n\n  next\n    deep\nend");
}

TEST_F(BaselibFiles, DumperWritesUnderTheProjectFolderOnly) {
    String savedPath = cfg->GetProjectPath();
    cfg->SetProjectPath(String(dir));
    ErrorTable->Reset();

    DumpFile* dump = SetupDumper("dumps/first.dmp");
    ASSERT_NE(dump, nullptr);
    Dump("%s %d\n", "line", 1);
    CloseDump();
    EXPECT_EQ(ReadAll(dir + "/dumps/first.dmp"), "line 1\n");

    EXPECT_EQ(SetupDumper("../escape.dmp"), nullptr);
    EXPECT_FALSE(OpenDump("/tmp/abs.dmp"));
    Dump("nothing %d", 2);  // no stream open: ignored
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "escape.dmp"));
    ASSERT_EQ(ErrorTable->Messages().size(), 2u);
    EXPECT_EQ(ErrorTable->Messages()[0].number, msgUnsafeOutputPath);

    ErrorTable->Reset();
    cfg->SetProjectPath(savedPath);
}

TEST_F(BaselibFiles, MakesNestedFolders) {
    std::string nested = dir + "/a/b/c";
    EXPECT_TRUE(SafeMkdirAbs(String(nested)));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(SafeMkdirAbs(nested));  // already there
    EXPECT_FALSE(SafeMkdirAbs(std::string()));
    std::ofstream(dir + "/file") << "x";
    EXPECT_FALSE(SafeMkdirAbs(dir + "/file/sub"));
}

int Twice(int v) { return 2 * v; }
int Thrice(int v) { return 3 * v; }

// An entry of the folder itself is opened without resolving its name, so a
// link among the entries must still be followed only to a file inside.
TEST_F(BaselibFiles, ReadsOnlyFilesInsideTheFolderByTheirRealPath) {
    const fs::path project = fs::path(dir) / "project";
    fs::create_directories(project / "sub");
    std::ofstream(project / "A.pli") << "inside";
    std::ofstream(project / "sub" / "B.pli") << "below";
    std::ofstream(fs::path(dir) / "secret.pli") << "secret";
    fs::create_symlink(project / "A.pli", project / "SAME.pli");
    fs::create_symlink(fs::path(dir) / "secret.pli", project / "OUT.pli");
    fs::create_directory_symlink(project, fs::path(dir) / "alias");
    fs::create_directory(project / "DIR.pli");

    const std::string inside = project.string(), alias = (fs::path(dir) / "alias").string();
    struct Case {
        std::string folder, path;
        InputFault fault;
        const char* bytes;
    } cases[] = {
        {inside + "/", inside + "/A.pli", InputFault::None, "inside"},
        {inside, inside + "/A.pli", InputFault::None, "inside"},
        {alias + "/", alias + "/A.pli", InputFault::None, "inside"},  // the folder through a link
        {inside + "/", inside + "/sub/B.pli", InputFault::None, "below"},
        {inside + "/", inside + "/SAME.pli", InputFault::None, "inside"},  // a link to a file inside
        {inside + "/", inside + "/OUT.pli", InputFault::Outside, ""},
        {inside + "/", inside + "/../secret.pli", InputFault::Outside, ""},
        {inside + "/", inside + "/NONE.pli", InputFault::Missing, ""},
        {inside + "/", inside + "/DIR.pli", InputFault::NotRegular, ""},
        {"", fs::path(dir).string() + "/secret.pli", InputFault::None, "secret"},  // no folder: no confinement
    };
    for (const Case& c : cases) {
        std::string bytes = "stale";
        const InputResult result = ReadConfinedFile(c.folder, c.path, 100, bytes);
        EXPECT_EQ(int(result.fault), int(c.fault)) << c.folder << " " << c.path;
        if (c.fault == InputFault::None) {
            EXPECT_EQ(bytes, c.bytes) << c.path;
        }
    }
}

// The hidden files in `dir` (where temporary files are).
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether this process was started with `signal` ignored (a background job
// ignores SIGINT, nohup SIGHUP): the program's own choice then stands.
bool IgnoredSignal(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_IGN;
}

// A process that writes an output and ends before it commits removes its
// temporary file on every end it can catch: exit, and the signals that end
// a program from outside. One killed outright leaves it, for the next output
// into the folder to remove. A signal the process was started ignoring
// stays ignored: it does not end the process.
TEST_F(BaselibFiles, AnOutputEndedBeforeItsCommitLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        int signal;  // 0: exit
        bool left;   // the temporary file stays after the process
    };
    for (const Case& c : {Case{"exit", 0, false}, Case{"SIGINT", SIGINT, false}, Case{"SIGTERM", SIGTERM, false},
                          Case{"SIGHUP", SIGHUP, false}, Case{"SIGKILL", SIGKILL, true}}) {
        SCOPED_TRACE(c.what);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            OutputFile output;
            if (!output.Open(dir, String("P.pli.pp"))) _exit(2);
            output.Write("text", 4);
            char done = 'x';
            if (write(ready[1], &done, 1) != 1) _exit(2);
            if (c.signal == 0) std::exit(3);
            raise(c.signal);
            _exit(4);
        }
        close(ready[1]);
        char done = 0;
        ASSERT_EQ(read(ready[0], &done, 1), 1);
        close(ready[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.signal && IgnoredSignal(c.signal)) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
            for (const std::string& name : Temporaries(dir)) fs::remove(dir + "/" + name);
            continue;
        }
        if (c.signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        }
        EXPECT_EQ(Temporaries(dir).size(), c.left ? 1u : 0u);
        EXPECT_FALSE(fs::exists(dir + "/P.pli.pp"));
    }
    // The next output into the folder removes what the killed one left.
    OutputFile next;
    ASSERT_NE(next.Open(dir, String("P.pli.pp")), nullptr);
    EXPECT_EQ(Temporaries(dir).size(), 1u);  // its own
    EXPECT_TRUE(next.Commit());
    EXPECT_TRUE(Temporaries(dir).empty());
}

// Only files of the temporary form (the mark and exactly its random part),
// and only those no live writer holds, are stale: a user's files named like
// a target with something after it stay, whatever the output written.
TEST_F(BaselibFiles, OnlyStaleFilesOfTheTemporaryFormAreRemoved) {
    const std::vector<std::string> stale{".~zvtmp-aB3xYz7Qw2Lm", ".~zvtmp-000000000000"};
    const std::vector<std::string> kept{".P.pp.aB3xYz",        ".out.pli.pp.backup",    ".out.pli.pp.BACKUP",
                                        ".PAYROLL.pli.tree.backup", ".~zvtmp-aB3xYz7Qw2L", ".~zvtmp-aB3xYz7Qw2Lm0",
                                        ".~zvtmp-aB3xYz7Qw2L-", ".~zvtmp-held0held0he", "~zvtmp-aB3xYz7Qw2Lm"};
    for (const auto& names : {stale, kept})
        for (const std::string& name : names) std::ofstream(dir + "/" + name) << "x";
    // A live writer's lock.
    const int held = open((dir + "/.~zvtmp-held0held0he").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    OutputFile output;
    ASSERT_NE(output.Open(dir, String("Q.pp")), nullptr);
    output.Discard();
    close(held);
    std::vector<std::string> expected(kept.begin(), kept.end() - 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Temporaries(dir), expected);
    EXPECT_TRUE(fs::exists(dir + "/" + kept.back()));
    // The folder is swept once a process: a file left after that is the next
    // process's to remove, and an output never removes a live one.
    std::ofstream(dir + "/" + stale.front()) << "x";
    OutputFile other;
    ASSERT_NE(other.Open(dir, String("P.pp")), nullptr);
    OutputFile again;
    ASSERT_NE(again.Open(dir, String("P.pp")), nullptr);
    EXPECT_EQ(Temporaries(dir).size(), expected.size() + 3);
    EXPECT_TRUE(fs::exists(dir + "/" + stale.front()));
    other.Discard();
    again.Discard();
}

// A target of the longest name the folder allows is written: its temporary's
// name does not grow with it.
TEST_F(BaselibFiles, AnOutputOfTheLongestNameIsWritten) {
    for (const std::size_t length : {250u, 255u}) {
        const std::string name = std::string(length - 7, 'L') + ".pli.pp";
        OutputFile output;
        ASSERT_NE(output.Open(dir, String(name)), nullptr) << length;
        output.Write("text", 4);
        EXPECT_TRUE(output.Commit()) << length;
        EXPECT_EQ(ReadAll(dir + "/" + name), "text");
    }
}

// A closed output holds one descriptor while it waits, its temporary's lock
// (no clean-up takes it meanwhile): it commits, or is discarded, later,
// found again through its folder, also once renamed to the pending form.
TEST_F(BaselibFiles, AClosedOutputHoldsOnlyItsLockUntilItsCommit) {
    const auto descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    OutputFile first;  // the folder's sweep keeps it open from here on
    ASSERT_NE(first.Open(dir, String("M0")), nullptr);
    first.Discard();
    const auto before = descriptors();
    std::vector<std::unique_ptr<OutputFile>> outputs;
    for (int i = 0; i < 3; ++i) {
        outputs.push_back(std::make_unique<OutputFile>());
        ASSERT_NE(outputs.back()->Open(dir, String("M" + std::to_string(i)), false, OutputStart::Empty,
                                       i == 0 ? "tag0" : ""),
                  nullptr);
        outputs.back()->Write("text", 4);
        ASSERT_TRUE(outputs.back()->Close());
    }
    EXPECT_EQ(descriptors(), before + 3);
    EXPECT_EQ(Temporaries(dir).size(), 3u);
    EXPECT_FALSE(fs::exists(dir + "/M0"));
    EXPECT_TRUE(outputs[0]->TemporaryName().starts_with(".~zvpnd-tag0"));
    EXPECT_TRUE(IsPendingFileName(outputs[0]->TemporaryName()));
    EXPECT_TRUE(fs::exists(dir + "/" + outputs[0]->TemporaryName()));
    EXPECT_TRUE(outputs[0]->Commit());
    EXPECT_EQ(ReadAll(dir + "/M0"), "text");
    outputs[1]->Discard();
    outputs.clear();  // discards the third
    EXPECT_FALSE(fs::exists(dir + "/M1"));
    EXPECT_FALSE(fs::exists(dir + "/M2"));
    EXPECT_TRUE(Temporaries(dir).empty());
    EXPECT_EQ(descriptors(), before);
}

TEST(BaselibGetProc, FindsRegisteredProceduresOnly) {
    RegisterProcAs("SQL", "ERDGeneration", &Twice);
    struct Case {
        const char* module;
        const char* procedure;
        bool found;
    } cases[] = {
        {"SQL", "ERDGeneration", true},      {"sql.dll", "ERDGeneration", true},
        {"libSQL.so", "ERDGeneration", true}, {"SQL", "erdgeneration", false},
        {"CICS", "ERDGeneration", false},    {"", "", false},
    };
    for (const Case& c : cases) {
        auto* proc = GetProcAs<int(int)>(c.module, c.procedure);
        EXPECT_EQ(proc != nullptr, c.found) << c.module << "!" << c.procedure;
        if (proc) {
            EXPECT_EQ(proc(21), 42);
        }
    }
    const unsigned changes = ProcRegistryChanges();
    RegisterProcAs("sql.dll", "ERDGeneration", &Twice);  // the same entry: no change
    EXPECT_EQ(ProcRegistryChanges(), changes);
    RegisterProcAs("SQL", "ERDGeneration", &Thrice);  // replaces
    EXPECT_EQ(ProcRegistryChanges(), changes + 1);
    EXPECT_EQ(GetProcAs<int(int)>("SQL", "ERDGeneration")(2), 6);
    EXPECT_NE(GetProc(String("Sql"), String("ERDGeneration")), nullptr);
    UnregisterProc("SQL", "ERDGeneration");
    EXPECT_EQ(GetProc("SQL", "ERDGeneration"), nullptr);
    UnregisterProc("SQL", "ERDGeneration");  // absent: no change
    EXPECT_EQ(ProcRegistryChanges(), changes + 2);
    RegisterProcAs("SQL", "ERDGeneration", &Twice);  // added
    EXPECT_EQ(ProcRegistryChanges(), changes + 3);
    UnregisterProc("SQL", "ERDGeneration");
}

}  // namespace
