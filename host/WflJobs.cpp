/*
 * Runs WFL jobs one after another and prints, for each, its decisions, its messages and a return
 * code. RunWflJobs registers ParseTranslation as the program parser before the first job and
 * removes it after the last. In between, RunOneJob resets the run's global state, reads the job
 * text from inside the project folder, and hands the job it reads to WFLAnalysis. Faults in
 * reading the job end it before the analysis. The return code is worked out from the severities
 * left in the shared ErrorTable, so a job's messages must stay there until ReturnCode has run.
 */
#include "WflJobs.h"

#include "RunState.h"

#include "PLIRules/WFL/WflAnalysis.h"
#include "PliParse/ParseDriver.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "baselib/NodeArena.h"
#include "servicelib/Crossweb.h"
#include "wfllib/WflReader.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int msgWflJob = 19600;

std::string ProjectFolder() {
    std::string folder = cfg->GetProjectPath().ToConstChar();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

// The translation writes its own OR and NOT signs ("|", "^"): it is parsed
// with those, not with the user's settings or the signs the preprocessor
// would learn (and tell the user about) from the text it was never given.
CpliProgram* ParseTranslation(const String& name) {
    // PLICfg is shared by the whole process, so the three settings are saved as copies, changed
    // for this one parse and put back afterwards.
    PLIConfiguration& settings = *PLICfg;
    const String orSign = settings.GetOr(), notSign = settings.GetNot();
    const bool autodetect = settings.GetBoolOpAutodetect();
    settings.SetOr(String(u"|"));
    settings.SetNot(String(u"^"));
    settings.SetBoolOpAutodetect(false);
    CpliProgram* program = PliParse(0, name.ToConstChar().c_str());
    settings.SetOr(orSign);
    settings.SetNot(notSign);
    settings.SetBoolOpAutodetect(autodetect);
    return program;
}

// The job text, read inside the project folder; false with the fault
// printed.
bool ReadJob(const std::string& job, std::string& text) {
    std::string path;
    // The name is confined before anything is opened, and only the resulting path is read.
    if (!ConfinePath(ProjectFolder(), String(job), path)) {
        std::printf("zvanalyze: %s: the name leaves the project folder\n", job.c_str());
        return false;
    }
    const std::size_t limit = std::size_t(cfg->GetMaxSourceSize());
    const InputResult read = ReadConfinedFile(ProjectFolder(), path, limit, text);
    if (read.fault == InputFault::None) return true;
    std::printf("zvanalyze: %s: %s\n", job.c_str(),
                read.fault == InputFault::Missing ? "missing" : ("not readable: " + InputFaultReason(read, limit)).c_str());
    return false;
}

const char* DecisionKind(const CwflNode& node) {
    switch (node.Kind()) {
    case WflKind::PathName: return "title";
    case WflKind::FileDecl: return "file name";
    case WflKind::NameAttr: return "file title";
    default: return "value";
    }
}

void PrintDecisions(const CwflJob& job) {
    for (const auto& decision : *job.decisions) {
        const CwflNode& node = *decision->node;
        // Gives, for example, decision title at 3:5 resolved: "A", "B"; without values the line
        // ends after the state.
        std::printf("decision %s at %d:%d %s", DecisionKind(node), node.start.line, node.start.column,
                    decision->resolved ? "resolved" : "open");
        for (std::size_t i = 0; i < decision->values.size(); ++i)
            std::printf("%s\"%s\"", i ? ", " : ": ", decision->values[i].c_str());
        std::printf("\n");
    }
}

int ReturnCode() {
    int code = 0;
    // The worst message decides: severity 4 or more gives 2, severity 3 gives 1, anything lower 0.
    // Severities 2, 3 and 1 together give 1.
    for (const ReportedMessage& m : ErrorTable->Messages())
        code = std::max(code, m.severity >= 4 ? 2 : m.severity == 3 ? 1 : 0);
    return code;
}

int RunOneJob(const std::string& job, PrintMessagesFn print) {
    ResetRunState();
    ResetAnalysisState();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    std::string text;
    // The fault is already printed, so the job ends here without a return code line.
    if (!ReadJob(job, text)) return 2;
    WflReadResult read = ReadWflJob(text);
    if (!read.messages.empty()) {
        const int file = FileTable->Register(String(job), String("WFL"));  // numbered from 1
        for (const WflMessage& m : read.messages)
            ErrorTable->Error(FileCoordinate(file - 1, m.line - 1, m.column - 1), msgWflJob, String(m.text));
        print();
        std::printf("return code 1\n");
        return 1;
    }
    WFLAnalysis(read.job.get());
    SetProgram(nullptr);
    std::fflush(stdout);
    if (read.job->decisions) PrintDecisions(*read.job);
    print();
    const int code = ReturnCode();
    std::printf("return code %d\n", code);
    return code;
}

}  // namespace

int RunWflJobs(const std::vector<std::string>& jobs, PrintMessagesFn print) {
    SetWflProgramParser(&ParseTranslation);
    int worst = 0;
    for (const std::string& job : jobs) {
        if (jobs.size() > 1) std::printf("job %s\n", job.c_str());
        // A failed job does not stop the ones after it.
        worst = std::max(worst, RunOneJob(job, print));
    }
    SetWflProgramParser(nullptr);
    return worst;
}
