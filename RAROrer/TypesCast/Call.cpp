// Typing of calls: the RETURNS type of the entry called, the arguments
// checked and converted to their parameters, and the selection of the
// alternative of a GENERIC entry.
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/TypesCast/Rules.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"
#include "baselib/Format.h"

#include <algorithm>

namespace {

// Calls are typed from the inside out: TypesCastCall types the call's sons, then branches on the
// type of the called value. An entry type goes to EntryStep, which gives the call its result type
// and rewrites arguments through their slots in the tree. A generic type goes to GenericStep,
// which compares the argument types already set with each alternative and puts a reference to the
// chosen one into the call's Value. Builtins leave early with an error type. Mismatches are
// reported through ErrorTable, and typing carries on with what is known.
const char kCallPath[] = "RAROrer\\TypesCast\\Call";

// Hands the condition back so that the caller can still leave or go on when DoDebug() holds the
// assertion off.
bool Require(bool condition, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(kCallPath, line);
    return condition;
}

int Count(CSequence* sequence) { return sequence ? sequence->Count() : 0; }

CType* ReturnsOf(CType* type) {
    auto* entry = NodeIf<CpliEntryType>(type);
    return entry ? TypeOfRef(entry->Returns) : nullptr;
}

// The i-th parameter declaration of the entry the call refers to.
CpliDeclare* GetParameterDeclare(CpliCall* call, int i) {
    CpliDeclare* entry = GetDeclareByNode(call, true);
    auto* constructor = entry ? NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor()) : nullptr;
    CSequence* parameters = constructor ? constructor->GetSubDeclares() : nullptr;
    // Positions count from 1, so i equal to the count is the last parameter and anything larger
    // gives null.
    if (!parameters || i > parameters->Count()) return nullptr;
    return NodeIf<CpliDeclare>(GetSequenceItem(parameters, i));
}

// An entry-valued argument is called; `type` becomes the call's type.
void CallEntryArgument(NodeRef* argument, CType*& type) {
    if (!type || !IsEntryType(type)) return;
    // When a call is made, the caller's own type variable changes from the entry type to the
    // call's type, which ConvertArgument tests next; otherwise it keeps the entry type.
    if (CpliCall* call = CallReferenceInPlace(argument, msgEntryCalled, kCallPath,
                                              CpliErrorType::null_type_in_contextual_call))
        type = GetExprType(call);
}

void OmittedArgument(CpliCall* call, CNode* asterisk, int i) {
    CpliDeclare* parameter = GetParameterDeclare(call, i);
    // Only a parameter whose declaration is found and marked optional may be omitted. Without a
    // declaration the error is still given, but there is no place for the second message.
    if (parameter && parameter->optional) return;
    ErrorTable->Error(asterisk, msgArgumentOmitted);
    if (parameter) ErrorTable->Error(parameter, msgOmittedParameterDeclared);
}

void ConvertArgument(NodeRef* argument, CType* parameter) {
    auto* expression = NodeIf<CpliExpr>(argument->Get());
    CType* type = expression ? GetExprType(expression) : nullptr;
    // CompareTypeClasses answers true when the classes differ, so an argument that already fits
    // leaves here unchanged.
    if (!type || !parameter || !CompareTypeClasses(type, parameter, false)) return;
    // This has to come before CallEntryArgument: an entry given to an entry parameter stays a
    // value and must not be turned into a call.
    if (NodeIf<CpliAnyType>(parameter) || (IsEntryType(type) && IsEntryType(parameter))) return;
    CallEntryArgument(argument, type);
    if (IsConvertible(type, parameter)) ConvertInPlace(argument, parameter);
    else ErrorTable->Error(argument->Get(), msgArgumentNotConvertible);
}

void EntryStep(CpliCall* call, CpliEntryType* entry) {
    // Set before the arguments are looked at, so that a call with a wrong argument count still has
    // its type.
    if (CType* returns = TypeOfRef(entry->Returns)) SetExprType(call, returns);
    if (!entry->Params) return;
    CSequence* arguments = call->GetArguments();
    const int parameters = entry->Params->Count();
    const int given = Count(arguments);
    if (parameters != 0 && parameters != given) {
        ErrorTable->Error(call, msgArgumentCount, Format("%d", parameters), Format("%d", given));
        if (CpliDeclare* called = GetDeclareByNode(call, true))
            ErrorTable->Error(called, msgCalledEntryDeclared, GetNameByNode(call, false));
    }
    // A wrong count does not stop the conversions: with 3 parameters and 2 arguments the error
    // shows 3 and 2, and arguments 1 and 2 are still converted. The slot, not just the node, is
    // fetched because conversion replaces the argument in place.
    for (int i = 1; i <= std::min(parameters, given); ++i) {
        NodeRef* argument = nullptr;
        CNode* node = GetSequenceItemRef(arguments, i, argument);
        if (!node) continue;
        if (NodeIf<CpliAsterisk>(node)) OmittedArgument(call, node, i);
        else ConvertArgument(argument, GetTypeListItem(entry->Params, i));
    }
}

// ---- GENERIC

enum class Match { kNone, kLoose, kExact };

CType* DescriptorType(CNode* descriptor) {
    if (auto* declare = NodeIf<CpliDeclare>(descriptor)) return TypeOfRef(declare->Type);
    if (auto* expression = NodeIf<CpliExpr>(descriptor)) return GetExprType(expression);
    return nullptr;
}

// The descriptors of a WHEN alternative: the parameters of the entry it names
// when that entry declares them, else the WHEN list itself.
CSequence* Descriptors(CpliDeclare* alternative, CpliWhenConstructor* when) {
    if (CpliDeclare* entry = FindDeclare(GetNameByNode(alternative, false))) {
        // DescriptorType reads the types of the parameter declarations, so the entry's sons are
        // typed before its list is handed out.
        TypesCastList(entry->FirstSon());
        auto* constructor = NodeIf<CpliEntryConstructor>(entry->GetTypeConstructor());
        Require(constructor != nullptr, 300);
        if (constructor && constructor->GetSubDeclares()) return constructor->GetSubDeclares();
    }
    return when->GetSubDeclares();
}

// Starts from an exact match and can only go down. For two descriptors, one of the same class and
// one that differs only in the stricter comparison, the result is kLoose; a pair that differs in
// both comparisons ends the search with kNone. An empty list matches exactly.
Match MatchDescriptors(CpliCall* call, CSequence* descriptors, const String& name) {
    CSequence* arguments = call->GetArguments();
    Match result = Match::kExact;
    int i = 1;
    for (CSeqIterator it(descriptors); it; ++it, ++i) {
        auto* argument = i <= Count(arguments) ? NodeIf<CpliExpr>(GetSequenceItem(arguments, i)) : nullptr;
        CType* argumentType = argument ? GetExprType(argument) : nullptr;
        CType* descriptorType = DescriptorType(*it);
        if (!argumentType) {
            ErrorTable->Error(call, msgGenericNoMatch, name);
            return Match::kNone;
        }
        if (!descriptorType) return Match::kNone;
        if (!CompareTypeClasses(argumentType, descriptorType, false)) continue;
        if (CompareTypeClasses(argumentType, descriptorType, true)) return Match::kNone;
        result = Match::kLoose;
    }
    return result;
}

// Takes the first alternative that matches, in written order, so a loose match placed before an
// exact one wins. The order of the alternatives therefore matters.
void GenericStep(CpliCall* call) {
    CpliDeclare* generic = GetDeclareByNode(call->Value.Get(), false);
    auto* constructor = generic ? NodeIf<CpliGenericConstructor>(generic->GetTypeConstructor()) : nullptr;
    if (!constructor) return;
    // Kept from the original reference, because Value is replaced below while the messages still
    // need the generic name.
    const String name = GetNameByNode(call->Value.Get(), false);
    const int given = Count(call->GetArguments());
    CpliDeclare* chosen = nullptr;
    CpliDeclare* last = nullptr;
    Match match = Match::kNone;
    for (CSeqIterator it(constructor->GetSubDeclares()); it && !chosen; ++it) {
        auto* alternative = NodeIf<CpliDeclare>(*it);
        if (!alternative) continue;
        last = alternative;
        auto* when = NodeIf<CpliWhenConstructor>(alternative->GetTypeConstructor());
        // An alternative without a WHEN constructor is taken whatever the arguments are, and those
        // after it are not tried.
        if (!when) {
            chosen = alternative;
            match = Match::kExact;
        } else if (Count(when->GetSubDeclares()) == given) {
            match = MatchDescriptors(call, Descriptors(alternative, when), name);
            if (match != Match::kNone) chosen = alternative;
        }
    }
    // With no match the last alternative stands in after the error, so the call still refers to
    // something. match is kNone here, which also keeps the loose-match message away.
    if (!chosen) {
        if (!last) return;
        chosen = last;
        ErrorTable->Error(call, msgGenericNoMatch, name);
    }
    CpliDeclare* entry = FindDeclare(GetNameByNode(chosen, false));
    auto* value = new CpliVar(entry ? entry : chosen);
    // The new reference takes over the source range of the one it replaces, so it must be copied
    // before Value is set.
    value->SetNodeStart(call->Value.Get()->NodeStart());
    value->SetNodeEnd(call->Value.Get()->NodeEnd());
    if (entry) {
        value->VisitMark = 2;
        if (CpliType* type = TypeOfRef(entry->Type)) {
            SetExprType(value, type);
            Require(IsEntryType(type), 320);
            if (CType* returns = ReturnsOf(type)) SetExprType(call, returns);
        }
    }
    call->Value.Set(value);
    if (match == Match::kLoose) ErrorTable->Error(call, msgGenericLooseMatch, name, GetNameByNode(value, false));
}

}  // namespace

void TypesCastCall(NodeRef* ref) {
    auto* call = NodeAs<CpliCall>(ref->Get());
    // Both steps below rely on the types this leaves on the called value and the arguments.
    TypesCastList(call->FirstSon());
    CNode* value = call->Value.Get();
    auto* var = NodeIf<CpliVar>(value);
    CpliDeclare* declare = var ? var->GetDeclare() : nullptr;
    // A builtin can show up as the call node itself, as its value, or as a variable whose declared
    // type is CpliBuiltin.
    if (NodeIf<CpliBuiltinSubroutine>(call) || NodeIf<CpliBuiltinSubroutine>(value) ||
        (declare && NodeIf<CpliBuiltin>(TypeOfRef(declare->Type)))) {
        SetExprType(call, MakeErrorType(kCallPath, CpliErrorType::unsupported_builtin, call));
        return;
    }
    auto* expression = NodeIf<CpliExpr>(value);
    CpliType* type = expression ? GetExprType(expression) : nullptr;
    if (!Require(type != nullptr, 40)) return;
    if (auto* entry = NodeIf<CpliEntryType>(type)) EntryStep(call, entry);
    else if (NodeIf<CpliGenericType>(type)) GenericStep(call);
}
