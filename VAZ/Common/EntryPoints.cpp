#include "VAZ/Common/EntryPoints.h"

#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/LHMap.h"
#include "VAZ/Nodes/ArithmeticConstants.h"
#include "VAZ/Nodes/Nodes.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/ErdPorts.h"
#include "servicelib/Hooks.h"

namespace {

// ---------------------------------------------------------------- wrappers

// A node that stands around a variable reference and the son it stands for.
struct Wrapper {
    int (*mark)();
    CNode* (*inner)(CNode* node);
};

// In the order of the tests; each test takes subclasses too (a structure cast
// is a cast).
const Wrapper kWrappers[] = {
    {&CpliCast::ClassMark, [](CNode* n) -> CNode* { return NodeAs<CpliCast>(n)->GetSource(); }},
    {&CpliOf::ClassMark, [](CNode* n) -> CNode* { return NodeAs<CpliOf>(n)->GetField(); }},
    {&CpliRoughOf::ClassMark, [](CNode* n) -> CNode* { return NodeAs<CpliRoughOf>(n)->GetRightPart(); }},
    {&CpliSlice::ClassMark, [](CNode* n) -> CNode* { return NodeAs<CpliSlice>(n)->GetValue(); }},
    {&CpliLocator::ClassMark, [](CNode* n) -> CNode* { return NodeAs<CpliLocator>(n)->GetRightPart(); }},
    {&CpliHandle::ClassMark, [](CNode* n) -> CNode* { return NodeAs<CpliHandle>(n)->GetRightPart(); }},
};

const Wrapper* WrapperOf(const CNode* node) {
    for (const Wrapper& w : kWrappers)
        if (node->IsKindOf(w.mark())) return &w;
    return nullptr;
}

bool IsExactly(const CNode* node, int mark) { return node->Mark() == mark; }

CNode* Held(const NodeRef* ref) { return ref ? ref->Get() : nullptr; }

// ---------------------------------------------------------------- generated names

using NameCache = LHMap<CNode*, String>;

NameCache*& Cache() {
    static NameCache* cache = nullptr;  // made by the first generated name
    return cache;
}

unsigned generatedNames = 0;

// The main entry's name of the current procedure; empty when there is none.
String CurrentEntryName() {
    CpliProcedure* procedure = GetProcedure();
    CpliEntry* entry = procedure ? procedure->GetMainEntry() : nullptr;
    return entry ? entry->GetEntryName() : String();
}

String GeneratedName(CNode* node) {
    NameCache*& cache = Cache();
    if (!cache) cache = new NameCache(CompareNodes, GetKeyFromNode);
    if (NameCache::Entry* known = cache->Find(node)) return known->value;

    const FileCoordinate& at = node->NodeStart();
    String name = CurrentEntryName();
    name += u".";
    name += Whole(unsigned(at.File()) + 1);
    name += u".";
    name += Whole(at.Line() + 1);
    name += u".";
    name += Whole(at.Column() + 1);
    name += u".";
    name += Whole(generatedNames++);
    cache->Insert(node, name);
    return name;
}

// A constant's text as the program writes it (a binary constant with its
// B); a string constant's value (no quotes, doubled quotes read as one).
String ConstantText(const CpliConst* constant) {
    const String& value = constant->Value;
    const CType* type = constant->ExprType.Get();
    if (!type || !IsNodeKind(type, CpliString::ClassMark())) return WrittenConstantText(*constant);
    const String quoted = QuotedConstantText(value);
    return quoted.isEmpty() && value.len() >= 2 ? value.Substr(1, value.len() - 2) : quoted;
}

// ---------------------------------------------------------------- data types

int ArithmeticCode(const CpliArithmetic& t) {
    if (!t.fixed) return sqlDouble;
    if (t.precision == 0) {
        if (t.scale <= 4) return sqlSmallInt;
        if (t.scale <= 9) return sqlInteger;
    }
    const int excess = int(t.scale) - t.precision;
    if (excess > 0) return t.precision <= 15 && excess <= 3 ? sqlDouble : sqlNoType;
    return t.precision <= 31 ? sqlDecimal : sqlNoType;
}

}  // namespace

// ---------------------------------------------------------------- entry points

CNode* InitializeEntryPoints(CNode* node) {
    GetValueConstORVar = &GetPLIValue;
    IsVar = &IsPLIVar;
    AddDecision = &AddPLIDecision;
    GetVar = &GetPLIVar;
    CorrectPortNameForMapSet = &CorrectPLIPortNameForMapSet;
    return node;
}

CNode* GetPLIVar(CNode* node) {
    while (node) {
        const Wrapper* wrapper = WrapperOf(node);
        if (!wrapper) return node;
        node = wrapper->inner(node);
    }
    return nullptr;
}

bool IsPLIVar(CNode* node) {
    CNode* v = GetPLIVar(node);
    if (!v) return false;
    if (IsNodeKind(v, CpliVar::ClassMark())) {
        const CpliDeclare* declaration = NodeAs<CpliVar>(v)->GetDeclare();
        if (declaration && IsNodeKind(declaration, CpliVarDeclare::ClassMark())) return true;
    }
    return IsNodeKind(v, CpliBinaryOp::ClassMark()) || IsNodeKind(v, CpliCall::ClassMark());
}

String GetPLIValue(CNode* node) {
    if (!node) return String();
    CNode* v = GetPLIVar(node);
    // By the exact class: a pointer constant, say, gets a generated name.
    if (v && v->Family() == CpliNode::ClassMark()) {
        if (IsExactly(v, CpliVarNode::ClassMark())) return GetPLIValue(NodeAs<CpliVarNode>(v)->GetDeclare());
        if (IsExactly(v, CpliConst::ClassMark())) return ConstantText(NodeAs<CpliConst>(v));
        if (IsExactly(v, CpliIdentifier::ClassMark())) return NodeAs<CpliIdentifier>(v)->Repr;
        if (IsExactly(v, CpliVar::ClassMark())) return GetPLIValue(NodeAs<CpliVar>(v)->GetDeclare());
    }
    if (IsNodeKind(node, CpliDeclare::ClassMark())) return NodeAs<CpliDeclare>(node)->Repr;
    return GeneratedName(node);
}

void ResetGeneratedNames() {
    if (NameCache* cache = Cache()) cache->Clear();
}

// A process that analyses program after program (a verify worker) numbers
// each one's generated names as a fresh process would.
extern "C" VAZ_API void StartFreshGeneratedNames() {
    ResetGeneratedNames();
    generatedNames = 0;
}

void AddPLIDecision(NodeRef* statement, NodeRef* var, String type, String id) {
    CpliProgram* program = GetProgram();
    if (!program) return;  // decisions belong to a program; without one there is nowhere to record it
    if (!program->GetDecisions()) program->SetDecisions(new CSequence());
    String cwid = crossweb::GetCWID(Held(var));
    if (cwid.isEmpty()) cwid = crossweb::GetCWID(Held(statement));
    program->GetDecisions()->AddNext(new CpliDecision(statement, GetProcedureRef(), var, type, id, cwid));
}

void CorrectPLIPortNameForMapSet(String& portName, CNode* map, CNode* mapSet) {
    // Through the hooks, so a language loaded later answers; ours stand in for
    // hooks that were cleared.
    auto isVar = IsVar ? IsVar : &IsPLIVar;
    auto valueOf = GetValueConstORVar ? GetValueConstORVar : &GetPLIValue;
    if (isVar(map) || isVar(mapSet)) return;
    const String mapName = valueOf(map);
    String name = mapSet ? valueOf(mapSet) : mapName;
    name += u".";
    name += mapName;
    portName = std::move(name);
}

int genDatatype(TypeRef type, int) {
    CpliType* t = ToCpliType(type.Get());
    if (!t || t->Family() != CpliNode::ClassMark()) return sqlNoType;
    if (IsExactly(t, CpliArithmetic::ClassMark())) return ArithmeticCode(*NodeAs<CpliArithmetic>(t));
    if (IsExactly(t, CpliPicture::ClassMark())) {
        const CpliPicture* picture = NodeAs<CpliPicture>(t);
        return genDatatype(picture->ArithmeticType.IsEmpty() ? picture->StringType : picture->ArithmeticType, -1);
    }
    if (IsExactly(t, CpliString::ClassMark())) return sqlChar;
    return sqlNoType;
}
