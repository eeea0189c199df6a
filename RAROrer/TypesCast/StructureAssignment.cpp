// Structure assignment: the members of source and target are matched by
// position or BY NAME; a structure cast over the source lists, per matched
// pair of leaf members, the conversion the target member needs (or none).
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/TypesCast/Rules.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"

#include <vector>

namespace {

enum MismatchCode : int {
    kStructureWithScalar = 0,
    kStructureToScalar = 1,
    kMemberCount = 2,
    kArrayOnOneSide = 3,
    kNotConvertible = 4,
    kDimensions = 5,
    kNoNameMatch = 7,
};

// Ends a structure assignment that cannot be made; caught by the rule.
struct InvalidAssignmentOperands {
    int code;
};

// A code without a row in the table falls back to the general message that the assignment is not
// convertible.
int MessageOf(int code) {
    static const struct {
        int code;
        int message;
    } kMessages[] = {
        {kStructureWithScalar, msgStructureWithScalarMember}, {kStructureToScalar, msgStructureToScalar},
        {kMemberCount, msgStructureMemberCount},               {kArrayOnOneSide, msgStructureArrayMismatch},
        {kNotConvertible, msgStructureMemberNotConvertible},   {kDimensions, msgStructureDimensions},
        {kNoNameMatch, msgByNameNoMatch},
    };
    for (const auto& row : kMessages)
        if (row.code == code) return row.message;
    return msgAssignmentNotConvertible;
}

// Null means "treat as a scalar": it covers a missing declaration and one without a type
// constructor as well as a declared scalar.
CpliStructureConstructor* StructureOf(CpliDeclare* declare) {
    return declare && declare->GetTypeConstructor() ? GetStructureConstructor(declare) : nullptr;
}

std::vector<CpliDeclare*> Members(CpliStructureConstructor* structure) {
    std::vector<CpliDeclare*> members;
    for (CSeqIterator it(structure->GetFields()); it; ++it)
        if (auto* member = NodeIf<CpliDeclare>(*it)) members.push_back(member);
    return members;
}

// Array members are reduced to their element type, because their dimensions are compared
// separately by CheckDimensions. Null when the declaration has no type.
CType* ElementTypeOf(CpliDeclare* declare) {
    CpliType* type = TypeOfRef(declare->Type);
    return type ? GetElementType(type) : nullptr;
}

void CheckDimensions(CpliDeclare* source, CpliDeclare* target) {
    auto* a = NodeIf<CpliArrayConstructor>(source->GetTypeConstructor());
    auto* b = NodeIf<CpliArrayConstructor>(target->GetTypeConstructor());
    // Exactly one side is an array. When neither is, both pointers are null and the pair passes.
    if (!a != !b) throw InvalidAssignmentOperands{kArrayOnOneSide};
    bool unknownBound = false;
    // Bounds that cannot be compared as constants are accepted: `unknownBound` is not looked at,
    // so (1:10) against (1:N) passes while (1:10) against (1:20) throws.
    if (a && !SameConstructorDims(a, b, unknownBound)) throw InvalidAssignmentOperands{kDimensions};
}

// Walks two structures in parallel and appends one entry to `fields_` per matched leaf pair, in
// the order of the source members. A mismatch at any depth throws, which leaves the list partly
// filled; the rule then drops the cast that owns it.
class MemberMatcher {
public:
    MemberMatcher(CSequence* fields, bool byName) : fields_(fields), byName_(byName) {}

    // Leaf pairs matched under the two structures.
    int Match(CpliStructureConstructor* source, CpliStructureConstructor* target) {
        const std::vector<CpliDeclare*> sources = Members(source), targets = Members(target);
        if (!byName_) {
            // Checked at each level of nesting, before any pair of that level is visited, so
            // `targets[i]` below stays in range.
            if (sources.size() != targets.size()) throw InvalidAssignmentOperands{kMemberCount};
            int leaves = 0;
            for (std::size_t i = 0; i < sources.size(); ++i) leaves += Pair(sources[i], targets[i]);
            return leaves;
        }
        int leaves = 0;
        // Source members without a partner are skipped without a message. With source members A,
        // B, C and target members C, A, the pairs are A then C, and two scalar pairs count as 2
        // leaves.
        for (CpliDeclare* member : sources)
            if (CpliDeclare* partner = Partner(member, targets)) leaves += Pair(member, partner);
        return leaves;
    }

private:
    static CpliDeclare* Partner(CpliDeclare* member, const std::vector<CpliDeclare*>& targets) {
        // The first target with the same name, ignoring case, wins. Matching restarts inside each
        // matched pair of structures, so a name is looked up among the members of one level.
        for (CpliDeclare* target : targets)
            if (NameNoCaseEqual()(member->Repr.view(), target->Repr.view())) return target;
        return nullptr;
    }

    int Pair(CpliDeclare* source, CpliDeclare* target) {
        CheckDimensions(source, target);
        CpliStructureConstructor* sourceStructure = StructureOf(source);
        CpliStructureConstructor* targetStructure = StructureOf(target);
        if (!sourceStructure != !targetStructure) throw InvalidAssignmentOperands{kStructureWithScalar};
        // Nested structures add no entry of their own; their leaves go into the same flat list.
        if (sourceStructure) return Match(sourceStructure, targetStructure);
        CType* s = ElementTypeOf(source);
        CType* t = ElementTypeOf(target);
        // A cast is needed when both types are known and differ strictly, for example in precision
        // alone. An unknown type on either side asks for no conversion and raises nothing.
        if (s && t && CompareTypeClasses(s, t, false)) {
            if (!IsConvertible(s, t)) throw InvalidAssignmentOperands{kNotConvertible};
            auto* cast = new CpliFieldCast();
            cast->CastTo = RegisterType(t);
            fields_->AddNext(cast);
        } else {
            // The null entry keeps the list in step with the leaf pairs: entry n belongs to pair n
            // whether or not it converts.
            fields_->AddNext(nullptr);
        }
        return 1;
    }

    CSequence* fields_;
    bool byName_;
};

// A scalar assigned to a structure must convert to each leaf member.
bool ScalarFitsMembers(CType* scalar, CpliStructureConstructor* structure) {
    // Descends into inner structures and stops at the first member that does not fit. Members of
    // unknown type are passed over, and a structure without members accepts any scalar.
    for (CpliDeclare* member : Members(structure)) {
        if (CpliStructureConstructor* inner = StructureOf(member)) {
            if (!ScalarFitsMembers(scalar, inner)) return false;
            continue;
        }
        CType* t = ElementTypeOf(member);
        if (t && CompareTypeClasses(scalar, t, false) && !IsConvertible(scalar, t)) return false;
    }
    return true;
}

}  // namespace

// Returns false when neither side is a structure, so the assignment is left to the caller. True
// means it was handled here, even if an error was raised.
bool TypesCastStructureAssignment(CpliAssignment* assignment) {
    CpliExpr* source = assignment->GetSrc();
    CpliStructureConstructor* sourceStructure = StructureOf(GetDeclareByNode(source, false));
    CpliStructureConstructor* targetStructure = StructureOf(GetDeclareByNode(assignment->GetDest(), false));
    if (!sourceStructure) {
        if (!targetStructure) return false;
        CpliType* scalar = GetExprType(source);
        // An untyped source is accepted without a message. No cast is built for a scalar source;
        // it stays in the assignment as it was.
        if (scalar && !ScalarFitsMembers(scalar, targetStructure))
            ErrorTable->Error(assignment, msgScalarToStructure);
        return true;
    }
    try {
        if (!targetStructure) throw InvalidAssignmentOperands{kStructureToScalar};
        auto* cast = new CpliStructureCast(source);
        cast->SetFields(new CSequence());
        MemberMatcher matcher(cast->GetFields(), assignment->by_name);
        const int leaves = matcher.Match(sourceStructure, targetStructure);
        // The leaf count matters for BY NAME alone: by position, two structures without members
        // match with 0 leaves and are accepted.
        if (assignment->by_name && leaves == 0) throw InvalidAssignmentOperands{kNoNameMatch};
        // The source is replaced after matching has succeeded, so a failed assignment keeps its
        // original source expression.
        assignment->Src.Set(cast);
    } catch (const InvalidAssignmentOperands& invalid) {
        ErrorTable->Error(assignment, MessageOf(invalid.code));
    }
    return true;
}
