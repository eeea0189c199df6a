// Data relations between expressions, expanded into location pairs.
#include "PLIRules/GDF/Relations.h"

#include "PLIRules/Driver.h"
#include "PLIRules/GDF/Ports.h"
#include "PLIRules/GDF/Usage.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/PliFlow.h"
#include "PliFlow/StructQueries.h"
#include "RAROrer/GetByNode.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"
#include "servicelib/GdfDB.h"

#include <functional>

namespace {

using Kind = gdf::RelationKind;
constexpr int kUnknown = int(Kind::Unknown);

// Node marks of the flow export: hidden from it (0x800) and, with it, a
// reference the export made itself (0x200).
constexpr unsigned kExportOwn = 0x200;
// Made by the parser, not written in the source.
constexpr int kSynthetic = 6;

// Every bit of `marks` must be set, not just one of them: WriteRelation passes kFlowHidden |
// kExportOwn, so a node that carries only one of the two still gets its relations. A null node has
// no marks.
bool HasMarks(const CNode* node, unsigned marks) { return node && (node->GetAttributes() & marks) == marks; }

CpliStructureConstructor* StructureOf(const CpliDeclare* declaration) {
    return declaration ? SliceContext::GetStructureConstructor(declaration) : nullptr;
}

// Only a declaration or a plain variable reference leads to a declaration here. A qualified field
// or a slice gives null, so those must be peeled first, as RelateExpressions does before it calls
// RelateVariables.
CpliDeclare* DeclarationOfSide(CNode* node) {
    if (auto* declaration = NodeIf<CpliDeclare>(node)) return declaration;
    if (auto* var = NodeIf<CpliVar>(node)) return var->GetDeclare();
    return nullptr;
}

bool IsParameter(const CNode* node) {
    const auto* declaration = NodeIf<CpliDeclare>(node);
    return declaration && declaration->parameter;
}

// The locations of one side: those the reference may touch, else the
// declaration's own.
LocationList SideLocations(const GdfMaps& maps, CNode* node, CNode* expression) {
    // A parameter skips the locations of the reference and falls through to those of its
    // declaration. The test looks at `node`, while the variable is searched for in `expression`,
    // beneath its qualifications and slices.
    if (auto* var = NodeIf<CpliVar>(StripFieldsAndSlices(expression)); var && !IsParameter(node))
        return maps.GetReferenceLocations(var);
    if (auto* declaration = NodeIf<CpliDeclare>(node)) return maps.GetDeclareLocations(declaration);
    return {};
}

// The size of one side of a record: an array's element unless the record
// relates whole arrays.
long SideSize(int kind, CNode* node) {
    auto* declaration = NodeIf<CpliDeclare>(node);
    if (!declaration) return GetSize(node);
    // For an array of 10 elements of 4 bytes, a Direct record carries the element's size, 4, while
    // a WholeArray record carries the size of the whole declaration.
    if (CpliArray* array = kind != int(Kind::WholeArray) ? IsArrayDeclaration(declaration) : nullptr)
        return GetTypeSize(array->Item.Get());
    return long(declaration->GetSize());
}

// Unwrapping of RelateExpressions: conversions, repeated strings and
// repetition factors.
struct Sides {
    // The two sides lose their wrappers step by step, but a slice that is peeled off is kept in
    // fromSlice or toSlice, because the records name both the variable and the slice. A null slice
    // means that side is used whole. The kind stays kUnknown until a conversion or the branch that
    // writes settles it.
    CNode* from;
    CNode* to;
    int kind;
    CNode* fromSlice = nullptr;
    CNode* toSlice = nullptr;
};

// The type of one element of a declaration.
CType* ElementType(const CpliDeclare* declaration) {
    CpliArray* array = IsArrayDeclaration(declaration);
    return array ? array->Item.Get() : declaration->Type.Get();
}

// Whether a conversion changes the data. Typing puts a structure cast over
// every structure assigned, with a field cast per pair of leaves; it converts
// only where a field's type changes.
bool Converts(CpliCast* cast) {
    auto* structure = NodeIf<CpliStructureCast>(cast);
    if (!structure) return true;
    // Fields and leaves are matched by position: field n of the cast is compared with leaf n of
    // the source. A field beyond the last leaf has nothing to match and counts as a change. A slot
    // without a field cast still uses up its leaf, which keeps the later ones aligned, and a cast
    // without fields converts nothing.
    const std::vector<CpliDeclare*> leaves = StructLeaves(DesignatedDeclaration(structure->GetSource()));
    CSequence* fields = structure->GetFields();
    std::size_t leaf = 0;
    for (NodeRef* slot = fields ? fields->First() : nullptr; slot; slot = slot->Next(), ++leaf) {
        auto* field = NodeIf<CpliFieldCast>(slot->Get());
        if (field && (leaf >= leaves.size() || !TypesEqual(field->CastTo.Get(), ElementType(leaves[leaf]))))
            return true;
    }
    return false;
}

CNode* FieldOf(CNode* node) {
    auto* qualified = NodeIf<CpliOf>(node);
    return qualified ? qualified->GetField() : node;
}

// The two variable pair's relations with the slices of each side.
void WriteSlicePattern(int kind, CpliDeclare* from, CpliDeclare* to, const Sides& s) {
    // For an assignment of B to A(I) this writes a WholeArray record between B and A, then a
    // record of `kind` between B and the slice A(I). When neither side has a slice, the WholeArray
    // record is the only one and `kind` is not used.
    WriteRelation(int(Kind::WholeArray), from, to, s.from, s.to);
    if (s.fromSlice && s.toSlice) WriteRelation(kind, from, to, s.fromSlice, s.toSlice);
    else if (s.fromSlice) WriteRelation(kind, from, to, s.fromSlice, s.to);
    else if (s.toSlice) WriteRelation(kind, from, to, s.from, s.toSlice);
}

void RelateVariables(const Sides& s, bool memberWise) {
    CpliDeclare* from = DeclarationOfSide(s.from);
    CpliDeclare* to = DeclarationOfSide(s.to);
    if (!from || !to) return;
    CpliStructureConstructor* fromStructure = StructureOf(from);
    CpliStructureConstructor* toStructure = StructureOf(to);
    const bool sliced = s.fromSlice || s.toSlice;
    // The member-wise branch calls RelateExpressions with memberWise false, so it goes one level
    // deep: each pair comes back here once and ends in the writes at the bottom.
    if (memberWise && (fromStructure || toStructure)) {
        if (fromStructure && toStructure) {
            const std::vector<CpliDeclare*> a = StructMembers(from), b = StructMembers(to);
            // The loop starts at 1 because the call before it already covers the pair as a whole,
            // which takes the place of entry 0. With lists of 4 entries there is one call for the
            // whole and three for i = 1, 2 and 3.
            if (a.size() == b.size()) {
                RelateExpressions(s.from, s.to, false, s.kind);
                for (std::size_t i = 1; i < a.size(); ++i) RelateExpressions(a[i], b[i], false, s.kind);
                return;
            }
            // Lists of different length cannot be paired by position, so the structures are
            // related as wholes, as Mixed unless a kind was already settled.
            const int kind = s.kind == kUnknown ? int(Kind::Mixed) : s.kind;
            if (sliced) WriteSlicePattern(kind, from, to, s);
            else WriteRelation(kind, from, to, s.from, s.to);
        } else if (toStructure && NodeIf<CpliVar>(s.from)) {
            // A variable that is no structure supplies the receiving structure and each of its
            // members. If StructMembers gives 3 entries, the source is related three times: to the
            // whole, then to b[1] and b[2].
            const std::vector<CpliDeclare*> b = StructMembers(to);
            RelateExpressions(s.from, s.to, false, s.kind);
            for (std::size_t i = 1; i < b.size(); ++i) RelateExpressions(s.from, b[i], false, s.kind);
        }
        return;
    }
    // A kind still unknown here means that no conversion was met on the way, so the data moves
    // unchanged and the relation is Direct.
    const int kind = s.kind == kUnknown ? int(Kind::Direct) : s.kind;
    if (sliced || IsArrayDeclaration(from) || IsArrayDeclaration(to)) WriteSlicePattern(kind, from, to, s);
    else WriteRelation(kind, from, to, s.from, s.to);
}

void ForEachArgument(CpliCall* call, const std::function<void(CNode*)>& visit) {
    CSequence* arguments = call->GetArguments();
    for (NodeRef* slot = arguments ? arguments->First() : nullptr; slot; slot = slot->Next())
        if (slot->Get()) visit(slot->Get());
}

// Keeps the current statement of the flow maps across a nested walk.
class StatementKept {
public:
    // The walk over a call's arguments may move currentStatement, and the destructor puts the old
    // one back on whatever path the scope is left. The maps are held by reference and must outlive
    // this object; copying is off so that the value is restored once.
    explicit StatementKept(GdfMaps& maps) : maps_(maps), kept_(maps.currentStatement) {}
    ~StatementKept() { maps_.currentStatement = kept_; }
    StatementKept(const StatementKept&) = delete;
    StatementKept& operator=(const StatementKept&) = delete;

private:
    GdfMaps& maps_;
    CNode* kept_;
};

// The constants of an expression related to its receiver.
void RelateConstants(const std::vector<CNode*>& constants, CNode* to, int kind) {
    // Kinds from Direct to Multiplicative tell how variables combine, which says nothing about a
    // constant, so they become ConstantOther; other kinds pass through. A receiver that is itself
    // a declaration gets ConstantToDeclare whatever the kind.
    const bool plain = kind == kUnknown || (kind >= int(Kind::Direct) && kind <= int(Kind::Multiplicative));
    const int y = plain ? int(Kind::ConstantOther) : kind;
    for (CNode* constant : constants) {
        if (!constant) continue;
        if (NodeIf<CpliDeclare>(to)) WriteRelation(int(Kind::ConstantToDeclare), constant, to, constant, to);
        else if (NodeIf<CpliBuiltinCall>(to) || NodeIf<CpliConst>(to)) WriteRelation(y, constant, to, constant, to);
        else WriteRelation(y, constant, GetDeclareByNode(to, true), constant, to);
    }
}

// Any other pair: through the usage sets of both sides.
void RelateThroughUsage(const Sides& s, bool memberWise) {
    GdfMaps& maps = *CurrentGdfMaps();
    UsageSet from, to, constants;
    // The receiving side is collected first because the walk over the source needs its nodes:
    // callTargets points at them while CollectUsage visits calls in the source. Both walks add
    // their constants to the same set.
    CollectUsage(s.to, &to, &constants, false);
    // This points into a local set, so it has to be cleared again before the method returns, or
    // the maps would keep a dangling pointer.
    maps.callTargets = &to.nodes;
    CollectUsage(s.from, &from, &constants, s.toSlice != nullptr);
    maps.callTargets = nullptr;
    int kind = CombineKinds(from.kind, to.kind);
    if (kind == kUnknown) kind = int(Kind::Mixed);
    // The slice was already peeled from s.to, so s.toSlice is passed instead. RelateExpressions
    // then peels it again and writes the slice pattern for each source node; s.to would relate the
    // whole array only.
    if (s.toSlice)
        for (CNode* node : from.nodes) RelateExpressions(node, s.toSlice, memberWise, kind);
    else
        RelateVarLists(from.nodes, to.nodes, kind);
    RelateConstants(constants.nodes, s.to, s.kind);
}

}  // namespace

CpliArray* IsArrayDeclaration(const CpliDeclare* declaration) {
    return declaration ? dynamic_cast<CpliArray*>(declaration->Type.Get()) : nullptr;
}

// Qualifications and slices may be nested in any order, so the loop runs until neither is left on
// the outside. Conversions are not removed.
CNode* StripFieldsAndSlices(CNode* expression) {
    for (;;) {
        if (auto* qualified = NodeIf<CpliOf>(expression)) expression = qualified->GetField();
        else if (auto* slice = NodeIf<CpliSlice>(expression)) expression = slice->GetValue();
        else return expression;
    }
}

void RelateExpressions(CNode* fromExpression, CNode* toExpression, bool memberWise, int kind) {
    Sides s{fromExpression, toExpression, kind};
    // One wrapper is taken off per round, the source side first, and the receiver's conversions
    // follow once the source has none left. The first conversion that changes data sets the kind;
    // a kind given by the caller or found earlier is not overwritten.
    for (bool changed = true; changed && s.from && s.to;) {
        changed = true;
        if (auto* cast = NodeIf<CpliCast>(s.from)) {
            if (s.kind == kUnknown && Converts(cast)) s.kind = int(Kind::Conversion);
            s.from = cast->GetSource();
        } else if (auto* repeated = NodeIf<CpliDupStr>(s.from)) {
            s.from = repeated->GetItem();
        } else if (auto* duplicate = NodeIf<CpliDuplicate>(s.from)) {
            // Each repeated item is a source of its own, so it restarts the whole unwrapping
            // against the same receiver. It inherits the kind found so far, which keeps a
            // conversion written around the repetition.
            CSequence* items = duplicate->GetItems();
            for (NodeRef* slot = items ? items->First() : nullptr; slot; slot = slot->Next())
                if (slot->Get()) RelateExpressions(slot->Get(), s.to, memberWise, s.kind);
            return;
        } else if (auto* toCast = NodeIf<CpliCast>(s.to)) {
            if (s.kind == kUnknown && Converts(toCast)) s.kind = int(Kind::Conversion);
            s.to = toCast->GetSource();
        } else {
            changed = false;
        }
    }
    if (!s.from || !s.to) return;
    // A qualification may stand outside a slice or inside it, so FieldOf runs both before and
    // after the slices are taken off. Without the second pass a field below a slice would not be
    // recognised as a variable.
    s.from = FieldOf(s.from);
    s.to = FieldOf(s.to);
    if (auto* slice = NodeIf<CpliSlice>(s.from)) {
        s.fromSlice = slice;
        s.from = slice->GetValue();
    }
    if (auto* slice = NodeIf<CpliSlice>(s.to)) {
        s.toSlice = slice;
        s.to = slice->GetValue();
    }
    s.from = FieldOf(s.from);
    s.to = FieldOf(s.to);
    if (!s.from || !s.to) return;
    // A receiver whose declaration was made by the export itself takes no relations. This is
    // tested before the branches below, so it holds for constants and calls as sources too.
    if (auto* var = NodeIf<CpliVar>(s.to); var && HasMarks(var->GetDeclare(), kExportOwn)) return;

    const bool fromVariable = NodeIf<CpliVar>(s.from) || NodeIf<CpliDeclare>(s.from);
    const bool toVariable = NodeIf<CpliVar>(s.to) || NodeIf<CpliDeclare>(s.to);
    if (fromVariable && toVariable) {
        RelateVariables(s, memberWise);
        return;
    }
    GdfMaps* maps = CurrentGdfMaps();
    if (NodeIf<CpliConst>(s.from)) {
        if (auto* var = NodeIf<CpliVar>(s.to)) {
            CpliDeclare* declaration = var->GetDeclare();
            // A constant assigned unchanged or converted to a scalar is ConstantToScalar. The same
            // constant assigned to an array or one of its elements is ConstantOther, as is one
            // that arrives with another kind, such as Mixed.
            const bool scalarTarget = !IsArrayDeclaration(declaration);
            const bool plain = s.kind == kUnknown || s.kind == int(Kind::Direct) || s.kind == int(Kind::Conversion);
            WriteRelation(plain && scalarTarget ? int(Kind::ConstantToScalar) : int(Kind::ConstantOther), s.from,
                          declaration, s.from, s.to);
            return;
        }
        if (NodeIf<CpliDeclare>(s.to)) {
            WriteRelation(int(Kind::ConstantToDeclare), s.from, s.to, s.from, s.to);
            return;
        }
    }
    // A call as the receiver is a pseudovariable: in SUBSTR(S, 1, 2) = X the data goes into S, so
    // X is related to the argument that is a variable, and the constants 1 and 2 get nothing.
    if (auto* call = NodeIf<CpliCall>(s.to)) {
        if (NodeIf<CpliBuiltinCall>(call) && call->GetArguments() && maps) {
            StatementKept kept(*maps);
            ForEachArgument(call, [&](CNode* argument) {
                if (NodeIf<CpliVar>(argument)) RelateExpressions(s.from, argument, true, int(Kind::Mixed));
            });
        }
        return;
    }
    if (auto* call = NodeIf<CpliCall>(s.from); call && NodeIf<CpliVar>(s.to) && maps) {
        // The value of a program's own function goes to the receiver through GenCallPorts, which
        // finds it in callTargets. The vector is local, so the pointer is cleared right after the
        // call. A built-in has no body to follow, so its arguments are related to the receiver
        // directly, as Mixed.
        if (!NodeIf<CpliBuiltinCall>(call)) {
            const std::vector<CNode*> receivers{s.to};
            maps->callTargets = &receivers;
            GenCallPorts(call);
            maps->callTargets = nullptr;
        } else {
            StatementKept kept(*maps);
            ForEachArgument(call, [&](CNode* argument) { RelateExpressions(argument, s.to, false, int(Kind::Mixed)); });
        }
        return;
    }
    if (maps) RelateThroughUsage(s, memberWise);
}

void WriteRelation(int kind, CNode* from, CNode* to, CNode* fromExpression, CNode* toExpression) {
    GdfMaps* maps = CurrentGdfMaps();
    // Leaving here while the write switch is off also saves the location lookups, which have no
    // other use in this method.
    if (!maps || !maps->write) return;
    if (HasMarks(fromExpression, kFlowHidden | kExportOwn) || HasMarks(toExpression, kFlowHidden | kExportOwn)) return;
    const LocationList fromLocations = SideLocations(*maps, from, fromExpression);
    const LocationList toLocations = SideLocations(*maps, to, toExpression);
    auto record = [&](long fromLocation, long toLocation) {
        WriteRelationRecord(kind, from, to, fromExpression, toExpression, fromLocation, toLocation);
    };
    // Location 0 stands for a side without a known place. Two such sides still give one record, so
    // the relation itself is not lost.
    if (fromLocations.empty() && toLocations.empty()) {
        record(0, 0);
        return;
    }
    // With one side unplaced each location of the other is recorded against 0: a source at two
    // places and an unplaced receiver give (l1, 0) and (l2, 0). One of the two loops runs over an
    // empty list.
    if (fromLocations.empty() || toLocations.empty()) {
        for (const LocationPair& pair : fromLocations) record(pair.location, 0);
        for (const LocationPair& pair : toLocations) record(0, pair.location);
        return;
    }
    // Without parameter aliasing two declarations relate only where each
    // lies in one place.
    const bool declarations = NodeIf<CpliDeclare>(fromExpression) && NodeIf<CpliDeclare>(toExpression);
    if (!PLICfg->GetParamAliasing() && declarations && (fromLocations.size() != 1 || toLocations.size() != 1))
        return;
    // Different nodes give every combination, so 2 source and 3 receiving locations make 6
    // records. A node related to itself is paired place by place: 3 locations give 3 records, not
    // 9.
    for (const LocationPair& l : fromLocations) {
        if (from == to) {
            record(l.location, l.location);
            continue;
        }
        for (const LocationPair& r : toLocations) record(l.location, r.location);
    }
}

bool WriteRelationRecord(int kind, CNode* from, CNode* to, CNode* fromExpression, CNode* toExpression,
                         long fromLocation, long toLocation) {
    // A declaration without storage relates nothing; a file has no size of
    // its own, yet LOCATE moves data through it.
    for (CNode* side : {from, to})
        if (auto* declaration = NodeIf<CpliDeclare>(side);
            declaration && declaration->GetSize() == 0 && !NodeIf<CpliFileDeclare>(declaration))
            return false;
    GdfMaps* maps = CurrentGdfMaps();
    // The result tells only whether the size check passed: it is true even when the write switch
    // is off and no record was added.
    if (maps && maps->write)
        GdfDB::AddRelation(kind, from, to, fromExpression, toExpression, fromLocation, SideSize(kind, from),
                           toLocation, SideSize(kind, to));
    return true;
}

void RelateAssignment(CpliAssignment* assignment) {
    if (!assignment->by_name) {
        RelateExpressions(assignment->GetSrc(), assignment->GetDest(), false, kUnknown);
        return;
    }
    // The whole is given Mixed explicitly, since BY NAME moves only some of the fields and a
    // Direct relation between the structures would claim too much. The exact field pairs follow.
    RelateExpressions(assignment->GetSrc(), assignment->GetDest(), false, int(Kind::Mixed));
    RelateByNamePairs(assignment->GetSrc(), assignment->GetDest());
}

void RelateByNamePairs(CNode* source, CNode* target) {
    // The pairs come from the two structures: nothing stores them in the tree.
    for (auto [from, to] : ByNamePairs(DesignatedDeclaration(source), DesignatedDeclaration(target))) {
        // Each pair is an assignment of its own, converted where the types differ.
        const bool converted = !TypesEqual(from->Type.Get(), to->Type.Get());
        // kUnknown leaves the choice to RelateVariables, which makes it Direct for scalars. Both
        // sides are declarations here, so there is no cast node from which the conversion could be
        // found.
        RelateExpressions(from, to, false, converted ? int(Kind::Conversion) : kUnknown);
    }
}

void RelateDoHeader(CpliDoHeader* header) {
    // The step the parser gives a TO without BY is not written by the
    // program: no data of its own reaches the control variable.
    auto visible = [](CNode* node) {
        // For DO I = 1 TO 10 the constants 1 and 10 are related to I, while the step of 1 added by
        // the parser is left out. An absent clause is null and is rejected by the first test.
        return node && !(node->GetAttributes() & kFlowHidden) && !node->GetAttribute(kSynthetic);
    };
    if (CNode* control = header->GetIterator()) {
        for (CNode* value : {static_cast<CNode*>(header->GetInit()), static_cast<CNode*>(header->GetTo()),
                             static_cast<CNode*>(header->GetBy()), static_cast<CNode*>(header->GetRepeat()),
                             static_cast<CNode*>(header->GetUpthru()), static_cast<CNode*>(header->GetDownthru())})
            if (visible(value)) RelateExpressions(value, control, true, kUnknown);
    }
    // A condition gives its value to no variable, so it is walked without sets to collect into,
    // and no relation to the control variable is made.
    for (CNode* condition : {static_cast<CNode*>(header->GetWhile()), static_cast<CNode*>(header->GetUntil())})
        if (visible(condition)) CollectUsage(condition, nullptr, nullptr, false);
}

namespace {

// The model may be named plainly or with a qualification. Any other form gives null, and
// RelateDeclaration then writes no LIKE relation.
CpliDeclare* LikeModel(CNode* like) {
    if (auto* var = NodeIf<CpliVar>(like)) return var->GetDeclare();
    if (auto* qualified = NodeIf<CpliOf>(like)) return DeclarationOfSide(qualified->GetField());
    return nullptr;
}

}  // namespace

void RelateDeclaration(CpliDeclare* declaration) {
    if (auto* constant = NodeIf<CpliConstantDeclare>(declaration)) {
        RelateExpressions(constant->GetValue(), declaration, true, kUnknown);
        return;
    }
    auto* variable = NodeIf<CpliVarDeclare>(declaration);
    if (!variable) return;
    CpliConstructor* constructor = variable->GetTypeConstructor();
    CSequence* initial = constructor ? constructor->GetInitial() : nullptr;
    // Each INITIAL item is related to the declaration as a whole, not to the element it fills:
    // three initial constants of an array give three relations with the same receiver.
    for (NodeRef* slot = initial ? initial->First() : nullptr; slot; slot = slot->Next())
        if (slot->Get()) RelateExpressions(slot->Get(), declaration, true, kUnknown);
    CpliStructureConstructor* structure = StructureOf(declaration);
    if (!structure) return;
    // Without LIKE the fields are visited recursively, so INITIAL values at any depth are reached.
    // With LIKE the members are taken from StructMembers instead, and that walk is skipped.
    CNode* like = structure->GetLike();
    if (!like) {
        CSequence* fields = structure->GetFields();
        for (NodeRef* slot = fields ? fields->First() : nullptr; slot; slot = slot->Next())
            if (auto* field = NodeIf<CpliDeclare>(slot->Get())) RelateDeclaration(field);
        return;
    }
    CpliDeclare* model = LikeModel(like);
    if (!model || !StructureOf(model)) return;
    const std::vector<CpliDeclare*> from = StructMembers(model), to = StructMembers(declaration);
    if (from.size() != to.size()) {
        WriteRelation(int(Kind::Like), declaration, model, declaration, model);
        return;
    }
    // WriteRelation is called directly because the kind is fixed and nothing needs unwrapping.
    // This loop starts at 0, as no separate call has covered the first entry.
    for (std::size_t i = 0; i < from.size(); ++i) WriteRelation(int(Kind::Like), from[i], to[i], from[i], to[i]);
}
