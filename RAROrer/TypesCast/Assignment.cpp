// Typing of assignments: entry sources called, targets checked (the
// pseudovariables of the dialect), the source converted to the target's
// element type, structures matched member by member.
#include "RAROrer/GetByNode.h"
#include "RAROrer/TypesCast/Rules.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

#include <algorithm>
#include <initializer_list>

namespace {

const char kAssignmentPath[] = "RAROrer\\TypesCast\\Assignment";

using B = CpliBuiltinCall;

// Pseudovariables by dialect.
const std::initializer_list<int> kOsDosPseudo = {B::COMPLETION, B::COMPLEX, B::IMAG,   B::ONCHAR,
                                                 B::ONSOURCE,   B::PRIORITY, B::REAL,  B::STATUS,
                                                 B::STRING,     B::SUBSTR,   B::UNSPEC};
// Serves three cases: the 2.0 dialect, the base of the 3.2 dialect, and the fallback for an
// unlisted dialect. An entry added here therefore becomes assignable in all three.
const std::initializer_list<int> kVisualAge20Pseudo = {B::IMAG,   B::ONCHAR,    B::ONSOURCE,  B::REAL, B::STRING,
                                                       B::SUBSTR, B::UNSPEC,    B::ENTRYADDR, B::ONGSOURCE, B::TYPE};
const std::initializer_list<int> kVisualAge32Extra = {B::ONWCHAR, B::ONWSOURCE};

bool Contains(std::initializer_list<int> list, int id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Whether a builtin may stand on the left depends on the configured dialect: COMPLEX passes only
// under IBM_OS_DOS_60, ENTRYADDR under every dialect but that one, SUBSTR under all.
bool IsPseudovariable(int id) {
    const String dialect = PLICfg->GetDialect();
    if (dialect == String(u"IBM_OS_DOS_60")) return Contains(kOsDosPseudo, id);
    if (dialect == String(u"IBM_VISUAL_AGE_20")) return Contains(kVisualAge20Pseudo, id);
    if (dialect == String(u"IBM_VISUAL_AGE_32"))
        return Contains(kVisualAge20Pseudo, id) || Contains(kVisualAge32Extra, id);
    // Another dialect (the configuration knows "VAZ" as well) takes the
    // default dialect's pseudovariables.
    if (!DoDebug()) _Zv_ASSERT(kAssignmentPath, 40);
    // The extras stay out here, so ONWCHAR is refused under an unlisted dialect.
    return Contains(kVisualAge20Pseudo, id);
}

bool IsEmptyStringConstant(CpliExpr* expression) {
    auto* constant = NodeIf<CpliConst>(expression);
    return constant && constant->Value == String(u"''");
}

// An entry-valued source assigned to a target that is no entry is called.
void CallEntrySource(CpliAssignment* assignment) {
    CpliExpr* source = assignment->GetSrc();
    // A call that itself returns an entry stays as it is; its result is not called in turn.
    if (NodeIf<CpliCall>(source)) return;  // builtin calls included
    CpliType* sourceType = GetExprType(source);
    CpliType* targetType = GetExprType(assignment->GetDest());
    if (!sourceType || !targetType || !IsEntryType(sourceType)) return;
    // The element type decides, so an array of entries still receives the entry value itself,
    // while an arithmetic target forces the call.
    CType* element = GetElementType(targetType);
    if (!element || IsEntryType(element)) return;
    CallReferenceInPlace(&assignment->Src, msgSourceEntryCalled, kAssignmentPath,
                         CpliErrorType::null_type_in_assignment);
}

}  // namespace

// The answer does not depend on `report`, which only controls the messages; a null node gives
// false without one.
bool IsAssignmentTarget(CNode* node, bool report) {
    if (NodeIf<CpliLocator>(node) || NodeIf<CpliOf>(node) || NodeIf<CpliSlice>(node) || NodeIf<CpliVar>(node))
        return true;
    if (auto* builtin = NodeIf<CpliBuiltinCall>(node)) {
        if (IsPseudovariable(builtin->description)) return true;
        // A name given arguments that is no builtin was reported where it
        // was identified; its stand-in call is not reported again.
        if (report && builtin->description != CpliBuiltinCall::NOT_BUILTIN)
            ErrorTable->Error(node, msgNotPseudovariable, GetNameByNode(node, false));
        return false;
    }
    if (report && node) ErrorTable->Error(node, msgNotAssignable);
    return false;
}

void TypesCastAssignment(NodeRef* ref) {
    auto* assignment = NodeAs<CpliAssignment>(ref->Get());
    // The sons are typed first because every test below reads their expression types, and an
    // operand left untyped ends the work without a conversion.
    TypesCastList(assignment->FirstSon());
    if (!assignment->GetSrc() || !assignment->GetDest()) return;
    CallEntrySource(assignment);
    CpliExpr* target = assignment->GetDest();
    CpliDeclare* declare = GetDeclareByNode(target, false);
    if (!IsAssignmentTarget(target, true)) return;
    // Both attributes must be set on the declaration to leave the source unconverted; one alone
    // does not.
    if (declare && declare->GetAttribute(9) && declare->GetAttribute(11)) return;
    if (TypesCastStructureAssignment(assignment)) return;
    // Read again from the assignment, since CallEntrySource may have put a call in the source
    // slot, with a type of its own.
    CpliExpr* source = assignment->GetSrc();
    CpliType* sourceType = GetExprType(source);
    CpliType* targetType = GetExprType(target);
    if (!sourceType || !targetType) return;
    CType* s = GetElementType(sourceType);
    CType* t = GetElementType(targetType);
    // A zero result means the classes do not differ, so the source keeps its node and no
    // conversion is wrapped around it.
    if (!CompareTypeClasses(s, t, false)) return;
    if (IsConvertible(s, t)) {
        // The goal is the element type `t`, not the whole target type: a CHAR source assigned to
        // an array of FIXED BIN(31) is converted to FIXED BIN(31).
        assignment->Src.Set(ConvertExpr(source, t));
    } else if (IsLocatorType(t) && IsStringType(s) && IsEmptyStringConstant(source)) {
        // A locator target accepts this one string constant with a warning; a constant such as 'A'
        // falls to the error below.
        assignment->Src.Set(ConvertExpr(source, t));
        ErrorTable->ErrorSev(assignment, sevWarning, msgAssignmentNotConvertible);
    } else {
        // The source stays unconverted and nothing is thrown, so the pass goes on to later
        // statements.
        ErrorTable->Error(assignment, msgAssignmentNotConvertible);
    }
}
