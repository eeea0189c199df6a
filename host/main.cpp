// zvanalyze: the analysis host. It loads the language libraries by name, sets
// their configuration parameters and calls their entries.
//
//   zvanalyze [--project DIR] [--legacy FILE] [--set KEY=VALUE]... COMMAND
//
// --set: "Config.Key=value" sets Key of the registered configuration named
// Config ("VAZ.Tabsize=4"); a plain "Key=value" is a key of the PL/I
// configuration, else of the kernel configuration ("Trace=yes"). A setting
// that no configuration accepts ends the run before anything is done.
// A run's messages are printed when it ends, in source order (file, line,
// column; messages at one position in the order they were reported), one a
// line:
//   number severity file:line:col text
// with "-" for a message without a file.
#include "LibraryLoader.h"

#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using GetDllVersionFn = int (*)();
using NodeFamilyTableFn = const char* (*)();
using PreprocessSourceFn = void (*)(int, const char*, const char*);
using PliParseFn = void* (*)(int, const char*);
using ParseStatusFn = int (*)(const void*);
using GenTreeTextFn = void* (*)(void*, const char16_t*);
using StatementSummariesFn = const char* (*)(void*);

struct Options {
    std::string project;
    std::string legacy;
    std::vector<std::string> settings;
    std::vector<std::string> command;  // the command and its operands
};

int Fail(const LanguageLibrary& lib, const char* what) {
    std::fprintf(stderr, "zvanalyze: %s: %s\n", what, lib.Error().c_str());
    return 1;
}

int PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zvanalyze [--project DIR] [--legacy FILE] [--set KEY=VALUE]... COMMAND\n"
                 "       zvanalyze --version | --help\n"
                 "commands:\n"
                 "  classes                 print the node family of the PL/I model\n"
                 "  preprocess SOURCE [OUT] write the preprocessed text of SOURCE (a name in the\n"
                 "                          project folder) to OUT, or to SOURCE.pp\n"
                 "  parse [--dump] SOURCE   parse SOURCE (a name in the project folder); print the\n"
                 "                          messages, the parse status and the return code; with\n"
                 "                          --dump write the tree to SOURCE.afterpsr.xml and,\n"
                 "                          after name resolution, to SOURCE.afteridnt.xml and,\n"
                 "                          after typing, to SOURCE.aftercast.xml\n"
                 "  parse [--dump] --info SOURCE\n"
                 "                          also print the summary of every statement, one a\n"
                 "                          line: line:column summary (--set\n"
                 "                          DumpGenerationInfo=yes adds the keyword positions)\n"
                 "  regenerate [--plain] SOURCE [OUT]\n"
                 "                          parse SOURCE and write the program regenerated as\n"
                 "                          plain PL/I text to OUT (a name in the project folder),\n"
                 "                          or to SOURCE.gen; prints the parse messages\n"
                 "settings:\n"
                 "  --set Config.Key=VALUE  a key of the named configuration (e.g. VAZ.Tabsize=4)\n"
                 "  --set Key=VALUE         a key of the PL/I configuration, else of the kernel\n"
                 "  --set MaxSourceSize=N   read no source or include file larger than N bytes\n"
                 "                          (default 67108864)\n");
    return out == stdout ? 0 : 2;
}

const char* SeverityName(int severity) {
    static const char* const names[] = {"information", "warning", "error", "critical"};
    return severity >= 1 && severity <= 4 ? names[severity - 1] : "error";
}

void PrintMessage(const ReportedMessage& m) {
    // Coordinates are zero-based; people read lines and columns from 1. The
    // file is an index into the run's file table.
    const String file = FileTable->NameOf(m.where.File() + 1);
    std::printf("%d %s %s:%d:%d %s\n", m.number, SeverityName(m.severity),
                file.isEmpty() ? "-" : file.ToConstChar().c_str(), m.where.Line() + 1, m.where.Column() + 1,
                m.text.ToConstChar().c_str());
}

// The run's messages, printed in source order; the stable sort keeps the
// reporting order of messages at one position.
void PrintInSourceOrder(const std::vector<ReportedMessage>& messages) {
    std::vector<const ReportedMessage*> ordered;
    ordered.reserve(messages.size());
    for (const ReportedMessage& m : messages) ordered.push_back(&m);
    std::stable_sort(ordered.begin(), ordered.end(), [](const ReportedMessage* a, const ReportedMessage* b) {
        if (a->where.File() != b->where.File()) return a->where.File() < b->where.File();
        return a->where < b->where;
    });
    for (const ReportedMessage* m : ordered) PrintMessage(*m);
}

bool ApplySetting(const std::string& line) {
    const String text(line);
    const std::string key = line.substr(0, line.find('='));
    if (line.find('=') == std::string::npos) return false;
    if (key.find('.') != std::string::npos) return cfg->SetQualifiedParameter(text);
    if (Configuration* pli = (*cfg)["VAZ"]; pli && pli->SetParameter(text)) return true;
    return cfg->SetParameter(text);
}

// Settings that need the language libraries' configurations come after
// loading them.
bool Configure(const Options& options) {
    if (!options.project.empty()) cfg->SetProjectPath(String(options.project));
    if (!options.legacy.empty()) cfg->SetLegacyFileName(String(options.legacy));
    for (const std::string& line : options.settings) {
        if (!ApplySetting(line)) {
            std::fprintf(stderr, "zvanalyze: setting not accepted: %s\n", line.c_str());
            return false;
        }
    }
    return true;
}

int PrintVersion() {
    std::printf("zvanalyze %s\n", ZIVO_VERSION);
    LanguageLibrary vaz("VAZ");
    if (!vaz.IsLoaded()) return Fail(vaz, "cannot load libVAZ.so");
    auto version = vaz.EntryAs<GetDllVersionFn>("GetDllVersion");
    if (!version) return Fail(vaz, "libVAZ.so");
    std::printf("VAZ %d\n", version());
    return 0;
}

// Prints the node family as the model library registered it.
int PrintClasses(const Options&) {
    LanguageLibrary vaz("VAZ");
    if (!vaz.IsLoaded()) return Fail(vaz, "cannot load libVAZ.so");
    auto table = vaz.EntryAs<NodeFamilyTableFn>("NodeFamilyTable");
    if (!table) return Fail(vaz, "libVAZ.so");
    std::fputs(table(), stdout);
    return 0;
}

int Preprocess(const Options& options) {
    if (options.command.size() < 2 || options.command.size() > 3) return PrintUsage(stderr);
    LanguageLibrary parser("PliParse");
    if (!parser.IsLoaded()) return Fail(parser, "cannot load libPliParse.so");
    auto preprocess = parser.EntryAs<PreprocessSourceFn>("PreprocessSource");
    if (!preprocess) return Fail(parser, "libPliParse.so");
    if (!Configure(options)) return 2;
    ErrorTable->Reset();
    FileTable->Reset();
    const std::string out = options.command.size() == 3 ? options.command[2] : std::string();
    preprocess(0, options.command[1].c_str(), out.c_str());
    PrintInSourceOrder(ErrorTable->Messages());
    std::fflush(stdout);
    return ErrorTable->WereErrors() ? 1 : 0;
}

const char* StatusName(int status) {
    static const char* const names[] = {"undefined", "good", "bad", "relaxed"};
    return status >= 0 && status <= 3 ? names[status] : "undefined";
}

// The summary text of every statement of a parsed program; false when the
// model library does not offer it.
bool PrintStatementSummaries(void* program) {
    LanguageLibrary vaz("VAZ");
    auto summaries = vaz.IsLoaded() ? vaz.EntryAs<StatementSummariesFn>("ProgramStatementSummaries") : nullptr;
    if (!summaries) {
        Fail(vaz, "libVAZ.so");
        return false;
    }
    std::fputs(summaries(program), stdout);
    return true;
}

int Parse(const Options& options) {
    std::vector<std::string> operands(options.command.begin() + 1, options.command.end());
    const bool dump = !operands.empty() && operands.front() == "--dump";
    if (dump) operands.erase(operands.begin());
    const bool info = !operands.empty() && operands.front() == "--info";
    if (info) operands.erase(operands.begin());
    if (operands.size() != 1) return PrintUsage(stderr);
    LanguageLibrary parser("PliParse");
    if (!parser.IsLoaded()) return Fail(parser, "cannot load libPliParse.so");
    auto parse = parser.EntryAs<PliParseFn>("PliParse");
    auto status = parser.EntryAs<ParseStatusFn>("ProgramParseStatus");
    if (!parse || !status) return Fail(parser, "libPliParse.so");
    if (!Configure(options)) return 2;
    if (dump && !ApplySetting("doXMLDump=true")) return 2;
    ErrorTable->Reset();
    FileTable->Reset();
    Erd->Reset();
    const void* program = parse(0, operands.front().c_str());
    PrintInSourceOrder(ErrorTable->Messages());
    std::fflush(stdout);
    const int parseStatus = status(program);
    const std::optional<int> returnCode = Erd->GetReturnCode();
    std::printf("status %s\n", StatusName(parseStatus));
    std::printf("return code %d\n", returnCode.value_or(0));
    if (info && !PrintStatementSummaries(const_cast<void*>(program))) return 1;
    // A dump that could not be written fails the run even after a good parse.
    return parseStatus == 1 && !ErrorTable->WereErrors() ? 0 : 1;
}

// Parses SOURCE and writes the program's text through the plain writer.
int Regenerate(const Options& options) {
    std::vector<std::string> operands(options.command.begin() + 1, options.command.end());
    if (!operands.empty() && operands.front() == "--plain") operands.erase(operands.begin());
    if (operands.empty() || operands.size() > 2) return PrintUsage(stderr);
    LanguageLibrary vaz("VAZ");
    if (!vaz.IsLoaded()) return Fail(vaz, "cannot load libVAZ.so");
    LanguageLibrary parser("PliParse");
    if (!parser.IsLoaded()) return Fail(parser, "cannot load libPliParse.so");
    auto parse = parser.EntryAs<PliParseFn>("PliParse");
    auto generate = vaz.EntryAs<GenTreeTextFn>("GenTreeText");
    if (!parse) return Fail(parser, "libPliParse.so");
    if (!generate) return Fail(vaz, "libVAZ.so");
    if (!Configure(options)) return 2;
    ErrorTable->Reset();
    FileTable->Reset();
    Erd->Reset();
    void* program = parse(0, operands.front().c_str());
    const String out(operands.size() == 2 ? operands[1] : operands.front() + ".gen");
    generate(program, out.c_str());
    PrintInSourceOrder(ErrorTable->Messages());
    std::fflush(stdout);
    return ErrorTable->WereErrors() ? 1 : 0;
}

struct Command {
    const char* name;
    int (*run)(const Options&);
};
const Command kCommands[] = {
    {"classes", PrintClasses},
    {"preprocess", Preprocess},
    {"parse", Parse},
    {"regenerate", Regenerate},
};

// False on a malformed command line.
bool ParseArguments(int argc, char** argv, Options& options) {
    struct ValueOption {
        std::string_view name;
        void (*store)(Options&, const char*);
    };
    static const ValueOption kValueOptions[] = {
        {"--project", [](Options& o, const char* v) { o.project = v; }},
        {"--legacy", [](Options& o, const char* v) { o.legacy = v; }},
        {"--set", [](Options& o, const char* v) { o.settings.emplace_back(v); }},
    };
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string_view arg = argv[i];
        const ValueOption* option = nullptr;
        for (const ValueOption& candidate : kValueOptions)
            if (candidate.name == arg) option = &candidate;
        if (!option) break;  // --version, --help or unknown: treated as a command
        if (i + 1 >= argc) return false;
        option->store(options, argv[++i]);
    }
    for (; i < argc; ++i) options.command.emplace_back(argv[i]);
    return !options.command.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) return PrintUsage(stderr);
    const std::string& name = options.command.front();
    if (name == "--version") return PrintVersion();
    if (name == "--help" || name == "-h") return PrintUsage(stdout);
    for (const Command& command : kCommands)
        if (name == command.name) return command.run(options);
    std::fprintf(stderr, "zvanalyze: unknown argument '%s'\n", name.c_str());
    return PrintUsage(stderr);
}
