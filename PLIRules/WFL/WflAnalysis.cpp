/*
 * Finds the values that can reach a job's decisions by turning the job into a PL/I program and
 * propagating constants through it. The translated text is written to the project folder, parsed
 * by the registered parser and given a control flow graph. Each pending entry of the translation
 * names a line and a data item of a PUT statement there, and the constants found for that item go
 * into the entry's decision.
 */
#include "PLIRules/WFL/WflAnalysis.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Util/TreeWalks.h"
#include "PLIRules/WFL/WflTranslator.h"
#include "PliFlow/ConstantFolding.h"
#include "PliFlow/ConstantPropagation.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Generation/GenExport.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

namespace {

WflProgramParser programParser = nullptr;

constexpr const char16_t* kDumpName = u"Temp/plidump3.pli";

bool WriteProgramText(const std::string& text) {
    OutputFile out;
    if (!out.Open(cfg->GetProjectPath().ToConstChar(), String(kWflProgramName), true)) return false;
    out.Write(text.data(), text.size());
    return out.Commit();
}

// The PUT statements of the program by their first line (from 1).
std::unordered_map<int, CpliPut*> PutsByLine(CpliProgram* program) {
    std::unordered_map<int, CpliPut*> puts;
    if (!program) return puts;
    VisitNodesPostOrder(program, [&](CNode* node) {
        if (auto* put = NodeIf<CpliPut>(node)) puts.emplace(put->NodeStart().Line() + 1, put);
    });
    return puts;
}

CNode* DataItem(CpliPut* put, int item) {
    CSequence* items = put ? put->GetDataList() : nullptr;
    NodeRef* ref = items ? items->First() : nullptr;
    // Items count from 0, so item 2 takes two steps to the third entry; a list that is too short
    // gives null.
    for (int i = 0; ref && i < item; ++i) ref = ref->Next();
    return ref ? ref->Get() : nullptr;
}

// The decision gets the character constants that can reach its item;
// resolved when there is one and nothing else can reach it.
void Resolve(const PendingResolution& pending, const ProgCPInfo* propagation, CNode* item) {
    CDecision& decision = *pending.decision;
    // Cleared ahead of the early returns, so a decision that cannot be judged ends up open and
    // without values.
    decision.values.clear();
    decision.resolved = false;
    if (!propagation || !item) return;
    const LatticeValue value = propagation->ValueOf(item);
    if (value.IsAny() || value.IsUnreached()) return;
    bool constant = false, other = false;
    for (const ConstValue& each : value.Values()) {
        if (each.kind != ConstValue::Characters) {
            other = true;
            continue;
        }
        decision.values.push_back(pending.Accepted(each.text));
        constant = true;
    }
    // Constants 'A' and 'B' give two values and a resolved decision; 'A' beside a constant of
    // another kind still gives its value but leaves the decision open.
    decision.resolved = constant && !other;
}

void WriteProgramDump(CpliProgram* program, const ProgCFGBuilder& graph, const ProgCPInfo& propagation) {
    ProgConstantFolding folding(program, graph, propagation);
    folding.ReplaceExprs();
    folding.ReplaceProcByRetValues();
    GenTreeText(program, kDumpName);
}

}  // namespace

void SetWflProgramParser(WflProgramParser parser) { programParser = parser; }

CwflJob* WFLAnalysis(CwflJob* job) {
    if (!job) return nullptr;
    if (!job->decisions || job->decisions->empty()) {
        std::fputs("No decisions found - skipping.\n", stdout);
        return job;
    }
    const WflTranslation translation = TranslateWflJob(*job);
    std::fputs("Running RODA...\n", stdout);
    std::fflush(stdout);
    // The parser runs only after the text has been committed, so a program left from an earlier
    // run is not taken for this one.
    CpliProgram* program =
        programParser && WriteProgramText(translation.text) ? programParser(String(kWflProgramName)) : nullptr;
    StartRunSettings();
    // Without a program (the translation could not be written or parsed)
    // nothing is known of the values: every decision stays open.
    std::unique_ptr<ProgDFAInfo> info;
    ProgCFGBuilder* graph = nullptr;
    if (program) {
        SetProgram(program);
        PliFlow(program);
        info = std::make_unique<ProgDFAInfo>(program);
        graph = info->BuildProgCFG();
    }
    std::unique_ptr<ProgCPInfo> propagation;
    if (graph) {
        propagation = std::make_unique<ProgCPInfo>(*graph);
        propagation->PropagateConstants();
    }
    std::fputs("Resolving decisions...\n", stdout);
    const auto puts = PutsByLine(program);
    for (const PendingResolution& pending : translation.pending) {
        const auto put = puts.find(pending.line);
        Resolve(pending, propagation.get(), DataItem(put == puts.end() ? nullptr : put->second, pending.item));
    }
    // Folding changes the tree the values were asked of: it comes last.
    if (propagation && RunCfg->DoDump) WriteProgramDump(program, *graph, *propagation);
    std::fputs("Cleaning up...\n", stdout);
    return job;
}
