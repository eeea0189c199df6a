#include "wfllib/WflModel.h"

CwflNode::~CwflNode() = default;

CwflVariable::CwflVariable(WflPosition at, CwflDeclaration* declaration)
    : CwflExpr(WflKind::Variable, at, declaration ? declaration->type : WflType::None), declaration(declaration) {}

bool CwflPathName::IsStatic() const {
    auto isStatic = [](const WflTitlePart* part) { return !part || !part->IsExpression(); };
    if (!isStatic(userCode.get()) || !isStatic(family.get())) return false;
    for (const WflTitlePart& part : parts)
        if (part.IsExpression()) return false;
    return true;
}
