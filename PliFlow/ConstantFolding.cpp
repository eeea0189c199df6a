#include "PliFlow/ConstantFolding.h"

#include "PliFlow/PliFlow.h"
#include "PliFlow/SubtreeVisit.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Generation/GenShared.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// Numbers written as literals stay below the digits the evaluation trusts.
constexpr double kLargestLiteral = 1e15;

using pliflow_detail::VisitSubtree;

// Every link under `root` whose node is set, with the node that holds it,
// fathers before sons; `visit` returns false to leave a node's sons out.
template <class Visit>
void VisitLinks(CNode* root, Visit visit) {
    std::vector<std::pair<NodeRef*, CNode*>> pending;
    auto push = [&](CNode* node) {
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) pending.emplace_back(son, node);
    };
    push(root);
    while (!pending.empty()) {
        auto [link, holder] = pending.back();
        pending.pop_back();
        if (visit(link, holder) && link->Get()) push(link->Get());
    }
}

CExpr* Uncast(CNode* node) {
    while (auto* cast = NodeIf<CpliCast>(node)) node = cast->GetSource();
    return NodeIf<CpliExpr>(node);
}

// The father that regeneration writes around `node`: the typing's casts are
// not written. `child` is the son of that father on the way up.
CNode* WrittenParent(CNode* node, CNode*& child) {
    child = node;
    CNode* parent = TreeInfo::GetParent(node);
    while (NodeIf<CpliCast>(parent)) {
        child = parent;
        parent = TreeInfo::GetParent(parent);
    }
    return parent;
}

CType* WrittenType(CNode* expression) {
    CExpr* written = Uncast(expression);
    return written ? written->ExprType.Get() : nullptr;
}

bool IsArithmetic(CType* type) { return dynamic_cast<CpliArithmetic*>(type) != nullptr; }

bool IsComparison(CpliBinaryOp::OperationCode op) {
    return op >= CpliBinaryOp::Less && op <= CpliBinaryOp::Greater;
}

// Whether a literal of exactly the string's value and length reads the same
// as the reference there: every place that only takes its value.
bool StringValuePosition(CNode* parent, CNode* child) {
    if (NodeIf<CpliBinaryOp>(parent) || NodeIf<CpliUnaryOp>(parent)) return true;
    if (auto* assignment = NodeIf<CpliAssignment>(parent)) return assignment->GetSrc() == child;
    if (auto* branch = NodeIf<CpliIf>(parent)) return branch->GetCondition() == child;
    if (auto* header = NodeIf<CpliDoHeader>(parent)) return header->GetWhile() == child || header->GetUntil() == child;
    if (auto* result = NodeIf<CpliReturn>(parent)) return result->GetValue() == child;
    if (auto* list = NodeIf<CSequence>(parent)) {
        CNode* owner = TreeInfo::GetParent(list);
        if (auto* slice = NodeIf<CpliSlice>(owner)) return slice->GetArguments() == list;
        if (auto* clause = NodeIf<CpliWhen>(owner)) return clause->GetConditions() == list;
    }
    return false;
}

// Whether `child` is a value a DO assigns to its arithmetic control variable
// (the start, REPEAT) or compares it with or adds to it (TO, BY, UPTHRU,
// DOWNTHRU): as in an assignment, the operand's own precision never shows.
bool ControlValue(CpliDoHeader* header, CNode* child) {
    const CNode* values[] = {header->GetInit(),   header->GetTo(),     header->GetBy(),
                             header->GetRepeat(), header->GetUpthru(), header->GetDownthru()};
    return std::find(std::begin(values), std::end(values), child) != std::end(values) &&
           IsArithmetic(WrittenType(header->GetIterator()));
}

// Whether a whole number written as a decimal literal reads the same as the
// reference (or call) there: its own precision must not show, so only a
// comparison with, or + - * over, another arithmetic operand (all the way
// up), the source of an arithmetic assignment, or a subscript. A negative
// number stands for itself only outside operators.
bool NumberValuePosition(CNode* node, bool negative) {
    CNode* child = nullptr;
    for (CNode* parent = WrittenParent(node, child); parent; parent = WrittenParent(parent, child)) {
        if (auto* binary = NodeIf<CpliBinaryOp>(parent)) {
            CNode* other = binary->GetLeft() == child ? binary->GetRight() : binary->GetLeft();
            if (negative || !IsArithmetic(WrittenType(other))) return false;
            if (IsComparison(binary->Operation)) return true;
            const auto op = binary->Operation;
            if (op != CpliBinaryOp::Plus && op != CpliBinaryOp::Minus && op != CpliBinaryOp::Multiply) return false;
            continue;
        }
        if (auto* unary = NodeIf<CpliUnaryOp>(parent)) {
            if (negative || unary->Operation == CpliUnaryOp::Not) return false;
            continue;
        }
        if (auto* assignment = NodeIf<CpliAssignment>(parent))
            return assignment->GetSrc() == child && assignment->Operation == CpliBinaryOp::Nop &&
                   !assignment->by_name && IsArithmetic(WrittenType(assignment->GetDest()));
        if (auto* header = NodeIf<CpliDoHeader>(parent)) return ControlValue(header, child);
        if (auto* list = NodeIf<CSequence>(parent)) {
            auto* slice = NodeIf<CpliSlice>(TreeInfo::GetParent(list));
            return slice && slice->GetArguments() == list;
        }
        return false;
    }
    return false;
}

bool Printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

TypeRef Registered(CType* type) {
    CTypeTable* table = GetTypeTable();
    return table ? table->Register(type, nullptr) : TypeRef();
}

// The value as a new literal; null where it has no plain literal (a
// fraction, a large number, characters that are not printable).
CpliExpr* Literal(const ConstValue& value) {
    switch (value.kind) {
        case ConstValue::Number: {
            const double magnitude = std::fabs(value.number);
            if (value.number != std::trunc(value.number) || magnitude >= kLargestLiteral) return nullptr;
            const std::string digits = std::to_string(static_cast<long long>(magnitude));
            auto* constant = new CpliConst(String(digits),
                                           Registered(CpliArithmetic::CpliDecFixed(unsigned(digits.size()), 0)));
            if (value.number >= 0) return constant;
            return new CpliUnaryOp(CpliUnaryOp::Minus, constant);
        }
        case ConstValue::Characters: {
            if (!Printable(value.text)) return nullptr;
            std::string quoted = "'";
            for (char c : value.text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
            return new CpliConst(String(quoted + "'"),
                                 Registered(CpliString::CpliChar(int(value.text.size()), GetTypeTable())));
        }
        case ConstValue::Bits:
            return new CpliConst(String("'" + value.text + "'B"),
                                 Registered(CpliString::CpliBit(int(value.text.size()), GetTypeTable())));
        case ConstValue::Constant:
            return nullptr;
    }
    return nullptr;
}

// The one value an expression of `type` has, converted to that type; false
// for none or several, or a type whose literal would not mean the same.
bool SingleValue(const LatticeValue& values, CType* type, ConstValue& value) {
    if (values.Values().size() != 1 || !type) return false;
    const ConstValue& only = values.Values().front();
    auto* number = dynamic_cast<CpliArithmetic*>(type);
    if (only.kind == ConstValue::Constant || (number && number->scale != 0)) return false;
    return AssignedValue(type, only, value);
}

NodeRef* LinkOf(CNode* node) {
    CNode* parent = TreeInfo::GetParent(node);
    for (NodeRef* son = parent ? parent->FirstSon() : nullptr; son; son = son->Next())
        if (son->Get() == node) return son;
    return nullptr;
}

CNode* StatementOf(CNode* node) {
    for (; node; node = TreeInfo::GetParent(node))
        if (NodeIf<CpliStatement>(node)) return node;
    return nullptr;
}

// Declarations are not executed in place: their expressions stay.
bool InExecutedStatement(CNode* node) {
    CNode* statement = StatementOf(node);
    return statement && !NodeIf<CpliDeclareStatement>(statement) && !NodeIf<CpliBlock>(statement) &&
           !NodeIf<CpliEntry>(statement);
}

bool LiteralFits(const ConstValue& value, CNode* at) {
    if (!InExecutedStatement(at)) return false;
    if (value.kind == ConstValue::Number) return NumberValuePosition(at, value.number < 0);
    CNode* child = nullptr;
    CNode* parent = WrittenParent(at, child);
    return parent && StringValuePosition(parent, child);
}

CpliDeclare* DeclarationOf(CNode* node) {
    if (auto* var = NodeIf<CpliVar>(node)) return var->GetDeclare();
    if (auto* var = NodeIf<CpliVarNode>(node)) return var->GetDeclare();
    if (auto* constant = NodeIf<CpliControlConst>(node)) return constant->GetValue();
    return nullptr;
}

// Statements a function may hold and still only compute.
bool ComputingStatement(CNode* statement) {
    return NodeIf<CpliAssignment>(statement) || NodeIf<CpliIf>(statement) || NodeIf<CpliSelect>(statement) ||
           NodeIf<CpliDo>(statement) || NodeIf<CpliReturn>(statement) || NodeIf<CpliEmpty>(statement) ||
           NodeIf<CpliEnd>(statement) || NodeIf<CpliDeclareStatement>(statement) || NodeIf<CpliLeave>(statement) ||
           NodeIf<CpliIterate>(statement) || NodeIf<CpliEntry>(statement);
}

}  // namespace

struct ProgConstantFolding::Plan {
    struct Replacement {
        CNode* node;           // the reference or call
        ConstValue value;
    };
    std::vector<Replacement> references;
    std::vector<Replacement> calls;
    // Assignments to tracked variables whose source cannot call or fail.
    std::unordered_set<const CNode*> pureAssignments;
    std::unordered_set<const CpliDeclare*> tracked;
};

namespace {

class Planner {
public:
    Planner(const ProgCFGBuilder& graph, const ProgCPInfo& values, ProgConstantFolding::Plan& plan)
        : graph_(graph), values_(values), plan_(plan) {}

    void Run(CpliProgram* program) {
        std::vector<CpliCall*> calls;
        VisitSubtree(program, [&](CNode* node) {
            if (auto* var = NodeIf<CpliVar>(node)) {
                PlanReference(var);
                return false;
            }
            if (auto* call = NodeIf<CpliCall>(node)) calls.push_back(call);
            if (auto* assignment = NodeIf<CpliAssignment>(node)) PlanAssignment(assignment);
            return true;
        });
        for (CpliCall* call : calls) PlanCall(call);
    }

private:
    void PlanReference(CpliVar* var) {
        auto* declaration = NodeIf<CpliVarDeclare>(var->GetDeclare());
        if (!declaration) return;
        if (values_.IsTracked(declaration)) plan_.tracked.insert(declaration);
        // A qualified member goes as a whole.
        CNode* reference = var;
        if (auto* member = NodeIf<CpliOf>(TreeInfo::GetParent(var)); member && member->GetField() == var)
            reference = member;
        ConstValue value;
        if (!SingleValue(values_.ValueOf(var), declaration->Type.Get(), value) || !LiteralFits(value, reference))
            return;
        plan_.references.push_back({reference, std::move(value)});
    }

    void PlanAssignment(CpliAssignment* assignment) {
        auto* target = NodeIf<CpliVar>(assignment->GetDest());
        if (!target || !values_.IsTracked(target->GetDeclare()) || assignment->by_name) return;
        CNode* source = assignment->GetSrc();
        const LatticeValue value = values_.ValueOf(source);
        if (value.IsUnreached() || !value.Values().empty()) plan_.pureAssignments.insert(assignment);
    }

    void PlanCall(CpliCall* call) {
        auto* callee = NodeIf<CpliVar>(call->GetValue());
        CpliProcedure* procedure = callee ? ProcedureOfEntry(callee->GetDeclare()) : nullptr;
        auto* type = callee ? dynamic_cast<CpliEntryType*>(callee->ExprType.Get()) : nullptr;
        if (!procedure || !type || !PlainArguments(call->GetArguments())) return;
        ConstValue value;
        if (!FunctionValue(procedure, type->Returns.Get(), value) || !LiteralFits(value, call)) return;
        plan_.calls.push_back({call, std::move(value)});
    }

    static bool PlainArguments(CSequence* arguments) {
        for (NodeRef* slot = arguments ? arguments->First() : nullptr; slot; slot = slot->Next()) {
            CExpr* argument = Uncast(slot->Get());
            if (NodeIf<CpliConst>(argument)) continue;
            auto* var = NodeIf<CpliVar>(argument);
            if (!var || !NodeIf<CpliVarDeclare>(var->GetDeclare())) return false;
        }
        return true;
    }

    // The one value every RETURN of the function gives, when it only
    // computes and cannot end without one; memoised by procedure.
    bool FunctionValue(CpliProcedure* procedure, CType* returns, ConstValue& value) {
        auto [known, fresh] = functions_.try_emplace(procedure);
        if (fresh) known->second = ComputeFunctionValue(procedure, returns);
        if (!known->second) return false;
        value = *known->second;
        return true;
    }

    std::optional<ConstValue> ComputeFunctionValue(CpliProcedure* procedure, CType* returns) {
        if (!returns) return std::nullopt;
        std::optional<ConstValue> result;
        bool computes = true;
        VisitSubtree(procedure->GetBody(), [&](CNode* node) {
            if (!computes) return false;
            // An entry named without arguments may be invoked as well.
            auto* named = NodeIf<CpliControlDeclare>(DeclarationOf(node));
            if (NodeIf<CpliCall>(node) || NodeIf<CpliCallOrSlice>(node) || NodeIf<CpliBlock>(node) ||
                (named && ProcedureOfEntry(named) != procedure) ||
                (NodeIf<CpliStatement>(node) && !ComputingStatement(node))) {
                computes = false;
                return false;
            }
            if (auto* entry = NodeIf<CpliEntry>(node); entry && entry != procedure->GetMainEntry()) computes = false;
            if (auto* assignment = NodeIf<CpliAssignment>(node))
                computes = OwnAutomatic(NodeIf<CpliVar>(assignment->GetDest()), procedure);
            if (auto* group = NodeIf<CpliDo>(node); group && group->GetHeader())
                if (CExpr* control = group->GetHeader()->GetIterator())
                    computes = OwnAutomatic(NodeIf<CpliVar>(control), procedure);
            // A function that can run into its END raises ERROR there.
            if (auto* end = NodeIf<CpliEnd>(node); end && TreeInfo::GetParent(TreeInfo::GetParent(end)) == procedure)
                computes = computes && !RunsIntoEnd(end);
            if (auto* exit = NodeIf<CpliReturn>(node); exit && !values_.isUnreachable(exit)) {
                ConstValue returned;
                if (!exit->GetValue() || !SingleValue(values_.ValueOf(exit->GetValue()), returns, returned) ||
                    (result && !(*result == returned)))
                    computes = false;
                else
                    result = std::move(returned);
            }
            return true;
        });
        return computes ? result : std::nullopt;
    }

    // Whether a statement other than a RETURN that can run goes on to the
    // unit's END (a RETURN reaches it as the unit's exit).
    bool RunsIntoEnd(CNode* end) const {
        const int vertex = graph_.VertexOf(end);
        if (vertex < 0) return true;
        const auto& nodes = graph_.Nodes();
        for (int arc : nodes[vertex].inArcs) {
            const CFGNode& source = nodes[graph_.Arcs()[arc].source];
            if (source.unit != nodes[vertex].unit || NodeIf<CpliReturn>(source.statement)) continue;
            if (!source.statement || !values_.isUnreachable(source.statement)) return true;
        }
        return false;
    }

    bool OwnAutomatic(CpliVar* var, CpliProcedure* procedure) const {
        auto* declaration = var ? NodeIf<CpliVarDeclare>(var->GetDeclare()) : nullptr;
        if (!declaration || declaration->storage != CpliVarDeclare::sAUTOMATIC || !values_.IsTracked(declaration))
            return false;
        for (CNode* node = TreeInfo::GetParent(declaration); node; node = TreeInfo::GetParent(node))
            if (NodeIf<CpliBlock>(node)) return node == procedure;
        return false;
    }

    const ProgCFGBuilder& graph_;
    const ProgCPInfo& values_;
    ProgConstantFolding::Plan& plan_;
    std::unordered_map<const CpliProcedure*, std::optional<ConstValue>> functions_;
};

}  // namespace

ProgConstantFolding::ProgConstantFolding(CpliProgram* program, const ProgCFGBuilder& graph, const ProgCPInfo& values)
    : program_(program), plan_(std::make_unique<Plan>()) {
    if (program) Planner(graph, values, *plan_).Run(program);
}

ProgConstantFolding::~ProgConstantFolding() = default;

namespace {

// A new literal of the value standing where `node` stood: a writer that
// keeps the source puts it there, on that text's line.
CpliExpr* LiteralAt(const ConstValue& value, const CNode* node) {
    CpliExpr* literal = Literal(value);
    if (!literal) return nullptr;
    literal->SetNodeStart(node->NodeStart());
    literal->SetNodeEnd(node->NodeEnd());
    return literal;
}

// A multiple assignment is written from its written form, whose source is
// the expression as written: where that is the reference replaced (`A, C =
// K;`: each of the parser's assignments reads K through a node of its own,
// the form through a third, all at K's place), it takes the literal too. An
// expression around the reference (`A, C = K + 1;`) and a DO's headers are
// the parser's own nodes: the replacement is seen there.
void ReplaceInWrittenForm(CNode* statement, CNode* node, const ConstValue& value) {
    auto* written = NodeIf<CpliStatement>(statement);
    NodeRef* form = written ? written->Prosynthesis : nullptr;
    auto* assignment = form ? NodeIf<CpliAssnProsynthesis>(form->Get()) : nullptr;
    CNode* source = assignment && assignment->Right ? assignment->Right->Get() : nullptr;
    if (source && source->Mark() == node->Mark() && source->NodeStart() == node->NodeStart() &&
        source->NodeEnd() == node->NodeEnd())
        if (CpliExpr* literal = LiteralAt(value, node)) assignment->Right->Set(literal);
}

// Puts the literal in the node's place; false when the node is no longer in
// the tree.
bool Install(CNode* node, const ConstValue& value, std::vector<CNode*>& changed) {
    NodeRef* link = LinkOf(node);
    CpliExpr* literal = link ? LiteralAt(value, node) : nullptr;
    if (!literal) return false;
    CNode* statement = StatementOf(node);
    if (statement) changed.push_back(statement);
    link->Set(literal);
    ReplaceInWrittenForm(statement, node, value);
    return true;
}

}  // namespace

bool ProgConstantFolding::ReplaceExprs() {
    bool replaced = false;
    for (const Plan::Replacement& r : plan_->references) replaced |= Install(r.node, r.value, changed_);
    plan_->references.clear();
    return replaced;
}

bool ProgConstantFolding::ReplaceProcByRetValues() {
    bool replaced = false;
    for (const Plan::Replacement& r : plan_->calls) replaced |= Install(r.node, r.value, changed_);
    plan_->calls.clear();
    return replaced;
}

namespace {

// Reads of each tracked variable in the tree as it stands; the target of a
// plain assignment is no read.
using ReadCounts = std::unordered_map<const CpliDeclare*, int>;

bool IsPlainTarget(CNode* reference, CNode* parent) {
    auto* assignment = NodeIf<CpliAssignment>(parent);
    return assignment && assignment->GetDest() == reference && assignment->Operation == CpliBinaryOp::Nop &&
           !assignment->by_name;
}

void CountReads(CNode* root, const std::unordered_set<const CpliDeclare*>& tracked, ReadCounts& reads) {
    std::vector<std::pair<CNode*, CNode*>> pending{{root, nullptr}};
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        if (CpliDeclare* declaration = DeclarationOf(node); declaration && tracked.count(declaration))
            if (!IsPlainTarget(node, parent)) ++reads[declaration];
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) pending.emplace_back(son->Get(), node);
    }
}

// Data-directed stream I/O without a list names every variable in scope.
bool NamesEveryVariable(CpliProgram* program) {
    bool found = false;
    VisitSubtree(program, [&](CNode* node) {
        auto* stream = NodeIf<CpliPutGet>(node);
        if (stream && stream->type == CpliPutGet::stDATA && (!stream->GetDataList() || !stream->GetDataList()->First()))
            found = true;
        return !found;
    });
    return found;
}

}  // namespace

bool ProgConstantFolding::RemoveUnusedAssignments() {
    if (!program_ || plan_->tracked.empty() || NamesEveryVariable(program_)) return false;
    ReadCounts reads;
    CountReads(program_, plan_->tracked, reads);
    // The removable assignments of each variable, with their links.
    struct Slot {
        NodeRef* link;
        CNode* holder;
    };
    std::unordered_map<const CpliDeclare*, std::vector<Slot>> assignments;
    VisitLinks(program_, [&](NodeRef* link, CNode* holder) {
        if (plan_->pureAssignments.count(link->Get())) {
            auto* target = NodeAs<CpliVar>(NodeAs<CpliAssignment>(link->Get())->GetDest());
            assignments[target->GetDeclare()].push_back({link, holder});
        }
        return !NodeIf<CpliExpr>(link->Get());
    });
    std::vector<const CpliDeclare*> unread;
    for (const auto& [declaration, links] : assignments)
        if (reads[declaration] == 0) unread.push_back(declaration);
    bool removed = false;
    while (!unread.empty()) {
        const CpliDeclare* declaration = unread.back();
        unread.pop_back();
        for (const auto& [link, holder] : assignments[declaration]) {
            auto* assignment = NodeAs<CpliAssignment>(link->Get());
            // Its source no longer reads what it names: a variable read only
            // there becomes unread in turn.
            ReadCounts sourceReads;
            CountReads(assignment->GetSrc(), plan_->tracked, sourceReads);
            for (const auto& [source, count] : sourceReads)
                if ((reads[source] -= count) == 0 && source != declaration && assignments.count(source))
                    unread.push_back(source);
            removed_.push_back(assignment);
            CSequence* labels = assignment->GetLabelMarks();
            if (NodeIf<CSequence>(holder) && !(labels && labels->First())) {
                link->Set(nullptr);
            } else {
                // A label or the lone statement of an IF, WHEN or ON stays.
                auto* empty = new CpliEmpty();
                empty->SetLabelMarks(labels ? labels : new CSequence());
                assignment->SetLabelMarks(new CSequence());
                link->Set(empty);
                changed_.push_back(empty);
            }
            removed = true;
        }
        assignments.erase(declaration);
    }
    return removed;
}

bool ProgConstantFolding::RemoveUnusedProcedures() {
    if (!program_) return false;
    const ProcedureNames names = NameProcedures(program_);
    std::vector<const CpliProcedure*> pending;
    for (CpliProcedure* procedure : names.procedures)
        if (!names.enclosing.at(procedure)) pending.push_back(procedure);
    std::unordered_set<const CpliProcedure*> reached(pending.begin(), pending.end());
    while (!pending.empty()) {
        const CpliProcedure* procedure = pending.back();
        pending.pop_back();
        if (const auto named = names.named.find(procedure); named != names.named.end())
            for (CpliProcedure* callee : named->second)
                if (reached.insert(callee).second) pending.push_back(callee);
    }
    bool omitted = false;
    for (CpliProcedure* procedure : names.procedures)
        if (!reached.count(procedure) && !procedure->GetAttribute(kOmittedAttribute)) {
            procedure->SetAttribute(kOmittedAttribute);
            omitted = true;
        }
    return omitted;
}

