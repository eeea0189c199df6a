// The verify and query commands: outcomes per source, the exit code, and
// command lines that are refused.
#include "HostTestSupport.h"
#include "support/MemoryBudget.h"

#include <sqlite3.h>
#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

namespace host_test {
namespace {

class HostVerify : public HostTest {
protected:
    std::string Query() {
        const HostRun run = Host({"query", "--workspace", (project / "ws.db").string()});
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }
    HostRun Verify(const std::vector<std::string>& sources, const std::vector<std::string>& settings = {}) {
        std::vector<std::string> args;
        for (const std::string& setting : settings) args.insert(args.end(), {"--set", setting});
        args.insert(args.end(), {"verify", "--jobs", "2", "--workspace", (project / "ws.db").string()});
        args.insert(args.end(), sources.begin(), sources.end());
        return Host(args);
    }
};

// Runs SQL on a database file as another program would.
void RunSql(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// One object per source file, named by its path in the project, whatever
// name it was given by, and one per include member, wherever it lies.
TEST_F(HostVerify, EverySourceFileIsOneObjectNamedByItsPath) {
    std::filesystem::create_directory(project / "sub");
    WriteFile(project / "A.pli", " A: PROC;\n   %INCLUDE INC;\n   N = 1;\n END A;\n");
    WriteFile(project / "sub" / "A.pli", " SA: PROC;\n   DCL N FIXED BIN;\n   N = 1;\n   N = 2;\n END SA;\n");
    WriteFile(project / "INC.pli", " DCL N FIXED BIN;\n");
    struct Case {
        const char* what;
        std::vector<std::string> sources;
        std::vector<std::string> settings;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"a source in a subfolder", {"sub/A.pli"}, {},
         {"object VAZ#1 \"sub/A.pli\" [sub/A.pli]\n  from [sub/A.pli]\n    ParseStatus = \"1\" (integer)\n"
          "    IncludeStatementsNum = \"0\" (integer)\n    SourceLinesNum = \"5\" (integer)\n"},
         {"\"A.pli\""}},
        {"the plain name and a \"./\" one", {"sub/A.pli", "./sub/A.pli"}, {},
         {"object VAZ#1 \"sub/A.pli\" [sub/A.pli]\n", "    Source = \"Models/sub/A.pli.tree\" (text)\n"}, {"VAZ#2", "./"}},
        {"same-named sources in two folders", {"A.pli", "sub/A.pli"}, {"IncludeDirectories=."},
         {"object VAZ#1 \"A.pli\" [A.pli]\n", "    SourceLinesNum = \"4\" (integer)\n",
          "object VAZ#2 \"sub/A.pli\" [sub/A.pli]\n", "    SourceLinesNum = \"5\" (integer)\n"},
         {"VAZ#3"}},
        {"an include member in the source's own folder", {"A.pli"}, {"IncludeDirectories=."},
         {"object PLIINCLUDE#1 \"INC.pli\" [A.pli]\n  from [A.pli]\n    SourceLinesNum = \"1\" (integer)\n",
          "relation Includes VAZ#1 \"A.pli\" -> PLIINCLUDE#1 \"INC.pli\" [A.pli]\n"},
         {"VAZ#2", "object VAZ#1 \"INC.pli\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(project / "ws.db");
        const HostRun run = Verify(c.sources, c.settings);
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        const std::string content = Query();
        for (const std::string& text : c.present) EXPECT_NE(content.find(text), std::string::npos) << text << "\n" << content;
        for (const std::string& text : c.absent) EXPECT_EQ(content.find(text), std::string::npos) << text << "\n" << content;
    }
}

// Two sources defining one program: a warning on the later one naming the
// earlier, and each source's attributes kept under its own name.
TEST_F(HostVerify, AProgramDefinedTwiceIsReportedAndKeptApart) {
    std::filesystem::create_directory(project / "sub");
    WriteFile(project / "P.pli", " P: PROC;\n END P;\n");
    WriteFile(project / "sub" / "P.pli", " P: PROC;\n   DCL N FIXED BIN;\n   N = 1;\n END P;\n");
    const HostRun run = Verify({"P.pli", "sub/P.pli"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("--- verify sub/P.pli\n"), std::string::npos);
    EXPECT_NE(run.out.find("zvanalyze: warning: sub/P.pli defines the program P, which P.pli defines as well"),
              std::string::npos)
        << run.out;
    const std::string content = Query();
    EXPECT_NE(content.find("object PROGRAM#1 \"P\" [P.pli] [sub/P.pli]\n  from [P.pli]\n"), std::string::npos) << content;
    EXPECT_NE(content.find("  from [sub/P.pli]\n    LinesOfCode = \"4\" (integer)\n"), std::string::npos) << content;
}

// A source whose records the workspace refuses fails alone and its
// neighbours are written; when the workspace refuses every write, each
// source fails with one message of its own. Outcomes keep the sources' order.
TEST_F(HostVerify, ASourceThatCannotBeWrittenFailsAlone) {
    const std::vector<std::string> sources{"A.pli", "B.pli", "C.pli"};
    for (const std::string& source : sources) {
        const std::string name = source.substr(0, 1);
        WriteFile(project / source, " " + name + ": PROC;\n   DCL N FIXED BIN;\n   N = 1;\n END " + name + ";\n");
    }
    struct Case {
        const char* when;  // of the trigger that refuses a source's records
        std::vector<std::string> failing;
        const char* summary;
    };
    for (const Case& c : {Case{"NEW.Source = 'B.pli'", {"B.pli"}, "2 good, 0 relaxed, 0 bad, 1 not written; "},
                          Case{"1", sources, "0 good, 0 relaxed, 0 bad, 3 not written; "}}) {
        SCOPED_TRACE(c.when);
        std::filesystem::remove(project / "ws.db");
        ASSERT_EQ(Verify({"A.pli"}).code, 0);
        RunSql(project / "ws.db", std::string("CREATE TRIGGER Refuse BEFORE INSERT ON ZvtObjectSources WHEN ") + c.when +
                                      " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const HostRun run = Verify(sources);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        std::size_t at = 0;
        for (const std::string& source : sources) {
            const std::size_t shown = run.out.find("--- verify " + source + "\n", at);
            ASSERT_NE(shown, std::string::npos) << source << "\n" << run.out;
            at = shown + 1;
            const bool fails = std::find(c.failing.begin(), c.failing.end(), source) != c.failing.end();
            const std::string failure = "zvanalyze: the records of " + source + " were not written: refused\n";
            const std::size_t first = run.out.find(failure);
            EXPECT_EQ(first != std::string::npos, fails) << source << "\n" << run.out;
            if (fails) {
                EXPECT_EQ(run.out.find(failure, first + 1), std::string::npos) << run.out;
            }
        }
        EXPECT_NE(run.out.find("verified 3 sources: " + std::string(c.summary)), std::string::npos) << run.out;
        const std::string content = Query();
        EXPECT_NE(content.find("\"A\" [A.pli]"), std::string::npos) << content;  // written before, or now
        EXPECT_EQ(content.find("\"B\" [B.pli]"), std::string::npos) << content;
        EXPECT_EQ(content.find("\"C\" [C.pli]") == std::string::npos, c.failing.size() > 1) << content;
    }
}

// parse and verify give a source the same return code.
TEST_F(HostVerify, ParseAndVerifyGiveOneReturnCode) {
    WriteFile(project / "BAD.pli", " BAD: PROC;\n   DCL A FIXED BIN;\n   A = ;\n END BAD;\n");
    const HostRun parse = Host({"parse", "BAD.pli"});
    const HostRun verify = Verify({"BAD.pli"});
    EXPECT_NE(parse.out.find("status bad\nreturn code 2\n"), std::string::npos) << parse.out;
    EXPECT_NE(verify.out.find("status bad\nreturn code 2\n"), std::string::npos) << verify.out;
}

// query reads a workspace and nothing else: whatever it is given, it writes
// nothing, and what is no workspace, or damaged, ends it with a message and 2.
TEST_F(HostVerify, QueryRefusesWhatIsNoSoundWorkspace) {
    WriteFile(project / "A.pli", " A: PROC;\n END A;\n");
    ASSERT_EQ(Verify({"A.pli"}).code, 0);
    const auto workspace = project / "ws.db";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* error;
    };
    const Case cases[] = {
        {"a text file", [](const std::filesystem::path& p) { WriteFile(p, std::string(4096, 'x')); }, "is not a database"},
        {"another program's database", [](const std::filesystem::path& p) { RunSql(p, "CREATE TABLE Notes(T TEXT);"); },
         "is not a repository"},
        {"a table of another schema", [](const std::filesystem::path& p) { RunSql(p, "CREATE TABLE ZvtObjects(K TEXT);"); },
         "is not a repository"},
        {"a row whose object is missing",
         [&](const std::filesystem::path& p) {
             std::filesystem::copy_file(workspace, p);
             RunSql(p, "INSERT INTO ZvtMetrics VALUES('PROGRAM#9', 'A.pli', 'X', 1);");
         },
         "a metric of the missing object PROGRAM#9"},
        {"a damaged file",
         [&](const std::filesystem::path& p) {
             std::string bytes = ReadAll(workspace);
             for (std::size_t i = 100; i < bytes.size(); ++i) bytes[i] = char(i * 7);
             WriteFile(p, bytes);
         },
         "workspace"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = root / ("case" + std::to_string(++number) + ".db");
        c.make(path);
        const std::string before = ReadAll(path);
        const HostRun run = Host({"query", "--workspace", path.string()});
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(path), before);
    }
}

// The workspace verify writes is confined to the project like every output.
TEST_F(HostVerify, VerifyWritesNoWorkspaceOutsideTheProject) {
    WriteFile(project / "A.pli", " A: PROC;\n END A;\n");
    WriteFile(root / "outside.db", "mine");
    std::filesystem::create_symlink(root / "outside.db", project / "workspace.db");
    std::filesystem::create_directory(root / "away");
    std::filesystem::create_directory_symlink(root / "away", project / "away");
    RunSql(project / "notes.db", "CREATE TABLE Notes(T TEXT);");
    const std::string notes = ReadAll(project / "notes.db");
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c : {Case{{"verify", "A.pli"}, "is a symbolic link"},
                          Case{{"verify", "--workspace", (project / ".." / "x.db").string(), "A.pli"}, "outside the project"},
                          Case{{"verify", "--workspace", (project / "away" / "x.db").string(), "A.pli"}, "outside the project"},
                          Case{{"verify", "--workspace", (project / "notes.db").string(), "A.pli"}, "tables of another kind"}}) {
        const HostRun run = Host(c.args);
        EXPECT_EQ(run.code, 2) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadAll(root / "outside.db"), "mine");
    EXPECT_FALSE(std::filesystem::exists(root / "x.db"));
    EXPECT_FALSE(std::filesystem::exists(root / "away" / "x.db"));
    EXPECT_EQ(ReadAll(project / "notes.db"), notes);
}

// A bad source is bound as far as it goes (its member and line counts), the
// good ones completely; the exit code is the worst return code.
TEST_F(HostVerify, EverySourceIsWrittenAndTheWorstReturnCodeEndsTheRun) {
    WriteFile(project / "GOOD.pli", " GOOD: PROC;\n   DCL A FIXED BIN;\n   A = 1;\n END GOOD;\n");
    WriteFile(project / "BAD.pli", " BAD: PROC;\n   DCL A FIXED BIN;\n   A = ;\n END BAD;\n");
    const HostRun run = Host({"verify", "--jobs", "2", "--workspace", (project / "ws.db").string(), "GOOD.pli", "BAD.pli"});
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.out.find("--- verify GOOD.pli\n"), std::string::npos);
    EXPECT_LT(run.out.find("--- verify GOOD.pli\n"), run.out.find("--- verify BAD.pli\n"));
    EXPECT_NE(run.out.find("status bad\nreturn code 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("verified 2 sources: 1 good, 0 relaxed, 1 bad; "), std::string::npos) << run.out;
    const std::string content = Query();
    EXPECT_NE(content.find("object PROGRAM#1 \"GOOD\" [GOOD.pli]"), std::string::npos) << content;
    EXPECT_NE(content.find("object VAZ#2 \"BAD.pli\" [BAD.pli]\n  from [BAD.pli]\n    ParseStatus = \"2\" (integer)"),
              std::string::npos)
        << content;
    EXPECT_EQ(content.find("\"BAD\""), std::string::npos) << content;
}

TEST_F(HostVerify, RelaxedParsingKeepsTheProgram) {
    WriteFile(project / "BAD.pli", " BAD: PROC;\n   DCL A FIXED BIN;\n   A = ;\n END BAD;\n");
    const HostRun run = Host({"--set", "RelaxedParsing=yes", "verify", "--jobs", "1", "--workspace",
                              (project / "ws.db").string(), "BAD.pli"});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("status relaxed\nreturn code 1\n"), std::string::npos) << run.out;
    EXPECT_NE(Query().find("object PROGRAM#1 \"BAD\" [BAD.pli]"), std::string::npos);
}

// A source that passes the time or the memory limit is stopped and reported
// as not verified; the others are verified all the same.
TEST_F(HostVerify, AWorkerPastItsLimitIsStoppedAndTheOthersGoOn) {
    WriteFile(project / "GOOD.pli", " GOOD: PROC;\n   DCL A FIXED BIN;\n   A = 1;\n END GOOD;\n");
    // Each would run for minutes: an endless loop, and one that holds a large array.
    WriteFile(project / "SLOW.pli", " %DCL I FIXED;\n %DO I = 1 TO 2000000000; %END;\n");
    WriteFile(project / "LARGE.pli", " %DCL A(8000000) FIXED, I FIXED;\n %DO I = 1 TO 2000000000; %END;\n");
    const std::vector<std::string> settings{"--set", "Macro.MaxExecutionSteps=2100000000", "--set",
                                            "Macro.MaxArrayElements=8000000", "--set",
                                            "Macro.MaxTotalArrayElements=8000000", "verify", "--workspace",
                                            (project / "ws.db").string(), "--jobs", "2"};
    struct Case {
        std::vector<std::string> limits;
        const char* stopped;
        const char* failure;
    };
    for (const Case& c : {Case{{"--time-limit", "1"}, "SLOW.pli", "it passed the time limit of 1 s"},
                          Case{{"--memory-limit", "256"}, "LARGE.pli", "it passed the memory limit of 256 MiB"}}) {
        std::vector<std::string> args = settings;
        args.insert(args.end(), c.limits.begin(), c.limits.end());
        args.insert(args.end(), {c.stopped, "GOOD.pli"});
        const HostRun run = Host(args);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE(run.out.find("zvanalyze: " + std::string(c.stopped) + " was not verified: " + c.failure + "\n"),
                  std::string::npos) << run.out;
        EXPECT_NE(run.out.find("--- verify GOOD.pli\n"), std::string::npos) << run.out;
        // GOOD may pass a one-second limit on a slow (sanitizer) build: its outcome is asserted under the memory limit.
        if (c.limits.front() == "--memory-limit") {
            EXPECT_NE(run.out.find("verified 2 sources: 1 good, 0 relaxed, 1 bad; "), std::string::npos) << run.out;
        }
    }
}

// The processes of this machine whose command line holds every one of `words`.
std::vector<pid_t> ProcessesWith(const std::vector<std::string>& words) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = ReadAll(entry.path() / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return line.find(w) != std::string::npos; }))
            found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

// The parent of `pid` (0 when it is gone).
pid_t ParentOf(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// A worker killed from outside, or the process that forks the workers: the
// source being verified is reported as not verified and the others are
// verified and written all the same, also the one the worker held next.
TEST_F(HostVerify, AKilledWorkerOrStarterFailsOnlyItsSource) {
    WriteFile(project / "GOOD.pli", " GOOD: PROC;\n   DCL A FIXED BIN;\n   A = 1;\n END GOOD;\n");
    WriteFile(project / "NEXT.pli", " NEXT: PROC;\n   DCL A FIXED BIN;\n   A = 1;\n END NEXT;\n");
    WriteFile(project / "SLOW.pli", " %DCL I FIXED;\n %DO I = 1 TO 2000000000; %END;\n");
    struct Case {
        bool starter;  // kill the starter rather than the worker
        const char* failure;
    };
    for (const Case& c : {Case{false, "the worker ended with signal 9"},
                          Case{true, "the process that started its worker ended"}}) {
        SCOPED_TRACE(c.failure);
        std::filesystem::remove(project / "ws.db");
        std::thread killer([&] {
            for (int tries = 0; tries < 1200; ++tries) {
                for (pid_t starter : ProcessesWith({"verify-starter", project.string()})) {
                    for (pid_t worker : ProcessesWith({"verify-starter", project.string()})) {
                        if (ParentOf(worker) != starter) continue;
                        kill(c.starter ? starter : worker, SIGKILL);
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const HostRun run = Host({"--set", "Macro.MaxExecutionSteps=2100000000", "verify", "--workspace",
                                  (project / "ws.db").string(), "--jobs", "1", "SLOW.pli", "GOOD.pli", "NEXT.pli"});
        killer.join();
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE(run.out.find("zvanalyze: SLOW.pli was not verified: " + std::string(c.failure) + "\n"),
                  std::string::npos) << run.out;
        EXPECT_NE(run.out.find("verified 3 sources: 2 good, 0 relaxed, 1 bad; "), std::string::npos) << run.out;
        const std::string query = Query();
        EXPECT_NE(query.find("\"GOOD\" [GOOD.pli]"), std::string::npos) << query;
        EXPECT_NE(query.find("\"NEXT\" [NEXT.pli]"), std::string::npos) << query;
    }
}

// What the worker reported of `source` in a verify's output, up to its return
// code (the parent's notes on the writing follow).
std::string ReportOf(const std::string& out, const std::string& source) {
    const std::string head = "--- verify " + source + "\n";
    const std::size_t start = out.find(head);
    const std::size_t code = start == std::string::npos ? start : out.find("return code ", start);
    const std::size_t end = code == std::string::npos ? code : out.find('\n', code);
    return end == std::string::npos ? std::string() : out.substr(start, end + 1 - start);
}

// The objects `query` prints for `source` (also those other sources share),
// by type and name: their numbers and the other sources left out.
std::string ObjectsOf(const std::string& query, const std::string& source) {
    std::istringstream lines(query);
    std::string objects;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t sources = line.find(" [");
        if (!line.starts_with("object ") || line.find("[" + source + "]") == std::string::npos) continue;
        const std::size_t number = line.find('#');
        const std::size_t end = number == std::string::npos ? number : line.find(' ', number);
        if (end == std::string::npos || sources == std::string::npos) continue;
        objects += line.substr(0, number) + line.substr(end, sources - end) + "\n";
    }
    return objects;
}

// One worker verifies source after source: each gives what a worker of its
// own gives, its report, its cross-reference records and its saved model,
// whatever came before it: a source with errors, one whose macro variable,
// include member, temporaries, files and names the next ones would see if
// they were left over.
TEST_F(HostVerify, AWorkerTakingManySourcesGivesEachWhatAFreshWorkerGives) {
    WriteFile(project / "INC.inc", "   DCL FROMINC FIXED BIN;\n");
    const std::string program = " %DCL W CHAR;\n %W = 'Z';\n A: PROC OPTIONS(MAIN);\n"
                                "   DCL (X, Y, Z) FIXED BIN, F FILE RECORD;\n   %INCLUDE INC;\n"
                                "   OPEN FILE(F) OUTPUT TITLE('OUT');\n   WRITE FILE(F) FROM(X);\n"
                                "   SELECT (X + 1);\n     WHEN (2) Y = W;\n     OTHERWISE Y = 0;\n   END;\n"
                                "   Y, Z = X * 2;\n   FROMINC = Y;\n END A;\n";
    WriteFile(project / "A.pli", program);
    WriteFile(project / "BAD.pli", " BAD: PROC;\n   DCL X FIXED BIN;\n   X = = 1;\n   CALL ;\n END BAD;\n");
    // The same names, no macro variable: W stays a name of its own.
    WriteFile(project / "B.pli", " A: PROC OPTIONS(MAIN);\n   DCL (X, Y, Z, W) FIXED BIN;\n"
                                 "   SELECT (X + 1);\n     WHEN (2) Y = W;\n     OTHERWISE Y = 0;\n   END;\n"
                                 "   Y, Z = X * 2;\n   FROMINC = 1;\n END A;\n");
    WriteFile(project / "C.pli", program);
    const std::vector<std::string> sources{"A.pli", "BAD.pli", "B.pli", "C.pli"};
    struct Outcome {
        std::string report, objects, xref, model;
    };
    auto outcomeOf = [&](const HostRun& run, const std::string& source) {
        const HostRun xref = Host({"xref", "--workspace", (project / "ws.db").string(), source});
        return Outcome{ReportOf(run.out, source), ObjectsOf(Query(), source), xref.out,
                       ReadAll(project / "Models" / (source + ".tree"))};
    };
    std::map<std::string, Outcome> alone;
    for (const std::string& source : sources) {
        std::filesystem::remove(project / "ws.db");
        const HostRun run = Host({"--set", "IncludeDirectories=.", "--set", "IncludeExtensions=.inc", "verify",
                                  "--workspace", (project / "ws.db").string(), "--jobs", "1", source});
        alone[source] = outcomeOf(run, source);
        ASSERT_FALSE(alone[source].report.empty()) << run.out << run.err;
    }
    EXPECT_NE(alone["A.pli"].xref, alone["B.pli"].xref);
    EXPECT_NE(alone["BAD.pli"].report.find(" error "), std::string::npos) << alone["BAD.pli"].report;
    std::filesystem::remove(project / "ws.db");
    std::vector<std::string> args{"--set", "IncludeDirectories=.", "--set", "IncludeExtensions=.inc", "verify",
                                  "--workspace", (project / "ws.db").string(), "--jobs", "1"};
    args.insert(args.end(), sources.begin(), sources.end());
    const HostRun together = Host(args);
    EXPECT_NE(together.out.find("verified 4 sources: 3 good, 0 relaxed, 1 bad; "), std::string::npos) << together.out;
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const Outcome after = outcomeOf(together, source);
        EXPECT_EQ(after.report, alone[source].report);
        EXPECT_EQ(after.objects, alone[source].objects);
        EXPECT_EQ(after.xref, alone[source].xref);
        EXPECT_TRUE(after.model == alone[source].model) << "the saved models differ";
    }
}

// With fewer descriptors than the workers asked for need, the workers that
// start take every source: none fails for a worker that could not start.
TEST_F(HostVerify, SourcesWaitForTheWorkersThatStarted) {
    std::vector<std::string> args{"verify", "--jobs", "64", "--workspace", (project / "ws.db").string()};
    for (int i = 0; i < 100; ++i) {
        const std::string name = "P" + std::to_string(i);
        WriteFile(project / (name + ".pli"), " " + name + ": PROC;\n END " + name + ";\n");
        args.push_back(name + ".pli");
    }
    const HostRun run = Host(args, 0, 48);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("cannot start a worker"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("verified 100 sources: 100 good, 0 relaxed, 0 bad; 200 lines; "), std::string::npos)
        << run.out;
}

// The summary's lines are the sources' lines, each counted once: a macro
// loop reads its body again at every pass.
TEST_F(HostVerify, LinesAreTheSourceLines) {
    struct Case {
        const char* source;
        const char* lines;
    };
    for (const Case& c : {Case{" A: PROC;\n DCL X FIXED;\n X = 1;\n END A;\n", "; 4 lines; "},
                          Case{" %DCL I FIXED;\n %DO I = 1 TO 20000;\n\n %END;\n A: PROC;\n END A;\n", "; 6 lines; "}}) {
        WriteFile(project / "A.pli", c.source);
        const HostRun run = Verify({"A.pli"});
        EXPECT_NE(run.out.find(c.lines), std::string::npos) << run.out;
    }
}

TEST_F(HostVerify, MalformedCommandLinesAreRefused) {
    WriteFile(project / "A.pli", " A: PROC;\n END A;\n");
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c : {Case{{"verify", "--jobs", "0", "A.pli"}, "--jobs takes a number from 1 to 256"},
                          Case{{"verify", "--jobs", "x", "A.pli"}, "--jobs takes a number from 1 to 256"},
                          Case{{"verify", "--time-limit", "0", "A.pli"}, "--time-limit takes a number from 1 to 86400"},
                          Case{{"verify", "--memory-limit", "63", "A.pli"}, "--memory-limit takes a number from 64 to"},
                          Case{{"verify", "--colour", "red", "A.pli"}, "unknown option --colour"},
                          Case{{"verify", "--workspace"}, "--workspace needs a value"},
                          Case{{"verify"}, "no source to verify"},
                          Case{{"query", "--workspace", (root / "none.db").string()}, "no workspace"},
                          Case{{"query"}, "usage: zvanalyze query --workspace DB"}}) {
        const HostRun run = Host(c.args);
        EXPECT_EQ(run.code, 2) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "none.db"));
}

// Sources written in groups (one run: several sources finish while the writer
// waits, and share a transaction) give the workspace that a run per source
// gives (a transaction each), in the same order: the same `query` and `xref`,
// the same clash warning for a program two sources define, the same reports.
TEST_F(HostVerify, SourcesWrittenInGroupsGiveWhatSourcesWrittenOneByOneGive) {
    std::vector<std::string> sources;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "S" + std::to_string(i);
        sources.push_back(name + ".pli");
        WriteFile(project / sources.back(), " " + name + ": PROC OPTIONS(MAIN);\n   DCL (X, Y) FIXED BIN;\n"
                                            "   IF X > 1 THEN Y = X; ELSE CALL SUB" + std::to_string(i % 3) +
                                            "(Y);\n END " + name + ";\n");
    }
    WriteFile(project / "TWICE.pli", " S1: PROC;\n   DCL N FIXED BIN;\n   N = 1;\n END S1;\n");
    WriteFile(project / "BAD.pli", " BAD: PROC;\n   X = = 1;\n END BAD;\n");
    sources.insert(sources.begin() + 3, "TWICE.pli");
    sources.insert(sources.begin() + 5, "BAD.pli");
    const std::string workspace = (project / "ws.db").string();
    auto contentOf = [&](const std::string& out) {
        std::string content = Query();
        for (const std::string& source : sources) {
            content += ReportOf(out, source);
            content += Host({"xref", "--workspace", workspace, source}).out;
        }
        return content;
    };
    std::string oneByOneOut;
    for (const std::string& source : sources) {
        const HostRun run = Host({"verify", "--jobs", "1", "--workspace", workspace, source});
        ASSERT_FALSE(ReportOf(run.out, source).empty()) << run.out << run.err;
        oneByOneOut += run.out;
    }
    const std::string oneByOne = contentOf(oneByOneOut);
    EXPECT_NE(oneByOneOut.find("zvanalyze: warning: TWICE.pli defines the program S1, which S1.pli defines as well"),
              std::string::npos)
        << oneByOneOut;
    std::filesystem::remove(workspace);
    std::vector<std::string> args{"verify", "--jobs", "4", "--workspace", workspace};
    args.insert(args.end(), sources.begin(), sources.end());
    const HostRun grouped = Host(args);
    EXPECT_NE(grouped.out.find("verified 10 sources: 9 good, 0 relaxed, 1 bad; "), std::string::npos) << grouped.out;
    EXPECT_NE(grouped.out.find("zvanalyze: warning: TWICE.pli defines the program S1, which S1.pli defines as well"),
              std::string::npos)
        << grouped.out;
    EXPECT_EQ(contentOf(grouped.out), oneByOne);
}

// A program that a stray END leaves wrapped in a generated main procedure
// (after an earlier error the relaxed parse recovered from) keeps records
// that xref reads: a statement the walk left out of the records is named by
// no relation either.
TEST_F(HostVerify, AProgramInAGeneratedMainProcedureKeepsReadableRecords) {
    WriteFile(project / "BNKACCT.pli", " BNKACCT: PROC OPTIONS(MAIN);\n   DCL (BAL, I) FIXED BIN;\n   BAL = ;\n"
                                       "   DO I = 1 TO 10;\n     IF BAL > I THEN LEAVE;\n     BAL = BAL + 1;\n   END;\n"
                                       "   END;\n   BAL = 3;\n END BNKACCT;\n");
    const std::string workspace = (project / "ws.db").string();
    const HostRun run =
        Host({"--set", "RelaxedParsing=yes", "verify", "--jobs", "1", "--workspace", workspace, "BNKACCT.pli"});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("5827 warning BNKACCT.pli:9:4 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("status relaxed\n"), std::string::npos) << run.out;
    const HostRun xref = Host({"xref", "--workspace", workspace, "BNKACCT.pli"});
    EXPECT_EQ(xref.code, 0) << xref.out << xref.err;
    EXPECT_EQ(xref.out, "xref \"BNKACCT.pli\"\nmodule Program \"BNKACCT.pli\"\nfile 0 \"BNKACCT.pli\"\n");
}

// When the process may start no further thread, the writer's start failure
// ends the run with a message, nothing reported written, and no worker or
// starter left behind.
TEST_F(HostVerify, AWriterThatCannotStartEndsTheRun) {
    WriteFile(project / "A.pli", " A: PROC;\n   DCL N FIXED BIN;\n   N = 1;\n END A;\n");
    setenv("ZIVO_TEST_NO_WRITER_THREAD", "1", 1);
    const HostRun run = Verify({"A.pli"});
    unsetenv("ZIVO_TEST_NO_WRITER_THREAD");
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("zvanalyze: cannot start the thread that writes the workspace: Resource temporarily "
                           "unavailable\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("--- verify"), std::string::npos) << run.out;
    EXPECT_TRUE(ProcessesWith({"verify-", project.string()}).empty());
}

// A source of the longest name a folder allows has its model written
// beside it (the model's name is the source's and ".tree").
TEST_F(HostVerify, ASourceOfALongNameHasItsModel) {
    const std::string source = std::string(250 - 4, 'L') + ".pli";
    WriteFile(project / source, " L: PROC;\n   DCL N FIXED BIN;\n   N = 1;\n END L;\n");
    const HostRun run = Verify({source});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(project / "Models" / (source + ".tree")));
}

// A source that no longer parses cleanly keeps no model of its earlier run
// beside its new records.
TEST_F(HostVerify, ASourceTurnedBadLosesItsEarlierModel) {
    WriteFile(project / "B.pli", " B: PROC;\n   DCL N FIXED BIN;\n   N = 1;\n END B;\n");
    ASSERT_EQ(Verify({"B.pli"}).code, 0);
    const auto model = project / "Models" / "B.pli.tree";
    ASSERT_TRUE(std::filesystem::is_regular_file(model));
    WriteFile(project / "B.pli", " B: PROC;\n   N = = 1;\n END B;\n");
    const HostRun run = Verify({"B.pli"});
    EXPECT_NE(run.out.find("status bad"), std::string::npos) << run.out << run.err;
    EXPECT_FALSE(std::filesystem::exists(model));
}

// The earlier model of a source turned bad is removed only inside the
// project: where Models/ is a link that leads out of it, the file there stays.
TEST_F(HostVerify, AnEarlierModelBeyondALinkOutOfTheProjectStays) {
    WriteFile(project / "B.pli", " B: PROC;\n   DCL N FIXED BIN;\n   N = 1;\n END B;\n");
    ASSERT_EQ(Verify({"B.pli"}).code, 0);
    const auto elsewhere = root / "elsewhere";
    std::filesystem::rename(project / "Models", elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, project / "Models");
    WriteFile(project / "B.pli", " B: PROC;\n   N = = 1;\n END B;\n");
    const HostRun run = Verify({"B.pli"});
    EXPECT_NE(run.out.find("status bad"), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere / "B.pli.tree"));
}

// The workspace's open failures say what happened: a full disk or no
// descriptor left is no damaged repository.
TEST_F(HostVerify, AWorkspaceThatCannotBeOpenedSaysWhy) {
    WriteFile(project / "A.pli", " A: PROC;\n END A;\n");
    const std::string workspace = (project / "ws.db").string();
    struct Case {
        long fileSizeLimit, openFiles;
        const char* reason;
    };
    // SQLite's own words for a file that cannot grow vary with where it
    // meets the limit ("disk I/O error", "database or disk is full"). The
    // sanitizers' runtime needs descriptors of its own, so a process held to
    // six fails in the runtime before the workspace is opened.
    std::vector<Case> cases{{1024, 0, ""}};
#if !defined(__SANITIZE_ADDRESS__)
    cases.push_back({0, 6, "unable to open database file (Too many open files)\n"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::filesystem::remove(workspace);
        const HostRun run = Host({"verify", "--jobs", "1", "--workspace", workspace, "A.pli"}, c.fileSizeLimit, c.openFiles);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_TRUE(run.err.starts_with("zvanalyze: cannot open the workspace " + workspace + ": ")) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("is not a repository"), std::string::npos) << run.err;
    }
    // A reader that cannot make the shared-memory file beside the workspace
    // (a full disk; here a file-size limit) names the system's reason, not
    // SQLite's "disk I/O error" alone.
    std::filesystem::remove(workspace);
    ASSERT_EQ(Verify({"A.pli"}).code, 0);
    const HostRun query = Host({"query", "--workspace", workspace}, 1024);
    EXPECT_EQ(query.code, 2) << query.out << query.err;
    EXPECT_NE(query.err.find("disk I/O error (File too large)"), std::string::npos) << query.err;
}

// Every file a command opens by name is a regular file, or the command says
// which and why at once: a FIFO used to block query, xref, flow and the
// legacy document's read for ever, and a folder or a device as the legacy
// document was passed over without a word.
TEST_F(HostVerify, WhatIsNoRegularFileIsRefusedAtOnceByEveryOpen) {
    WriteFile(project / "A.pli", " A: PROC OPTIONS(MAIN);\n   DCL N FIXED BIN;\n   N = 1;\n END A;\n");
    ASSERT_EQ(Verify({"A.pli"}).code, 0);
    const auto fifo = root / "fifo";
    const auto folder = root / "folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    WriteFile(root / "notxml", "<LEGACY>");
    struct Kind {
        std::filesystem::path path;
        const char* reason;
    };
    const Kind kinds[] = {{fifo, "it is not a regular file"},
                          {folder, "it is not a regular file"},
                          {"/dev/zero", "it is not a regular file"},
                          {root / "notxml", "it is no XML document"}};
    for (const Kind& kind : kinds) {
        const std::string path = kind.path.string();
        SCOPED_TRACE(path);
        const HostRun legacy = Host({"--legacy", path, "parse", "A.pli"});
        EXPECT_EQ(legacy.code, 2) << legacy.out;
        EXPECT_NE(legacy.err.find("the legacy file " + path + " cannot be read: " + kind.reason), std::string::npos)
            << legacy.err;
        if (kind.path == root / "notxml") continue;
        // The workspace of every command that opens one (verify's own check
        // is older and names links too).
        const std::vector<std::vector<std::string>> commands{
            {"query", "--workspace", path},
            {"xref", "--workspace", path, "A.pli"},
            {"flow", "--workspace", path, "A.pli"},
            {"rules", "gdf", "--workspace", path, "A.pli"},
        };
        for (const std::vector<std::string>& command : commands) {
            const HostRun run = Host(command);
            EXPECT_EQ(run.code, 2) << command.front() << ": " << run.out;
            EXPECT_NE(run.err.find(path + ": " + kind.reason), std::string::npos) << command.front() << ": " << run.err;
        }
    }
    // The files SQLite opens by name beside a workspace: a FIFO "-journal"
    // blocked every command in SQLite's check for a hot journal; beside the
    // file a link to the workspace leads to, where SQLite makes them, it
    // still did (the check looked beside the link).
    timeLimitSeconds = 30;
    const std::string workspace = (project / "ws.db").string();
    std::filesystem::create_directory(root / "linked");
    const std::string link = (root / "linked" / "ws.db").string();
    std::filesystem::create_symlink(workspace, link);
    const std::string real = (std::filesystem::canonical(project) / "ws.db").string();
    for (const std::string& opened : {workspace, link})
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string beside = workspace + suffix;
            SCOPED_TRACE(opened + ", " + beside);
            std::filesystem::remove(beside);
            ASSERT_EQ(mkfifo(beside.c_str(), 0600), 0);
            for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                     {"query", "--workspace", opened},
                     {"xref", "--workspace", opened, "A.pli"},
                     {"rules", "gdf", "--workspace", opened, "A.pli"},
                     {"verify", "--workspace", opened, "A.pli"}}) {
                // Verify refuses the link from outside its project before it opens anything.
                if (command.front() == "verify" && opened == link) continue;
                const HostRun run = Host(command);
                EXPECT_EQ(run.code, 2) << command.front() << ": " << run.out << run.err;
                EXPECT_NE(run.err.find("the file " + real + suffix + " beside it cannot serve: it is not a regular file"),
                          std::string::npos)
                    << command.front() << ": " << run.err;
            }
            std::filesystem::remove(beside);
        }
    timeLimitSeconds = 0;
    // The model a rules run reads.
    const auto model = project / "Models" / "A.pli.tree";
    for (const bool asFifo : {true, false}) {
        std::filesystem::remove(model);
        if (asFifo) ASSERT_EQ(mkfifo(model.c_str(), 0600), 0);
        else std::filesystem::create_directory(model);
        const HostRun run = Host({"rules", "gdf", "--workspace", (project / "ws.db").string(), "A.pli"});
        EXPECT_NE(run.code, 0) << run.out;
        EXPECT_NE(run.err.find("Models/A.pli.tree: not readable: it is not a regular file"), std::string::npos)
            << run.err;
        std::filesystem::remove(model);
    }
}

// Memory running out anywhere in a command ends it with a word and exit code
// 2: under an address-space limit verify used to abort (std::bad_alloc not
// caught, exit 134) from start-up and left a crash report beside the
// executable. A run that fits a limit passes as well.
TEST_F(HostVerify, OutOfMemoryEndsTheRunWithAWord) {
    if (zv_test::kAddressesSanitized) GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
    std::string text = " A: PROC OPTIONS(MAIN);\n";
    for (int i = 0; i < 400; ++i) text += "   DCL V" + std::to_string(i) + " CHAR(8);\n   V" + std::to_string(i) + " = 'B';\n";
    WriteFile(project / "A.pli", text + " END A;\n");
    const std::string workspace = (project / "ws.db").string();
    for (const long mib : {64L, 128L, 200L}) {
        SCOPED_TRACE(mib);
        const HostRun run =
            Host({"verify", "--jobs", "1", "--workspace", workspace, "A.pli"}, 0, 0, mib << 20);
        ASSERT_NE(run.code, -1) << "killed by a signal: " << run.err;
        if (run.code == 0) continue;  // the whole run fitted
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_TRUE(run.err.find("out of memory") != std::string::npos ||
                    run.out.find("out of memory") != std::string::npos)
            << run.out << run.err;
        EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(executable).parent_path() / "CrashReport.txt"));
}

// Memory running out in the macro run is no fault of the program: the command
// ends with "out of memory" and 2, and no output is put in place. It used to
// report 5943 ("unexpected failure"), end with 1 and leave a 1-byte output.
TEST_F(HostVerify, OutOfMemoryInTheMacroRunIsNamedSo) {
    if (zv_test::kAddressesSanitized) GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
    // 200 values of a million characters each: far below the run's own cap.
    WriteFile(project / "M.pli", " %DCL (S,A(200)) CHAR,(I,J) FIXED;%S='A';\n %DO I=1 TO 20;%S=S||S;%END;\n"
                                 " %DO J=1 TO 200;%A(J)=S||J;%END;\n DCL X FIXED;\n");
    const HostRun macro = Host({"preprocess", "M.pli", "OUT.pp"}, 0, 0, 350L << 20);
    EXPECT_EQ(macro.code, 2) << macro.out << macro.err;
    EXPECT_NE(macro.err.find("zvanalyze: out of memory"), std::string::npos) << macro.out << macro.err;
    EXPECT_EQ(macro.out.find("5943"), std::string::npos) << macro.out;
    EXPECT_FALSE(std::filesystem::exists(project / "OUT.pp"));
}

// A command that runs the preprocessor and the parser in its own process
// ends at its time limit, as a verify's worker does, with a word, exit code 2
// and nothing written; a limit that is no number of seconds is refused.
TEST_F(HostVerify, PreprocessAndParseEndAtTheirTimeLimit) {
    // A loop whose only bound is a step cap set far beyond the limit's reach.
    WriteFile(project / "L.pli", " %DCL (I, N) FIXED;\n %DO I = 1 TO 2147483646; %N = I; %END;\n DCL X FIXED;\n");
    timeLimitSeconds = 60;
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"preprocess", "L.pli", "OUT.pp"}, {"parse", "L.pli"}}) {
        SCOPED_TRACE(command.front());
        std::vector<std::string> args{"--set", "Macro.MaxExecutionSteps=2147483647", "--time-limit", "1"};
        args.insert(args.end(), command.begin(), command.end());
        const HostRun run = Host(args);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("zvanalyze: the run passed the time limit of 1 s and was stopped"), std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(project / "OUT.pp"));
    }
    timeLimitSeconds = 0;
    for (const char* limit : {"0", "86401", "ten"}) {
        const HostRun run = Host({"--time-limit", limit, "parse", "L.pli"});
        EXPECT_EQ(run.code, 2) << limit;
        EXPECT_NE(run.err.find("--time-limit takes a number from 1 to 86400"), std::string::npos) << run.err;
    }
    for (const auto& entry : std::filesystem::directory_iterator(project))
        EXPECT_EQ(entry.path().filename().string().find(".~zv"), std::string::npos) << entry.path();
}

// While a verify holds the workspace's models, a rules run does not read a
// model whose rows the workspace names as pending: it says a verify is at
// work. Once no writer holds them the next open finishes the row (its
// temporary renamed already: the model in place is the one named) and the
// model is read; a model that is not the one the rows describe is refused.
TEST_F(HostVerify, ARulesRunRefusesAModelStillPending) {
    WriteFile(project / "A.pli", " A: PROC OPTIONS(MAIN);\n   DCL N FIXED BIN;\n   N = 1;\n END A;\n");
    const std::string workspace = (project / "ws.db").string();
    ASSERT_EQ(Verify({"A.pli"}).code, 0);
    RunSql(workspace, "INSERT INTO ZvtPendingModels(Source, Model, Temporary, Size, Hash) "
                      "SELECT Source, Model, '.~zvpnd-abcdef012345', Size, Hash FROM ZvtModels WHERE Source = 'A.pli'");
    // The lock of the workspace's folder, which every verify of a workspace
    // there holds: another workspace's verify is no verify of this one.
    const int writer = open(project.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(writer, LOCK_SH), 0);
    const HostRun another = Host({"rules", "gdf", "--workspace", workspace, "A.pli"});
    EXPECT_EQ(another.code, 2) << another.out << another.err;
    EXPECT_EQ(another.err.find("is at work"), std::string::npos) << another.err;
    EXPECT_NE(another.err.find("the workspace holds newer records of A.pli"), std::string::npos) << another.err;
    // A verify of this workspace at work: its mark and the lock.
    RunSql(workspace, "INSERT INTO ZvtWorkspace VALUES('Running abcdef', '1')");
    const HostRun refused = Host({"rules", "gdf", "--workspace", workspace, "A.pli"});
    close(writer);
    EXPECT_EQ(refused.code, 2) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("Models/A.pli.tree: a verify of the workspace is at work and has not yet put the "
                               "model of A.pli in place"),
              std::string::npos)
        << refused.err;
    const HostRun run = Host({"rules", "gdf", "--workspace", workspace, "A.pli"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    RunSql(workspace, "UPDATE ZvtModels SET Hash = Hash + 1");
    const HostRun other = Host({"rules", "gdf", "--workspace", workspace, "A.pli"});
    EXPECT_EQ(other.code, 2) << other.out << other.err;
    EXPECT_NE(other.err.find("Models/A.pli.tree: it is not the model the workspace's rows of A.pli describe"),
              std::string::npos)
        << other.err;
    EXPECT_NE(other.err.find("verify A.pli again into this workspace"), std::string::npos) << other.err;
}

// What a source has in the workspace and beside it: its model, its objects
// and its cross-reference records.
class HostVerifyState : public HostVerify {
protected:
    static constexpr int kSources = 16;
    static std::string Source(int i) { return "S" + std::to_string(i) + ".pli"; }
    // Version 1 or 2 of every source: the second declares and assigns more.
    void WriteSources(int version) {
        for (int i = 0; i < kSources; ++i) {
            std::string text = " S" + std::to_string(i) + ": PROC OPTIONS(MAIN);\n   DCL (X, Y) FIXED BIN;\n";
            for (int v = 1; v < version; ++v)
                text += "   DCL V" + std::to_string(v) + " CHAR(8);\n   V" + std::to_string(v) + " = 'B';\n";
            text += "   IF X > 1 THEN Y = X; ELSE CALL SUB" + std::to_string(i % 3) + "(Y);\n END S" +
                    std::to_string(i) + ";\n";
            WriteFile(project / Source(i), text);
        }
    }
    // Each source's objects, records and model in the workspace `name`; a
    // model that is not the one the rows describe (its size and header's
    // hash) shows as refused, as every reader refuses it.
    std::vector<std::string> States(const std::string& name = "ws.db") {
        const std::string query = Query(name);
        std::vector<std::string> states;
        for (int i = 0; i < kSources; ++i) {
            const auto model = project / "Models" / (Source(i) + ".tree");
            states.push_back(ObjectsOf(query, Source(i)) +
                             Host({"xref", "--workspace", (project / name).string(), Source(i)}).out + "model " +
                             (!std::filesystem::exists(model)  ? std::string("none")
                              : !DescribedByRows(name, model) ? std::string(kRefused)
                                                              : ReadAll(model)));
        }
        return states;
    }
    static constexpr const char* kRefused = "refused";
    using HostVerify::Query;
    std::string Query(const std::string& name) {
        const HostRun run = Host({"query", "--workspace", (project / name).string()});
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }
    // Whether the model file is the one the workspace's rows describe.
    bool DescribedByRows(const std::string& name, const std::filesystem::path& model) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((project / name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT Size, Hash FROM ZvtModels WHERE Model = ?1", -1, &select, nullptr);
        const std::string key = std::filesystem::relative(model, project).string();
        sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        bool described = false;
        if (sqlite3_step(select) == SQLITE_ROW) {
            const std::string bytes = ReadAll(model);
            std::int64_t hash = 0;
            if (bytes.size() >= 16) std::memcpy(&hash, bytes.data() + 8, sizeof hash);
            described = sqlite3_column_int64(select, 0) == std::int64_t(bytes.size()) &&
                        sqlite3_column_int64(select, 1) == hash;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return described;
    }
    // `state` with its model refused.
    static std::string Refused(const std::string& state) {
        return state.substr(0, state.rfind("model ")) + "model " + kRefused;
    }
    // The temporaries in Models/ whose name starts with `mark`: a writer's
    // (".~zvtmp-"), or pending, named by a row (".~zvpnd-").
    int Temporaries(const char* mark = ".~zvpnd-") {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(project / "Models"))
            found += entry.path().filename().string().starts_with(mark);
        return found;
    }
    HostRun VerifyAll(long fileSizeLimit = 0, const std::string& name = "ws.db") {
        return Host(VerifyArgs(name), fileSizeLimit);
    }
    // The workspace and the models as they were saved into `copy`, or saved there.
    void Keep(const std::filesystem::path& copy) {
        std::filesystem::remove_all(copy);
        std::filesystem::create_directories(copy);
        std::filesystem::copy(project / "ws.db", copy / "ws.db");
        std::filesystem::copy(project / "Models", copy / "Models", std::filesystem::copy_options::recursive);
    }
    void Restore(const std::filesystem::path& copy) {
        std::filesystem::remove_all(project / "Models");
        for (const char* file : {"ws.db", "ws.db-wal", "ws.db-shm"}) std::filesystem::remove(project / file);
        std::filesystem::copy(copy / "ws.db", project / "ws.db");
        std::filesystem::copy(copy / "Models", project / "Models", std::filesystem::copy_options::recursive);
    }
    struct CleanStates {
        std::vector<std::string> before, after;
    };
    // Verifies the first versions, kept in root/before, and then the third:
    // each source's state after either clean run.
    CleanStates VerifyFirstThenThirdVersions() {
        CleanStates states;
        WriteSources(1);
        EXPECT_EQ(VerifyAll().code, 0);
        states.before = States();
        Keep(root / "before");
        WriteSources(3);
        EXPECT_EQ(VerifyAll().code, 0);
        states.after = States();
        return states;
    }
    // Checks that every source is wholly as either clean run left it: how many as the later one.
    int WhollyOldOrNew(const CleanStates& clean, const char* what) {
        SCOPED_TRACE(what);
        const std::vector<std::string> now = States();
        int changed = 0;
        for (std::size_t i = 0; i < std::size_t(kSources); ++i) {
            EXPECT_TRUE(now[i] == clean.before[i] || now[i] == clean.after[i]) << Source(int(i)) << "\n" << now[i];
            changed += now[i] == clean.after[i];
        }
        return changed;
    }
    // From the kept first state, a verify killed between a group's commit
    // and the renaming of its models.
    void VerifyFromBeforeKilledAtItsRenames() {
        Restore(root / "before");
        setenv("ZIVO_TEST_KILL_BEFORE_RENAMES", "1", 1);
        VerifyAll();
        unsetenv("ZIVO_TEST_KILL_BEFORE_RENAMES");
    }
    // Kills the verify whose command line holds `command` once its output
    // `out` reports source `reported` (-1: as soon as it runs).
    std::thread KillOnceReported(const std::filesystem::path& out, int reported, std::string command) {
        const std::string seen = reported < 0 ? std::string() : "--- verify " + Source(reported) + "\n";
        return std::thread([this, out, seen, command = std::move(command)] {
            for (int tries = 0; tries < 6000; ++tries) {
                if (ReadAll(out).find(seen) != std::string::npos)
                    for (pid_t parent : ProcessesWith({project.string(), command})) {
                        kill(parent, SIGKILL);
                        return;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // Starts the host with `args` and the test hooks `hooks` set (a hook that
    // stops the process, raise(SIGSTOP), among them), its output into `out`,
    // and returns once it has stopped there: its pid, or 0 when it ended
    // without stopping.
    pid_t StartPaused(const std::vector<std::string>& args, const std::vector<std::string>& hooks,
                      const std::filesystem::path& out) {
        std::vector<std::string> words{executable, "--project", project.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> settings;
        for (char** variable = environ; *variable; ++variable) settings.emplace_back(*variable);
        for (const std::string& hook : hooks) settings.push_back(hook + "=1");
        std::vector<char*> argv, envp;
        for (std::string& w : words) argv.push_back(w.data());
        for (std::string& v : settings) envp.push_back(v.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) _exit(127);
            dup2(fd, 1);
            dup2(fd, 2);
            close_range(3, ~0U, 0);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status) ? pid : 0;
    }
    // Lets the paused process go on (`signal` SIGCONT) or ends it (SIGKILL):
    // its exit code once it has ended, -1 when a signal ended it.
    static int Resume(pid_t pid, int signal) {
        kill(pid, signal);
        if (signal != SIGKILL) kill(pid, SIGCONT);
        int status = 0;
        while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) kill(pid, SIGCONT);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> VerifyArgs(const std::string& name = "ws.db") {
        std::vector<std::string> args{"verify", "--jobs", "1", "--workspace", (project / name).string()};
        for (int i = 0; i < kSources; ++i) args.push_back(Source(i));
        return args;
    }
    // The names in Models/, sorted.
    std::vector<std::string> ModelFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(project / "Models"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A run killed at any point, or one on a full disk, leaves every source's
// model, objects and records wholly as the run before left them or wholly
// as a run never interrupted writes them; a full disk is counted in the
// summary and ends the run with 2.
TEST_F(HostVerifyState, AnInterruptedRunLeavesEachSourceWhollyOldOrNew) {
    const CleanStates clean = VerifyFirstThenThirdVersions();
    ASSERT_FALSE(HasFailure());
    const auto check = [&](const char* what) { return WhollyOldOrNew(clean, what); };
    // Killed once the report of the given source is out (-1: at once).
    for (const int reported : {-1, 1, 6, 11}) {
        Restore(root / "before");
        const auto out = root / "stdout.txt";
        std::filesystem::remove(out);
        std::thread killer = KillOnceReported(out, reported, " verify --jobs");
        VerifyAll();
        killer.join();
        check(("killed after " + std::to_string(reported)).c_str());
        // The first open after the kill (query's) removed the killed run's temporaries no row names.
        EXPECT_EQ(Temporaries(".~zvtmp-"), 0);
        EXPECT_EQ(Temporaries(".~zvpnd-"), 0);
    }
    // Killed between a group's commit and the renaming of its models: the
    // rows name the models still in their temporaries, and the next open
    // (the first look at the states) puts them in place.
    VerifyFromBeforeKilledAtItsRenames();
    EXPECT_GT(Temporaries(), 0);
    EXPECT_GT(check("killed between a commit and its renames"), 0);
    // A disk that fills in the middle of the run: the workspace's log may
    // grow to 80 KiB, a group or two.
    Restore(root / "before");
    const HostRun run = VerifyAll(80 * 1024);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    const int changed = check("a full disk");
    EXPECT_LT(changed, kSources);
    EXPECT_NE(run.out.find(", " + std::to_string(kSources - changed) + " not written; "), std::string::npos) << run.out;
}

// Two workspaces of one project share its models. A verify killed between
// its commit and its renames leaves pending models that the other
// workspace's verify, run meanwhile, does not take; the killed workspace's
// next open puts them in place. Every source of each workspace is then
// wholly as its run before or a clean run left it, its model the one its
// rows describe or refused by its readers (one the other workspace's verify
// wrote), never read beside rows it does not belong to.
TEST_F(HostVerifyState, TwoWorkspacesKeepEachItsModelsWithItsRows) {
    const auto [before, after] = VerifyFirstThenThirdVersions();
    ASSERT_FALSE(HasFailure());
    const auto oldOrNew = [&](const std::vector<std::string>& now, int& changed, int& refused) {
        changed = refused = 0;
        for (int i = 0; i < kSources; ++i) {
            const std::string& state = now[std::size_t(i)];
            const bool known = state == before[std::size_t(i)] || state == after[std::size_t(i)] ||
                               state == Refused(before[std::size_t(i)]) || state == Refused(after[std::size_t(i)]);
            EXPECT_TRUE(known) << Source(i) << "\n" << state;
            changed += state == after[std::size_t(i)] || state == Refused(after[std::size_t(i)]);
            refused += state.ends_with(std::string("model ") + kRefused);
        }
    };
    VerifyFromBeforeKilledAtItsRenames();
    const int pending = Temporaries();
    ASSERT_GT(pending, 0);
    // The other workspace verifies the first versions meanwhile.
    WriteSources(1);
    const HostRun other = VerifyAll(0, "other.db");
    EXPECT_EQ(other.code, 0) << other.out << other.err;
    EXPECT_EQ(Temporaries(), pending);
    int changed = 0, refused = 0;
    oldOrNew(States(), changed, refused);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(Temporaries(), 0);
    // The models the killed run put in place are not those the other workspace's rows describe.
    oldOrNew(States("other.db"), changed, refused);
    EXPECT_EQ(changed, 0);
    EXPECT_GT(refused, 0);
    const HostRun rules = Host({"rules", "gdf", "--workspace", (project / "other.db").string(), Source(0)});
    EXPECT_EQ(rules.code, 2) << rules.out << rules.err;
    EXPECT_NE(rules.err.find("verify " + Source(0) + " again into this workspace"), std::string::npos) << rules.err;
}

// A verify at work while one-source verifies of another workspace, and a
// second verify of its own workspace, write into the same Models/ folder:
// none of them takes another's temporaries (every source of the run is
// written), and a run killed in the middle leaves each source of its
// workspace wholly old or new, or its model refused.
TEST_F(HostVerifyState, VerifiesAtWorkBesideEachOtherTakeNoTemporaries) {
    const auto [before, after] = VerifyFirstThenThirdVersions();
    ASSERT_FALSE(HasFailure());
    for (const int killedAfter : {-1, 6}) {
        SCOPED_TRACE(killedAfter);
        Restore(root / "before");
        std::atomic<bool> done{false};
        std::thread others([&] {
            for (int i = 0; !done; i = (i + 1) % kSources) {
                Host({"verify", "--jobs", "1", "--workspace", (project / "other.db").string(), Source(i)});
                if (i % 4 == 0) Host({"verify", "--jobs", "1", "--workspace", (project / "ws.db").string(), Source(i)});
            }
        });
        const auto out = root / "stdout.txt";
        std::filesystem::remove(out);
        std::thread killer;
        if (killedAfter >= 0)
            killer = KillOnceReported(out, killedAfter,
                                      " verify --jobs 1 --workspace " + (project / "ws.db").string() + " S0.pli S1");
        const HostRun run = VerifyAll();
        if (killer.joinable()) killer.join();
        done = true;
        others.join();
        if (killedAfter < 0) {
            EXPECT_EQ(run.code, 0) << run.out << run.err;
            EXPECT_EQ(run.out.find("not written"), std::string::npos) << run.out;
        }
        const std::vector<std::string> now = States();
        for (int i = 0; i < kSources; ++i) {
            const std::string& state = now[std::size_t(i)];
            EXPECT_TRUE(state == before[std::size_t(i)] || state == after[std::size_t(i)] ||
                        state == Refused(before[std::size_t(i)]) || state == Refused(after[std::size_t(i)]))
                << Source(i) << "\n" << state;
        }
    }
}

// A run killed after its pending temporaries were written leaves them to the
// workspace's next open, whatever ran in between: a second verify of the same
// workspace that ended meanwhile keeps the killed run's mark, and a copy of
// the workspace (a user branching it) takes a tag of its own, so its open
// removes none of the original's temporaries, while a copy put in the
// workspace's place (a restore) is that workspace and removes them. Models/
// then holds what a clean run leaves, and each source is wholly old or new.
TEST_F(HostVerifyState, AKilledRunsTemporariesAreFinishedWhateverRanBetween) {
    const CleanStates clean = VerifyFirstThenThirdVersions();
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> cleanFiles = ModelFiles();
    const auto oldOrNew = [&](const char* what) {
        const int changed = WhollyOldOrNew(clean, what);
        EXPECT_EQ(ModelFiles(), cleanFiles) << what;
        return changed;
    };
    const std::string workspace = (project / "ws.db").string();
    {
        Restore(root / "before");
        const pid_t first = StartPaused(VerifyArgs(), {"ZIVO_TEST_STOP_BEFORE_COMMIT"}, root / "first.txt");
        ASSERT_GT(first, 0);
        EXPECT_GT(Temporaries(), 0);
        const HostRun second = Host({"verify", "--jobs", "1", "--workspace", workspace, Source(0)});
        EXPECT_EQ(second.code, 0) << second.out << second.err;
        Resume(first, SIGKILL);
        EXPECT_EQ(oldOrNew("a second verify ended before the first was killed"), 1);
    }
    {
        Restore(root / "before");
        const pid_t run = StartPaused(VerifyArgs(), {"ZIVO_TEST_STOP_BEFORE_COMMIT", "ZIVO_TEST_KILL_BEFORE_RENAMES"},
                                      root / "run.txt");
        ASSERT_GT(run, 0);
        RunSql(project / "ws.db", "VACUUM INTO '" + (project / "copy.db").string() + "'");
        EXPECT_EQ(Resume(run, SIGCONT), -1);  // killed after its first commit, before its renames
        EXPECT_GT(Temporaries(), 0);
        EXPECT_EQ(Host({"query", "--workspace", (project / "copy.db").string()}).code, 0);
        EXPECT_GT(oldOrNew("a copy of the workspace opened after the kill"), 0);
    }
    {
        // The user restores the workspace file from a backup of the verified
        // workspace (a new file in its place): it is the same workspace, and
        // its next open removes what the killed run left.
        Restore(root / "before");
        const pid_t run = StartPaused(VerifyArgs(), {"ZIVO_TEST_STOP_BEFORE_COMMIT"}, root / "run.txt");
        ASSERT_GT(run, 0);
        EXPECT_GT(Temporaries(), 0);
        const std::filesystem::path backup = root / "backup.db";
        std::filesystem::remove(backup);
        RunSql(project / "ws.db", "VACUUM INTO '" + backup.string() + "'");
        Resume(run, SIGKILL);
        for (const char* file : {"ws.db", "ws.db-wal", "ws.db-shm"}) std::filesystem::remove(project / file);
        std::filesystem::copy(backup, project / "ws.db");
        EXPECT_EQ(Host({"query", "--workspace", workspace}).code, 0);
        EXPECT_EQ(Temporaries(), 0);
        EXPECT_EQ(oldOrNew("the workspace restored from its copy after the kill"), 0);
    }
}

// A dead-code run saves the model it read (with its marks) only while the
// workspace's rows are still those it read it beside: a verify committed
// between its load and its save keeps its newer model and rows, and the run
// says it did not save.
TEST_F(HostVerifyState, ADeadCodeSaveNeverOverwritesANewerVerify) {
    WriteSources(1);
    ASSERT_EQ(VerifyAll().code, 0);
    const std::string workspace = (project / "ws.db").string();
    const auto model = project / "Models" / (Source(0) + ".tree");
    const pid_t rules = StartPaused({"rules", "deadcode", "--workspace", workspace, Source(0)},
                                    {"ZIVO_TEST_STOP_BEFORE_SAVE"}, root / "rules.txt");
    ASSERT_GT(rules, 0);
    WriteSources(3);
    const HostRun verify = Host({"verify", "--jobs", "1", "--workspace", workspace, Source(0)});
    ASSERT_EQ(verify.code, 0) << verify.out << verify.err;
    const std::string verified = ReadAll(model);
    EXPECT_LT(Resume(rules, SIGCONT), 2);
    const std::string said = ReadAll(root / "rules.txt");
    EXPECT_NE(said.find(Source(0) + ".tree was not saved again with its dead-code marks: a verify wrote the "
                                     "workspace's rows of " + Source(0) + " since the model was read"),
              std::string::npos)
        << said;
    EXPECT_TRUE(ReadAll(model) == verified);  // the verify's model, not this run's older program
    EXPECT_TRUE(DescribedByRows("ws.db", model));
    const HostRun gdf = Host({"rules", "gdf", "--workspace", workspace, Source(0)});
    EXPECT_LT(gdf.code, 2) << gdf.out << gdf.err;
}

}  // namespace
}  // namespace host_test
