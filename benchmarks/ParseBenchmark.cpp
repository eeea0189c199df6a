// Generates PL/I programs, parses them (preprocessor included, semantic passes
// off) and reports lines per second and the peak memory of the process.
//
//   zvbench [PROCEDURES]           a package of PROCEDURES procedures (default 2000)
//   zvbench program [LINES]        a varied program of about LINES lines (default 160000)
//   zvbench small [COUNT]          COUNT programs of about 20 lines, one after another
//   zvbench declare|labels|members [COUNT]
//                                  one DECLARE of COUNT names, COUNT labels, or a
//                                  structure of COUNT members (default 100000)
//   zvbench files FOLDER FILE...   the FILEs of FOLDER, one after another (include
//                                  members are looked up in FOLDER's VAZ and include)
//
// ZVBENCH_NO_TRACE=1 turns the macro trace (StoreMacroTree) off; ZVBENCH_PASSES=1
// runs the semantic passes too; ZVBENCH_KEEP=1 keeps the generated sources;
// ZVBENCH_ARENA=1 prints the node arena's bytes summed over the parses;
// ZVBENCH_MEMBERS=1 prints, per node class, how many nodes hold each member with
// a value other than the default one (the data behind seldom-set members);
// ZVBENCH_SAVE=1 saves each parsed program's model as verify does and prints
// the model's bytes and the time its saving took.
#include "PliParse/ParseDriver.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/NodeClassInfo.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"
#include "baselib/ProcessHeap.h"
#include "servicelib/DataSerializer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// One procedure: a structure, scalars, loops, conditions, calls, stream and
// record I/O and assignments with every operator class.
void WriteProcedure(std::ostream& out, int n) {
    const std::string p = "P" + std::to_string(n);
    out << " " << p << ": PROCEDURE(ARG_A, ARG_B) RETURNS(FIXED BINARY(31));\n"
        << "    DECLARE (ARG_A, ARG_B) FIXED BINARY(31);\n"
        << "    DECLARE 1 REC,\n"
        << "              2 KEY      CHARACTER(8),\n"
        << "              2 AMOUNT   FIXED DECIMAL(11,2),\n"
        << "              2 ITEMS(10) FIXED BINARY(15);\n"
        << "    DECLARE (I, J, TOTAL) FIXED BINARY(31) INITIAL(0);\n"
        << "    DECLARE TEXT CHARACTER(40) VARYING;\n"
        << "    DECLARE FLAGS BIT(8) INITIAL('00000000'B);\n"
        << "    DECLARE OUTFILE FILE STREAM OUTPUT;\n"
        << "    TOTAL = 0;\n"
        << " LOOP_" << n << ":\n"
        << "    DO I = 1 TO 10 BY 1;\n"
        << "       ITEMS(I) = I * ARG_A + (ARG_B - I) / 2;\n"
        << "       IF ITEMS(I) > 100 & ^(FLAGS = '00000001'B) | I = 3 THEN\n"
        << "          TOTAL = TOTAL + ITEMS(I) ** 2;\n"
        << "       ELSE\n"
        << "          TOTAL = TOTAL - 1;\n"
        << "    END LOOP_" << n << ";\n"
        << "    DO WHILE (TOTAL > 1000);\n"
        << "       TOTAL = TOTAL / 2;\n"
        << "    END;\n"
        << "    SELECT (ARG_A);\n"
        << "       WHEN (1, 2) TEXT = 'LOW' || ' VALUE';\n"
        << "       WHEN (3) TEXT = 'MIDDLE';\n"
        << "       OTHERWISE TEXT = 'HIGH';\n"
        << "    END;\n"
        << "    AMOUNT = TOTAL * 1.05;\n"
        << "    KEY = SUBSTR(TEXT, 1, 8);\n"
        << "    PUT FILE(OUTFILE) SKIP EDIT (KEY, AMOUNT) (A(8), X(2), F(12,2));\n"
        << "    CALL LOG_VALUE(TEXT, TOTAL);\n"
        << "    RETURN(TOTAL);\n"
        << " END " << p << ";\n";
}

// A package of `count` procedures written by `write`, after `prelude`.
std::string PackageOf(const std::string& prelude, const std::string& name, long count, void (*write)(std::ostream&, int)) {
    std::ostringstream text;
    text << prelude << " " << name << ": PACKAGE;\n";
    for (long n = 0; n < count; ++n) write(text, int(n));
    text << " END " << name << ";\n";
    return text.str();
}

std::string Package(int procedures) { return PackageOf("", "BENCH", procedures, WriteProcedure); }

// A batch procedure as people write them: comments, a record layout with
// LIKE, ON-units, a BEGIN block, a preprocessor constant, record I/O, a
// nested procedure, GOTO and labels, string built-ins.
void WriteBatchProcedure(std::ostream& out, int n) {
    const std::string p = "UPD" + std::to_string(n);
    out << " /* ------------------------------------------------------------ */\n"
        << " /* " << p << ": update the account records of one branch          */\n"
        << " /* ------------------------------------------------------------ */\n"
        << " " << p << ": PROCEDURE(BRANCH_NO) RETURNS(FIXED BINARY(31));\n"
        << "    DCL BRANCH_NO        FIXED DECIMAL(5);\n"
        << "    DCL 1 ACCOUNT_REC,\n"
        << "          3 ACC_KEY,\n"
        << "            5 ACC_BRANCH  FIXED DECIMAL(5),\n"
        << "            5 ACC_NUMBER  CHARACTER(12),\n"
        << "          3 ACC_NAME      CHARACTER(40) VARYING,\n"
        << "          3 ACC_BALANCE   FIXED DECIMAL(15,2),\n"
        << "          3 ACC_HISTORY(12) FIXED DECIMAL(15,2),\n"
        << "          3 ACC_FLAGS     BIT(16) ALIGNED;\n"
        << "    DCL 1 SAVED_REC LIKE ACCOUNT_REC;\n"
        << "    DCL ACCOUNTS FILE RECORD KEYED UPDATE ENV(VSAM);\n"
        << "    DCL (EOF, FOUND) BIT(1) INITIAL('0'B);\n"
        << "    DCL (K, COUNT)  FIXED BINARY(31) INITIAL(0);\n"
        << "    DCL MESSAGE     CHARACTER(80);\n"
        << "    DCL RATE        FLOAT DECIMAL(16) STATIC INITIAL(0.0325);\n"
        << "    DCL (SUBSTR, LENGTH, TRIM, INDEX, MOD) BUILTIN;\n"
        << "    %LIMIT = '" << 100 + n % 900 << "';\n"
        << "    ON ENDFILE(ACCOUNTS) EOF = '1'B;\n"
        << "    ON KEY(ACCOUNTS) BEGIN;\n"
        << "       MESSAGE = 'KEY ERROR IN BRANCH ' || BRANCH_NO;\n"
        << "       CALL REPORT_ERROR(MESSAGE, ONCODE());\n"
        << "       GOTO FINISH_" << n << ";\n"
        << "    END;\n"
        << "    OPEN FILE(ACCOUNTS);\n"
        << "    READ FILE(ACCOUNTS) INTO(ACCOUNT_REC);\n"
        << "    DO WHILE (^EOF & COUNT < LIMIT);\n"
        << "       IF ACCOUNT_REC.ACC_BRANCH = BRANCH_NO THEN DO;\n"
        << "          SAVED_REC = ACCOUNT_REC, BY NAME;\n"
        << "          ACCOUNT_REC.ACC_BALANCE = ACCOUNT_REC.ACC_BALANCE\n"
        << "             + ACCOUNT_REC.ACC_BALANCE * RATE / 12;\n"
        << "          DO K = 12 TO 2 BY -1;\n"
        << "             ACCOUNT_REC.ACC_HISTORY(K) =\n"
        << "                ACCOUNT_REC.ACC_HISTORY(K - 1);\n"
        << "          END;\n"
        << "          ACCOUNT_REC.ACC_HISTORY(1) = ACCOUNT_REC.ACC_BALANCE;\n"
        << "          IF INDEX(ACCOUNT_REC.ACC_NAME, 'CLOSED') > 0\n"
        << "             | MOD(COUNT, 7) = 0 THEN\n"
        << "             SUBSTR(ACCOUNT_REC.ACC_FLAGS, 3, 1) = '1'B;\n"
        << "          ACCOUNT_REC.ACC_NAME = TRIM(ACCOUNT_REC.ACC_NAME);\n"
        << "          REWRITE FILE(ACCOUNTS) FROM(ACCOUNT_REC);\n"
        << "          COUNT = COUNT + 1;\n"
        << "       END;\n"
        << "       READ FILE(ACCOUNTS) INTO(ACCOUNT_REC);\n"
        << "    END;\n"
        << "    CALL SUMMARY(COUNT);\n"
        << " FINISH_" << n << ":\n"
        << "    CLOSE FILE(ACCOUNTS);\n"
        << "    RETURN(COUNT);\n"
        << "\n"
        << " SUMMARY: PROCEDURE(DONE);\n"
        << "    DCL DONE FIXED BINARY(31);\n"
        << "    PUT SKIP LIST('BRANCH', BRANCH_NO, 'UPDATED', DONE, 'RECORDS');\n"
        << "    SELECT;\n"
        << "       WHEN (DONE = 0) PUT SKIP LIST('NOTHING TO DO');\n"
        << "       WHEN (DONE > 100) PUT SKIP EDIT('MANY: ', DONE) (A, F(9));\n"
        << "       OTHERWISE;\n"
        << "    END;\n"
        << " END SUMMARY;\n"
        << " END " << p << ";\n";
}

std::string Program(long lines) {
    const long perProcedure = 65;
    return PackageOf(" %DCL LIMIT CHARACTER;\n", "ACCTS", lines / perProcedure, WriteBatchProcedure);
}

// A small main procedure of about 20 lines.
std::string SmallProgram(int n) {
    std::ostringstream text;
    text << " MEMBER" << n << ": PROCEDURE OPTIONS(MAIN);\n"
         << "    DCL 1 PARMS,\n"
         << "          2 CODE    CHARACTER(4),\n"
         << "          2 AMOUNT  FIXED DECIMAL(9,2);\n"
         << "    DCL (I, TOTAL) FIXED BINARY(31) INITIAL(0);\n"
         << "    DCL SYSPRINT FILE STREAM OUTPUT PRINT;\n"
         << "    DCL LINE CHARACTER(80) VARYING;\n"
         << "    DO I = 1 TO 10;\n"
         << "       TOTAL = TOTAL + I * " << n % 97 << ";\n"
         << "    END;\n"
         << "    IF TOTAL > 100 THEN CODE = 'HIGH';\n"
         << "    ELSE CODE = 'LOW';\n"
         << "    AMOUNT = TOTAL / 3;\n"
         << "    LINE = 'MEMBER " << n << " ' || CODE;\n"
         << "    PUT FILE(SYSPRINT) SKIP LIST(LINE, AMOUNT);\n"
         << "    CALL DONE(TOTAL);\n"
         << " DONE: PROCEDURE(T);\n"
         << "    DCL T FIXED BINARY(31);\n"
         << "    PUT FILE(SYSPRINT) SKIP LIST('TOTAL', T);\n"
         << " END DONE;\n"
         << " END MEMBER" << n << ";\n";
    return text.str();
}

// The shapes whose cost must grow linearly with their size: a procedure
// around `count` lines, the n-th written by `line`.
std::string Shape(const char* head, long count, const std::function<std::string(long)>& line, const char* tail) {
    std::ostringstream text;
    text << " SHAPE: PROCEDURE;\n" << head;
    for (long n = 0; n < count; ++n) text << line(n);
    text << tail << " END SHAPE;\n";
    return text.str();
}

// One DECLARE of `count` names, or of a structure of `count` members, then `tail`.
std::string OneDeclare(long count, const char* head, const char* name, const char* tail) {
    return Shape(head, count, [&](long n) {
        return std::string(name) + std::to_string(n) + " FIXED BINARY(31)" + (n + 1 < count ? ",\n" : ";\n");
    }, tail);
}

std::string Labels(long count) {
    return Shape("    DECLARE X FIXED BINARY(31);\n", count, [](long n) {
        return " L" + std::to_string(n) + ": X = " + std::to_string(n % 1000) + ";\n";
    }, "");
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CountLines(const std::string& text) {
    long lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Per class: how many nodes, and per member how many of them hold a value
// other than the member's default (a son slot: a node).
struct Census {
    struct Class {
        long nodes = 0;
        std::vector<std::pair<std::string, long>> members;  // bases first
    };
    std::map<std::string, Class> classes;

    static bool IsSet(const NodeMemberInfo& m, void* field) {
        switch (m.kind) {
        case NodeMemberKind::Flag: return *static_cast<bool*>(field);
        case NodeMemberKind::Integer:
        case NodeMemberKind::Unsigned:
        case NodeMemberKind::Enum: return *static_cast<int*>(field) != 0;
        case NodeMemberKind::String: return !static_cast<NodeText*>(field)->isEmpty();
        case NodeMemberKind::Key: {
            // Marks compare every field.
            return !(*static_cast<KeyLex*>(field) == KeyLex());
        }
        case NodeMemberKind::Son: return !static_cast<NodeRef*>(field)->IsEmpty();
        default: return false;
        }
    }

    void Add(CNode* root) {
        std::vector<CNode*> pending{root};
        std::unordered_set<CNode*> seen;
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (!node || !seen.insert(node).second) continue;
            for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
            const NodeClassInfo* info = NodeClassOf(node);
            if (!info) continue;
            Class& c = classes[std::string(info->name)];
            ++c.nodes;
            std::size_t k = 0;
            ForEachNodeMember(node, [&](const NodeMemberInfo& m, void* field) {
                if (k == c.members.size()) c.members.emplace_back(m.name, 0);
                c.members[k++].second += IsSet(m, field);
            });
        }
    }

    void Print() const {
        for (const auto& [name, c] : classes) {
            std::printf("%-28s %8ld nodes:", name.c_str(), c.nodes);
            for (const auto& [member, set] : c.members)
                std::printf(" %s %.0f%%", member.c_str(), 100.0 * double(set) / double(c.nodes));
            std::printf("\n");
        }
    }
};

struct Totals {
    long lines = 0;
    double seconds = 0;
    int lastStatus = 0;
    size_t messages = 0;
    size_t arenaBytes = 0;
    Census* census = nullptr;
    bool save = false;
    int saves = 0;
    double saveSeconds = 0;
    double saveCpuSeconds = 0;
    std::uintmax_t modelBytes = 0;
};

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Saves the program's model as verify does, timing the save alone (its wall
// time and its CPU time, which a loaded machine leaves as it is).
void SaveModel(const std::filesystem::path& project, CpliProgram* program, Totals& totals) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    const bool saved = SaveTree(program, String("Models/model.tree"), String("DefaultTree"));
    const double cpu = CpuSeconds() - cpuStart;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!saved) return;
    totals.saveSeconds += elapsed.count();
    totals.saveCpuSeconds += cpu;
    ++totals.saves;
    totals.modelBytes += std::filesystem::file_size(project / "Models/model.tree");
}

// Writes the source into the project folder and parses it in its own arena.
// The text is dropped before the parse: the parser reads the file, as it does
// for a user, so the benchmark's own copy stays out of the peak.
void ParseOne(const std::filesystem::path& project, const std::string& name, std::string source, Totals& totals) {
    std::ofstream(project / name, std::ios::binary) << source;
    totals.lines += CountLines(source);
    std::string().swap(source);
    ErrorTable->Reset();
    FileTable->Reset();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    const auto start = std::chrono::steady_clock::now();
    CpliProgram* program = PliParse(0, name.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    totals.seconds += elapsed.count();
    totals.lastStatus = ProgramParseStatus(program);
    totals.messages += ErrorTable->Messages().size();
    if (totals.census) totals.census->Add(program);
    totals.arenaBytes += arena.BytesAllocated();
    if (totals.save && program) SaveModel(project, program, totals);
}

int Usage() {
    std::fputs("usage: zvbench [PROCEDURES] | program [LINES] | small [COUNT] | declare|labels|members [COUNT]"
               " | files FOLDER FILE...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SetUpHeapForParsing();  // as the host does
    const std::string mode = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0])) ? argv[1] : "package";
    const char* countText = mode == "package" ? (argc > 1 ? argv[1] : nullptr) : (argc > 2 ? argv[2] : nullptr);
    const long count = countText ? std::atol(countText) : 0;
    auto orDefault = [&](long fallback) { return count > 0 ? count : fallback; };

    char folder[] = "/tmp/zvbench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::filesystem::path project = folder;
    cfg->SetProjectPath(String(project.string()));
    PLICfg->SetskipRoda(!std::getenv("ZVBENCH_PASSES"));
    if (std::getenv("ZVBENCH_NO_TRACE")) PLICfg->SetStoreMacroTree(false);

    const long before = PeakKilobytes();
    Totals totals;
    Census census;
    if (std::getenv("ZVBENCH_MEMBERS")) totals.census = &census;
    totals.save = std::getenv("ZVBENCH_SAVE") != nullptr;
    if (mode == "package") ParseOne(project, "BENCH.pli", Package(int(orDefault(2000))), totals);
    else if (mode == "program") ParseOne(project, "ACCTS.pli", Program(orDefault(160000)), totals);
    else if (mode == "declare") ParseOne(project, "SHAPE.pli", OneDeclare(orDefault(100000), "    DECLARE\n", "       NAME", ""), totals);
    else if (mode == "labels") ParseOne(project, "SHAPE.pli", Labels(orDefault(100000)), totals);
    else if (mode == "members") ParseOne(project, "SHAPE.pli", OneDeclare(orDefault(100000), "    DECLARE 1 S,\n", "       2 M", "    M7 = 1;\n"),
                    totals);
    else if (mode == "small") {
        const long programs = orDefault(300);
        for (long n = 0; n < programs; ++n) ParseOne(project, "MEMBER.pli", SmallProgram(int(n)), totals);
        std::printf("ms/program     %.3f\n", 1000 * totals.seconds / double(programs));
    } else if (mode == "files" && argc > 3) {
        const std::filesystem::path from = argv[2];
        for (const char* folder : {"VAZ", "include"})
            if (std::filesystem::is_directory(from / folder)) {
                std::filesystem::copy(from / folder, project / folder, std::filesystem::copy_options::recursive);
                // As a user's folder: not changed in the moments before the parse.
                std::filesystem::last_write_time(project / folder, std::filesystem::last_write_time(from / folder));
            }
        PLICfg->SetIncludeDirectories(u"VAZ,include");
        for (int k = 3; k < argc; ++k) {
            std::ifstream in(from / argv[k], std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            ParseOne(project, argv[k], text.str(), totals);
        }
    } else {
        std::filesystem::remove_all(project);
        return Usage();
    }
    const long peak = PeakKilobytes();

    std::printf("lines          %ld\n", totals.lines);
    std::printf("seconds        %.3f\n", totals.seconds);
    std::printf("lines/second   %.0f\n", double(totals.lines) / totals.seconds);
    std::printf("peak memory    %ld KiB (%ld KiB before the parse)\n", peak, before);
    std::printf("status         %d, %zu messages\n", totals.lastStatus, totals.messages);
    if (std::getenv("ZVBENCH_ARENA")) std::printf("arena bytes    %zu\n", totals.arenaBytes);
    if (totals.census) census.Print();
    if (totals.save && totals.saves)
        std::printf("model          %.1f bytes/line, %.1f us/save, %.1f us CPU/save (%d saves)\n",
                    double(totals.modelBytes) / double(totals.lines), 1e6 * totals.saveSeconds / totals.saves,
                    1e6 * totals.saveCpuSeconds / totals.saves, totals.saves);
    if (std::getenv("ZVBENCH_KEEP"))
        std::printf("sources kept   %s\n", folder);
    else
        std::filesystem::remove_all(project);
    return 0;
}
