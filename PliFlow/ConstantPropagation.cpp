#include "PliFlow/ConstantPropagation.h"

#include "PliEval/IMSCall.h"
#include "PliFlow/PliFlow.h"
#include "PliFlow/StructQueries.h"
#include "PliFlow/SubtreeVisit.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// Combinations of operand values evaluated for one expression, at most.
constexpr std::size_t kMaxCombinations = 256;
// Vertices times tracked variables held at once, at most; a larger program
// is left unpropagated (every value open, every branch possible).
constexpr std::size_t kMaxStateCells = 16'000'000;

using State = std::vector<LatticeValue>;  // by tracked index

using pliflow_detail::VisitSubtree;

bool IsStatementLike(CNode* node) {
    return NodeIf<CpliStatement>(node) || NodeIf<CpliWhen>(node) || NodeIf<CpliBlock>(node);
}

// The references of a statement's own parts: not those of the statements,
// clauses and blocks it holds.
template <class Visit>
void VisitOwnReferences(CNode* statement, Visit visit) {
    VisitSubtree(statement, [&](CNode* node) {
        if (node != statement && IsStatementLike(node)) return false;
        if (auto* var = NodeIf<CpliVar>(node)) visit(var);
        return true;
    });
}

long IntOf(const TypeRef& type) {
    auto* number = dynamic_cast<CpliInt*>(type.Get());
    return number ? number->Int : -1;
}

bool IsEntryOrFileConstant(const CNode* declaration) {
    auto* node = const_cast<CNode*>(declaration);
    if (NodeIf<CpliFileDeclare>(node)) return true;
    auto* entry = NodeIf<CpliControlDeclare>(node);
    return entry && NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
}

// Whether an assignment to a variable of this type is modelled.
bool ModelledType(CType* type) {
    if (dynamic_cast<CpliEntryType*>(type) || dynamic_cast<CpliFile*>(type)) return true;
    if (auto* string = dynamic_cast<CpliString*>(type))
        return (string->kind == CpliString::CHAR || string->kind == CpliString::BIT) && IntOf(string->Size) >= 0;
    if (auto* number = dynamic_cast<CpliArithmetic*>(type))
        return number->fixed && number->real && number->scale == 0 && number->precision > 0;
    return false;
}

// The value a variable of `type` holds after the assignment of `value`;
// false when it is not modelled (a conversion between kinds, a number that
// does not fit).
bool Converted(CType* type, ConstValue value, ConstValue& stored) {
    if (dynamic_cast<CpliEntryType*>(type) || dynamic_cast<CpliFile*>(type)) {
        const bool file = dynamic_cast<CpliFile*>(type) != nullptr;
        auto* constant = const_cast<CNode*>(value.constant);
        if (value.kind != ConstValue::Constant ||
            !(file ? NodeIf<CpliFileDeclare>(constant) != nullptr : NodeIf<CpliControlDeclare>(constant) != nullptr))
            return false;
        stored = std::move(value);
        return true;
    }
    if (auto* string = dynamic_cast<CpliString*>(type)) {
        const bool bits = string->kind == CpliString::BIT;
        if (value.kind != (bits ? ConstValue::Bits : ConstValue::Characters)) return false;
        const auto length = std::size_t(IntOf(string->Size));
        if (string->varying == CpliString::NONVARYING) value.text.resize(length, bits ? '0' : ' ');
        else if (value.text.size() > length) value.text.resize(length);
        stored = std::move(value);
        return true;
    }
    auto* number = dynamic_cast<CpliArithmetic*>(type);
    if (!number || value.kind != ConstValue::Number || value.number != std::trunc(value.number)) return false;
    const double limit = number->decimal ? std::pow(10.0, number->precision) : std::pow(2.0, number->precision);
    if (std::fabs(value.number) >= limit) return false;
    stored = std::move(value);
    return true;
}

CpliProcedure* DeclaringProcedure(CNode* declaration) {
    for (CNode* node = TreeInfo::GetParent(declaration); node; node = TreeInfo::GetParent(node))
        if (NodeIf<CpliBlock>(node)) return NodeIf<CpliProcedure>(node);
    return nullptr;
}

bool TrackableDeclaration(CpliVarDeclare* declaration) {
    const bool storage = declaration->storage == CpliVarDeclare::sAUTOMATIC ||
                         declaration->storage == CpliVarDeclare::sSTATIC;
    return storage && !declaration->external && !declaration->parameter && declaration->normal &&
           !declaration->GetParent() && !declaration->GetBased() && !declaration->GetDefined() &&
           ModelledType(declaration->Type.Get()) && DeclaringProcedure(declaration);
}

// The parameter count and the function code of a DL/I call (its first two
// arguments) are only read: the interface never changes them.
bool ReadOnlyDliArgument(const CpliCall* call, const CNode* reference) {
    String interface;
    CSequence* arguments = call->GetArguments();
    if (!arguments || !IsIMSCall(call, interface)) return false;
    int index = 0;
    for (NodeRef* slot = arguments->First(); slot && index < 2; slot = slot->Next(), ++index)
        if (slot->Get() == reference) return true;
    return false;
}

// Whether the reference is passed to a call (by reference: the callee may
// change it) or named inside a declaration (a DEFINED base, an ADDR in an
// INITIAL: its storage is reached through another name).
// Whether `node`, reached from `from` on the way up from `reference`, passes
// the reference to a call as an argument (called through, an entry variable
// is only read; a DL/I call's read-only arguments are not changed).
bool PassedToACall(CNode* node, CNode* from, CNode* reference) {
    if (auto* call = NodeIf<CpliCall>(node); call && call->GetValue() != from && !ReadOnlyDliArgument(call, reference))
        return true;
    auto* call = NodeIf<CpliCallOrSlice>(node);
    return call && call->GetValue() != from;
}

bool EscapingReference(CNode* reference) {
    CNode* from = reference;
    for (CNode* node = TreeInfo::GetParent(reference); node; from = node, node = TreeInfo::GetParent(node)) {
        if (PassedToACall(node, from, reference)) return true;
        if (NodeIf<CpliDeclare>(node)) return true;
        if (IsStatementLike(node)) return false;
    }
    return false;
}

// Whether the reference only qualifies the member it names (A in A.B): the
// member is what is read or written, not the whole structure.
bool QualifierOnly(CNode* reference) {
    CNode* from = reference;
    for (auto* of = NodeIf<CpliOf>(TreeInfo::GetParent(from)); of; of = NodeIf<CpliOf>(TreeInfo::GetParent(from))) {
        if (of->GetStruct() == from) return true;
        from = of;
    }
    return false;
}

// Whether storage named by `a` overlaps storage named by `b`: the same
// declaration, or one a structure that holds the other.
bool Overlapping(const CpliDeclare* a, const CpliDeclare* b) {
    for (const CpliDeclare* at = a; at; at = at->GetParent())
        if (at == b) return true;
    for (const CpliDeclare* at = b; at; at = at->GetParent())
        if (at == a) return true;
    return false;
}

const CpliDeclare* OutermostStructure(const CpliDeclare* declaration) {
    while (declaration->GetParent()) declaration = declaration->GetParent();
    return declaration;
}

// Which names may share storage beyond a structure and its members: a
// DEFINED variable and its base (followed to the outermost variable the
// base names), the members of a structure that holds a UNION, and BASED
// storage, which may lie over any variable whose address is taken (passed
// by reference, ADDR, named in a declaration) and over other BASED storage.
class StorageAliases {
public:
    // Every reference of the program, before the first question.
    void Note(CpliVar* reference) {
        if (const CpliDeclare* declaration = reference->GetDeclare(); declaration && EscapingReference(reference))
            exposed_.insert(Root(declaration));
    }

    bool Alias(const CpliDeclare* a, const CpliDeclare* b) {
        if (Overlapping(a, b)) return true;
        const CpliDeclare* rootA = Root(a);
        const CpliDeclare* rootB = Root(b);
        const CpliDeclare* outerA = OutermostStructure(a);
        if (rootA == rootB && (rootA != outerA || rootB != OutermostStructure(b) || HoldsUnion(outerA))) return true;
        const bool wildA = Based(rootA), wildB = Based(rootB);
        return (wildA && (wildB || exposed_.count(rootB))) || (wildB && exposed_.count(rootA));
    }

private:
    const CpliDeclare* Root(const CpliDeclare* declaration) {
        auto [at, fresh] = roots_.try_emplace(declaration, nullptr);
        if (!fresh) return at->second;
        const CpliDeclare* root = OutermostStructure(declaration);
        for (int depth = 0; depth < 64; ++depth) {
            auto* variable = NodeIf<CpliVarDeclare>(const_cast<CpliDeclare*>(root));
            CpliDefined* defined = variable ? variable->GetDefined() : nullptr;
            const CpliDeclare* base = defined ? DesignatedDeclaration(defined->GetVariable()) : nullptr;
            if (!base || OutermostStructure(base) == root) break;
            root = OutermostStructure(base);
        }
        return roots_[declaration] = root;
    }

    static bool Based(const CpliDeclare* root) {
        auto* variable = NodeIf<CpliVarDeclare>(const_cast<CpliDeclare*>(root));
        return variable && (variable->GetBased() || variable->storage == CpliVarDeclare::sBASED);
    }

    bool HoldsUnion(const CpliDeclare* outermost) {
        auto [at, fresh] = unions_.try_emplace(outermost, false);
        if (fresh)
            VisitSubtree(const_cast<CpliDeclare*>(outermost), [&](CNode* node) {
                if (auto* member = NodeIf<CpliDeclare>(node); member && member->isunion) at->second = true;
                return !at->second;
            });
        return at->second;
    }

    std::unordered_map<const CpliDeclare*, const CpliDeclare*> roots_;
    std::unordered_map<const CpliDeclare*, bool> unions_;
    std::unordered_set<const CpliDeclare*> exposed_;
};

// The procedure or ON-unit whose own statements hold the node.
CNode* OwningUnit(CNode* node) {
    for (CNode* at = TreeInfo::GetParent(node); at; at = TreeInfo::GetParent(at))
        if (NodeIf<CpliProcedure>(at) || NodeIf<CpliOn>(at)) return at;
    return nullptr;
}

// Whether nothing but `procedure`'s own statements can change the variable
// through this reference.
bool ConfinedReference(CpliVar* reference, const CpliProcedure* procedure) {
    CNode* from = reference;
    for (CNode* node = TreeInfo::GetParent(reference); node; from = node, node = TreeInfo::GetParent(node)) {
        // As an argument anything may be changed by reference.
        if (PassedToACall(node, from, reference)) return false;
        if (NodeIf<CpliDeclare>(node) || NodeIf<CpliOn>(node)) return false;
        if (NodeIf<CpliProcedure>(node)) return node == procedure;
    }
    return false;
}

bool ReadOnlyStatement(CNode* statement) {
    return NodeIf<CpliIf>(statement) || NodeIf<CpliSelect>(statement) || NodeIf<CpliWhen>(statement) ||
           NodeIf<CpliReturn>(statement) || NodeIf<CpliCallStatement>(statement) || NodeIf<CpliGoto>(statement) ||
           NodeIf<CpliLeave>(statement) || NodeIf<CpliIterate>(statement) || NodeIf<CpliEnd>(statement) ||
           NodeIf<CpliEmpty>(statement) || NodeIf<CpliEntry>(statement) || NodeIf<CpliBlock>(statement) ||
           NodeIf<CpliStop>(statement) || NodeIf<CpliExit>(statement) || NodeIf<CpliSignal>(statement) ||
           NodeIf<CpliRevert>(statement) || NodeIf<CpliOn>(statement) || NodeIf<CpliDeclareStatement>(statement) ||
           NodeIf<CpliFormat>(statement) || NodeIf<CpliDo>(statement);
}

int JoinTruth(int a, int b) { return a == b ? a : -1; }

// Whether the statement's own parts call an entry (not a built-in): the
// callee may enter the caller's procedure again.
bool Calls(CNode* statement) {
    bool calls = NodeIf<CpliCallStatement>(statement) != nullptr;
    VisitSubtree(statement, [&](CNode* node) {
        if (calls || (node != statement && IsStatementLike(node))) return false;
        if (NodeIf<CpliCallOrSlice>(node)) calls = true;
        if (auto* call = NodeIf<CpliCall>(node)) {
            auto* callee = NodeIf<CpliVar>(call->GetValue());
            CpliDeclare* declaration = callee ? callee->GetDeclare() : nullptr;
            calls = !declaration || NodeIf<CpliControlDeclare>(declaration) ||
                    dynamic_cast<CpliEntryType*>(declaration->Type.Get());
        }
        return !calls;
    });
    return calls;
}

// Data-directed input without a list may assign any variable in scope.
bool AssignsAnyVariable(CNode* statement) {
    auto* input = NodeIf<CpliGet>(statement);
    return input && input->type == CpliPutGet::stDATA && (!input->GetDataList() || !input->GetDataList()->First());
}

}  // namespace

namespace {

bool EntryOrFileVariable(CpliVarDeclare* declaration) {
    CType* type = declaration->Type.Get();
    const bool storage = declaration->storage == CpliVarDeclare::sAUTOMATIC ||
                         declaration->storage == CpliVarDeclare::sSTATIC;
    return (dynamic_cast<CpliEntryType*>(type) || dynamic_cast<CpliFile*>(type)) && storage &&
           !declaration->external && !declaration->parameter && declaration->normal && !declaration->GetParent() &&
           !declaration->GetBased() && !declaration->GetDefined();
}

// The constant a plain assignment or an INITIAL gives; false for anything else.
bool AssignedConstant(CpliVarDeclare* declaration, CNode* source, ConstValue& stored) {
    ConstValue value;
    return source && EvaluateConstant(source, value) && value.kind == ConstValue::Constant &&
           AssignedValue(declaration->Type.Get(), value, stored);
}

LatticeValue InitialConstant(CpliVarDeclare* declaration) {
    CpliConstructor* constructor = declaration->GetTypeConstructor();
    CSequence* initial = constructor ? constructor->GetInitial() : nullptr;
    if (!initial || !initial->First()) return LatticeValue::Unreached();
    ConstValue stored;
    if (initial->First()->Next() || !AssignedConstant(declaration, initial->First()->Get(), stored))
        return LatticeValue::Any();
    return LatticeValue::Of(std::move(stored));
}

}  // namespace

AssignedConstants::AssignedConstants(CNode* program) {
    VisitSubtree(program, [&](CNode* node) {
        auto* var = NodeIf<CpliVar>(node);
        auto* declaration = var ? NodeIf<CpliVarDeclare>(var->GetDeclare()) : nullptr;
        if (!declaration || !EntryOrFileVariable(declaration)) return true;
        auto [at, fresh] = values_.try_emplace(declaration, LatticeValue::Unreached());
        LatticeValue& value = at->second;
        if (fresh) value = InitialConstant(declaration);
        if (value.IsAny()) return true;
        auto* assignment = NodeIf<CpliAssignment>(TreeInfo::GetParent(var));
        ConstValue stored;
        if (assignment && assignment->GetDest() == var) {
            if (assignment->Operation == CpliBinaryOp::Nop && !assignment->by_name &&
                AssignedConstant(declaration, assignment->GetSrc(), stored))
                value.Add(stored);
            else
                value = LatticeValue::Any();
        } else if (isWriting(var) || EscapingReference(var)) {
            value = LatticeValue::Any();
        }
        return true;
    });
}

LatticeValue AssignedConstants::ValueOf(const CNode* expression) const {
    auto* var = NodeIf<CpliVar>(const_cast<CNode*>(expression));
    const auto found = var ? values_.find(var->GetDeclare()) : values_.end();
    return found == values_.end() || found->second.IsUnreached() ? LatticeValue::Any() : found->second;
}

bool AssignedValue(CType* type, const ConstValue& value, ConstValue& stored) {
    return type && Converted(type, value, stored);
}

LatticeValue LatticeValue::Of(ConstValue value) {
    LatticeValue result(State::Values);
    result.values_.push_back(std::move(value));
    return result;
}

bool LatticeValue::Add(const ConstValue& value) {
    if (state_ == State::Any) return false;
    state_ = State::Values;
    if (std::find(values_.begin(), values_.end(), value) != values_.end()) return false;
    if (values_.size() == kMaxValues) {
        *this = Any();
        return true;
    }
    values_.push_back(value);
    return true;
}

bool LatticeValue::Join(const LatticeValue& other) {
    if (other.state_ == State::Unreached || state_ == State::Any) return false;
    if (other.state_ == State::Any) {
        *this = Any();
        return true;
    }
    bool changed = state_ == State::Unreached;
    state_ = State::Values;
    for (const ConstValue& value : other.values_) changed |= Add(value);
    return changed;
}

struct ProgCPInfo::Analysis {
    const ProgCFGBuilder& graph;
    std::unordered_map<const CpliDeclare*, int> tracked;  // -> index
    // Values asserted by the user, as given; then one slot per declaration
    // that has points, after the tracked variables in every state.
    std::vector<PointValue> points;
    struct PointSlot {
        const CpliDeclare* declaration = nullptr;
        const CpliProcedure* procedure = nullptr;  // whose entries give `entry`
        LatticeValue entry = LatticeValue::Any();  // held on entering `procedure`
        bool killedByCalls = false;  // a callee or another unit can change it
        bool killedEverywhere = false;  // an ON-unit can change it at any point
        std::unordered_set<const CpliVar*> references;  // every reference to storage it overlaps
    };
    std::vector<PointSlot> pointSlots;
    std::unordered_map<const CpliDeclare*, int> pointSlotOf;  // -> state index
    std::unordered_map<int, std::vector<std::pair<int, LatticeValue>>> pointsAt;  // vertex -> (index, values)
    std::vector<CpliVarDeclare*> declarations;             // by index
    // STATIC ones that something assigns: a call may enter their procedure
    // again (recursion) and change them.
    std::vector<int> reenterable;
    std::vector<State> in;                                 // by vertex
    std::vector<char> reached;                             // by vertex
    std::vector<std::vector<int>> unitOut;                 // by vertex: unit-graph targets, in arc order
    bool propagated = false;

    explicit Analysis(const ProgCFGBuilder& g) : graph(g) {}

    void SelectTracked();
    void SelectPoints();
    State Entering(int vertex, const State& in) const;
    void KillPoints(CNode* statement, State& out) const;
    State EntryState(CNode* entry) const;
    LatticeValue Evaluate(CNode* expression, const State& state) const;
    int Truth(CNode* condition, const State& state) const;
    State Transfer(CNode* statement, const State& in) const;
    State TransferOwn(CNode* statement, const State& in) const;
    std::vector<int> Feasible(int vertex, const State& out) const;
    void PropagateUnit(const CFGraphType& unit);
    int VertexAt(const CNode* node) const;
    const State* StateAt(int vertex, State& scratch) const;
};

void ProgCPInfo::Analysis::SelectTracked() {
    std::unordered_map<CpliVarDeclare*, std::vector<CpliVar*>> references;
    std::vector<CpliVarDeclare*> candidates;
    VisitSubtree(GetAnalysedProgram(), [&](CNode* node) {
        if (auto* var = NodeIf<CpliVar>(node))
            if (auto* declaration = NodeIf<CpliVarDeclare>(var->GetDeclare())) references[declaration].push_back(var);
        if (auto* declaration = NodeIf<CpliVarDeclare>(node))
            if (TrackableDeclaration(declaration)) candidates.push_back(declaration);
        return true;
    });
    for (CpliVarDeclare* declaration : candidates) {
        const CpliProcedure* procedure = DeclaringProcedure(declaration);
        const auto& refs = references[declaration];
        if (!std::all_of(refs.begin(), refs.end(), [&](CpliVar* r) { return ConfinedReference(r, procedure); }))
            continue;
        if (declaration->storage == CpliVarDeclare::sSTATIC && IsWrittenAnywhere(declaration))
            reenterable.push_back(int(declarations.size()));
        tracked.emplace(declaration, int(declarations.size()));
        declarations.push_back(declaration);
    }
}

// The slots of the points: where each one's values start to hold, and what
// can change its variable afterwards.
void ProgCPInfo::Analysis::SelectPoints() {
    for (const PointValue& point : points) {
        if (!point.declaration || point.values.IsUnreached() || !point.at) continue;
        auto [slot, added] = pointSlotOf.try_emplace(point.declaration, int(declarations.size() + pointSlots.size()));
        if (added) pointSlots.emplace_back().declaration = point.declaration;
        PointSlot& record = pointSlots[std::size_t(slot->second) - declarations.size()];
        if (NodeIf<CpliDeclare>(const_cast<CNode*>(point.at))) {
            if (record.entry.IsAny()) record.entry = point.values;
            else record.entry.Join(point.values);
            continue;
        }
        const int vertex = VertexAt(point.at);
        if (vertex < 0) continue;
        auto& here = pointsAt[vertex];
        const int slotIndex = slot->second;  // clang 14 lets no lambda capture a structured binding
        auto same = std::find_if(here.begin(), here.end(), [&](const auto& p) { return p.first == slotIndex; });
        if (same == here.end()) here.emplace_back(slotIndex, point.values);
        else same->second.Join(point.values);
    }
    if (pointSlots.empty()) return;
    std::vector<CpliVar*> references;
    StorageAliases aliases;
    VisitSubtree(GetAnalysedProgram(), [&](CNode* node) {
        if (auto* var = NodeIf<CpliVar>(node); var && var->GetDeclare()) {
            references.push_back(var);
            aliases.Note(var);
        }
        return true;
    });
    for (CpliVar* var : references)
        for (PointSlot& slot : pointSlots)
            if (aliases.Alias(var->GetDeclare(), slot.declaration)) slot.references.insert(var);
    for (PointSlot& slot : pointSlots) {
        const CpliDeclare* outermost = OutermostStructure(slot.declaration);
        slot.procedure = DeclaringProcedure(const_cast<CpliDeclare*>(outermost));
        auto* variable = NodeIf<CpliVarDeclare>(const_cast<CpliDeclare*>(outermost));
        slot.killedByCalls = !variable || outermost->external || !variable->normal || variable->GetDefined() ||
                             variable->GetBased() || variable->storage == CpliVarDeclare::sBASED ||
                             variable->storage == CpliVarDeclare::sCONTROLLED ||
                             variable->storage == CpliVarDeclare::sDEFINED || !slot.procedure;
        for (const CpliVar* constReference : slot.references) {
            auto* reference = const_cast<CpliVar*>(constReference);
            const bool changes = (isWriting(reference) && !QualifierOnly(reference)) || EscapingReference(reference);
            if (!changes) continue;
            CNode* unit = OwningUnit(reference);
            if (NodeIf<CpliOn>(unit)) slot.killedEverywhere = true;
            // Another procedure, or a STATIC one's own statements in a call
            // that enters it again.
            if (unit != slot.procedure || variable->storage == CpliVarDeclare::sSTATIC) slot.killedByCalls = true;
        }
    }
}

// The state the vertex's statement reads: the values of the points that
// lie in it take effect.
State ProgCPInfo::Analysis::Entering(int vertex, const State& in) const {
    const auto here = pointsAt.find(vertex);
    if (here == pointsAt.end()) return in;
    State state = in;
    for (const auto& [index, values] : here->second) state[std::size_t(index)] = values;
    return state;
}

// A point's values die where its variable may change: a statement that
// writes it or passes it by reference, one whose parts this layer does not
// model and that names it, a call that can reach it.
void ProgCPInfo::Analysis::KillPoints(CNode* statement, State& out) const {
    if (pointSlots.empty()) return;
    const bool calls = Calls(statement);
    const bool opaque =
        !ReadOnlyStatement(statement) && !NodeIf<CpliAssignment>(statement) && !NodeIf<CpliPut>(statement);
    for (std::size_t k = 0; k < pointSlots.size(); ++k) {
        const PointSlot& slot = pointSlots[k];
        LatticeValue& value = out[declarations.size() + k];
        if (value.IsAny()) continue;
        bool killed = slot.killedEverywhere || (calls && slot.killedByCalls);
        if (!killed && opaque) {
            VisitSubtree(statement, [&](CNode* node) {
                if (killed || (node != statement && graph.VertexOf(node) >= 0) || IsReadOnlyCICSOption(node))
                    return false;
                if (auto* var = NodeIf<CpliVar>(node)) killed = slot.references.count(var) != 0;
                return true;
            });
        } else if (!killed) {
            VisitOwnReferences(statement, [&](CpliVar* var) {
                if (!killed && slot.references.count(var))
                    killed = (isWriting(var) && !QualifierOnly(var)) || EscapingReference(var);
            });
        }
        if (killed) value = LatticeValue::Any();
    }
}

// A STATIC variable keeps its INITIAL value only while nothing assigns it.
State ProgCPInfo::Analysis::EntryState(CNode* entry) const {
    State state(declarations.size() + pointSlots.size(), LatticeValue::Any());
    if (!NodeIf<CpliProcedure>(entry) && !NodeIf<CpliEntry>(entry)) return state;  // a GOTO from elsewhere
    auto* secondary = NodeIf<CpliEntry>(entry);
    const CpliProcedure* entered = secondary ? secondary->GetProcedure() : NodeIf<CpliProcedure>(entry);
    for (std::size_t k = 0; k < pointSlots.size(); ++k)
        if (pointSlots[k].procedure && pointSlots[k].procedure == entered)
            state[declarations.size() + k] = pointSlots[k].entry;
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        CpliVarDeclare* declaration = declarations[i];
        if (declaration->storage == CpliVarDeclare::sSTATIC && IsWrittenAnywhere(declaration)) continue;
        CpliConstructor* constructor = declaration->GetTypeConstructor();
        CSequence* initial = constructor ? constructor->GetInitial() : nullptr;
        if (!initial || !initial->First() || initial->First()->Next()) continue;
        ConstValue value, stored;
        if (EvaluateConstant(initial->First()->Get(), value) && AssignedValue(declaration->Type.Get(), value, stored))
            state[i] = LatticeValue::Of(std::move(stored));
    }
    return state;
}

// The values of an expression: every combination of the values of the
// tracked variables it reads.
LatticeValue ProgCPInfo::Analysis::Evaluate(CNode* expression, const State& state) const {
    // The variables read, each with the values it may hold there.
    std::vector<const CpliDeclare*> variables;
    std::vector<const LatticeValue*> values;
    bool open = false;
    auto note = [&](CpliVar* var) {
        const CpliDeclare* declaration = var->GetDeclare();
        if (std::find(variables.begin(), variables.end(), declaration) != variables.end()) return;
        const LatticeValue* holds = nullptr;
        // A point's values, while they hold, are what the user asserts.
        if (const auto point = pointSlotOf.find(declaration);
            point != pointSlotOf.end() && !state[std::size_t(point->second)].IsAny())
            holds = &state[std::size_t(point->second)];
        else if (const auto found = tracked.find(declaration); found != tracked.end()) holds = &state[found->second];
        else if (NodeIf<CpliConstantDeclare>(var->GetDeclare()) || IsEntryOrFileConstant(declaration)) return;
        if (!holds) {
            open = true;
            return;
        }
        variables.push_back(declaration);
        values.push_back(holds);
    };
    VisitSubtree(expression, [&](CNode* node) {
        if (open) return false;
        if (auto* member = NodeIf<CpliOf>(node)) {
            if (auto* field = NodeIf<CpliVar>(member->GetField())) note(field);
            else open = true;
            return false;
        }
        if (auto* var = NodeIf<CpliVar>(node)) {
            note(var);
            return false;
        }
        return true;
    });
    if (open) return LatticeValue::Any();
    std::size_t combinations = 1;
    for (const LatticeValue* v : values) {
        if (v->Values().empty()) return LatticeValue::Any();
        combinations *= v->Values().size();
        if (combinations > kMaxCombinations) return LatticeValue::Any();
    }
    LatticeValue result = LatticeValue::Unreached();
    std::vector<std::size_t> choice(variables.size(), 0);
    const VariableValue lookup = [&](const CpliVar* var, ConstValue& value) {
        const auto at = std::find(variables.begin(), variables.end(), var->GetDeclare());
        if (at == variables.end()) return false;
        const std::size_t k = std::size_t(at - variables.begin());
        value = values[k]->Values()[choice[k]];
        return true;
    };
    for (std::size_t n = 0; n < combinations; ++n) {
        std::size_t rest = n;
        for (std::size_t k = 0; k < variables.size(); ++k) {
            choice[k] = rest % values[k]->Values().size();
            rest /= values[k]->Values().size();
        }
        ConstValue value;
        if (!EvaluateConstant(expression, value, lookup)) return LatticeValue::Any();
        result.Add(value);
        if (result.IsAny()) break;
    }
    return result;
}

int ProgCPInfo::Analysis::Truth(CNode* condition, const State& state) const {
    const LatticeValue value = Evaluate(condition, state);
    if (value.Values().empty()) return -1;
    int truth = ::TruthOf(value.Values().front());
    for (const ConstValue& v : value.Values()) truth = JoinTruth(truth, ::TruthOf(v));
    return truth;
}

State ProgCPInfo::Analysis::Transfer(CNode* statement, const State& in) const {
    if (AssignsAnyVariable(statement)) return State(in.size(), LatticeValue::Any());
    State out = TransferOwn(statement, in);
    if (!reenterable.empty() && Calls(statement))
        for (int i : reenterable) out[i] = LatticeValue::Any();
    KillPoints(statement, out);
    return out;
}

State ProgCPInfo::Analysis::TransferOwn(CNode* statement, const State& in) const {
    State out = in;
    auto kill = [&](CpliVar* var) {
        if (const auto found = tracked.find(var->GetDeclare()); found != tracked.end())
            out[found->second] = LatticeValue::Any();
    };
    if (auto* assignment = NodeIf<CpliAssignment>(statement)) {
        auto* target = NodeIf<CpliVar>(assignment->GetDest());
        const auto found = target ? tracked.find(target->GetDeclare()) : tracked.end();
        VisitOwnReferences(assignment->GetDest(), kill);
        VisitOwnReferences(statement, [&](CpliVar* var) {
            if (isWriting(var)) kill(var);
        });
        if (found == tracked.end() || assignment->Operation != CpliBinaryOp::Nop || assignment->by_name) return out;
        const LatticeValue value = Evaluate(assignment->GetSrc(), in);
        LatticeValue stored = LatticeValue::Unreached();
        for (const ConstValue& v : value.Values()) {
            ConstValue converted;
            if (!AssignedValue(declarations[found->second]->Type.Get(), v, converted)) {
                stored = LatticeValue::Any();
                break;
            }
            stored.Add(converted);
        }
        out[found->second] = value.IsAny() || stored.IsUnreached() ? LatticeValue::Any() : stored;
        return out;
    }
    if (auto* put = NodeIf<CpliPut>(statement)) {
        // Output reads its items; only a STRING target is written.
        VisitOwnReferences(put->GetStringClause(), kill);
        VisitOwnReferences(statement, [&](CpliVar* var) {
            if (isWriting(var)) kill(var);
        });
        return out;
    }
    if (!ReadOnlyStatement(statement)) {
        // Everything it holds that is not a statement of its own in the graph
        // (the parts of an EXEC, say) may be written by it, but for the
        // options a CICS command only reads.
        VisitSubtree(statement, [&](CNode* node) {
            if ((node != statement && graph.VertexOf(node) >= 0) || IsReadOnlyCICSOption(node)) return false;
            if (auto* var = NodeIf<CpliVar>(node)) kill(var);
            return true;
        });
        return out;
    }
    if (auto* group = NodeIf<CpliDo>(statement))
        if (CpliDoHeader* header = group->GetHeader()) VisitOwnReferences(header->GetIterator(), kill);
    VisitOwnReferences(statement, [&](CpliVar* var) {
        if (isWriting(var)) kill(var);
    });
    return out;
}

// The unit-graph successors that control can take from the vertex.
std::vector<int> ProgCPInfo::Analysis::Feasible(int vertex, const State& out) const {
    std::vector<int> targets = unitOut[vertex];
    CNode* statement = graph.Nodes()[vertex].statement;
    if (targets.size() != 2 || !statement) return targets;
    int truth = -1;
    bool decidesBoth = true;  // else only "false" is decided
    if (auto* branch = NodeIf<CpliIf>(statement)) {
        truth = Truth(branch->GetCondition(), out);
    } else if (auto* clause = NodeIf<CpliWhen>(statement)) {
        CSequence* conditions = clause->GetConditions();
        if (!conditions || !conditions->First()) return targets;
        truth = 0;
        for (NodeRef* c = conditions->First(); c; c = c->Next()) {
            const int t = Truth(c->Get(), out);
            truth = t == 1 || truth == 1 ? 1 : (t == 0 && truth == 0 ? 0 : -1);
        }
    } else if (auto* group = NodeIf<CpliDo>(statement)) {
        CpliDoHeader* header = group->GetHeader();
        if (!header || !header->GetWhile()) return targets;
        truth = Truth(header->GetWhile(), out);
        decidesBoth = false;  // a loop may still end some other way: its exit stays
    }
    if (truth == 1 && decidesBoth) return {targets[0]};
    if (truth == 0) return {targets[1]};
    return targets;
}

void ProgCPInfo::Analysis::PropagateUnit(const CFGraphType& unit) {
    const auto& nodes = graph.Nodes();
    std::vector<int> work;
    auto seed = [&](int vertex, State state) {
        if (!reached[vertex]) in[vertex] = std::move(state);
        else
            for (std::size_t i = 0; i < state.size(); ++i) in[vertex][i].Join(state[i]);
        reached[vertex] = true;
        work.push_back(vertex);
    };
    for (std::size_t k = 0; k < unit.vertices.size(); ++k) {
        const int vertex = unit.vertices[k];
        bool entered = k == 0;
        for (int arc : nodes[vertex].inArcs) {
            const CFGNode& source = nodes[graph.Arcs()[arc].source];
            entered |= source.unit != unit.unit && !NodeIf<CpliEnd>(source.statement);
        }
        if (entered) seed(vertex, EntryState(nodes[vertex].statement));
    }
    while (!work.empty()) {
        const int vertex = work.back();
        work.pop_back();
        CNode* statement = nodes[vertex].statement;
        const State out = statement ? Transfer(statement, Entering(vertex, in[vertex])) : in[vertex];
        for (int target : Feasible(vertex, out)) {
            if (!reached[target]) {
                reached[target] = true;
                in[target] = out;
                work.push_back(target);
                continue;
            }
            bool changed = false;
            for (std::size_t i = 0; i < out.size(); ++i) changed |= in[target][i].Join(out[i]);
            if (changed) work.push_back(target);
        }
    }
}

// The vertex of the statement (or clause) that holds the node; -1 for none.
int ProgCPInfo::Analysis::VertexAt(const CNode* node) const {
    for (const CNode* at = node; at; at = TreeInfo::GetParent(at))
        if (const int vertex = graph.VertexOf(at); vertex >= 0) return vertex;
    return -1;
}

// The values where the vertex's statement reads them; null when it is never
// reached.
const State* ProgCPInfo::Analysis::StateAt(int vertex, State& scratch) const {
    if (!reached[vertex]) return nullptr;
    CNode* statement = graph.Nodes()[vertex].statement;
    const bool pointsHere = pointsAt.count(vertex) != 0;
    if (NodeIf<CpliDo>(statement)) {
        // The loop test sees its control variable set.
        scratch = Transfer(statement, pointsHere ? Entering(vertex, in[vertex]) : in[vertex]);
        return &scratch;
    }
    const bool callsHere = !reenterable.empty() && statement && Calls(statement);
    if (!pointsHere && !callsHere) return &in[vertex];
    scratch = Entering(vertex, in[vertex]);
    // A read beside a call may see what the call changed.
    if (callsHere)
        for (int i : reenterable) scratch[i] = LatticeValue::Any();
    return &scratch;
}

ProgCPInfo::ProgCPInfo(const ProgCFGBuilder& graph) : graph_(graph), analysis_(std::make_unique<Analysis>(graph)) {}

ProgCPInfo::~ProgCPInfo() = default;

void ProgCPInfo::SetPointValues(std::vector<PointValue> points) {
    analysis_->points = std::move(points);
}

void ProgCPInfo::PropagateConstants() {
    Analysis& a = *analysis_;
    a.SelectTracked();
    a.SelectPoints();
    const auto& nodes = graph_.Nodes();
    if (nodes.size() * std::max<std::size_t>(a.declarations.size() + a.pointSlots.size(), 1) > kMaxStateCells)
        return;
    a.in.assign(nodes.size(), State());
    a.reached.assign(nodes.size(), false);
    a.unitOut.assign(nodes.size(), {});
    for (CNode* unit : graph_.Units())
        if (const CFGraphType* g = graph_.GetInProcCFGraph(unit))
            for (const CFGArc& arc : g->arcs) a.unitOut[arc.source].push_back(arc.target);
    for (CNode* unit : graph_.Units())
        if (const CFGraphType* g = graph_.GetInProcCFGraph(unit); g && !g->vertices.empty()) a.PropagateUnit(*g);
    a.propagated = true;
}

bool ProgCPInfo::IsTracked(const CpliDeclare* declaration) const {
    return analysis_->tracked.count(declaration) != 0;
}

LatticeValue ProgCPInfo::ValueOf(const CNode* expression) const {
    const Analysis& a = *analysis_;
    const int vertex = a.propagated ? a.VertexAt(expression) : -1;
    if (vertex < 0) return LatticeValue::Any();
    State scratch;
    const State* state = a.StateAt(vertex, scratch);
    return state ? a.Evaluate(const_cast<CNode*>(expression), *state) : LatticeValue::Unreached();
}

int ProgCPInfo::TruthOf(const CNode* condition) const {
    const Analysis& a = *analysis_;
    const int vertex = a.propagated ? a.VertexAt(condition) : -1;
    State scratch;
    const State* state = vertex < 0 ? nullptr : a.StateAt(vertex, scratch);
    return state ? a.Truth(const_cast<CNode*>(condition), *state) : -1;
}

bool ProgCPInfo::isUnreachable(const CNode* statement) const {
    const Analysis& a = *analysis_;
    const int vertex = a.propagated ? graph_.VertexOf(statement) : -1;
    return vertex >= 0 && !a.reached[vertex];
}
