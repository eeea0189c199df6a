#include "PLIRules/ExecutionPath/ExecutionPath.h"

#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "pliflow/ControlDependence.h"
#include "pliflow/PliFlow.h"
#include "servicelib/Crossweb.h"
#include "servicelib/GdfDB.h"

#include <cstdio>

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

// One unit's dependences into the writer, at most `budget` of them (less
// what they take); false when the budget cut them.
bool WriteUnitDependences(const ProgCFGBuilder& builder, const CFGraphType& graph, ControlDepWriter& writer,
                          long& budget) {
    std::unordered_map<int, int> local;
    local.reserve(graph.vertices.size());
    for (int vertex : graph.vertices) local.emplace(vertex, int(local.size()));
    std::vector<std::vector<int>> successors(graph.vertices.size());
    for (const CFGArc& arc : graph.arcs) {
        const auto from = local.find(arc.source), to = local.find(arc.target);
        if (from != local.end() && to != local.end()) successors[std::size_t(from->second)].push_back(to->second);
    }
    std::vector<ControlDependence> found;
    const bool complete = ComputeControlDependences(successors, budget, found);
    budget -= long(found.size());
    auto statementOf = [&](int vertex) { return builder.Nodes()[std::size_t(graph.vertices[std::size_t(vertex)])].statement; };
    for (const ControlDependence& d : found) {
        CNode* dependent = statementOf(d.dependent);
        CNode* branch = statementOf(d.branch);
        CNode* target = statementOf(successors[std::size_t(d.branch)][std::size_t(d.arc)]);
        if (dependent && branch) writer.Write(dependent, branch, ArcCondition(branch, target));
    }
    return complete;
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
        // A declaration is no place control arrives at for a reader.
        if (!source.statement || !target.statement || NodeIf<CpliDeclare>(target.statement)) continue;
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
    long budget = PliFlowCfg.controlDependenceLimit;
    bool complete = true;
    for (CNode* unit : builder.Units()) {
        const CFGraphType* graph = builder.GetInProcCFGraph(unit);
        if (graph && complete) complete = WriteUnitDependences(builder, *graph, writer, budget);
    }
    if (!complete) ErrorTable->Error(program, msgTooManyDependences, PliFlowCfg.controlDependenceLimit);
    std::printf("control dependences: %ld\n", writer.Written());
    GdfDB::CloseTable(int(Table::ControlFlow));
    GdfDB::CloseTable(int(Table::ControlDependences));
    info.Reset();
    Erd->Entities.Add(String(u"VAZ"), cfg->GetSourceEntityName())
        << Attr(String(u"ControlFlow"), true, CErdAttr::Boolean);
    return program;
}
