// Structure and parameter queries over the declarations of the model.
#include "PliFlow/StructQueries.h"

#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"

namespace {

constexpr int msgNoDeclaration = 5010;

// The declaration an expression refers to; null (after message 5010) for
// another kind.
CpliDeclare* DeclarationOfExpression(CNode* expression) {
    CpliDeclare* declaration = DesignatedDeclaration(expression);
    if (!declaration) ErrorTable->Error(expression, msgNoDeclaration);
    return declaration;
}

}  // namespace

// Looks through one array level only: an array of structures yields the element's structure, while
// an array whose item is itself an array yields null.
CpliStructureConstructor* StructureOfDeclaration(const CpliDeclare* declaration) {
    CpliConstructor* constructor = declaration ? declaration->GetTypeConstructor() : nullptr;
    if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
    return NodeIf<CpliStructureConstructor>(constructor);
}

namespace {

// A field is pushed before the walk descends into it, so for 1 A, 2 B, 3 C, 2 D the members of A
// come out as B, C, D.
void GatherStructMembers(CpliStructureConstructor* structure, std::vector<CpliDeclare*>& out) {
    CSequence* fields = structure ? structure->GetFields() : nullptr;
    for (CSeqIterator it(fields); it; ++it) {
        CNode* item = *it;
        if (!item || NodeIf<CpliCast>(item)) continue;
        auto* field = NodeIf<CpliDeclare>(item);
        if (!field) continue;
        out.push_back(field);
        if (CpliStructureConstructor* inner = StructureOfDeclaration(field))
            GatherStructMembers(inner, out);
    }
}

}  // namespace

// The head goes in unchecked, so the list has at least one entry; a head that is null or no
// structure stands there alone.
std::vector<CpliDeclare*> StructMembers(CpliDeclare* head) {
    std::vector<CpliDeclare*> members{head};
    GatherStructMembers(StructureOfDeclaration(head), members);
    return members;
}

std::vector<CpliDeclare*> StructLeaves(CpliDeclare* head) {
    std::vector<CpliDeclare*> leaves;
    const std::vector<CpliDeclare*> members = StructMembers(head);
    // Index 0 is the head itself, so a head that is no structure has no leaves.
    for (std::size_t i = 1; i < members.size(); ++i)
        if (!StructureOfDeclaration(members[i])) leaves.push_back(members[i]);
    return leaves;
}

std::vector<std::pair<CpliDeclare*, CpliDeclare*>> ByNamePairs(CpliDeclare* source, CpliDeclare* target) {
    std::vector<std::pair<CpliDeclare*, CpliDeclare*>> pairs;
    if (!source || !target) return pairs;
    const std::vector<CpliDeclare*> targets = StructLeaves(target);
    // Source order decides the result: with leaves X, Y in the source and Y, X, Z in the target,
    // the pairs are X with X, then Y with Y, and Z gets none.
    for (CpliDeclare* from : StructLeaves(source))
        for (CpliDeclare* to : targets)
            if (IsSameStructField(from, to)) pairs.emplace_back(from, to);
    return pairs;
}

void GatherStructLeafsAndSubstucts(CpliStructureConstructor* structure, CSequence* out, CpliDeclare* head) {
    std::vector<CpliDeclare*> members;
    if (head) members.push_back(head);
    GatherStructMembers(structure, members);
    for (CpliDeclare* member : members) out->AddNext(member);
}

// Climbs both parent chains in step, comparing names until both sides stand on a declaration
// without a parent; those two names are not compared. A.B.C and X.B.C match, since C and B agree
// and A and X end the climb. With chains of unequal length one side runs out first and the answer
// is false.
bool IsSameStructField(CNode* first, CNode* second) {
    auto* a = NodeIf<CpliDeclare>(first);
    auto* b = NodeIf<CpliDeclare>(second);
    while (true) {
        if (!a) return !b;
        if (!b) return false;
        if (!a->GetParent() && !b->GetParent()) return true;
        if (a->Repr.view() != b->Repr.view()) return false;
        a = a->GetParent();
        b = b->GetParent();
    }
}

// A descriptor is either a declaration or an expression referring to one; only the expression goes
// through DeclarationOfExpression and can raise message 5010. A negative position or an absent
// descriptor answers false.
bool IsByValue(CpliDeclare* entry, long position) {
    auto* constructor = entry ? NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor()) : nullptr;
    CSequence* descriptors = constructor ? constructor->GetSubDeclares() : nullptr;
    NodeRef* slot = descriptors && position >= 0 ? descriptors->At(int(position)) : nullptr;
    CNode* item = slot ? slot->Get() : nullptr;
    if (!item) return false;
    CpliDeclare* declaration = NodeIf<CpliDeclare>(item);
    if (!declaration && NodeIf<CpliExpr>(item)) declaration = DeclarationOfExpression(item);
    return declaration && declaration->GetKeyByValue().Present();
}

// Each pass strips one wrapper: a slice over a qualified reference leads to its value, then to the
// field, whose variable gives the declaration on the third pass. A chain not resolved within 64
// passes gives null, which also bounds the loop.
CpliDeclare* DesignatedDeclaration(CNode* node) {
    for (int depth = 0; node && depth < 64; ++depth) {
        if (auto* declaration = NodeIf<CpliDeclare>(node)) return declaration;
        if (auto* var = NodeIf<CpliVar>(node)) return var->GetDeclare();
        if (auto* call = NodeIf<CpliCall>(node)) node = call->GetValue();
        else if (auto* unresolved = NodeIf<CpliCallOrSlice>(node)) node = unresolved->GetValue();
        else if (auto* slice = NodeIf<CpliSlice>(node)) node = slice->GetValue();
        else if (auto* cast = NodeIf<CpliCast>(node)) node = cast->GetSource();
        else if (auto* member = NodeIf<CpliOf>(node)) node = member->GetField();
        else if (auto* locator = NodeIf<CpliLocator>(node)) node = locator->GetRightPart();
        else return nullptr;
    }
    return nullptr;
}
