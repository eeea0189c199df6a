// Typing of references (variables, slices, locators) and of the FETCH and
// RETURN statements.
#include "RAROrer/ContextStack.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/TypesCast/Rules.h"
#include "VAZ/Common/ContextStacks.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

namespace {

// Each routine types the sons of its node first and then derives the node's own type: a variable
// from its declaration, a slice from the element type of what it subscripts, a locator from its
// right part. FETCH and RETURN get no type; their operand is converted in place instead. Since a
// reference can be replaced by a call or a conversion, the routines work on the slot that holds
// the node. A missing type becomes an error type for references, while the statements simply stop.
const char kVarPath[] = "RAROrer\\TypesCast\\Var";

// The path is a parameter because several routines here report under their own path.
bool Require(bool condition, const char* path, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(path, line);
    return condition;
}

// The declared type, or an error type about `where` when the declaration has
// none (a name no block declares, a declaration the walk has not reached).
CType* DeclaredTypeOr(CpliDeclare* declare, const char* path, CNode* where) {
    if (Require(declare && !declare->Type.IsEmpty(), path, 20)) return GetDeclareType(declare);
    return MakeErrorType(path, CpliErrorType::tNONE, where);
}

// Contexts whose rules take entry values as they are.
bool KeepsEntryValues(int context) {
    switch (context) {
    case ctxAssignmentTyping:
    case ctxBinaryOp:
    case ctxEntryAddr:
    case ctxAddr:
    case ctxCall:
    case ctxCicsConditions:
    case ctxDefined:
    case ctxEntryConstructor:
    case ctxLocator:
        return true;
    default:
        return false;
    }
}

// The level-one declaration of the variable a locator qualifies.
CpliDeclare* LocatedDeclare(CNode* right) {
    while (auto* of = NodeIf<CpliOf>(right)) right = of->Struct.Get();
    // The loop above ends at the outermost qualifier: for A.B.C it stops at A. Climbing the
    // parents then covers a bare member name, whose declaration lies inside a structure.
    CpliDeclare* declare = GetDeclareByNode(right, true);
    while (declare && declare->GetParent()) declare = declare->GetParent();
    return declare;
}

// The RETURNS type of the current procedure's entry; null without one.
CType* CurrentReturnsType() {
    CpliProcedure* procedure = GetCurrentProcedure();
    // Only the first of the procedure's entries is consulted for the RETURNS type.
    NodeRefPEntry* first = procedure && procedure->SubEntries ? procedure->SubEntries->First() : nullptr;
    NodeRef* slot = first ? first->GetItem() : nullptr;
    auto* declare = slot ? NodeIf<CpliDeclare>(slot->Get()) : nullptr;
    auto* entry = declare ? NodeIf<CpliEntryType>(TypeOfRef(declare->Type)) : nullptr;
    return entry ? TypeOfRef(entry->Returns) : nullptr;
}

}  // namespace

void TypesCastVar(NodeRef* ref) {
    auto* var = NodeAs<CpliVar>(ref->Get());
    TypesCastList(var->FirstSon());
    CType* type = DeclaredTypeOr(var->GetDeclare(), kVarPath, var);
    SetExprType(var, type);
    const int context = ContextStack::Top();
    // A reference to an entry normally means calling it. The listed contexts keep the entry; under
    // ctxCall this leaves the decision to the call rules, which need the entry type to find
    // parameters and result.
    if (KeepsEntryValues(context) || !IsEntryType(type)) return;
    // An INITIAL value for an entry variable must stay an entry; InitialItem has set the target
    // type tested here.
    if (context == ctxInitial && GetInitialTargetType() && IsEntryType(GetInitialTargetType())) return;
    CallInPlace(ref, var, nullptr, msgEntryCalled, kVarPath, CpliErrorType::null_type_in_contextual_call);
}

void TypesCastSlice(NodeRef* ref) {
    const char kSlicePath[] = "RAROrer\\TypesCast\\Slice";
    auto* slice = NodeAs<CpliSlice>(ref->Get());
    TypesCastList(slice->FirstSon());
    CpliDeclare* declare = GetDeclareByNode(slice->Value.Get(), true);
    // A missing declaration goes straight to the error type, since DeclaredTypeOr would raise its
    // assertion for a null one.
    CType* declared = declare ? DeclaredTypeOr(declare, kSlicePath, slice)
                              : MakeErrorType(kSlicePath, CpliErrorType::tNONE, slice);
    // A subscripted array of character strings has the string type; a declared type that is not an
    // array is taken over unchanged.
    SetExprType(slice, IsArrayType(declared) ? GetElementType(declared) : declared);
    for (CSeqIterator it(slice->GetArguments()); it; ++it) {
        auto* subscript = NodeIf<CpliExpr>(*it);
        CpliType* type = subscript ? GetExprType(subscript) : nullptr;
        // Subscripts of another class are converted to FixedBin31Type through the iterator's slot,
        // so the slice holds the converted expression.
        if (type && CompareTypeClasses(type, FixedBin31Type(), false)) ConvertInPlace(it.Ref(), FixedBin31Type());
    }
}

void TypesCastLocator(NodeRef* ref) {
    const char kLocatorPath[] = "RAROrer\\TypesCast\\Locator";
    auto* locator = NodeAs<CpliLocator>(ref->Get());
    TypesCastList(locator->FirstSon());
    CpliExpr* left = locator->GetLeftPart();
    CpliType* leftType = left ? GetExprType(left) : nullptr;
    // A qualifier name resolution could not resolve (reported there: 5007,
    // 5010) has no type: the locator is an error, without another message.
    if (!leftType) {
        SetExprType(locator, MakeErrorType(kLocatorPath, CpliErrorType::tNONE, locator));
        return;
    }
    // The element type is used so that an array of pointers passes the test below as a single
    // pointer does.
    CType* pointer = GetElementType(leftType);
    // An error type is let through because its cause lies elsewhere and a second message would add
    // nothing.
    if (pointer && !NodeIf<CpliPointer>(pointer) && !NodeIf<CpliOffset>(pointer) && !IsErrorType(pointer))
        ErrorTable->Error(left, msgLocatorNotPointer);
    auto* located = NodeIf<CpliVarDeclare>(LocatedDeclare(locator->RightPart.Get()));
    // This message and the one above do not stop the typing; the locator still gets the type of
    // its right part.
    if (located && located->storage == CpliVarDeclare::sAUTOMATIC)
        ErrorTable->Error(locator->RightPart.Get(), msgLocatedAutomatic);
    auto* right = NodeIf<CpliExpr>(locator->RightPart.Get());
    CpliType* type = right ? GetExprType(right) : nullptr;
    SetExprType(locator, type ? static_cast<CType*>(type) : MakeErrorType(kLocatorPath, CpliErrorType::tNONE, locator));
}

void TypesCastFetch(NodeRef* ref) {
    auto* fetch = NodeAs<CpliFetch>(ref->Get());
    TypesCastList(fetch->FirstSon());
    CpliExpr* title = fetch->GetTitle();
    CpliType* titleType = title ? GetExprType(title) : nullptr;
    if (!titleType) return;
    CType* type = GetElementType(titleType);
    // A character picture is judged as the string it stands for, so it passes the string test
    // below and the title is left unconverted.
    if (IsCharPicture(type)) type = PictureString(NodeAs<CpliPicture>(type));
    if (!type || IsStringType(type)) return;
    CpliString* character = CpliString::CpliChar(GetTypeTable());
    if (IsConvertible(type, character)) ConvertInPlace(&fetch->Title, character);
    else ErrorTable->Error(title, msgTitleNotCharacter);
}

void TypesCastReturn(NodeRef* ref) {
    auto* statement = NodeAs<CpliReturn>(ref->Get());
    TypesCastList(statement->FirstSon());
    CpliExpr* value = statement->GetValue();
    // A RETURN without a value, or in a procedure whose entry has no RETURNS type, leaves type
    // null and ends below without a message.
    CType* returns = value ? CurrentReturnsType() : nullptr;
    CpliType* type = returns ? GetExprType(value) : nullptr;
    if (!type || !CompareTypeClasses(returns, type, false)) return;
    // The slot in the statement is passed, so the converted value replaces the written one there.
    if (IsConvertible(type, returns)) ConvertInPlace(&statement->Value, returns);
    else ErrorTable->Error(statement, msgReturnNotConvertible);
}
