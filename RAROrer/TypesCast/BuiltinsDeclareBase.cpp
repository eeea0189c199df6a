// The check of BASED and DEFINED variables whose base names the variable
// itself, run by the declaration step of the typing pass.
#include "RAROrer/GetByNode.h"
#include "RAROrer/TypesCast/TypesCast.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"

namespace {

constexpr int msgBasedOnItself = 5111;
constexpr int msgBasedMember = 5112;

// The declaration a base reference designates: through calls, casts,
// locators, qualifications and slices to the variable it names.
CpliDeclare* ReferencedDeclaration(CNode* expression) {
    if (!expression || expression->Family() != CpliNode::iFamily) return nullptr;
    if (auto* var = NodeIf<CpliVar>(expression)) return var->GetDeclare();
    CNode* inner = nullptr;
    if (auto* call = NodeIf<CpliCall>(expression)) inner = call->GetValue();
    else if (auto* cast = NodeIf<CpliCast>(expression)) inner = cast->GetSource();
    else if (auto* locator = NodeIf<CpliLocator>(expression)) inner = locator->GetRightPart();
    else if (auto* of = NodeIf<CpliOf>(expression)) inner = of->GetField();
    else if (auto* slice = NodeIf<CpliSlice>(expression)) inner = slice->GetValue();
    else return nullptr;
    return inner ? GetDeclareByNode(inner, false) : nullptr;
}

// 5111 when the base designates a level-one declaration of the same name.
void CompareNames(CpliDeclare* declaration, CpliDeclare* base) {
    const String name = GetNameByNode(declaration, true);
    if (base->GetParent() == nullptr && EqualNoCase(name, GetNameByNode(base, true)))
        ErrorTable->Error(declaration, msgBasedOnItself, name);
}

// BASED(ADDR(V)): the variable V stands for the locator.
CpliVar* AddressedVariable(CpliExpr* locator) {
    auto* addr = NodeIf<CpliBuiltinCall>(locator);
    if (!addr || addr->description != CpliBuiltinCall::ADDR) return nullptr;
    CSequence* arguments = addr->GetArguments();
    CNode* argument = arguments && arguments->First() ? arguments->First()->Get() : nullptr;
    return argument ? GetVarByNode(argument, false) : nullptr;
}

}  // namespace

void TypesCastDeclareBase(CpliDeclare* declaration) {
    auto* variable = NodeIf<CpliVarDeclare>(declaration);
    if (!variable || (variable->storage != CpliVarDeclare::sBASED && variable->storage != CpliVarDeclare::sDEFINED))
        return;
    if (CpliDefined* defined = variable->GetDefined()) {
        if (CpliDeclare* base = ReferencedDeclaration(defined->GetVariable())) CompareNames(declaration, base);
        return;
    }
    CpliExpr* locator = variable->GetBased();
    if (!locator) return;
    if (CpliVar* addressed = AddressedVariable(locator)) {
        if (CpliDeclare* base = addressed->GetDeclare()) CompareNames(declaration, base);
        return;
    }
    CpliDeclare* base = ReferencedDeclaration(locator);
    if (!base) return;
    CompareNames(declaration, base);
    if (declaration->GetParent()) ErrorTable->Error(declaration, msgBasedMember, GetNameByNode(declaration, true));
}
