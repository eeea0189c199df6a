// The usage walk and the relation kinds of operators.
#include "PLIRules/GDF/Usage.h"

#include "PLIRules/Driver.h"
#include "PLIRules/GDF/FlowMaps.h"
#include "PLIRules/GDF/Ports.h"
#include "PLIRules/GDF/Relations.h"
#include "PLIRules/Util/SliceContext.h"
#include "RAROrer/GetByNode.h"
#include "VAZ/Nodes/Nodes.h"
#include "servicelib/GdfDB.h"

#include <array>

namespace {

using Kind = gdf::RelationKind;
// UsageSet::kind starts at -1, and the merge rules below treat that state as "no operator seen
// yet". The two values have to agree: if they differed, a fresh set would look like one with a
// real kind and merges would drift to Mixed.
constexpr int kUnknown = int(Kind::Unknown);

// The kind of each binary operator, by operation code: "**", "/", "*",
// "+", "-", "||", "<", "<=", "=", "^=", ">=", ">", "&", "|".
constexpr std::array<Kind, 14> kOperatorKinds{
    Kind::Multiplicative, Kind::Multiplicative, Kind::Multiplicative, Kind::Additive, Kind::Additive,
    Kind::Mixed,          Kind::Comparison,     Kind::Comparison,     Kind::Comparison, Kind::Comparison,
    Kind::Comparison,     Kind::Comparison,     Kind::Multiplicative, Kind::Multiplicative};
// Doubles as an index into the table above, where "**" comes first. Reordering the table means
// changing this too.
constexpr int kPower = 0;

// Unknown counts as arithmetic so that a plain operand does not spoil a computation: Additive,
// Unknown and Multiplicative together still merge to Multiplicative, not Mixed.
bool IsArithmetic(int kind) {
    return kind == kUnknown || kind == int(Kind::Additive) || kind == int(Kind::Multiplicative);
}

// Every bit of `marks` has to be set; a node carrying just one of the two bits in kHiddenOwn does
// not match.
bool HasMarks(const CNode* node, unsigned marks) { return node && (node->GetAttributes() & marks) == marks; }
constexpr unsigned kHiddenOwn = 0x800 | 0x200;

CpliDeclare* DeclarationOf(CNode* node) {
    if (auto* declaration = NodeIf<CpliDeclare>(node)) return declaration;
    return GetDeclareByNode(node, false);
}

// The receiving node of a constant compared with `operand`.
CNode* ComparedDeclaration(CNode* operand) {
    // These nodes stand for themselves, so no declaration is looked up for them; other operands
    // are resolved to theirs.
    if (NodeIf<CpliDeclare>(operand) || NodeIf<CpliBuiltinCall>(operand) || NodeIf<CpliConst>(operand)) return operand;
    return GetDeclareByNode(operand, true);
}

// Finds what OperatorRelationKind stored for this very node. Without maps or an entry the result
// is Unknown, which callers take as a sign to use their own kind.
int RecordedKind(const CNode* operand) {
    const GdfMaps* maps = CurrentGdfMaps();
    if (!maps) return kUnknown;
    const auto found = maps->operandKinds.find(operand);
    return found == maps->operandKinds.end() ? kUnknown : found->second;
}

// The variable an operand is, through conversions, qualifications and
// subscripts; null for a computed operand.
CNode* OperandVariable(CNode* operand) {
    while (operand) {
        if (auto* cast = NodeIf<CpliCast>(operand)) operand = cast->GetSource();
        else if (auto* qualified = NodeIf<CpliOf>(operand)) operand = qualified->GetField();
        else if (auto* slice = NodeIf<CpliSlice>(operand)) operand = slice->GetValue();
        else break;
    }
    return NodeIf<CpliVar>(operand);
}

void WalkSons(CNode* node, UsageSet* variables, UsageSet* constants, bool sliceWhole) {
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        CollectUsage(son->Get(), variables, constants, sliceWhole);
}

void WalkArguments(CpliCall* call, UsageSet* variables, UsageSet* constants, bool sliceWhole) {
    CSequence* arguments = call->GetArguments();
    for (NodeRef* slot = arguments ? arguments->First() : nullptr; slot; slot = slot->Next())
        CollectUsage(slot->Get(), variables, constants, sliceWhole);
}

// A comparison relates its two sides with each other, and the constants of
// each side to the variables of the other.
void RelateComparison(CpliBinaryOp* op, UsageSet& left, UsageSet& right) {
    // Constants are gathered in local sets and used up here, so the caller's constant set receives
    // none from a comparison. Both sides are walked with slices reduced to their values, whatever
    // the caller asked for.
    UsageSet leftConstants, rightConstants;
    CollectUsage(op->GetLeft(), &left, &leftConstants, false);
    CollectUsage(op->GetRight(), &right, &rightConstants, false);
    // A side holding a multiplication or division makes the comparison a computed one. A * B = C
    // combines Multiplicative with Unknown and gives ComputedComparison; A + B = C gives Additive
    // and stays a Comparison.
    const int kind = CombineKinds(left.kind, right.kind) == int(Kind::Multiplicative) ? int(Kind::ComputedComparison)
                                                                                      : int(Kind::Comparison);
    for (CNode* r : right.nodes)
        for (CNode* l : left.nodes) RelateVarPair(r, l, kind);
    // The constant is the source and the variable the target: for A = 5 the right side's constant
    // 5 is related to A.
    auto constantsTo = [](const UsageSet& constants, const UsageSet& variables) {
        for (CNode* constant : constants.nodes)
            for (CNode* variable : variables.nodes)
                WriteRelation(int(Kind::ConstantCompared), constant, ComparedDeclaration(variable), constant, variable);
    };
    constantsTo(leftConstants, right);
    constantsTo(rightConstants, left);
}

void CollectBinary(CpliBinaryOp* op, UsageSet* variables, UsageSet* constants, bool sliceWhole) {
    UsageSet ownLeft, right;
    // The left operand is collected straight into the caller's set, so only the right one has to
    // be merged afterwards. With no caller set, a local one takes its place, because a comparison
    // needs the nodes of both sides.
    UsageSet& left = variables ? *variables : ownLeft;
    // Called before the operands are walked, also for its side effect: it records the kind under
    // the operands' variable nodes, and RelateVarPair reads that back when a comparison is
    // related.
    const int kind = OperatorRelationKind(op);
    if (kind == int(Kind::Comparison)) {
        RelateComparison(op, left, right);
    } else {
        UsageSet ownConstants;
        UsageSet* operandConstants = constants ? constants : &ownConstants;
        CollectUsage(op->GetLeft(), &left, operandConstants, sliceWhole);
        // The exponent of a power is not walked, so its variables do not join the result: A ** N
        // yields A alone.
        if (op->Operation != kPower) CollectUsage(op->GetRight(), &right, operandConstants, sliceWhole);
    }
    // For A + B * C the left set holds A with kind Unknown and `right` holds B and C with kind
    // Multiplicative; merging under Additive gives Multiplicative.
    if (variables) variables->Merge(right, kind);
}

// The declaration's members after its head; empty for a scalar.
std::vector<CpliDeclare*> MembersOf(CpliDeclare* declaration) {
    return SliceContext::GetStructureConstructor(declaration) ? StructMembers(declaration)
                                                              : std::vector<CpliDeclare*>{};
}

}  // namespace

void UsageSet::Merge(const UsageSet& other, int k) {
    nodes.insert(nodes.end(), other.nodes.begin(), other.nodes.end());
    kind = MergeKinds(kind, other.kind, k);
}

// Joins the kinds of two finished sides, with no operator between them. Unknown yields to the
// other kind, Additive with Multiplicative gives Multiplicative, and other unequal pairs give
// Mixed.
int CombineKinds(int a, int b) {
    if (a == b) return a;
    if (a == kUnknown) return b;
    if (b == kUnknown) return a;
    const bool additiveAndMultiplicative = (a == int(Kind::Additive) && b == int(Kind::Multiplicative)) ||
                                           (a == int(Kind::Multiplicative) && b == int(Kind::Additive));
    return additiveAndMultiplicative ? int(Kind::Multiplicative) : int(Kind::Mixed);
}

// The operator's kind survives only if each side has that same kind or none, as in A + B + C,
// which stays Additive. Differing arithmetic kinds become Multiplicative, and the rest Mixed.
int MergeKinds(int x, int y, int k) {
    if (k == x && (x == y || y == kUnknown)) return k;
    if (k == y && x == kUnknown) return k;
    if (k != y && x == kUnknown && y == kUnknown) return k;
    if (IsArithmetic(x) && IsArithmetic(y) && IsArithmetic(k)) return int(Kind::Multiplicative);
    return int(Kind::Mixed);
}

int OperatorRelationKind(CpliBinaryOp* op) {
    const int code = op->Operation;
    const int kind = code >= 0 && code < int(kOperatorKinds.size()) ? int(kOperatorKinds[std::size_t(code)]) : kUnknown;
    // emplace leaves an existing entry alone, so walking the same expression again does not change
    // a recorded kind. Computed operands have no variable of their own and are skipped; their
    // inner operators record their own operands.
    if (GdfMaps* maps = CurrentGdfMaps()) {
        for (CNode* operand : {static_cast<CNode*>(op->GetLeft()), static_cast<CNode*>(op->GetRight())})
            if (CNode* var = OperandVariable(operand)) maps->operandKinds.emplace(var, kind);
    }
    return kind;
}

void CollectUsage(CNode* node, UsageSet* variables, UsageSet* constants, bool sliceWhole) {
    while (node) {
        if (auto* cast = NodeIf<CpliCast>(node)) {
            node = cast->GetSource();
        } else if (auto* call = NodeIf<CpliCall>(node); call && !NodeIf<CpliBuiltinCall>(node) &&
                                                         !NodeIf<CpliBuiltinSubroutine>(node)) {
            GenCallPorts(call);
            return;
        } else if (auto* builtin = NodeIf<CpliBuiltinCall>(node)) {
            GdfMaps* maps = CurrentGdfMaps();
            CNode* statement = maps ? maps->currentStatement : nullptr;
            WalkArguments(builtin, variables, constants, sliceWhole);
            // Nested calls among the arguments can run other rules, so the statement is put back
            // for the relations that follow.
            if (maps) maps->currentStatement = statement;
            return;
        } else if (auto* repeated = NodeIf<CpliDupStr>(node)) {
            node = repeated->GetItem();
        } else if (auto* slice = NodeIf<CpliSlice>(node); slice && !sliceWhole) {
            node = slice->GetValue();
        } else if (auto* duplicate = NodeIf<CpliDuplicate>(node)) {
            CSequence* items = duplicate->GetItems();
            for (NodeRef* slot = items ? items->First() : nullptr; slot; slot = slot->Next())
                CollectUsage(slot->Get(), variables, constants, sliceWhole);
            return;
        } else if (auto* op = NodeIf<CpliBinaryOp>(node)) {
            CollectBinary(op, variables, constants, sliceWhole);
            return;
        } else {
            break;
        }
    }
    if (!node || !variables) return;
    // A slice gets this far only with `sliceWhole`; otherwise the loop has already replaced it by
    // its value.
    if (NodeIf<CpliVar>(node) || NodeIf<CpliSlice>(node)) {
        variables->nodes.push_back(node);
    } else if (auto* qualified = NodeIf<CpliOf>(node)) {
        variables->nodes.push_back(qualified->GetField());
    } else if (NodeIf<CpliConst>(node)) {
        if (constants) {
            constants->nodes.push_back(node);
            constants->kind = int(Kind::ConstantOther);
        }
    } else if (!NodeIf<CpliDeclare>(node)) {
        if (NodeIf<CpliCall>(node)) variables->kind = int(Kind::Mixed);
        WalkSons(node, variables, constants, sliceWhole);
    }
}

void RelateVarPair(CNode* from, CNode* to, int kind) {
    CpliDeclare* fromDeclaration = DeclarationOf(from);
    CpliDeclare* toDeclaration = DeclarationOf(to);
    if (!fromDeclaration || !toDeclaration) return;
    if (NodeIf<CpliControlDeclare>(fromDeclaration) || NodeIf<CpliControlDeclare>(toDeclaration)) return;
    if (HasMarks(from, kHiddenOwn) || HasMarks(to, kHiddenOwn)) return;
    const std::vector<CpliDeclare*> a = MembersOf(fromDeclaration), b = MembersOf(toDeclaration);
    const int recorded = RecordedKind(from);
    if (!a.empty() && !b.empty()) {
        // Members are paired by position, which needs equal counts. With unequal counts one
        // relation between the structures stands for them all.
        if (a.size() != b.size()) {
            WriteRelation(recorded != kUnknown ? recorded : kind, fromDeclaration, toDeclaration, from, to);
            return;
        }
        WriteRelation(kind, fromDeclaration, toDeclaration, from, to);
        // Starts at 1 because the pair of structures was written just before.
        for (std::size_t i = 1; i < a.size(); ++i) WriteRelation(kind, a[i], b[i], a[i], b[i]);
        return;
    }
    // One side is a scalar, so each member of the other is related to it. The loop over the empty
    // vector does nothing.
    if (!a.empty() || !b.empty()) {
        WriteRelation(kind, fromDeclaration, toDeclaration, from, to);
        for (std::size_t i = 1; i < a.size(); ++i) WriteRelation(kind, a[i], toDeclaration, a[i], toDeclaration);
        for (std::size_t i = 1; i < b.size(); ++i) WriteRelation(kind, fromDeclaration, b[i], fromDeclaration, b[i]);
        return;
    }
    int relation = recorded != kUnknown ? recorded : kind;
    // The computed kind holds for the whole comparison and is narrowed here to the pair. In C = A
    // * B + D, A was recorded as Multiplicative and keeps ComputedComparison, while D was recorded
    // as Additive and falls back to Comparison against C.
    if (kind == int(Kind::ComputedComparison)) {
        relation = relation == int(Kind::Multiplicative) ? int(Kind::ComputedComparison) : int(Kind::Comparison);
        // The multiplication may be on the target's side: in A * B = C the source C is recorded as
        // Comparison, and A's Multiplicative restores ComputedComparison.
        const int other = RecordedKind(to);
        if (recorded != kUnknown && other != kUnknown &&
            (recorded == int(Kind::Multiplicative) || other == int(Kind::Multiplicative)))
            relation = int(Kind::ComputedComparison);
    }
    WriteRelation(relation, fromDeclaration, toDeclaration, from, to);
}

void RelateVarLists(const std::vector<CNode*>& from, const std::vector<CNode*>& to, int kind) {
    for (CNode* f : from)
        for (CNode* t : to)
            if (f && t) RelateVarPair(f, t, kind);
}
