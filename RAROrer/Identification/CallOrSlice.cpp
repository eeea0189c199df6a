// Call or slice: X(1, 2) calls X, subscripts the array X or invokes the
// builtin X; X's declaration and the statement around it decide.
#include "RAROrer/ContextStack.h"
#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/Replace.h"
#include "RAROrer/RodaException.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"

namespace {

bool DimensionedOrInDimensioned(CpliDeclare* declare) {
    // A member of a dimensioned structure takes subscripts too: with A(10) holding a scalar B, B
    // has no array constructor but its parent A has, so B(3) is a slice.
    return IsDimensioned(declare, true) || (declare->GetParent() && IsDimensioned(declare->GetParent(), false));
}

// A builtin call of `number` in place of the call-or-slice, with its tokens.
void ReplaceByBuiltin(NodeRef* ref, CpliCallOrSlice* old, CpliBuiltinCall::BuiltinDescription number,
                      const String& name) {
    auto* call = new CpliBuiltinCall(number, name);
    // `old` is still read after the reference has been given the new node, so it must outlive its
    // place in the tree.
    ReplaceByBuiltinCall(ref, call);
    call->EntryName = old->EntryName;
    call->Bracket = old->Bracket;
}

// An array of entry constants is subscripted where a call names it; an
// array of label constants (`GO TO L(I)`) wherever it is named.
void ResolveControlName(NodeRef* ref, CpliCallOrSlice* old, CpliDeclare* declare, const String& name) {
    // The order of the tests decides. An explicit entry array outside a call falls through to the
    // entry branch and becomes a call. An implicit declaration skips the generic and entry
    // branches, so the builtin names are tried before it is taken for a call.
    if (DimensionedOrInDimensioned(declare) && (ContextStack::Top() == ctxCall || !IsEntryDeclare(declare))) {
        ReplaceBySlice(ref, declare);
    } else if (NodeIf<CpliGenericConstructor>(declare->GetTypeConstructor()) && !declare->Implicit) {
        ReplaceByCall(ref, declare);
    } else if (IsEntryDeclare(declare) && !declare->Implicit) {
        ReplaceByCall(ref, declare);
    } else if (auto sub = BuiltinSubroutineId(name); sub != CpliBuiltinSubroutine::NOT_BUILTIN_SUBROUTINE) {
        auto* call = new CpliBuiltinSubroutine(sub);
        ReplaceByBuiltinSubroutine(ref, call);
        // Raised on the new node, since the reference no longer holds the old one.
        ErrorTable->Error(call, msgBuiltinSubroutine);
    } else if (auto number = BuiltinFunctionId(name); number != CpliBuiltinCall::NOT_BUILTIN) {
        ReplaceByBuiltin(ref, old, number, name);
        MakeBuiltinDeclare(declare);
    } else {
        ReplaceByCall(ref, declare);
    }
}

void ResolveVariableName(NodeRef* ref, CpliCallOrSlice* old, CpliDeclare* declare, const String& name) {
    const int context = ContextStack::Top();
    if (IsEntryDeclare(declare)) {
        // IsEntryDeclare is also true for an array of entries, hence this second test. With E an
        // array of entry variables, E(2) is subscripted as an assignment target or in a call; in
        // any other context it becomes a call of E with argument 2.
        if ((context == ctxAssignmentTarget || context == ctxCall) && DimensionedOrInDimensioned(declare))
            ReplaceBySlice(ref, declare);
        else
            ReplaceByCall(ref, declare);
        return;
    }
    if (DimensionedOrInDimensioned(declare)) {
        ReplaceBySlice(ref, declare);
        return;
    }
    // A scalar with arguments only makes sense as a builtin.
    const auto number = BuiltinFunctionId(name);
    // An unknown name is reported, with a message that depends on whether the declaration was
    // implicit, and is then still replaced below by a builtin call numbered NOT_BUILTIN, so the
    // reference does not keep an unresolved call-or-slice.
    if (number == CpliBuiltinCall::NOT_BUILTIN) {
        if (declare->Implicit) {
            ErrorTable->Error(old->Value.Get(), msgSubscriptedScalar);
            MakeBuiltinDeclare(declare);
        } else {
            ErrorTable->Error(old->Value.Get(), msgArgumentsOfNoEntry);
        }
    }
    ReplaceByBuiltin(ref, old, number, name);
}

void CannotResolve(NodeRef* ref) {
    ErrorTable->Error(ref->Get(), msgCannotResolveCall);
    // In relaxed parsing control returns with the reference unchanged, so the call-or-slice stays
    // in the tree after its message.
    if (!PLICfg->GetRelaxedParsing()) ThrowRoda();
}

}  // namespace

// With `firstOnly` the declaration alone is tested; without it the walk goes on through every
// enclosing structure. Null gives false.
bool IsDimensioned(CpliDeclare* declare, bool firstOnly) {
    for (; declare; declare = declare->GetParent()) {
        if (NodeIf<CpliArrayConstructor>(declare->GetTypeConstructor())) return true;
        if (firstOnly) return false;
    }
    return false;
}

bool IsEntryDeclare(CpliDeclare* declare) {
    CpliConstructor* constructor = declare ? declare->GetTypeConstructor() : nullptr;
    // One array level is peeled off, so an array of entries counts as an entry; callers that must
    // tell the two apart test the dimension as well. Null gives false, which lets the result of a
    // failed look-up be passed in directly.
    if (auto* array = NodeIf<CpliArrayConstructor>(constructor)) constructor = array->GetItem();
    return NodeIf<CpliEntryConstructor>(constructor) != nullptr;
}

bool IsBuiltinDeclare(CpliDeclare* declare) {
    auto* simple = declare ? NodeIf<CpliSimpleConstructor>(declare->GetTypeConstructor()) : nullptr;
    return simple && NodeIf<CpliBuiltin>(simple->Type.Get());
}

bool ResolveCallOrSliceName(NodeRef* ref, CpliBlock* block) {
    auto* old = NodeAs<CpliCallOrSlice>(ref->Get());
    String spare;
    const std::u16string_view written = NameViewByNode(old, false, spare);
    CpliDeclare* declare = FindDeclareInBlock(block, written);
    // Members are tried in this block before the caller moves outward, so a member found here wins
    // over a plain declaration in an enclosing block. False means that the climb goes on.
    if (!declare) return ResolveMemberName(ref, block);
    // The String is made once the name is found; blocks that do not declare it are searched by the
    // view alone.
    const String name(written);
    if (IsControlDeclare(declare)) ResolveControlName(ref, old, declare, name);
    else ResolveVariableName(ref, old, declare, name);
    return true;
}

void ResolveCallOrSlice(NodeRef* ref) {
    auto* old = NodeIf<CpliCallOrSlice>(ref->Get());
    if (!old) return;
    CNode* value = old->Value.Get();
    if (NodeIf<CpliCallOrSlice>(value) || NodeIf<CpliLocator>(value)) {
        // The inner part is resolved first, since what it designates decides the outer one. For
        // F(1)(2), F(1) is resolved, then the declaration behind it must be an entry for (2) to be
        // its arguments.
        IdentificationList(&old->Value);
        // Read again from `old`: resolving may have put another node in the reference, leaving
        // `value` out of date.
        CpliExpr* resolved = old->GetValue();
        if (IsEntryDeclare(GetDeclareByNode(resolved, true))) ReplaceByCallOf(ref, resolved);
        else ErrorTable->Error(resolved, msgArgumentsOfNoEntry);
        return;
    }
    if (NodeIf<CpliIdentifier>(value)) {
        for (CpliBlock* block = GetCurrentBlock(); block; block = block->GetParent())
            if (ResolveCallOrSliceName(ref, block)) return;
        // Reached when no block resolves the name, and also when there is no current block.
        CannotResolve(ref);
        return;
    }
    if (NodeIf<CpliRoughOf>(value)) {
        // The whole reference is handed over, not just the qualified name, so the arguments go
        // with it.
        ResolveRoughOf(ref);
        return;
    }
    CannotResolve(ref);
}
