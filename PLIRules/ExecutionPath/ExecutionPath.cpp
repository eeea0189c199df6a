#include "PLIRules/ExecutionPath/ExecutionPath.h"

#include "PliFlow/ControlDependence.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "servicelib/Crossweb.h"
#include "servicelib/GdfDB.h"

#include <cstdio>
#include <span>

namespace {

constexpr int msgTooManyDependences = 19232;

using gdf::FlowKind;
using gdf::Table;

bool IsBelow(const CNode* node, const CNode* ancestor) {
    for (const CNode* at = node; at; at = TreeInfo::GetParent(at))
        if (at == ancestor) return true;
    return false;
}

CNode* WithoutCast(CNode* node) {
    auto* cast = NodeIf<CpliCast>(node);
    return cast ? cast->GetSource() : node;
}

// What a branch tests on the arc into `target`: an IF's condition on its
// THEN arc, a WHEN clause itself on the arc into its statement, a DO's
// header on the arc into the group; nothing on the other arcs.
CNode* ArcCondition(CNode* branch, const CNode* target) {
    if (auto* statement = NodeIf<CpliIf>(branch)) {
        CNode* then = statement->GetThen();
        return then && IsBelow(target, then) ? WithoutCast(statement->GetCondition()) : nullptr;
    }
    if (auto* when = NodeIf<CpliWhen>(branch)) {
        CNode* chosen = when->GetStatement();
        return chosen && IsBelow(target, chosen) ? when : nullptr;
    }
    if (auto* group = NodeIf<CpliDo>(branch)) {
        CNode* header = group->GetHeader();
        return header && target != branch && IsBelow(target, branch) ? WithoutCast(header) : nullptr;
    }
    return nullptr;
}

// A statement that a later phase rewrote stands for its source form.
CNode* SourceForm(CNode* node) {
    auto* statement = NodeIf<CpliStatement>(node);
    CNode* prosynthesis = statement ? statement->GetProsynthesis() : nullptr;
    return prosynthesis ? prosynthesis : node;
}

CNode* EnclosingSelect(CNode* node) {
    for (CNode* at = TreeInfo::GetParent(node); at; at = TreeInfo::GetParent(at))
        if (NodeIf<CpliSelect>(at)) return at;
    return node;
}

// Whether the vertex ends the program's paths without being the statement an
// arc of the branch leads to: the program's END after an arm that loops for
// ever is where the other arm ends, not a statement the branch chooses.
bool EndsThePathsBeyondTheArc(const ProgCFGBuilder& builder, const ProgControlDep& d) {
    return d.dependent != d.target && builder.Nodes()[std::size_t(d.dependent)].outArcs.empty();
}

// Each dependence under the condition of its arc; one that a call carries
// into its callee is under the condition of the arc that decides the call.
void WriteDependences(const ProgCFGBuilder& builder, std::span<const ProgControlDep> dependences,
                      ControlDepWriter& writer) {
    auto statementOf = [&](int vertex) { return builder.Nodes()[std::size_t(vertex)].statement; };
    for (const ProgControlDep& d : dependences) {
        if (EndsThePathsBeyondTheArc(builder, d)) continue;
        CNode* dependent = statementOf(d.dependent);
        CNode* branch = statementOf(d.branch);
        if (dependent && branch) writer.Write(dependent, branch, ArcCondition(branch, statementOf(d.target)));
    }
}

}  // namespace

bool ControlDepWriter::Write(CNode* dependent, CNode* branch, CNode* condition) {
    dependent = SourceForm(dependent);
    if (NodeIf<CpliWhen>(branch)) branch = EnclosingSelect(branch);
    branch = SourceForm(branch);
    if (!keys_[dependent].insert(condition ? condition : branch).second) return false;
    GdfDB::AddControlDep(dependent, branch, condition);
    ++written_;
    return true;
}

int ControlFlowKind(const CNode* source, std::size_t outArcs) {
    if (NodeIf<CpliCallStatement>(source)) return int(FlowKind::Call);
    if (outArcs > 1) return int(FlowKind::Branch);
    if (NodeIf<CpliGoto>(source)) return int(FlowKind::Jump);
    return int(FlowKind::Sequence);
}

void CFTableExport::Add(int kind, const CFGNode& source, const CFGNode& target) {
    GdfDB::AddControlFlow(kind, source.statement, target.statement, nullptr);
}

void ExportInProcExecutionPath(const ProgCFGBuilder& builder, const CFGNode& unit, CFTableExport& table) {
    const CFGraphType* graph = builder.GetInProcCFGraph(unit.statement);
    if (!graph) return;
    std::unordered_map<int, std::size_t> outArcs;
    for (const CFGArc& arc : graph->arcs) ++outArcs[arc.source];
    for (const CFGArc& arc : graph->arcs) {
        const CFGNode& source = builder.Nodes()[std::size_t(arc.source)];
        const CFGNode& target = builder.Nodes()[std::size_t(arc.target)];
        table.Add(ControlFlowKind(source.statement, outArcs[arc.source]), source, target);
        // A declaration is no place control arrives at for a reader, nor is
        // the DECLARE statement that holds it.
        if (!source.statement || !target.statement || NodeIf<CpliDeclare>(target.statement) ||
            NodeIf<CpliDeclareStatement>(target.statement))
            continue;
        const String id = GdfDB::GetRestoredCWID(crossweb::Crossweb.CreateCWID(source.statement));
        crossweb::Crossweb.GenAttr(SourceForm(target.statement), String(u"ArcId"), id);
    }
}

CpliProgram* ExportExecutionPath(CpliProgram* program) {
    if (!program) return program;
    ProgDFAInfo info(program);
    const ProgCFGBuilder& builder = *info.BuildProgCFG();
    GdfDB::OpenTable(int(Table::ControlFlow));
    GdfDB::OpenTable(int(Table::ControlDependences));
    std::printf("node count: %d\n", int(builder.Nodes().size()));
    ControlDepWriter writer;
    ProgControlDepInfo dependences(builder);
    if (!dependences.Calculate(PliFlowCfg.controlDependenceLimit))
        ErrorTable->Error(program, msgTooManyDependences, PliFlowCfg.controlDependenceLimit);
    WriteDependences(builder, dependences.WholeProgram(), writer);
    std::printf("control dependences: %ld\n", writer.Written());
    GdfDB::CloseTable(int(Table::ControlFlow));
    GdfDB::CloseTable(int(Table::ControlDependences));
    info.Reset();
    Erd->Entities.Add(String(u"VAZ"), cfg->GetSourceEntityName())
        << Attr(String(u"ControlFlow"), true, CErdAttr::Boolean);
    return program;
}
