#include "PLIRules/Impact/ImpactAnalysis.h"

#include "PLIRules/Config/RunSettings.h"
#include "PliFlow/ControlDependence.h"
#include "PliFlow/ControlFlow.h"
#include "PliFlow/MemoryLayout.h"
#include "PliFlow/PliFlow.h"
#include "PliFlow/ReachingDefinitions.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

#include <cstdio>
#include <unordered_map>

namespace {

using gdf::Table;

constexpr int kDataDependence = 0;
constexpr int kControlDependence = 1;
constexpr int msgTooManyDependences = 19232;

// The variable a reference names: the field of a qualified name, the array
// of a subscripted one, the target of a locator.
CNode* BaseVariable(CNode* node) {
    while (node) {
        if (auto* slice = NodeIf<CpliSlice>(node)) node = slice->GetValue();
        else if (auto* of = NodeIf<CpliOf>(node)) node = of->GetField();
        else if (auto* locator = NodeIf<CpliLocator>(node)) node = locator->GetRightPart();
        else return node;
    }
    return nullptr;
}

// Records name nodes that the cross-reference export reported; a node
// without an id has no entity a reader could follow.
bool HasId(CNode* node) { return node && !crossweb::GetCWID(node).isEmpty(); }

// The first constant of an INITIAL, depth first in son order, not inside a
// variable reference (a subscript); null for none.
CNode* FirstInitialConstant(CNode* node) {
    if (!node || NodeIf<CpliVar>(node)) return nullptr;
    if (NodeIf<CpliConst>(node)) return node;
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (CNode* found = FirstInitialConstant(son->Get())) return found;
    return nullptr;
}

void WriteDependency(int type, const DefUseSite& left, const DefUseSite& right, long long leftLocation,
                     long long leftSize, long long rightLocation, long long rightSize) {
    CNode* leftNode = BaseVariable(left.reference);
    CNode* rightNode = BaseVariable(right.reference);
    CNode* leftDeclaration = left.declaration;
    if (!HasId(leftNode) || !HasId(rightNode) || !HasId(leftDeclaration) || !HasId(right.declaration)) return;
    // A value a declaration's INITIAL gives is told by its constant (the
    // declaration itself when it has none), with no declaration on that side.
    if (left.initial) {
        if (CNode* constant = FirstInitialConstant(left.initial)) leftNode = constant;
        leftDeclaration = nullptr;
    }
    GdfDB::AddDependency(type, leftNode, rightNode, leftDeclaration, right.declaration, long(leftLocation),
                         long(leftSize), long(rightLocation), long(rightSize));
}

long WriteDataDependences(ProgDDG_IA& graph) {
    long count = 0;
    while (graph.ComputeSlotWise()) {
        for (const DefUseRelation& r : graph.Relations()) {
            WriteDependency(kDataDependence, *r.definition, *r.use, r.location, r.size, r.location, r.size);
            ++count;
        }
        graph.ResetDefUseRels();
    }
    return count;
}

// The definitions of each dependent statement against the uses of the
// condition it runs under, over the whole program: a definition in a
// procedure depends on what the calls into it depend on.
void WriteControlDependences(CNode* program, const ProgCFGBuilder& builder, const ProgDDG_IA& graph) {
    ProgControlDepInfo dependences(builder);
    if (!dependences.Calculate(PliFlowCfg.controlDependenceLimit))
        ErrorTable->Error(program, msgTooManyDependences, PliFlowCfg.controlDependenceLimit);
    for (const ProgControlDep& d : dependences.WholeProgram()) {
        const auto controlling = graph.SitesAt(d.branch);
        const auto dependent = graph.SitesAt(d.dependent);
        bool assigns = false;
        for (const DefUseSite& a : controlling) assigns |= a.isAssignment;
        for (const DefUseSite& a : controlling) {
            if (assigns && a.isUsage) continue;
            for (const DefUseSite& b : dependent)
                if (b.isAssignment && b.reference != a.reference)
                    WriteDependency(kControlDependence, b, a, b.location, b.size, a.location, a.size);
        }
    }
}

}  // namespace

bool CollectDynamicCalls(DynaCallInfo* calls) {
    calls->Init();
    auto* program = NodeIf<CpliProgram>(GetAnalysedProgram());
    CSequence* decisions = program ? program->GetDecisions() : nullptr;
    if (!decisions) return false;
    for (CSeqIterator it(decisions); it; ++it) {
        auto* decision = NodeIf<CpliDecision>(*it);
        CNode* call = decision && decision->Statement ? decision->Statement->Get() : nullptr;
        if (!call) continue;
        for (CSeqIterator target(decision->GetResolvesTo()); target; ++target) {
            if (NodeIf<CpliCPConst>(*target)) calls->AddNonconstCall(call);
            else if (*target) calls->AddDynaCall(call, *target);
        }
    }
    return true;
}

CNode* ImpactAnalysis(CNode* node) {
    auto* program = NodeIf<CpliProgram>(node);
    if (!program) return node;
    StartRunSettings();
    const std::unique_ptr<MemoryLayout> layout = ComputeIAMemLayout();
    PliFlowCfg.dynamicCalls = false;
    ProgDFAInfo info(program);
    if (PliFlowCfg.dynamicCalls) CollectDynamicCalls(info.GetDynaCallInfo());
    const ProgCFGBuilder& builder = *info.BuildProgCFG();
    ProgDDG_IA graph(builder, *layout);
    GdfDB::OpenTable(int(Table::Dependencies));
    GdfDB::OpenTable(int(Table::Relations));
    std::printf("def-use relations: %ld\n", WriteDataDependences(graph));
    GdfDB::CloseTable(int(Table::Dependencies));
    GdfDB::CloseTable(int(Table::Relations));
    GdfDB::OpenTable(int(Table::Dependencies));
    if (RunCfg->ExportControlDep) {
        std::fputs("Write CD\n", stdout);
        WriteControlDependences(program, builder, graph);
    }
    GdfDB::CloseTable(int(Table::Dependencies));
    Erd->Entities.Add(String(u"VAZ"), cfg->GetSourceEntityName())
        << Attr(String(u"DataDepends"), true, CErdAttr::Boolean);
    info.Reset();
    return node;
}
