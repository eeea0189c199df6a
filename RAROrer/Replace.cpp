// Node replacement: the protocol shared by every rewrite of name resolution.
#include "RAROrer/Replace.h"

#include "RAROrer/Find.h"
#include "RAROrer/GetByNode.h"
#include "RAROrer/Identification/Identification.h"
#include "RAROrer/VisitMark.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "VAZ/Generation/GenShared.h"
#include "baselib/Check.h"
#include "baselib/ErrorTable.h"

namespace {

const char kReplacePath[] = "RAROrer\\Replace";

void Require(bool condition, int line) {
    if (!condition && !DoDebug()) _Zv_ASSERT(kReplacePath, line);
}

// What regeneration reads off the replaced node: the marks of a parser-made
// copy or node (the iterator of a DO's later range is written without its
// name) and the parentheses the source wrote around an expression (around an
// argument they make a dummy). A node that wraps the one it replaces (the
// call of a parenthesised entry reference) takes them from it: written
// around both, `(CLOCK_)` came back as `((CLOCK_)())`, another program.
void KeepWrittenForm(CNode& old, CNode& node) {
    for (int bit : {kImplicitAttribute, kSyntheticAttribute})
        if (old.GetAttribute(bit)) node.SetAttribute(bit);
    auto* from = NodeIf<CpliExpr>(&old);
    auto* to = NodeIf<CpliExpr>(&node);
    if (!from || !to || !from->GetLp().Present() || to->GetLp().Present()) return;
    to->SetLp(from->GetLp());
    to->SetRp(from->GetRp());
    for (NodeRef* slot = node.FirstSon(); slot; slot = slot->Next()) {
        if (slot->Get() != &old) continue;
        from->SetLp(KeyLex());
        from->SetRp(KeyLex());
        break;
    }
}

// Steps 3 and 4 of the protocol: the replaced node loses its visit mark (a
// son reference elsewhere that still holds it resolves it there too), the
// new node takes its range, its written form and its place.
void Install(NodeRef* ref, CNode* node, bool clearMark = true) {
    if (CNode* old = ref->Get()) {
        if (clearMark)
            if (std::uint8_t* mark = VisitMarkOf(old)) *mark = kUnvisited;
        node->SetNodeStart(old->NodeStart());
        node->SetNodeEnd(old->NodeEnd());
        KeepWrittenForm(*old, *node);
    }
    ref->Set(node);
}

// A variable of `declare` standing for the identifier `id` (its key and range).
CpliVar* VarFor(CpliDeclare* declare, CpliIdentifier* id) {
    auto* var = new CpliVar(declare);
    if (id) {
        var->Key = id->Key;
        var->SetNodeStart(id->NodeStart());
        var->SetNodeEnd(id->NodeEnd());
    }
    return var;
}

CpliCallOrSlice* CallOrSliceIn(NodeRef* ref, int line) {
    auto* call = NodeIf<CpliCallOrSlice>(ref->Get());
    Require(call != nullptr, line);
    return call;
}

int ArgumentCount(CSequence* arguments) { return arguments ? arguments->Count() : 0; }

}  // namespace

void Replace(NodeRef* ref, CNode* node) { Install(ref, node, false); }

CpliVar* ReplaceByVar(NodeRef* ref, CpliDeclare* declare) {
    auto* id = NodeIf<CpliIdentifier>(ref->Get());
    Require(id != nullptr, 60);
    auto* var = new CpliVar(declare);
    if (id) {
        var->Key = id->Key;
        for (int bit : {9, 11})
            if (id->GetAttribute(bit)) var->SetAttribute(bit);
    }
    Install(ref, var);
    return var;
}

CpliVarNode* ReplaceByVarNode(NodeRef* ref, CNode* declare) {
    auto* ident = NodeIf<CpliIdentNode>(ref->Get());
    Require(ident != nullptr, 80);
    auto* node = new CpliVarNode(declare);
    if (ident) node->Key = ident->Key;
    Install(ref, node);
    return node;
}

CpliCall* ReplaceByCall(NodeRef* ref, CpliDeclare* declare) {
    BindControlImplementation(declare);
    CpliCallOrSlice* old = CallOrSliceIn(ref, 100);
    if (!old) return nullptr;
    auto* id = NodeIf<CpliIdentifier>(old->Value.Get());
    Require(id != nullptr, 103);
    auto* call = new CpliCall(VarFor(declare, id), old->GetArguments());
    call->EntryName = old->EntryName;
    call->Bracket = old->Bracket;
    Install(ref, call);
    return call;
}

CpliCall* ReplaceByCallOf(NodeRef* ref, CpliExpr* value) {
    CpliCallOrSlice* old = CallOrSliceIn(ref, 120);
    if (!old) return nullptr;
    auto* call = new CpliCall(value, old->GetArguments());
    call->EntryName = old->EntryName;
    call->Bracket = old->Bracket;
    Install(ref, call);
    return call;
}

CpliSlice* ReplaceBySlice(NodeRef* ref, CpliDeclare* declare) {
    CpliCallOrSlice* old = CallOrSliceIn(ref, 140);
    if (!old) return nullptr;
    auto* id = NodeIf<CpliIdentifier>(old->Value.Get());
    Require(id != nullptr, 143);
    auto* slice = new CpliSlice(VarFor(declare, id), old->GetArguments());
    Install(ref, slice);
    return slice;
}

void ReplaceByBuiltinCall(NodeRef* ref, CpliBuiltinCall* call) {
    if (auto* old = NodeIf<CpliCallOrSlice>(ref->Get())) call->SetArguments(old->GetArguments());
    Install(ref, call);
}

void ReplaceByBuiltinSubroutine(NodeRef* ref, CpliBuiltinSubroutine* call) {
    if (auto* old = NodeIf<CpliCallOrSlice>(ref->Get())) call->SetArguments(old->GetArguments());
    Install(ref, call);
}

void SetCallStatementCall(CpliCallStatement* statement, CpliCall* call) {
    Install(&statement->Call, call, false);
}

int DeclareDims(CpliDeclare* declare) {
    Require(declare && declare->GetTypeConstructor(), 200);
    auto* array = declare ? NodeIf<CpliArrayConstructor>(declare->GetTypeConstructor()) : nullptr;
    return array && array->GetDimensions() ? array->GetDimensions()->Count() : 0;
}

int InheritedDims(CpliDeclare* declare) {
    int dims = 0;
    for (; declare; declare = declare->GetParent()) dims += DeclareDims(declare);
    return dims;
}

void ReplaceReference(NodeRef* ref, CpliDeclare* declare, CSequence* arguments) {
    bool arrayFlag = declare && IsDimensioned(declare, false);
    CNode* node = ref->Get();
    if (NodeIf<CpliIdentifier>(node)) {
        ReplaceByVar(ref, declare);
        return;
    }
    if (NodeIf<CpliCallOrSlice>(node)) {
        ReplaceCallOrSlice(ref, declare, arguments, arrayFlag);
        return;
    }
    auto* rough = NodeIf<CpliRoughOf>(node);
    Require(rough != nullptr, 240);
    if (!rough) return;

    auto* top = new CpliOf();
    CpliOf* current = top;
    Require(NodeIf<CpliIdentifier>(rough->RightPart.Get()) != nullptr, 247);
    if (!NodeIf<CpliIdentifier>(rough->RightPart.Get())) return;
    top->SetField(ReplaceByVar(&rough->RightPart, declare));

    CpliRoughOf* currentRough = rough;
    CNode* left = rough->LeftPart.Get();
    for (;;) {
        // Climb from the member to the structure level the next name names.
        String spare;
        const std::u16string_view leftName = NameViewByNode(left, false, spare);
        while (declare && !NameNoCaseEqual()(declare->Repr.view(), leftName)) {
            declare = declare->GetParent();
            if (declare && IsDimensioned(declare, false)) arrayFlag = true;
        }
        Require(declare != nullptr, 262);
        if (!declare) return;

        NodeRef* nameRef = nullptr;
        auto* leftRough = NodeIf<CpliRoughOf>(left);
        if (leftRough) {
            currentRough = leftRough;
            nameRef = &leftRough->RightPart;
            auto* next = new CpliOf();
            current->SetStruct(next);
            current = next;
        } else {
            nameRef = &currentRough->LeftPart;
        }
        if (NodeIf<CpliCallOrSlice>(nameRef->Get())) ReplaceCallOrSlice(nameRef, declare, arguments, arrayFlag);
        else if (NodeIf<CpliIdentifier>(nameRef->Get())) ReplaceByVar(nameRef, declare);
        else Require(false, 280);
        if (!leftRough) break;
        current->SetField(nameRef->Get());
        left = currentRough->LeftPart.Get();
    }
    current->SetStruct(currentRough->LeftPart.Get());
    current->SetNodeStart(currentRough->NodeStart());
    current->SetNodeEnd(currentRough->NodeEnd());
    Install(ref, top);
}

void ReplaceCallOrSlice(NodeRef* ref, CpliDeclare* declare, CSequence* arguments, bool arrayFlag) {
    CpliCallOrSlice* old = CallOrSliceIn(ref, 300);
    if (!old) return;
    ReplaceReference(&old->Value, declare, nullptr);
    // The written arguments decide between a call of an entry array's
    // element and a call of the entry the array holds.
    const int dims = InheritedDims(declare ? declare->GetParent() : nullptr) + DeclareDims(declare);
    const int written = ArgumentCount(old->GetArguments());
    if (declare && IsEntryDeclare(declare) && (dims == 0 || dims < written)) {
        auto* call = new CpliCall(old->GetValue(), old->GetArguments());
        call->EntryName = old->EntryName;
        call->Bracket = old->Bracket;
        Install(ref, call);
        return;
    }
    auto* slice = new CpliSlice(old->GetValue(), old->GetArguments());
    slice->Bracket = old->Bracket;
    // After an ambiguity the candidate used may lack the subscripts' dimensions:
    // one message for the one fault.
    if (!arrayFlag && !(declare && IsDimensioned(declare, false)) && !WasReportedAmbiguous(old))
        ErrorTable->Error(old, 5001);
    Install(ref, slice);
}
