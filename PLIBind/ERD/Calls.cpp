// Calls, fetches, builtin subroutines and EXEC statements met by the
// statement walk: "Calls"/"Fetchs" relations for fixed targets, decisions for
// targets known only at run time, the environment flags, and the embedded
// languages' own records.
#include "PLIBind/ERD/BindState.h"
#include "PliEval/CallTargets.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/ErrorTable.h"
#include "baselib/GetProc.h"

namespace {

using namespace bind;

constexpr int kSynthetic = 6;
constexpr int kOmitted = 7;
constexpr int kMissingModuleProcedure = 5949;

// Collects in metrics.envFlags, which AppendEnvFlags writes out as EnvFlags.
const String kImsMarker(u"+IMSC");

// The two relation names of one statement type: the first for a target fixed in the source, the
// second for one known only at run time.
struct CallKind {
    const char16_t* fixed;     // relation to a PROGRAMENTRY
    const char16_t* decision;  // relation to a DECISION
};
constexpr CallKind kCall{u"Calls", u"CallsDecision"};
constexpr CallKind kFetch{u"Fetchs", u"FetchsDecision"};

// The search before the append keeps the marker single however many PLITDLI calls are met; both
// CallStep and BuiltinSubroutineStep come here.
void AddImsMarker() {
    if (metrics.envFlags.IndexOf(kImsMarker) < 0) metrics.envFlags += kImsMarker;
}

// Links the current program to a DECISION that stands for the unknown target. For a call through
// variable X in program P the entity's AKA is "P.Calls.X" and its VariableName is "X".
void WriteDecision(const String& decision, CNode* variable, const String& variableText, const CallKind& kind) {
    const String kDecision(u"DECISION");
    String aka = programName;
    aka += u".Calls.";
    aka += variableText;
    Erd->Entities.AddProduced(kDecision, decision)
        << Attr(u"CWID", CwidValue(decision, kDecision, String(u"CWID"), variable), CErdAttr::Text)
        << Attr(u"PortId", CwidValue(decision, kDecision, String(u"PortId"), variable), CErdAttr::Text)
        << Attr(u"DecisionType", u"PROGRAMENTRY", CErdAttr::Text) << Attr(u"AKA", aka, CErdAttr::Text)
        << Attr(u"VariableName", variableText, CErdAttr::Text);
    Erd->Relations.Add(String(u"PROGRAM"), programName, kDecision, decision, String(kind.decision));
}

// The entry is named by the target alone, with no program name in front, unlike the AKA of a
// decision.
void WriteFixedTarget(const String& target, const CallKind& kind) {
    const String kEntry(u"PROGRAMENTRY");
    Erd->Entities.Add(kEntry, target);
    Erd->Relations.Add(String(u"PROGRAM"), programName, kEntry, target, String(kind.fixed));
}

// The module procedure's result; 5949 and 0 when the module lacks it.
int CallModule(CNode* node, const char* module, const char* function) {
    using Procedure = int(CNode*);
    // The procedure is looked up at run time, so a module that lacks it costs one error at the
    // node and the walk goes on. ExecStep ignores the result.
    if (auto* procedure = GetProcAs<Procedure>(module, function)) return procedure(node);
    ErrorTable->Error(node, kMissingModuleProcedure, function, module);
    return 0;
}

// The EXTERNAL('name') of a fetched name, without its quotes; empty when none is written.
String ExternalNameOf(CNode* fetched) {
    // Either node class can lead to the declaration. With neither, or without a written EXTERNAL
    // name, the result is empty and FetchStep keeps the text it had.
    const CpliDeclare* declaration = nullptr;
    if (auto* var = NodeIf<CpliVar>(fetched)) declaration = var->GetDeclare();
    if (auto* var = NodeIf<CpliVarNode>(fetched)) declaration = var->GetDeclare();
    if (!declaration || !declaration->GetKeyExternalName().Present()) return String();
    const String name = declaration->GetExternalName();
    // 'ABC' with its quotes has length 5, so three characters are taken from index 1: ABC. A text
    // shorter than 2 cannot hold both quotes and gives an empty result.
    return name.len() >= 2 ? name.Substr(1, name.len() - 2) : String();
}

}  // namespace

namespace bind {

// Splits on the declaration of the called reference: a control constant may give a fixed "Calls"
// relation, anything else becomes a decision. An expression that is not a CpliVar has no
// declaration, so it gets its decision and leaves at the null test below.
void CallStep(CpliCall* call, NodeRef* ref) {
    CpliExpr* called = call->GetValue();
    auto* var = NodeIf<CpliVar>(called);
    CpliDeclare* declaration = var ? var->GetDeclare() : nullptr;
    auto* constant = NodeIf<CpliControlDeclare>(declaration);
    if (!constant) {
        const String decision = ValueText(call);
        const String variableText = ValueText(called);
        // The entity first: it gives the variable the id the decision node keeps.
        if (FullDetail()) WriteDecision(decision, called, variableText, kCall);
        // Recorded at every detail level; only the entity and relation above depend on full
        // detail.
        RecordDecision(ref, &call->Value, String(u"PROGRAMENTRY"), decision);
    }
    if (!declaration) return;
    if (constant && constant->Repr == String(u"PLITDLI")) AddImsMarker();
    // Counts calls through variables too: what matters is only that the declaration is not
    // external.
    if (!declaration->external) ++metrics[InnerCallStatementsNum];
    // `var` cannot be null past the first test, since `constant` was reached through its
    // declaration.
    if (!constant || walk.entryTypeFlag || var->GetAttribute(kSynthetic) || var->GetAttribute(kOmitted)) return;
    if (ReachesAnotherProgram(constant) && FullDetail()) WriteFixedTarget(constant->Repr, kCall);
}

void BuiltinSubroutineStep(CpliBuiltinSubroutine* call) {
    if (call->description == CpliBuiltinSubroutine::PLITDLI) AddImsMarker();
}

// With a TITLE, the title is the single target and the procedure list is not looked at; without
// one, each listed procedure is a target of its own.
void FetchStep(CpliFetch* fetch, NodeRef* ref) {
    const bool titled = fetch->GetTitle() != nullptr;
    CSequence* list = titled ? new CSequence(fetch->GetTitle()) : fetch->GetProcedures();
    for (CSeqIterator it(list); it; ++it) {
        CNode* fetched = VariableOf(*it);
        String variableText = ValueText(fetched);
        const String decision = ValueText(fetch);
        // The EXTERNAL name replaces the written one: a fetched X declared EXTERNAL('ABC') is
        // recorded as ABC, in a decision's VariableName as well as in a fixed target. A TITLE is
        // taken as it stands.
        if (!titled)
            if (String external = ExternalNameOf(fetched); !external.isEmpty()) variableText = external;
        if (IsVariable(fetched)) {
            if (FullDetail()) WriteDecision(decision, fetched, variableText, kFetch);
            RecordDecision(ref, it.Ref(), String(u"PROGRAMENTRY"), decision);
        } else if (FullDetail()) {
            WriteFixedTarget(variableText, kFetch);
        }
    }
}

// The CICS flag is set at every detail level because AppendEnvFlags reads it later; the language
// modules are called only at full detail.
void ExecStep(CpliExec* exec) {
    if (exec->type == CpliExec::etCICS) {
        walk.execCics = true;
        if (FullDetail()) CallModule(exec, "CICS", "GenerateERDForCICS");
    }
    if (exec->type == CpliExec::etSQL && FullDetail()) CallModule(exec, "SQL", "ERDGeneration");
}

// Appends to what the walk gathered, so the order is the IMS marker, "+CICS", then the macro
// flags. It changes metrics.envFlags itself: a second use without a Reset between would repeat the
// flags. With no flags at all the attribute is left out.
void AppendEnvFlags(CErdEntity& program) {
    if (walk.execCics && PLICfg->GetPreludeFilename() == String(u"dfheib.plinc")) metrics.envFlags += u"+CICS";
    metrics.envFlags += GetMacroEnvFlags();
    if (!metrics.envFlags.isEmpty()) program << Attr(u"EnvFlags", metrics.envFlags, CErdAttr::Text);
}

}  // namespace bind
