// zvrun: runs PL/I programs over the resolved model, for the tests.
//
//   zvrun [--project DIR] [--set NAME=VALUE]... [--budget N] [--renamed SUFFIX] [--own N] [--messages]
//         [--calls] FILE...
//
// The first file holds the main procedure, or a procedure the main
// procedure calls; external entries resolve among all the files given. The
// first N files (--own, default 1) are the program the run is for: a
// procedure of one of them must run. With
// --renamed, the files run as if their calls of the entries a rules run
// renamed by adding SUFFIX were renamed too; with --messages, standard error
// gets a line "message NUMBER FILE" for each message the files' parses gave;
// with --calls, a line "called FILE LINE:COLUMN COUNT" for each procedure that
// ran (where its PROCEDURE statement starts, how often it was called), after
// the run, for a test to see that the procedure it is about ran.
// Standard output gets what the program's PUT statements write. Exit codes:
// 0 the program ended, 1 a file could not be parsed or the command line is
// wrong, 2 the program uses something outside the run's subset (the message
// names the statement), 3 the statement budget (default 10 million) ran out,
// 4 no procedure of the program's own files ran (the run says nothing about
// it).
#include "zvrun/Runner.h"

#include "baselib/Configuration.h"
#include "baselib/String.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: zvrun [--project DIR] [--set NAME=VALUE]... [--budget N] [--renamed SUFFIX] [--own N] "
                 "[--messages] [--calls] FILE...\n");
    return 1;
}

// "Config.Key=value" for a named configuration, else a key of the PL/I
// configuration or the kernel's, as zvanalyze reads them.
bool ApplySetting(const std::string& line) {
    if (line.find('=') == std::string::npos) return false;
    const String text(line);
    if (line.substr(0, line.find('=')).find('.') != std::string::npos) return cfg->SetQualifiedParameter(text);
    if (Configuration* pli = (*cfg)["VAZ"]; pli && pli->SetParameter(text)) return true;
    return cfg->SetParameter(text);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    long long budget = 10'000'000;
    std::string renamedSuffix;
    bool showMessages = false;
    bool showCalls = false;
    std::size_t ownFiles = 1;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if ((arg == "--project" || arg == "--set" || arg == "--budget" || arg == "--renamed" || arg == "--own") &&
            k + 1 >= argc)
            return Usage();
        if (arg == "--project") {
            cfg->SetProjectPath(String(std::string(argv[++k])));
        } else if (arg == "--set") {
            if (!ApplySetting(argv[++k])) {
                std::fprintf(stderr, "zvrun: setting not accepted: %s\n", argv[k]);
                return 1;
            }
        } else if (arg == "--budget") {
            budget = std::atoll(argv[++k]);
        } else if (arg == "--renamed") {
            renamedSuffix = argv[++k];
        } else if (arg == "--own") {
            ownFiles = std::size_t(std::max(1LL, std::atoll(argv[++k])));
        } else if (arg == "--messages") {
            showMessages = true;
        } else if (arg == "--calls") {
            showCalls = true;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return Usage();
    const zvrun::RunResult result = zvrun::RunFiles(files, budget, renamedSuffix, ownFiles);
    std::fputs(result.output.c_str(), stdout);
    std::fflush(stdout);
    if (showMessages)
        for (const zvrun::ParseMessage& m : result.parseMessages)
            std::fprintf(stderr, "message %d %s\n", m.number, m.file.c_str());
    if (showCalls)
        for (const zvrun::ProcedureRun& p : result.procedures)
            std::fprintf(stderr, "called %s %d:%d %ld\n", p.file.c_str(), p.line, p.column, p.calls);
    if (!result.message.empty()) std::fprintf(stderr, "zvrun: %s\n", result.message.c_str());
    return result.exitCode;
}
