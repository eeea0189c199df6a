#include "PliFlow/ControlFlow.h"

#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/PointerMap.h"
#include "cicslib/CICSModel.h"
#include "servicelib/ErdPorts.h"
#include "sqllib/SQLModel.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int msgGraphTooLarge = 19231;
constexpr int kNone = -1;

// What the first pass learns of a vertex beyond what the graph shows.
struct VertexInfo {
    CNode* procedure = nullptr;  // the nearest procedure (an ON-unit's too)
    int innermostDo = kNone;     // the DO group that holds it, in its unit
};

// Where LEAVE and ITERATE of a DO group go.
struct LoopExits {
    int leave = kNone;
    int iterate = kNone;
};

// A flow statement waiting for its vertex, with its place in the nesting.
struct Placement {
    CNode* statement;
    CNode* unit;
    CNode* procedure;
    int innermostDo;
};

// A statement waiting for its arcs, with where control goes after it.
struct Continuation {
    CNode* statement;
    int next;
};

// Each vertex's list of target vertices, all lists in one store, each a
// chain through it (no block a vertex). A list keeps the order of its adds
// and holds a target once.
class ArcLists {
public:
    void Reset(std::size_t vertices) {
        head_.assign(vertices, kNone);
        tail_.assign(vertices, kNone);
        links_.clear();
    }
    template <class F>
    void ForEach(int vertex, F&& f) const {
        for (int link = head_[std::size_t(vertex)]; link != kNone; link = links_[std::size_t(link)].next)
            f(links_[std::size_t(link)].target);
    }
    bool Contains(int vertex, int target) const {
        for (int link = head_[std::size_t(vertex)]; link != kNone; link = links_[std::size_t(link)].next)
            if (links_[std::size_t(link)].target == target) return true;
        return false;
    }
    // Appends `target` to the vertex's list unless it is there.
    void Add(int vertex, int target) {
        if (Contains(vertex, target)) return;
        const int link = static_cast<int>(links_.size());
        links_.push_back({target, kNone});
        int& tail = tail_[std::size_t(vertex)];
        if (tail == kNone)
            head_[std::size_t(vertex)] = link;
        else
            links_[std::size_t(tail)].next = link;
        tail = link;
    }
    // Empties the vertex's list (its links stay unused in the store).
    void Clear(int vertex) { head_[std::size_t(vertex)] = tail_[std::size_t(vertex)] = kNone; }

private:
    struct Link {
        int target;
        int next;
    };
    std::vector<int> head_, tail_;
    std::vector<Link> links_;
};

bool IsIterative(CpliDo* group) {
    CpliDoHeader* header = group->GetHeader();
    return header && header->type != CpliDoHeader::dtSIMPLE;
}

bool IsEndless(CpliDo* group) {
    CpliDoHeader* header = group->GetHeader();
    return header && header->type == CpliDoHeader::dtINFINITE;
}

// A BEGIN block: every block but procedures, packages and the program block.
bool IsBeginBlock(CNode* node) {
    return NodeIf<CpliBlock>(node) && !NodeIf<CpliProcedure>(node) && !NodeIf<CpliPackage>(node) &&
           !NodeIf<CpliProgramBlock>(node);
}

// The statement a label constant names; null for anything else (a label
// variable, a subscripted label).
// The label or entry constant a reference names; null for anything else.
CpliControlDeclare* ControlDeclarationOf(CNode* reference) {
    CpliDeclare* declare = NodeIf<CpliDeclare>(reference);
    if (auto* constant = NodeIf<CpliControlConst>(reference)) declare = constant->GetValue();
    else if (auto* var = NodeIf<CpliVar>(reference)) declare = var->GetDeclare();
    else if (auto* name = NodeIf<CpliVarNode>(reference)) declare = name->GetDeclare();
    else if (auto* mark = NodeIf<CpliLabel>(reference)) declare = mark->GetDeclare();
    return NodeIf<CpliControlDeclare>(declare);
}

bool HasLabel(CNode* statement) {
    auto* s = NodeIf<CpliStatement>(statement);
    if (!s) return false;
    for (CSeqIterator it(s->GetLabelMarks()); it; ++it)
        if (NodeIf<CpliLabel>(*it)) return true;
    return false;
}

// The entry a call reaches when it names an internal entry constant.
CpliEntry* InternalEntryOf(CNode* call) {
    CNode* callee = call;
    if (auto* statement = NodeIf<CpliCallStatement>(call)) callee = statement->GetCall();
    if (auto* reference = NodeIf<CpliCall>(callee)) callee = reference->GetValue();
    CpliControlDeclare* control = ControlDeclarationOf(callee);
    return control ? NodeIf<CpliEntry>(control->GetImplementation()) : nullptr;
}

String Upper(String text) { return text.Upper(); }

// Every command of an EXEC CICS statement, every statement of an EXEC SQL.
std::vector<CNode*> EmbeddedNodes(CNode* exec, int mark) {
    std::vector<CNode*> found;
    ForEachEmbeddedNode(exec, mark, [&](CNode& node) {
        found.push_back(&node);
        return 0;
    });
    return found;
}

bool IsExec(CNode* statement, CpliExec::ExecType type) {
    auto* exec = NodeIf<CpliExec>(statement);
    return exec && exec->type == type;
}

// EXEC CICS RETURN, XCTL and ABEND give control back to CICS for good.
bool EndsTask(CNode* statement) {
    if (!IsExec(statement, CpliExec::etCICS)) return false;
    for (CNode* node : EmbeddedNodes(statement, CCICSCommand::ClassMark())) {
        const String& command = static_cast<CCICSCommand*>(node)->Command;
        if (command == String(u"RETURN") || command == String(u"XCTL") || command == String(u"ABEND")) return true;
    }
    return false;
}

}  // namespace

struct ProgCFGBuilder::Graph {
    std::vector<CFGNode> nodes;
    std::vector<CFGArc> arcs;
    PointerMap<int> vertexOf;  // no allocation per vertex
    std::vector<CNode*> units;
    // The units' own graphs are made when first asked for (from `local`, the
    // arcs within the units): the successor relations never ask.
    ArcLists local;
    // The arc numbers the vertices' out-arcs and in-arcs view.
    std::vector<int> outArcNumbers, inArcNumbers;
    std::once_flag unitGraphsMade;
    std::unordered_map<const CNode*, CFGraphType> unitGraphs;
};

namespace {

class GraphMaker {
public:
    GraphMaker(ProgCFGBuilder::Graph& graph, int limit, const DynaCallInfo* dynamicCalls)
        : graph_(graph), limit_(limit), dynamicCalls_(dynamicCalls) {}

    bool Make(CNode* program) {
        auto* root = NodeIf<CpliProgram>(program);
        CpliProgramBlock* block = root ? root->GetProgramBlock() : nullptr;
        if (!block) return true;
        if (!PlaceVertices(block)) return false;
        LinkUnits();
        LinkEmbeddedHandlers();
        LinkCalls();
        WriteProgramArcs();
        graph_.local = std::move(local_);
        return true;
    }

private:
    // --- vertices -----------------------------------------------------------

    int Vertex(const CNode* statement) const {
        const int* found = statement ? graph_.vertexOf.Find(statement) : nullptr;
        return found ? *found : kNone;
    }

    // The vertex of a statement not placed before (kNone for a shared node
    // met again), or false when the graph would pass its limit.
    bool AddVertex(const Placement& at, int& vertex) {
        if (static_cast<int>(graph_.nodes.size()) >= limit_) return false;
        const int number = static_cast<int>(graph_.nodes.size());
        vertex = kNone;
        if (!graph_.vertexOf.FindOrInsert(at.statement, number).second) return true;  // shared node
        graph_.nodes.push_back(CFGNode{at.statement, at.unit, {}, {}});
        info_.push_back(VertexInfo{at.procedure, at.innermostDo});
        vertex = number;
        return true;
    }

    // Pre-order over the flow statements, procedures and ON-units becoming
    // units of their own.
    bool PlaceVertices(CpliProgramBlock* block) {
        // Room for as many vertices as the last graph had: programs analysed
        // one after another are alike, and a table grown from empty copies
        // itself over again.
        static std::atomic<std::size_t> lastCount{0};
        graph_.vertexOf.Reserve(lastCount.load(std::memory_order_relaxed));
        graph_.nodes.reserve(lastCount.load(std::memory_order_relaxed));
        const bool placed = PlaceAll(block);
        lastCount.store(graph_.nodes.size(), std::memory_order_relaxed);
        return placed;
    }

    bool PlaceAll(CpliProgramBlock* block) {
        std::vector<Placement> pending;
        std::vector<CNode*> containers{block};
        while (!containers.empty()) {  // the program block and packages
            CNode* container = containers.back();
            containers.pop_back();
            std::vector<CNode*> found;
            for (CSeqIterator it(NodeAs<CpliCompound>(container)->GetBody()); it; ++it) {
                if (NodeIf<CpliPackage>(*it)) containers.push_back(*it);
                else if (NodeIf<CpliProcedure>(*it)) found.push_back(*it);
            }
            for (auto p = found.rbegin(); p != found.rend(); ++p) pending.push_back({*p, *p, *p, kNone});
        }
        while (!pending.empty()) {
            Placement at = pending.back();
            pending.pop_back();
            if (!at.statement) continue;
            int self = kNone;
            if (!AddVertex(at, self)) return false;
            if (self == kNone) continue;
            if (at.statement == at.unit) graph_.units.push_back(at.unit);
            // An ENTRY's labels are entry names, no jump targets.
            if (HasLabel(at.statement) && !NodeIf<CpliEntry>(at.statement)) AddLabelled(self);
            if (NodeIf<CpliProcedure>(at.statement)) ProcedureEnd(at.statement);
            PushSons(at, self, pending);
        }
        return true;
    }

    void AddLabelled(int vertex) {
        labelled_.push_back(vertex);
        for (CSeqIterator it(NodeAs<CpliStatement>(graph_.nodes[vertex].statement)->GetLabelMarks()); it; ++it)
            if (auto* label = NodeIf<CpliLabel>(*it); label && label->GetDeclare()) labelOwner_[label->GetDeclare()] = vertex;
    }

    // The statement a label constant names; kNone for anything else (a
    // label variable, a subscripted label).
    int LabelTarget(CNode* reference) const {
        const auto found = labelOwner_.find(ControlDeclarationOf(reference));
        return found == labelOwner_.end() ? kNone : found->second;
    }

    // Remembers a procedure's END: where RETURN goes and calls come back from.
    void ProcedureEnd(CNode* procedure) {
        CSequence* body = NodeAs<CpliCompound>(procedure)->GetBody();
        NodeRef* last = body ? body->Last() : nullptr;
        if (last && NodeIf<CpliEnd>(last->Get())) procedureEnds_[procedure] = last->Get();
    }

    void PushSons(const Placement& at, int self, std::vector<Placement>& pending) {
        CNode* s = at.statement;
        // Sons pushed, then turned round, so that they are taken in order.
        const std::size_t first = pending.size();
        auto inside = [&](CNode* son, int innermostDo) { pending.push_back({son, at.unit, at.procedure, innermostDo}); };
        if (auto* on = NodeIf<CpliOn>(s)) {
            if (CNode* unit = on->GetUnit()) pending.push_back({unit, unit, at.procedure, kNone});
        } else if (auto* branch = NodeIf<CpliIf>(s)) {
            inside(branch->GetThen(), at.innermostDo);
            inside(branch->GetElse(), at.innermostDo);
        } else if (auto* select = NodeIf<CpliSelect>(s)) {
            for (CSeqIterator it(select->GetWhens()); it; ++it) {
                if (auto* when = NodeIf<CpliWhen>(*it)) {
                    inside(when, at.innermostDo);
                    inside(when->GetStatement(), at.innermostDo);
                }
            }
            for (CSeqIterator it(select->GetBody()); it; ++it) inside(*it, at.innermostDo);
        } else if (NodeIf<CpliDo>(s) || IsBeginBlock(s) || NodeIf<CpliProcedure>(s)) {
            const int innermostDo = NodeIf<CpliDo>(s) ? self : NodeIf<CpliProcedure>(s) ? kNone : at.innermostDo;
            for (CSeqIterator it(NodeAs<CpliCompound>(s)->GetBody()); it; ++it) {
                if (NodeIf<CpliProcedure>(*it)) {
                    pending.push_back({*it, *it, *it, kNone});
                    enclosing_[*it] = at.procedure;
                }
                else if (NodeIf<CpliStatement>(*it)) inside(*it, innermostDo);
            }
        }
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    }

    // --- arcs within units --------------------------------------------------

    void Local(int source, int target) {
        if (source == kNone || target == kNone) return;
        local_.Add(source, target);
    }

    // The vertex that starts the statements of a body from `slot` on: nested
    // procedures are stepped over; `after` when none is left.
    int FirstFlowFrom(NodeRef* slot, int after) const {
        for (; slot; slot = slot->Next()) {
            CNode* statement = slot->Get();
            if (!statement || NodeIf<CpliProcedure>(statement)) continue;
            const int vertex = Vertex(statement);
            if (vertex != kNone) return vertex;
        }
        return after;
    }

    // Queues the statements of a body, each continuing into the next.
    void QueueBody(CSequence* body, int after, std::vector<Continuation>& pending) {
        const std::size_t first = pending.size();
        for (NodeRef* slot = body ? body->First() : nullptr; slot; slot = slot->Next()) {
            CNode* statement = slot->Get();
            if (!statement || NodeIf<CpliProcedure>(statement) || Vertex(statement) == kNone) continue;
            pending.push_back({statement, FirstFlowFrom(slot->Next(), after)});
        }
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    }

    void LinkUnits() {
        local_.Reset(graph_.nodes.size());
        std::vector<Continuation> pending;
        for (auto u = graph_.units.rbegin(); u != graph_.units.rend(); ++u) pending.push_back({*u, kNone});
        while (!pending.empty()) {
            const Continuation c = pending.back();
            pending.pop_back();
            Link(c, pending);
        }
    }

    // Out-arcs of one statement; the statements it holds are queued.
    void Link(const Continuation& c, std::vector<Continuation>& pending) {
        CNode* s = c.statement;
        const int self = Vertex(s);
        if (self == kNone) return;
        if (NodeIf<CpliProcedure>(s)) {
            CSequence* body = NodeAs<CpliCompound>(s)->GetBody();
            Local(self, FirstFlowFrom(body ? body->First() : nullptr, kNone));
            QueueBody(body, kNone, pending);
        } else if (auto* group = NodeIf<CpliDo>(s)) {
            LinkDo(group, self, c.next, pending);
        } else if (IsBeginBlock(s)) {
            CSequence* body = NodeAs<CpliCompound>(s)->GetBody();
            Local(self, FirstFlowFrom(body ? body->First() : nullptr, c.next));
            QueueBody(body, c.next, pending);
        } else if (auto* select = NodeIf<CpliSelect>(s)) {
            LinkSelect(select, self, c.next, pending);
        } else if (auto* branch = NodeIf<CpliIf>(s)) {
            for (CNode* arm : {static_cast<CNode*>(branch->GetThen()), static_cast<CNode*>(branch->GetElse())}) {
                if (Vertex(arm) == kNone) {
                    Local(self, c.next);
                    continue;
                }
                Local(self, Vertex(arm));
                pending.push_back({arm, c.next});
            }
        } else if (auto* on = NodeIf<CpliOn>(s)) {
            Local(self, c.next);
            if (on->GetUnit()) pending.push_back({on->GetUnit(), kNone});
        } else if (auto* jump = NodeIf<CpliGoto>(s)) {
            LinkGoto(jump, self);
        } else if (auto* leave = NodeIf<CpliLeave>(s)) {
            Local(self, Loop(leave->GetLabel(), self).leave);
        } else if (auto* iterate = NodeIf<CpliIterate>(s)) {
            Local(self, Loop(iterate->GetLabel(), self).iterate);
        } else if (NodeIf<CpliReturn>(s)) {
            const auto end = procedureEnds_.find(info_[self].procedure);
            if (end != procedureEnds_.end()) Local(self, Vertex(end->second));
        } else if (NodeIf<CpliStop>(s) || NodeIf<CpliExit>(s) || EndsTask(s)) {
            // the program ends here
        } else {
            Local(self, c.next);
        }
    }

    void LinkDo(CpliDo* group, int self, int next, std::vector<Continuation>& pending) {
        CSequence* body = group->GetBody();
        const bool iterative = IsIterative(group);
        const int after = iterative ? self : next;
        Local(self, FirstFlowFrom(body ? body->First() : nullptr, after));
        if (iterative && !IsEndless(group)) Local(self, next);
        NodeRef* last = body ? body->Last() : nullptr;
        const int end = last && NodeIf<CpliEnd>(last->Get()) ? Vertex(last->Get()) : kNone;
        loops_[self] = LoopExits{next, iterative ? self : end != kNone ? end : next};
        QueueBody(body, after, pending);
    }

    void LinkSelect(CpliSelect* select, int self, int next, std::vector<Continuation>& pending) {
        CSequence* body = select->GetBody();
        const int end = FirstFlowFrom(body ? body->First() : nullptr, next);
        std::vector<int> clauses;
        for (CSeqIterator it(select->GetWhens()); it; ++it)
            if (NodeIf<CpliWhen>(*it) && Vertex(*it) != kNone) clauses.push_back(Vertex(*it));
        Local(self, clauses.empty() ? end : clauses.front());
        for (std::size_t i = 0; i < clauses.size(); ++i) {
            auto* when = NodeAs<CpliWhen>(graph_.nodes[clauses[i]].statement);
            CNode* statement = when->GetStatement();
            if (Vertex(statement) != kNone) {
                Local(clauses[i], Vertex(statement));
                pending.push_back({statement, end});
            } else {
                Local(clauses[i], end);
            }
            // OTHERWISE has no conditions; after the last WHEN nothing is
            // chosen and ERROR ends the program.
            if (when->GetConditions() && i + 1 < clauses.size()) Local(clauses[i], clauses[i + 1]);
        }
        QueueBody(body, next, pending);
    }

    // LEAVE and ITERATE: the named group, or the innermost one.
    LoopExits Loop(CNode* label, int self) const {
        const int group = label ? LabelTarget(label) : info_[self].innermostDo;
        const auto found = loops_.find(group);
        return found == loops_.end() ? LoopExits{} : found->second;
    }

    void LinkGoto(CpliGoto* jump, int self) {
        if (ControlDeclarationOf(jump->GetLabel())) {  // a label constant
            Local(self, LabelTarget(jump->GetLabel()));
            return;
        }
        // Through a label variable: any labelled statement of the procedures
        // that enclose the GOTO may be the target.
        std::unordered_set<const CNode*> visible;
        for (CNode* p = info_[self].procedure; p; p = Enclosing(p)) visible.insert(p);
        for (int v : labelled_)
            if (visible.count(info_[v].procedure)) Local(self, v);
    }

    CNode* Enclosing(CNode* procedure) const {
        const auto found = enclosing_.find(procedure);
        return found == enclosing_.end() ? nullptr : found->second;
    }

    // --- embedded handlers --------------------------------------------------

    // EXEC CICS HANDLE CONDITION/AID/ABEND name labels that any later CICS
    // command may go to, EXEC SQL WHENEVER ... GO TO labels that any later
    // SQL statement may go to. Which command raises what is not known here,
    // so every EXEC of the language may go to every such label.
    void LinkEmbeddedHandlers() {
        std::vector<int> sqlExecs, cicsExecs, sqlTargets, cicsTargets;
        for (int v = 0; v < static_cast<int>(graph_.nodes.size()); ++v) {
            auto* exec = NodeIf<CpliExec>(graph_.nodes[v].statement);
            if (!exec) continue;
            CNode* statement = exec;
            if (exec->type == CpliExec::etSQL) {
                sqlExecs.push_back(v);
                for (CNode* node : EmbeddedNodes(statement, CSQLStatement::ClassMark())) {
                    const auto& sql = static_cast<const CSQLStatement&>(*node);
                    if (sql.Verb == String(u"WHENEVER") && !sql.Target.isEmpty()) AddTarget(sqlTargets, LabelNamed(sql.Target));
                }
            } else if (exec->type == CpliExec::etCICS) {
                cicsExecs.push_back(v);
                for (CNode* node : EmbeddedNodes(statement, CCICSCommand::ClassMark())) {
                    if (!static_cast<CCICSCommand*>(node)->Command.view().starts_with(u"HANDLE")) continue;
                    for (NodeRef* option = node->FirstSon(); option; option = option->Next())
                        if (auto* o = dynamic_cast<CCICSOption*>(option->Get()); o && !o->Text.isEmpty())
                            AddTarget(cicsTargets, HandlerTarget(*o));
                }
            }
        }
        for (int v : sqlExecs)
            for (int target : sqlTargets) Local(v, target);
        for (int v : cicsExecs)
            for (int target : cicsTargets) Local(v, target);
    }

    // A HANDLE option's label: its resolved argument, else the label of
    // that name (an argument the name resolution did not reach).
    int HandlerTarget(const CCICSOption& option) const {
        const int resolved = LabelTarget(option.Argument.Get());
        return resolved != kNone ? resolved : LabelNamed(option.Text.Strip());
    }

    static void AddTarget(std::vector<int>& targets, int vertex) {
        if (vertex != kNone && std::find(targets.begin(), targets.end(), vertex) == targets.end())
            targets.push_back(vertex);
    }

    // The statement labelled `name`, found by name (SQL names its labels as
    // text); the first in tree order.
    int LabelNamed(const String& name) const {
        const String wanted = Upper(name);
        for (int v : labelled_) {
            auto* s = NodeAs<CpliStatement>(graph_.nodes[v].statement);
            for (CSeqIterator it(s->GetLabelMarks()); it; ++it)
                if (auto* label = NodeIf<CpliLabel>(*it); label && label->GetDeclare() && Upper(label->GetLabelName()) == wanted)
                    return v;
        }
        return kNone;
    }

    // --- calls --------------------------------------------------------------

    // The vertex an internal call enters and the callee's END.
    struct CallTarget {
        int entry;
        int end;
    };

    CallTarget TargetOf(CpliEntry* entry) const {
        CpliProcedure* procedure = entry->GetProcedure();
        if (!procedure) return {kNone, kNone};
        const int start = procedure->GetMainEntry() == entry ? Vertex(procedure) : Vertex(entry);
        const auto end = procedureEnds_.find(procedure);
        return {start, end == procedureEnds_.end() ? kNone : Vertex(end->second)};
    }

    // The internal calls a vertex's own expressions make (not those of the
    // statements it holds).
    std::vector<std::pair<CNode*, CpliEntry*>> CallsOf(CNode* statement) const {
        std::vector<std::pair<CNode*, CpliEntry*>> calls;
        std::vector<CNode*>& pending = callsPending_;  // empty between calls, its room kept
        // Sons pushed, then turned round, so that they are visited in chain order.
        auto pushSons = [&](CNode* node) {
            const std::size_t first = pending.size();
            for (NodeRef* son = node->FirstSon(); son; son = son->Next())
                if (CNode* n = son->Get(); n && !NodeIf<CpliStatement>(n) && !NodeIf<CpliWhen>(n) && !NodeIf<CpliDeclare>(n))
                    pending.push_back(n);
            std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
        };
        if (CpliEntry* entry = NodeIf<CpliCallStatement>(statement) ? InternalEntryOf(statement) : nullptr)
            calls.emplace_back(statement, entry);
        pushSons(statement);
        while (!pending.empty()) {
            CNode* node = pending.back();
            pending.pop_back();
            if (NodeIf<CpliCall>(node) && !NodeIf<CpliBuiltinCall>(node)) {
                if (CpliEntry* entry = InternalEntryOf(node)) calls.emplace_back(node, entry);
                else AddDynamicCalls(statement, node, calls);
            }
            pushSons(node);
        }
        return calls;
    }

    // The internal targets recorded for a call through a variable. The CALL
    // statement itself enters them (losing its sequence arc) only when no
    // other target is possible.
    void AddDynamicCalls(CNode* statement, CNode* call, std::vector<std::pair<CNode*, CpliEntry*>>& calls) const {
        if (!dynamicCalls_) return;
        bool onlyInternal = !dynamicCalls_->HasNonconstTarget(call);
        const std::size_t first = calls.size();
        for (CNode* target : dynamicCalls_->Targets(call)) {
            if (CpliEntry* entry = InternalEntryOf(target)) calls.emplace_back(call, entry);
            else onlyInternal = false;
        }
        auto* callStatement = NodeIf<CpliCallStatement>(statement);
        if (onlyInternal && callStatement && callStatement->GetCall() == call)
            for (std::size_t i = first; i < calls.size(); ++i) calls[i].first = statement;
    }

    // A vertex's program arcs: its arcs within its unit until a call
    // changes them (few do, so only those are copied).
    template <class F>
    void ForEachProgramArc(int v, F&& f) const {
        (changed_[std::size_t(v)] ? program_ : local_).ForEach(v, f);
    }
    void MarkChanged(int v) {
        if (changed_[std::size_t(v)]) return;
        local_.ForEach(v, [&](int target) { program_.Add(v, target); });
        changed_[std::size_t(v)] = 1;
    }

    void LinkCalls() {
        program_.Reset(graph_.nodes.size());
        changed_.assign(graph_.nodes.size(), 0);
        for (int v = 0; v < static_cast<int>(graph_.nodes.size()); ++v) {
            CNode* statement = graph_.nodes[v].statement;
            if (NodeIf<CpliProcedure>(statement)) continue;
            for (const auto& [call, entry] : CallsOf(statement)) {
                const CallTarget target = TargetOf(entry);
                if (target.entry == kNone) continue;
                MarkChanged(v);
                // A CALL statement goes into its callee; a function reference
                // may not be evaluated, so its statement keeps its own arcs.
                if (call == statement) program_.Clear(v);
                program_.Add(v, target.entry);
                if (target.end == kNone) continue;
                MarkChanged(target.end);
                local_.ForEach(v, [&](int after) { program_.Add(target.end, after); });
            }
        }
    }

    // The arcs numbered vertex by vertex; each vertex's out-arcs and in-arcs
    // are runs of one list each.
    void WriteProgramArcs() {
        const std::size_t count = graph_.nodes.size();
        std::vector<int> inStart(count + 1, 0);
        std::size_t arcs = 0;
        for (int v = 0; v < static_cast<int>(count); ++v) {
            ForEachProgramArc(v, [&](int target) {
                ++arcs;
                ++inStart[std::size_t(target) + 1];
            });
        }
        for (std::size_t v = 0; v < count; ++v) inStart[v + 1] += inStart[v];
        graph_.arcs.reserve(arcs);
        graph_.outArcNumbers.resize(arcs);
        graph_.inArcNumbers.resize(arcs);
        std::vector<int> inNext(inStart.begin(), inStart.end() - 1);
        for (int v = 0; v < static_cast<int>(count); ++v) {
            const std::size_t first = graph_.arcs.size();
            ForEachProgramArc(v, [&](int target) {
                const int arc = static_cast<int>(graph_.arcs.size());
                graph_.arcs.push_back({v, target});
                graph_.outArcNumbers[std::size_t(arc)] = arc;
                graph_.inArcNumbers[std::size_t(inNext[std::size_t(target)]++)] = arc;
            });
            graph_.nodes[v].outArcs = std::span<const int>(graph_.outArcNumbers).subspan(first, graph_.arcs.size() - first);
        }
        for (std::size_t v = 0; v < count; ++v)
            graph_.nodes[v].inArcs = std::span<const int>(graph_.inArcNumbers)
                                         .subspan(std::size_t(inStart[v]), std::size_t(inStart[v + 1] - inStart[v]));
    }

    ProgCFGBuilder::Graph& graph_;
    const int limit_;
    const DynaCallInfo* dynamicCalls_;
    std::vector<VertexInfo> info_;
    std::unordered_map<const CNode*, CNode*> procedureEnds_;
    std::unordered_map<const CNode*, CNode*> enclosing_;  // procedure -> its parent
    std::unordered_map<int, LoopExits> loops_;
    std::vector<int> labelled_;  // vertices of labelled statements, in order
    std::unordered_map<const CNode*, int> labelOwner_;  // label declaration -> its statement
    ArcLists local_;    // arcs within the units' flow
    ArcLists program_;  // with calls into callees and back, where changed_
    std::vector<char> changed_;
    mutable std::vector<CNode*> callsPending_;  // CallsOf's nodes to visit
};

// The unit's arcs come in the order of their source vertex (MakeUnitGraphs
// adds them vertex by vertex): a vertex's out-arcs are one run of them.
void MarkUnreachable(const ProgCFGBuilder::Graph& graph, CFGraphType& unit, const std::vector<int>& roots) {
    std::vector<char> reached(graph.nodes.size(), 0);
    for (int root : roots) reached[std::size_t(root)] = 1;
    std::vector<int> pending(roots.begin(), roots.end());
    const auto bySource = [](const CFGArc& arc, int vertex) { return arc.source < vertex; };
    while (!pending.empty()) {
        const int v = pending.back();
        pending.pop_back();
        for (auto arc = std::lower_bound(unit.arcs.begin(), unit.arcs.end(), v, bySource);
             arc != unit.arcs.end() && arc->source == v; ++arc) {
            char& seen = reached[std::size_t(arc->target)];
            if (!seen) {
                seen = 1;
                pending.push_back(arc->target);
            }
        }
    }
    for (int v : unit.vertices)
        if (!reached[std::size_t(v)]) unit.unreachable.push_back(graph.nodes[v].statement);
}

void MakeUnitGraphs(ProgCFGBuilder::Graph& graph) {
    for (CNode* unit : graph.units) graph.unitGraphs[unit].unit = unit;
    std::unordered_map<const CNode*, std::vector<int>> roots;
    for (int v = 0; v < static_cast<int>(graph.nodes.size()); ++v) {
        const CFGNode& node = graph.nodes[v];
        CFGraphType& own = graph.unitGraphs[node.unit];
        own.vertices.push_back(v);
        if (node.statement == node.unit || NodeIf<CpliEntry>(node.statement)) roots[node.unit].push_back(v);
        graph.local.ForEach(v, [&](int target) {
            const CNode* targetUnit = graph.nodes[target].unit;
            if (targetUnit == node.unit) own.arcs.push_back({v, target});
            else roots[targetUnit].push_back(target);  // entered from another unit
        });
    }
    for (CNode* unit : graph.units) MarkUnreachable(graph, graph.unitGraphs[unit], roots[unit]);
}

}  // namespace

void DynaCallInfo::Init() {
    targets_.clear();
    nonconst_.clear();
}

void DynaCallInfo::AddDynaCall(CNode* call, CNode* target) {
    std::vector<CNode*>& targets = targets_[call];
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
}

void DynaCallInfo::AddNonconstCall(CNode* call) { nonconst_.insert(call); }

std::span<CNode* const> DynaCallInfo::Targets(const CNode* call) const {
    const auto found = targets_.find(call);
    if (found == targets_.end()) return {};
    return found->second;
}

ProgCFGBuilder::ProgCFGBuilder(CNode* program, const DynaCallInfo* dynamicCalls)
    : program_(program), dynamicCalls_(dynamicCalls) {}
ProgCFGBuilder::~ProgCFGBuilder() = default;

bool ProgCFGBuilder::ConstructProgCFGraph() {
    if (graph_) return true;
    graph_ = std::make_unique<Graph>();
    if (GraphMaker(*graph_, PliFlowCfg.graphNodeLimit, dynamicCalls_).Make(program_)) return true;
    graph_ = std::make_unique<Graph>();
    ErrorTable->Error(program_, msgGraphTooLarge, PliFlowCfg.graphNodeLimit);
    return false;
}

const std::vector<CFGNode>& ProgCFGBuilder::Nodes() const {
    static const std::vector<CFGNode> none;
    return graph_ ? graph_->nodes : none;
}

const std::vector<CFGArc>& ProgCFGBuilder::Arcs() const {
    static const std::vector<CFGArc> none;
    return graph_ ? graph_->arcs : none;
}

int ProgCFGBuilder::VertexOf(const CNode* statement) const {
    if (!graph_) return kNone;
    const int* found = statement ? graph_->vertexOf.Find(statement) : nullptr;
    return found ? *found : kNone;
}

const std::vector<CNode*>& ProgCFGBuilder::Units() const {
    static const std::vector<CNode*> none;
    return graph_ ? graph_->units : none;
}

const CFGraphType* ProgCFGBuilder::GetInProcCFGraph(const CNode* unit) const {
    if (!graph_) return nullptr;
    std::call_once(graph_->unitGraphsMade, [this] { MakeUnitGraphs(*graph_); });
    const auto found = graph_->unitGraphs.find(unit);
    return found == graph_->unitGraphs.end() ? nullptr : &found->second;
}

std::span<CNode* const> ProgCFGBuilder::GetUnreachable(const CNode* unit) const {
    const CFGraphType* graph = GetInProcCFGraph(unit);
    return graph ? std::span<CNode* const>(graph->unreachable) : std::span<CNode* const>();
}

std::vector<CNode*> ProgCFGBuilder::NextStatements(const CNode* statement) const {
    std::vector<CNode*> next;
    const int start = VertexOf(statement);
    if (start == kNone) return next;
    const auto& nodes = graph_->nodes;
    const auto& arcs = graph_->arcs;
    std::unordered_set<int> entered{start};
    std::vector<int> pending;
    auto pushTargets = [&](int v) {
        const auto& out = nodes[v].outArcs;
        for (auto arc = out.rbegin(); arc != out.rend(); ++arc) pending.push_back(arcs[*arc].target);
    };
    pushTargets(start);
    while (!pending.empty()) {
        const int v = pending.back();
        pending.pop_back();
        if (!entered.insert(v).second) continue;
        CNode* s = nodes[v].statement;
        const bool lookThrough = !s || NodeIf<CpliEnd>(s) || NodeIf<CpliWhen>(s) || NodeIf<CpliProcedure>(s);
        if (lookThrough) pushTargets(v);
        else next.push_back(s);
    }
    return next;
}

ProgDFAInfo::ProgDFAInfo(CNode* program) : program_(program ? program : GetAnalysedProgram()) {
    auto* root = NodeIf<CpliProgram>(program_);
    if (root && root->GetDecisions() && !root->GetDecisions()->IsEmpty()) PliFlowCfg.dynamicCalls = true;
}
ProgDFAInfo::~ProgDFAInfo() = default;

ProgCFGBuilder* ProgDFAInfo::BuildProgCFG() {
    if (!builder_) {
        builder_ = std::make_unique<ProgCFGBuilder>(program_, &dynamicCalls_);
        builder_->ConstructProgCFGraph();
    }
    return builder_.get();
}

void ProgDFAInfo::Reset() { builder_.reset(); }
