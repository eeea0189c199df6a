#include "PLIBind/Crossweb/NextStatements.h"

#include "PLIBind/Crossweb/WalkSupport.h"
#include "PliFlow/ControlFlow.h"
#include "VAZ/Nodes/Nodes.h"
#include "servicelib/Crossweb.h"

#include <vector>

namespace xref {
namespace {

// Sends "nextStat" from `from` to each statement control reaches from vertex
// `start`, looking through END statements and vertices that are no
// statement. Each vertex is entered once, so no cycle of such vertices can
// hold the walk; `direct` says whether `start`'s own arcs are taken as they
// are (a target without a usable position still counts).
class Successors {
public:
    explicit Successors(const ProgCFGBuilder& graph) : graph_(graph), entered_(graph.Nodes().size(), false) {}

    // Only between statements the walk recorded: one in a program wrapped in
    // a generated main procedure (whose statements the walk leaves out) has
    // no entity, and a relation may name no other.
    void From(CNode* from, int vertex) {
        if (!crossweb::Crossweb.HasEntity(from)) return;
        std::fill(entered_.begin(), entered_.end(), false);
        entered_[std::size_t(vertex)] = true;
        Targets(from, vertex, true);
    }

private:
    void Targets(CNode* from, int vertex, bool direct) {
        for (const int arc : graph_.Nodes()[std::size_t(vertex)].outArcs) {
            const int target = graph_.Arcs()[std::size_t(arc)].target;
            CNode* statement = graph_.Nodes()[std::size_t(target)].statement;
            if (!direct && (!statement || !HasValidPosition(statement))) continue;
            if (NodeIf<CpliStatement>(statement) && !NodeIf<CpliEnd>(statement)) {
                CNode* next = Representative(statement);
                if (crossweb::Crossweb.HasEntity(next))
                    crossweb::Crossweb.GenRelation(relationships[rNextStat], from, next);
                continue;
            }
            if (entered_[std::size_t(target)]) continue;
            entered_[std::size_t(target)] = true;
            Targets(from, target, false);
        }
    }

    const ProgCFGBuilder& graph_;
    std::vector<bool> entered_;
};

}  // namespace

void GenNextStatements(CNode* program) {
    ProgDFAInfo info(program);
    const ProgCFGBuilder* graph = info.BuildProgCFG();
    if (!graph) return;
    Successors successors(*graph);
    const std::vector<CFGNode>& vertices = graph->Nodes();
    for (std::size_t vertex = 0; vertex < vertices.size(); ++vertex) {
        CNode* statement = vertices[vertex].statement;
        if (NodeIf<CpliReturn>(statement) || NodeIf<CpliLeave>(statement)) successors.From(statement, int(vertex));
    }
    info.Reset();
}

}  // namespace xref
