// Generates a large PL/I program of realistic declarations and statements,
// parses it (preprocessor included, semantic passes off) and reports lines
// per second and the peak memory of the process.
#include "PliParse/ParseDriver.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int procedures = argc > 1 ? std::atoi(argv[1]) : 2000;
    char folder[] = "/tmp/zvbench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::filesystem::path project = folder;

    std::ostringstream text;
    text << " BENCH: PACKAGE;\n";
    for (int n = 0; n < procedures; ++n) WriteProcedure(text, n);
    text << " END BENCH;\n";
    const std::string source = text.str();
    std::ofstream(project / "BENCH.pli", std::ios::binary) << source;
    long lines = 0;
    for (char c : source) lines += c == '\n';

    cfg->SetProjectPath(String(project.string()));
    PLICfg->SetskipRoda(true);
    if (std::getenv("ZVBENCH_NO_TRACE")) PLICfg->SetStoreMacroTree(false);
    ErrorTable->Reset();
    FileTable->Reset();
    const long before = PeakKilobytes();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    const auto start = std::chrono::steady_clock::now();
    CpliProgram* program = PliParse(0, "BENCH.pli");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const long peak = PeakKilobytes();

    std::printf("lines          %ld\n", lines);
    std::printf("seconds        %.3f\n", elapsed.count());
    std::printf("lines/second   %.0f\n", double(lines) / elapsed.count());
    std::printf("peak memory    %ld KiB (%ld KiB before the parse)\n", peak, before);
    std::printf("status         %d, %zu messages\n", ProgramParseStatus(program), ErrorTable->Messages().size());
    std::filesystem::remove_all(project);
    return 0;
}
