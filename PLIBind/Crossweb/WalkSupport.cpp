// Operations the walk calls for particular constructs: the declaration a
// reference names, the "ports" links of a port's data, structure assignments
// expanded field by field, and the bodies of EXEC statements handed to their
// language modules.
#include "PLIBind/Crossweb/WalkSupport.h"
#include "PLIBind/ERD/BindState.h"
#include "PliFlow/PliFlow.h"
#include "PliFlow/StructQueries.h"
#include "RAROrer/Process.h"
#include "RAROrer/RodaException.h"
#include "RAROrer/TypesCast/TypesCast.h"
#include "baselib/ErrorTable.h"
#include "baselib/GetProc.h"

#include <algorithm>

namespace {

using namespace xref;

constexpr int msgMissingProcedure = 5949;

// The structure assignments the first walk expanded.
std::unordered_map<const CNode*, CSequence*> expandedFields;
// The decisions of the program exported, by statement.
std::unordered_map<const CNode*, String> decisionsAt;
// The nodes the walks made for their records.
std::vector<CNode*> madeNodes;

CpliVar* ReferenceOf(CNode* expression) { return expression ? NodeIf<CpliVar>(bind::VariableOf(expression)) : nullptr; }

// The leaves of a structure: the gathered fields that are not substructures.
std::vector<CpliDeclare*> Gather(CpliDeclare* declaration) {
    auto* list = new CSequence();
    GatherStructLeafsAndSubstucts(GetStructureConstructor(declaration), list, declaration);
    std::vector<CpliDeclare*> fields;
    for (CSeqIterator it(list); it; ++it) fields.push_back(NodeAs<CpliDeclare>(*it));
    return fields;
}

bool IsSubstructure(CpliDeclare* field) { return GetStructureConstructor(field) != nullptr; }

CpliVar* NewReference(CpliDeclare* declaration, const CNode* at) {
    auto* reference = Made(new CpliVar(declaration));
    reference->SetNodeStart(at->NodeStart());
    reference->SetNodeEnd(at->NodeEnd());
    return reference;
}

void Append(CSequence*& result, CNode* assignment) {
    if (!result) result = new CSequence();
    result->AddNext(assignment);
}

// Source and target are structures: field by field, by name or by position.
void PairFields(CpliVar* source, CpliVar* target, ReferenceMap& map, bool byName, CSequence*& result) {
    if (FirstWalk()) Collector().IncOffset(source);
    if (byName) {
        for (auto [sourceLeaf, targetLeaf] : ByNamePairs(source->GetDeclare(), target->GetDeclare()))
            Append(result, MakeFakeAssignment(sourceLeaf, source, targetLeaf, target, map));
    } else {
        const std::vector<CpliDeclare*> sources = Gather(source->GetDeclare());
        const std::vector<CpliDeclare*> targets = Gather(target->GetDeclare());
        if (sources.size() == targets.size())
            for (std::size_t i = 1; i < sources.size(); ++i)
                if (!IsSubstructure(sources[i]) && !IsSubstructure(targets[i]))
                    Append(result, MakeFakeAssignment(sources[i], source, targets[i], target, map));
    }
    if (FirstWalk()) Collector().DecOffset();
}

// Only the target is a structure: each leaf takes the whole source.
void SpreadSource(CNode* source, CpliVar* target, CSequence*& result) {
    if (auto* cast = NodeIf<CpliCast>(source)) source = cast->GetSource();
    const std::vector<CpliDeclare*> targets = Gather(target->GetDeclare());
    if (FirstWalk()) Collector().IncOffset(target);
    for (std::size_t t = 1; t < targets.size(); ++t) {
        if (IsSubstructure(targets[t])) continue;
        auto* assignment = Made(new CpliAssignment());
        assignment->SetSrc(source);
        CpliVar* field = NewReference(targets[t], target);
        setWriting(field);
        CrosswebWalk(field, target);
        assignment->SetDest(field);
        Append(result, assignment);
    }
    if (FirstWalk()) Collector().DecOffset();
}

// Types the made assignments. Their fields are the program's own, checked
// when the program was typed: what typing would say of them again is not
// reported, and a typing step that gives up leaves them as they are.
void TypeQuietly(CSequence* assignments) {
    ErrorTable->Suspend();
    try {
        TypesCastList(assignments->First());
    } catch (const RodaException&) {
    }
    ErrorTable->Resume();
}

}  // namespace

namespace xref {

CpliDeclare* FindReferencedDeclare(CNode* reference) {
    while (reference) {
        if (reference->Family() != CpliNode::ClassMark()) return nullptr;
        if (IsExactly<CpliCall>(reference)) {
            reference = NodeAs<CpliCall>(reference)->GetValue();
        } else if (IsExactly<CpliLocator>(reference)) {
            reference = NodeAs<CpliLocator>(reference)->GetRightPart();
        } else if (IsExactly<CpliOf>(reference)) {
            reference = NodeAs<CpliOf>(reference)->GetField();
        } else if (IsExactly<CpliSlice>(reference)) {
            reference = NodeAs<CpliSlice>(reference)->GetValue();
        } else if (IsExactly<CpliVar>(reference)) {
            return NodeAs<CpliVar>(reference)->GetDeclare();
        } else if (IsExactly<CpliDefineAlias>(reference) || IsExactly<CpliDefineStructure>(reference)) {
            CSequence* declares = NodeAs<CpliDefineNode>(reference)->GetDeclares();
            return declares && declares->First() ? NodeIf<CpliDeclare>(declares->First()->Get()) : nullptr;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

void GenDataPortUses(CNode* data, CNode* expression) {
    while (expression) {
        if (auto* cast = NodeIf<CpliCast>(expression)) {
            expression = cast->GetSource();
        } else if (auto* repeated = NodeIf<CpliDupStr>(expression)) {
            expression = repeated->GetItem();
        } else if (auto* duplicate = NodeIf<CpliDuplicate>(expression)) {
            for (CSeqIterator it(duplicate->GetItems()); it; ++it) GenDataPortUses(data, *it);
            return;
        } else if (auto* loop = NodeIf<CpliDoDuplicate>(expression)) {
            CSequence* items = loop->GetItems();
            expression = items && items->First() ? items->First()->Get() : nullptr;
        } else if (auto* of = NodeIf<CpliOf>(expression)) {
            expression = of->GetField();
        } else if (auto* slice = NodeIf<CpliSlice>(expression)) {
            expression = slice->GetValue();
        } else if (NodeIf<CpliVar>(expression)) {
            if (FirstWalk()) Relate(rPorts, data, expression);
            return;
        } else if (auto* binary = NodeIf<CpliBinaryOp>(expression)) {
            GenDataPortUses(data, binary->GetLeft());
            expression = binary->GetRight();
        } else {
            return;
        }
    }
}

CSequence* ExpandStructureAssignment(CNode* source, CNode* target, ReferenceMap& map, bool byName) {
    if (!source || !target) return nullptr;
    CSequence* result = nullptr;
    CpliVar* sourceVar = ReferenceOf(source);
    CpliVar* targetVar = ReferenceOf(target);
    bool handled = false;
    if (sourceVar && targetVar) {
        setReading(sourceVar);
        setWriting(targetVar);
        if (GetStructureConstructor(sourceVar->GetDeclare()) && GetStructureConstructor(targetVar->GetDeclare())) {
            handled = true;
            PairFields(sourceVar, targetVar, map, byName, result);
        }
    }
    if (!handled && targetVar && GetStructureConstructor(targetVar->GetDeclare()))
        SpreadSource(source, targetVar, result);
    if (result) TypeQuietly(result);
    return result;
}

CpliAssignment* MakeFakeAssignment(CpliDeclare* sourceLeaf, CNode* sourceVar, CpliDeclare* targetLeaf,
                                   CNode* targetVar, ReferenceMap& map) {
    auto* assignment = Made(new CpliAssignment());
    CpliVar* source = NewReference(sourceLeaf, sourceVar);
    assignment->SetNodeStart(source->NodeStart());
    setReading(source);
    const auto [at, added] = map.emplace(GetUID(sourceLeaf), source);
    if (added) CrosswebWalk(source, sourceVar);
    assignment->SetSrc(at->second);
    CpliVar* target = NewReference(targetLeaf, targetVar);
    assignment->SetNodeEnd(target->NodeEnd());
    // Marked before it is reported, so its use reads as written.
    setWriting(target);
    CrosswebWalk(target, targetVar);
    assignment->SetDest(target);
    return assignment;
}

CNode* DelegateEmbedded(CNode* element, CNode* exec, const char* module, const char* procedure) {
    if (!module || !*module) return nullptr;
    using Procedure = CNode*(CNode * element, CNode * exec);
    auto* delegate = GetProcAs<Procedure>(module, procedure);
    if (!delegate) {
        ErrorTable->Error(exec, msgMissingProcedure, procedure, module);
        return nullptr;
    }
    CNode* found = delegate(element, exec);
    if (!found) return found;
    for (NodeRef* son = found->FirstSon(); son; son = son->Next()) {
        CNode* node = son->Get();
        if (!node) continue;
        if (HasValidPosition(node)) Collector().CreateCWID(node);
        if (auto* reference = NodeIf<CpliVar>(node); reference && FirstWalk())
            Relate(rVardecl, reference, Representative(reference->GetDeclare()));
    }
    // The host-language nodes inside the statement are uses of their own:
    // their entities carry the access ("VarUsage") that the ports' records
    // take as direction.
    WalkForeignTree(element, exec);
    return found;
}

void WalkForeignTree(CNode* node, CNode* parent) {
    if (!node) return;
    // A host-language node is walked unless this export reported it already.
    // Having an id is no sign of that: a restored model's nodes keep theirs.
    if (node->Family() == CpliNode::ClassMark()) {
        if (!Collector().HasEntity(node)) CrosswebWalk(node, parent);
        return;
    }
    const bool known = !crossweb::GetCWID(node).isEmpty();
    if (known && FirstWalk()) Collector().IncOffset(node);
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) WalkForeignTree(son->Get(), known ? node : parent);
    if (known && FirstWalk()) Collector().DecOffset();
}

CSequence* ExpandedFields(const CNode* assignment) {
    const auto at = expandedFields.find(assignment);
    return at == expandedFields.end() ? nullptr : at->second;
}

void KeepExpandedFields(const CNode* assignment, CSequence* fields) { expandedFields[assignment] = fields; }

CNode* RegisterMade(CNode* node) {
    madeNodes.push_back(node);
    return node;
}

void StartExport() {
    // What an export that never ended left behind names nodes that may be
    // gone: dropped, not touched.
    expandedFields.clear();
    madeNodes.clear();
    ForgetMadeParts();
}

void IndexDecisions(CpliProgram* program) {
    decisionsAt.clear();
    for (CSeqIterator it(program ? program->GetDecisions() : nullptr); it; ++it)
        // The node it lies at may be an embedded language's (a CICS command).
        if (auto* decision = NodeIf<CpliDecision>(*it); decision && decision->Statement && decision->Statement->Get())
            decisionsAt.emplace(decision->Statement->Get(), String(decision->ID));
}

const String* DecisionAt(const CNode* statement) {
    const auto found = decisionsAt.find(statement);
    return found == decisionsAt.end() ? nullptr : &found->second;
}

void EndWalks() {
    decisionsAt.clear();
    expandedFields.clear();
    ForgetMadeParts();
    // The id list is saved with the model: it keeps only the tree's nodes.
    for (CNode* node : madeNodes) crossweb::ForgetCWID(node);
    madeNodes.clear();
}

}  // namespace xref
