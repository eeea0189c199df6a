// zvanalyze: the analysis host. It loads the language libraries by name, sets
// their configuration parameters and calls their entries.
//
//   zvanalyze [--project DIR] [--legacy FILE] [--set KEY=VALUE]... [--time-limit S] COMMAND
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
#include "Rules.h"
#include "RunState.h"
#include "Verify.h"

#include "baselib/Configuration.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"
#include "baselib/ProcessHeap.h"
#include "servicelib/Crossweb.h"
#include "servicelib/Tag.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <new>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using GetDllVersionFn = int (*)();
using NodeFamilyTableFn = const char* (*)();
using PreprocessSourceFn = void (*)(int, const char*, const char*);
using PliParseFn = void* (*)(int, const char*);
using ParseStatusFn = int (*)(const void*);
using GenTreeTextFn = void* (*)(void*, const char16_t*);
using GeneratePLIFn = void* (*)(void*, const char*, int);
using TestGenerationFn = void* (*)(void*, const char*, const char*);
using StatementSummariesFn = const char* (*)(void*);
using BindErdFn = void* (*)(void*, const char*);
using CrosswebFn = void* (*)(void*, const char*);

struct Options {
    std::string project;
    std::string legacy;
    std::vector<std::string> settings;
    std::vector<std::string> command;  // the command and its operands
    std::string timeLimit = "600";     // seconds a preprocess, parse or regenerate may run
};

int Fail(const LanguageLibrary& lib, const char* what) {
    std::fprintf(stderr, "zvanalyze: %s: %s\n", what, lib.Error().c_str());
    return 1;
}

int PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zvanalyze [--project DIR] [--legacy FILE] [--set KEY=VALUE]...\n"
                 "                 [--time-limit S] COMMAND\n"
                 "       zvanalyze --version | --help\n"
                 "commands:\n"
                 "  classes                 print the node family of the PL/I model\n"
                 "  preprocess SOURCE [OUT] write the preprocessed text of SOURCE (a name in the\n"
                 "                          project folder) to OUT, or to SOURCE.pp\n"
                 "  preprocess --sources SOURCE...\n"
                 "                          preprocess each SOURCE in turn, in one process, each\n"
                 "                          to SOURCE.pp\n"
                 "  parse [--dump] SOURCE   parse SOURCE (a name in the project folder); print the\n"
                 "                          messages, the parse status and the return code; with\n"
                 "                          --dump write the tree to SOURCE.afterpsr.xml and,\n"
                 "                          after name resolution, to SOURCE.afteridnt.xml and,\n"
                 "                          after typing, to SOURCE.aftercast.xml\n"
                 "  parse [--dump] [--info] SOURCE SOURCE...\n"
                 "                          parse each SOURCE in turn, in one process; the output\n"
                 "                          of each follows a line \"source SOURCE\"\n"
                 "  parse [--dump] --info SOURCE\n"
                 "                          also print the summary of every statement, one a\n"
                 "                          line: line:column summary (--set\n"
                 "                          DumpGenerationInfo=yes adds the keyword positions)\n"
                 "  regenerate [--plain | --multi-file] SOURCE [OUT]\n"
                 "                          parse SOURCE and write the program regenerated to OUT\n"
                 "                          (a name in the project folder), or to SOURCE.gen;\n"
                 "                          prints the parse messages. The configured writer keeps\n"
                 "                          the source's layout (--set PreserveLegacyIncludes=yes\n"
                 "                          keeps the %%INCLUDE statements); --plain writes plain\n"
                 "                          PL/I text; --multi-file keeps the layout and writes\n"
                 "                          each include file as a file of its own beside OUT,\n"
                 "                          under its own name, with a %%INCLUDE statement\n"
                 "                          (--set PreserveLegacyMacro=yes keeps the macro text:\n"
                 "                          %%-statements, macro calls and %%INCLUDE statements\n"
                 "                          stay as written, changed include files are written\n"
                 "                          beside OUT)\n"
                 "  verify [--workspace DB] [--jobs N] [--time-limit S] [--memory-limit MIB]\n"
                 "         SOURCE...\n"
                 "                          parse and bind every SOURCE (names in the project\n"
                 "                          folder) and write their objects and relations into\n"
                 "                          the workspace repository DB (default workspace.db in\n"
                 "                          the project folder, which must hold it); N worker\n"
                 "                          processes (default: the number of cores); a source\n"
                 "                          whose worker runs longer than S seconds (default 600)\n"
                 "                          or grows past MIB MiB (default 4096) is reported as\n"
                 "                          not verified; prints per source its messages, status\n"
                 "                          and return code, then a summary; the exit code is the\n"
                 "                          worst return code\n"
                 "  verify --workspace DB [--jobs N] --objects ID...\n"
                 "                          verify registered objects, each from the source its\n"
                 "                          \"Source\" attribute names in the workspace folder;\n"
                 "                          messages go to NAME.errors beside the source\n"
                 "  query --workspace DB    print the objects and relations of a workspace\n"
                 "  query --workspace DB --rxp FILE [--name NAME] [--scope ID]\n"
                 "                          run the query NAME (default the first) of the query\n"
                 "                          set FILE over the workspace, its objects marked\n"
                 "                          global='false' within the project folder ID (default\n"
                 "                          the whole workspace); print its record set as\n"
                 "                          tab-separated values, the column names first\n"
                 "  xref --workspace DB SOURCE\n"
                 "                          print the cross-reference records verify wrote for\n"
                 "                          SOURCE: the module, the files, the entities nested\n"
                 "                          by container with their attributes (those of rules\n"
                 "                          runs marked [SOURCE:MODE]), then the relations\n"
                 "  rules MODE [--workspace DB] [--description FILE] [--set PLIRules.Key=VALUE]\n"
                 "        SOURCE...\n"
                 "                          restore each SOURCE's saved model (Models/SOURCE.tree,\n"
                 "                          written by verify) and run a rules entry on it:\n"
                 "                          generate writes it as a new program (OutPath,\n"
                 "                          SliceName) with a SLICE record, deadcode reports the\n"
                 "                          internal procedures no call reaches, gdf writes the\n"
                 "                          flow database (storage constructs, data relations,\n"
                 "                          ports), paths its execution paths (the arcs of each\n"
                 "                          procedure, table 2, and the control dependences of\n"
                 "                          its statements, table 4), impact the dependencies of\n"
                 "                          uses on definitions (table 3; with --set\n"
                 "                          PLIRules.ExportControlDep=yes those of definitions\n"
                 "                          on conditions too), slice cuts the procedure at the\n"
                 "                          position the --description names out of SOURCE (a\n"
                 "                          slice, its complement, a container list), specialize\n"
                 "                          narrows SOURCE to the values the --description gives\n"
                 "                          its variables (decided branches pruned, unreachable\n"
                 "                          code and uncalled procedures removed as the settings\n"
                 "                          ask) and writes it, resolve settles the open\n"
                 "                          decisions whose values constant propagation knows\n"
                 "                          (ResolvesTo relations, Completed, Dead), ims analyses\n"
                 "                          the DL/I calls (the argument values of every call,\n"
                 "                          table 6, and a port per DL/I call, table 5; the main\n"
                 "                          procedure's PCB parameters from the PSBs that\n"
                 "                          --set PLIRules.PSB=A,B names in the project's PSB\n"
                 "                          folder, PLIRules.PSBFolder); records go to the\n"
                 "                          workspace under SOURCE:MODE (--set PLIRules.Key=VALUE,\n"
                 "                          before or after MODE, sets the rules settings)\n"
                 "  rules dce [--workspace DB]\n"
                 "                          regenerate every saved model of the workspace that\n"
                 "                          holds programs no main program reaches, without them\n"
                 "                          (OutPath, SliceName, LeaveExterns); a container list\n"
                 "                          and a SLICE record under workspace:dce\n"
                 "  rules wfl JOB...        read each WFL job (a name in the project folder),\n"
                 "                          translate it into PL/I, propagate its constants and\n"
                 "                          print each open decision (a dynamic program title,\n"
                 "                          file name or file title) with the values that reach\n"
                 "                          it and whether it is resolved; --set\n"
                 "                          PLIRules.DoDump=yes writes the folded translation to\n"
                 "                          Temp/plidump3.pli; nothing goes to the workspace\n"
                 "  flow --workspace DB SOURCE [--table N]\n"
                 "                          print the flow database rules gdf wrote for SOURCE:\n"
                 "                          table 0 constructs, 1 data relations, 5 external\n"
                 "                          relations (all three without --table), and what\n"
                 "                          rules paths and impact wrote: 2 control flow, 3\n"
                 "                          dependencies, 4 control dependences; and what rules\n"
                 "                          ims wrote: 5 the DL/I calls' ports, 6 port values\n"
                 "  verify-worker           (internal) verify's worker process: verifies the\n"
                 "                          sources it is handed on descriptor 3\n"
                 "  verify-starter          (internal) forks verify's worker processes\n"
                 "settings:\n"
                 "  --set Config.Key=VALUE  a key of the named configuration (e.g. VAZ.Tabsize=4)\n"
                 "  --set Key=VALUE         a key of the PL/I configuration, else of the kernel\n"
                 "  --set doCrossweb=no     verify writes no cross-reference records\n"
                 "  --set MaxSourceSize=N   read no source or include file larger than N bytes\n"
                 "                          (default 67108864)\n"
                 "  --time-limit S          preprocess, parse and regenerate stop after S seconds\n"
                 "                          (default 600)\n");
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
    if (!options.legacy.empty()) {
        // Read here, once: a file that cannot serve (a FIFO, a folder, a
        // device, no XML) ends the run instead of being passed over.
        std::string why;
        if (!Legacy.Load(String(options.legacy), &why)) {
            std::fprintf(stderr, "zvanalyze: the legacy file %s cannot be read: %s\n", options.legacy.c_str(),
                         why.c_str());
            return false;
        }
        cfg->SetLegacyFileName(String(options.legacy));
    }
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

// Runs `one` for each source in turn; with several sources each one's output
// follows a line naming it. The run fails when any source fails.
int ForEachSource(const std::vector<std::string>& sources, const std::function<int(const std::string&)>& one) {
    int code = 0;
    for (const std::string& source : sources) {
        if (sources.size() > 1) std::printf("source %s\n", source.c_str());
        ResetRunState();
        NodeArena arena;
        NodeArena::Scope scope(arena);
        code = std::max(code, one(source));
        std::fflush(stdout);
    }
    return code;
}

// The text a run that passes its time limit ends with, made before the
// limit is armed: the signal handler allocates nothing.
char timeLimitText[80];
int timeLimitLength = 0;

extern "C" void OnTimeLimit(int) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, timeLimitText, std::size_t(timeLimitLength));
    RemoveTemporariesNow();
    std::_Exit(2);
}

// A command that runs the preprocessor and the parser in this process ends
// after `seconds`, as a verify worker is stopped at its limit: a source can
// ask for work that only the macro limits bound, and they bound it in steps,
// not time. False when the limit is no number from 1 to 86400.
bool StartTimeLimit(const std::string& seconds) {
    int limit = 0;
    const auto [end, fault] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), limit);
    if (fault != std::errc() || end != seconds.data() + seconds.size() || limit < 1 || limit > 86400) {
        std::fprintf(stderr, "zvanalyze: --time-limit takes a number from 1 to 86400\n");
        return false;
    }
    timeLimitLength = std::snprintf(timeLimitText, sizeof timeLimitText,
                                    "zvanalyze: the run passed the time limit of %d s and was stopped\n", limit);
    std::signal(SIGALRM, OnTimeLimit);
    alarm(unsigned(limit));
    return true;
}

int Preprocess(const Options& options) {
    if (!StartTimeLimit(options.timeLimit)) return 2;
    std::vector<std::string> operands(options.command.begin() + 1, options.command.end());
    const bool each = !operands.empty() && operands.front() == "--sources";
    if (each) operands.erase(operands.begin());
    if (operands.empty() || (!each && operands.size() > 2)) return PrintUsage(stderr);
    LanguageLibrary parser("PliParse");
    if (!parser.IsLoaded()) return Fail(parser, "cannot load libPliParse.so");
    auto preprocess = parser.EntryAs<PreprocessSourceFn>("PreprocessSource");
    if (!preprocess) return Fail(parser, "libPliParse.so");
    if (!Configure(options)) return 2;
    const std::string out = !each && operands.size() == 2 ? operands[1] : std::string();
    if (!each) operands.resize(1);
    return ForEachSource(operands, [&](const std::string& source) {
        preprocess(0, source.c_str(), out.c_str());
        PrintInSourceOrder(ErrorTable->Messages());
        return ErrorTable->WereErrors() ? 1 : 0;
    });
}

const char* StatusName(int status) {
    static const char* const names[] = {"undefined", "good", "bad", "relaxed"};
    return status >= 0 && status <= 3 ? names[status] : "undefined";
}

// The return code of a parsed source, one rule for parse and verify: the
// run's own, and never success for a bad parse, also when only errors (no
// critical message) made it bad.
int SourceReturnCode(int parseStatus) {
    constexpr int kBad = 2;
    return std::max(Erd->GetReturnCode().value_or(0), parseStatus == kBad ? 2 : 0);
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
    if (!StartTimeLimit(options.timeLimit)) return 2;
    std::vector<std::string> operands(options.command.begin() + 1, options.command.end());
    const bool dump = !operands.empty() && operands.front() == "--dump";
    if (dump) operands.erase(operands.begin());
    const bool info = !operands.empty() && operands.front() == "--info";
    if (info) operands.erase(operands.begin());
    if (operands.empty()) return PrintUsage(stderr);
    LanguageLibrary parser("PliParse");
    if (!parser.IsLoaded()) return Fail(parser, "cannot load libPliParse.so");
    auto parse = parser.EntryAs<PliParseFn>("PliParse");
    auto status = parser.EntryAs<ParseStatusFn>("ProgramParseStatus");
    if (!parse || !status) return Fail(parser, "libPliParse.so");
    if (!Configure(options)) return 2;
    if (dump && !ApplySetting("doXMLDump=true")) return 2;
    return ForEachSource(operands, [&](const std::string& source) {
        const void* program = parse(0, source.c_str());
        PrintInSourceOrder(ErrorTable->Messages());
        std::fflush(stdout);
        const int parseStatus = status(program);
        std::printf("status %s\n", StatusName(parseStatus));
        std::printf("return code %d\n", SourceReturnCode(parseStatus));
        if (info && !PrintStatementSummaries(const_cast<void*>(program))) return 1;
        // A dump that could not be written fails the run even after a good parse.
        return parseStatus == 1 && !ErrorTable->WereErrors() ? 0 : 1;
    });
}

// Whether two names in the project folder lead to one file (links
// followed): a regenerated program never overwrites its own source.
bool SameFile(const std::string& project, const std::string& a, const std::string& b) {
    const std::filesystem::path folder = project.empty() ? std::filesystem::path(".") : std::filesystem::path(project);
    std::error_code error;
    const std::filesystem::path first = std::filesystem::weakly_canonical(folder / a, error);
    if (error) return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(folder / b, error);
    return !error && first == second;
}

// The slice the configured writer is given: the dead-code slice, empty
// unless an extraction filled it, so the macro-keeping writer copies the
// program as it stands.
constexpr int kDeadCodeSlice = 2;

// Parses SOURCE and writes the program's text through the configured writer
// (layout-keeping unless the configuration says otherwise), or with --plain
// through the plain writer.
int Regenerate(const Options& options) {
    if (!StartTimeLimit(options.timeLimit)) return 2;
    std::vector<std::string> operands(options.command.begin() + 1, options.command.end());
    const std::string writer = !operands.empty() && operands.front().rfind("--", 0) == 0 ? operands.front() : "";
    if (!writer.empty()) operands.erase(operands.begin());
    if (!writer.empty() && writer != "--plain" && writer != "--multi-file") return PrintUsage(stderr);
    // The plain writer writes one file; the multi-file writer keeps the
    // layout: the two cannot be asked for at once.
    if (!operands.empty() && (operands.front() == "--plain" || operands.front() == "--multi-file")) {
        std::fprintf(stderr, "zvanalyze: regenerate: %s and %s cannot be given together\n", writer.c_str(),
                     operands.front().c_str());
        return 2;
    }
    if (operands.empty() || operands.size() > 2) return PrintUsage(stderr);
    LanguageLibrary vaz("VAZ");
    if (!vaz.IsLoaded()) return Fail(vaz, "cannot load libVAZ.so");
    LanguageLibrary parser("PliParse");
    if (!parser.IsLoaded()) return Fail(parser, "cannot load libPliParse.so");
    auto parse = parser.EntryAs<PliParseFn>("PliParse");
    auto generatePlain = vaz.EntryAs<GenTreeTextFn>("GenTreeText");
    auto generateConfigured = vaz.EntryAs<GeneratePLIFn>("GeneratePLI");
    auto generateByMode = vaz.EntryAs<TestGenerationFn>("TestGeneration");
    if (!parse) return Fail(parser, "libPliParse.so");
    if (!generatePlain || !generateConfigured || !generateByMode) return Fail(vaz, "libVAZ.so");
    if (!Configure(options)) return 2;
    const std::string out = operands.size() == 2 ? operands[1] : operands.front() + ".gen";
    if (SameFile(options.project, operands.front(), out)) {
        std::fprintf(stderr, "zvanalyze: regenerate: the output %s is the source itself\n", out.c_str());
        return 2;
    }
    ResetRunState();
    void* program = parse(0, operands.front().c_str());
    if (writer == "--plain")
        generatePlain(program, String(out).c_str());
    else if (writer == "--multi-file")
        generateByMode(program, out.c_str(), "MULTI_FILE");
    else
        generateConfigured(program, out.c_str(), kDeadCodeSlice);
    PrintInSourceOrder(ErrorTable->Messages());
    std::fflush(stdout);
    return ErrorTable->WereErrors() ? 1 : 0;
}

// The libraries of the verify road, loaded and configured once per process.
struct VerifyLibraries {
    LanguageLibrary parser{"PliParse"};
    LanguageLibrary bind{"PLIBind"};
    LanguageLibrary vaz{"VAZ"};
    LanguageLibrary passes{"RAROrer"};
    PliParseFn parse = nullptr;
    ParseStatusFn status = nullptr;
    BindErdFn bindErd = nullptr;
    CrosswebFn crossweb = nullptr;
    // What a worker does before each source: the numbers the libraries hand
    // out per process start again, as in a fresh worker.
    std::vector<void (*)()> startFresh;
};

// The nodes the libraries make once per process and keep (the default rules,
// the fixed types) are made before the first source, so that no source's
// node numbers depend on whether a source before it made them; then the
// per-source restarts. False when a library lacks one.
bool PrepareSourceAfterSource(VerifyLibraries& libraries) {
    using StepFn = void (*)();
    const auto makeNodes = libraries.parser.EntryAs<StepFn>("MakeSharedNodes");
    const auto makeTypes = libraries.passes.EntryAs<StepFn>("MakeSharedTypes");
    const auto temporaries = libraries.parser.EntryAs<StepFn>("StartFreshProgram");
    const auto names = libraries.vaz.EntryAs<StepFn>("StartFreshGeneratedNames");
    if (!makeNodes || !makeTypes || !temporaries || !names) return false;
    makeNodes();
    makeTypes();
    libraries.startFresh = {temporaries, names};
    return true;
}
VerifyLibraries* verifyLibraries = nullptr;

bool LoadVerifyLibraries(const Options& options) {
    static VerifyLibraries libraries;
    if (!libraries.parser.IsLoaded()) return Fail(libraries.parser, "cannot load libPliParse.so"), false;
    if (!libraries.bind.IsLoaded()) return Fail(libraries.bind, "cannot load libPLIBind.so"), false;
    libraries.parse = libraries.parser.EntryAs<PliParseFn>("PliParse");
    libraries.status = libraries.parser.EntryAs<ParseStatusFn>("ProgramParseStatus");
    libraries.bindErd = libraries.bind.EntryAs<BindErdFn>("BindERD");
    libraries.crossweb = libraries.bind.EntryAs<CrosswebFn>("Crossweb");
    if (!libraries.parse || !libraries.status) return Fail(libraries.parser, "libPliParse.so"), false;
    if (!libraries.bindErd || !libraries.crossweb) return Fail(libraries.bind, "libPLIBind.so"), false;
    if (!libraries.vaz.IsLoaded() || !libraries.passes.IsLoaded() || !PrepareSourceAfterSource(libraries))
        return Fail(libraries.parser, "the language libraries cannot verify source after source"), false;
    if (!Configure(options)) return false;
    verifyLibraries = &libraries;
    return true;
}

// The records that name `model` as their "Source" name `source` instead.
void RenameModelSource(const std::string& model, const std::string& source) {
    const String modelName(model), sourceName(source), attribute(u"Source");
    for (const CErdEntity& item : Erd->Entities.Items()) {
        if (item.GetAttrValue(attribute) != modelName) continue;
        if (CErdEntity* entity = Erd->Entities.GetPtr(item.Kind(), item.Name()))
            *entity << Attr(attribute, sourceName, CErdAttr::Text);
    }
}

// The model steps of the verify road, from the rules library (null when it
// cannot be loaded: then no marks and no model).
const ModelSteps* ModelStepsOfRules() {
    static LanguageLibrary rules(kRulesLibrary);
    auto steps = rules.IsLoaded() ? rules.EntryAs<ModelStepsFn>(kModelStepsEntry) : nullptr;
    return steps ? steps() : nullptr;
}

// A usable program's records and model, in this order: the entity records
// (naming the model), the access marks, the cross-reference records (which
// read the marks), the model (with the ids the records name) into `model`,
// for the parent to write with the records. A model that cannot be made
// leaves the records naming the source itself.
void BindUsableProgram(void* program, const std::string& source, std::string& savedModel) {
    VerifyLibraries& libraries = *verifyLibraries;
    const ModelSteps* steps = ModelStepsOfRules();
    const std::string model = steps ? steps->modelPath(source) : source;
    libraries.bindErd(program, model.c_str());
    if (!steps || steps->crossReferences()) {
        if (steps) steps->flowMarks(program);
        libraries.crossweb(program, source.c_str());
    }
    if (steps && !steps->save(program, savedModel)) RenameModelSource(model, source);
}

// One source of the verify road: parse (which binds a failed parse itself),
// bind a usable parse, then the report.
bool VerifyOne(const std::string& source, VerifyOutcome& outcome) {
    constexpr int kBad = 2;
    VerifyLibraries& libraries = *verifyLibraries;
    ResetRunState();
    for (auto startFresh : libraries.startFresh) startFresh();
    cfg->StartRun();
    // The source's records carry its name in the project, however it was spelled.
    const std::string name = NormalProjectPath(String(source)).ToConstChar();
    cfg->SetSourceEntityName(String(name));
    void* program = libraries.parse(0, source.c_str());
    const int parseStatus = libraries.status(program);
    if (parseStatus != kBad) BindUsableProgram(program, name, outcome.model);
    PrintInSourceOrder(ErrorTable->Messages());
    const int returnCode = SourceReturnCode(parseStatus);
    std::printf("status %s\n", StatusName(parseStatus));
    std::printf("return code %d\n", returnCode);
    outcome.status = parseStatus;
    outcome.returnCode = returnCode;
    outcome.lines = cfg->GetProcessedLines();
    return true;
}

std::vector<std::string> GlobalArguments(const Options& options) {
    std::vector<std::string> args;
    if (!options.project.empty()) args.insert(args.end(), {"--project", options.project});
    if (!options.legacy.empty()) args.insert(args.end(), {"--legacy", options.legacy});
    for (const std::string& setting : options.settings) args.insert(args.end(), {"--set", setting});
    return args;
}

// The verify road's commands, loaded with the repository on first use; null
// (and said why) when their library cannot be loaded.
const VerifyCommands* LoadVerifyCommands() {
    static LanguageLibrary library(kVerifyLibrary);
    auto commands = library.IsLoaded() ? library.EntryAs<VerifyCommandsFn>(kVerifyCommandsEntry) : nullptr;
    if (!commands) {
        Fail(library, "cannot load libzvverify.so");
        return nullptr;
    }
    return commands();
}

int Verify(const Options& options) {
    const VerifyCommands* commands = LoadVerifyCommands();
    if (!commands) return 2;
    VerifyRequest request;
    std::string error;
    const std::vector<std::string> operands(options.command.begin() + 1, options.command.end());
    if (!commands->parseOperands(operands, options.project, request, error)) {
        std::fprintf(stderr, "zvanalyze: verify: %s\n", error.c_str());
        return PrintUsage(stderr);
    }
    request.globalArguments = GlobalArguments(options);
    // The workers load the libraries themselves; the settings are checked
    // here once, before any worker starts.
    if (!LoadVerifyLibraries(options)) return 2;
    return commands->run(request);
}

int VerifyWorker(const Options& options) {
    if (options.command.size() != 1) return PrintUsage(stderr);
    const VerifyCommands* commands = LoadVerifyCommands();
    if (!commands || !LoadVerifyLibraries(options)) return 2;
    return commands->runWorker(VerifyOne);
}

int VerifyStarter(const Options& options) {
    if (options.command.size() != 1) return PrintUsage(stderr);
    const VerifyCommands* commands = LoadVerifyCommands();
    if (!commands || !LoadVerifyLibraries(options)) return 2;
    // What every worker would load or read on its own is done here once:
    // the rules library of the model steps and the message catalogue.
    ModelStepsOfRules();
    ErrorTable->HasMessage(0);
    return commands->runStarter(VerifyOne);
}

// The settings verify takes are taken here too (the language libraries
// register their configurations when they load); xref uses none of them.
int Xref(const Options& options) {
    const VerifyCommands* commands = LoadVerifyCommands();
    if (!commands || !LoadVerifyLibraries(options)) return 2;
    return commands->xref(std::vector<std::string>(options.command.begin() + 1, options.command.end()));
}

int Flow(const Options& options) {
    const VerifyCommands* commands = LoadVerifyCommands();
    if (!commands) return 2;
    return commands->flow(std::vector<std::string>(options.command.begin() + 1, options.command.end()));
}

int Query(const Options& options) {
    const VerifyCommands* commands = LoadVerifyCommands();
    if (!commands) return 2;
    return commands->query(std::vector<std::string>(options.command.begin() + 1, options.command.end()));
}

void PrintRunMessages() { PrintInSourceOrder(ErrorTable->Messages()); }

int Rules(const Options& options) {
    // The rules library registers its configuration when it loads, so the
    // PLIRules settings are applied after loading it.
    static LanguageLibrary library(kRulesLibrary);
    auto run = library.IsLoaded() ? library.EntryAs<RunRulesFn>(kRunRulesEntry) : nullptr;
    if (!run) return Fail(library, "cannot load libzvrules.so");
    if (!Configure(options)) return 2;
    return run(std::vector<std::string>(options.command.begin() + 1, options.command.end()), options.project,
               PrintRunMessages);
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
    {"verify", Verify},
    {kVerifyWorkerCommand, VerifyWorker},
    {kVerifyStarterCommand, VerifyStarter},
    {"query", Query},
    {"xref", Xref},
    {"flow", Flow},
    {"rules", Rules},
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
        {"--time-limit", [](Options& o, const char* v) { o.timeLimit = v; }},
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

// Memory running out anywhere in a command (a worker thread, a destructor, a
// function that may not throw) ends it with a word and exit code 2, never
// with an abort. Nothing is allocated on the way out: the word is written
// as it stands, the outputs not committed (their temporary files) removed,
// and no exit handler runs (static objects may be in use by other threads).
[[noreturn]] void OutOfMemory() {
    static const char kText[] = "zvanalyze: out of memory\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
    RemoveTemporariesNow();
    std::_Exit(2);
}

std::terminate_handler previousTerminate = nullptr;

void OnTerminate() {
    if (const std::exception_ptr fault = std::current_exception()) {
        try {
            std::rethrow_exception(fault);
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        } catch (...) {
        }
    }
    if (previousTerminate) previousTerminate();
    std::abort();
}

int RunCommand(const Command& command, const Options& options) {
    try {
        return command.run(options);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    previousTerminate = std::set_terminate(OnTerminate);
    ErrorTable->LoadDefaultCatalogue();
    SetUpHeapForParsing();
    // Past the file-size limit a write fails (EFBIG) and is reported, and the
    // output's temporary file is removed, instead of the signal killing the
    // run with temporaries left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    Options options;
    if (!ParseArguments(argc, argv, options)) return PrintUsage(stderr);
    const std::string& name = options.command.front();
    if (name == "--version") return PrintVersion();
    if (name == "--help" || name == "-h") return PrintUsage(stdout);
    for (const Command& command : kCommands)
        if (name == command.name) return RunCommand(command, options);
    std::fprintf(stderr, "zvanalyze: unknown argument '%s'\n", name.c_str());
    return PrintUsage(stderr);
}
