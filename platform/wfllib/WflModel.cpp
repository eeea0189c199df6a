#include "wfllib/WflModel.h"

CwflNode::~CwflNode() = default;

namespace {

// Moves the operator sons of `node` onto `pending`, so that the node dies
// without destroying a chain below it.
void DetachOperands(CwflExpr& node, std::vector<std::unique_ptr<CwflExpr>>& pending) {
    if (node.Kind() == WflKind::Binary) {
        auto& binary = static_cast<CwflBinary&>(node);
        pending.push_back(std::move(binary.left));
        pending.push_back(std::move(binary.right));
    } else if (node.Kind() == WflKind::Unary) {
        pending.push_back(std::move(static_cast<CwflUnary&>(node).operand));
    }
}

// Frees the operands one by one: a chain A + B + ... is as deep as it is long.
void FreeIteratively(std::vector<std::unique_ptr<CwflExpr>> pending) {
    while (!pending.empty()) {
        std::unique_ptr<CwflExpr> node = std::move(pending.back());
        pending.pop_back();
        if (node) DetachOperands(*node, pending);
    }
}

bool IsOperator(const std::unique_ptr<CwflExpr>& node) {
    return node && (node->Kind() == WflKind::Binary || node->Kind() == WflKind::Unary);
}

}  // namespace

CwflBinary::~CwflBinary() {
    if (!IsOperator(left) && !IsOperator(right)) return;
    std::vector<std::unique_ptr<CwflExpr>> pending;
    pending.push_back(std::move(left));
    pending.push_back(std::move(right));
    FreeIteratively(std::move(pending));
}

CwflUnary::~CwflUnary() {
    if (!IsOperator(operand)) return;
    std::vector<std::unique_ptr<CwflExpr>> pending;
    pending.push_back(std::move(operand));
    FreeIteratively(std::move(pending));
}

CwflVariable::CwflVariable(WflPosition at, CwflDeclaration* declaration)
    : CwflExpr(WflKind::Variable, at, declaration ? declaration->type : WflType::None), declaration(declaration) {}

bool CwflPathName::IsStatic() const {
    auto isStatic = [](const WflTitlePart* part) { return !part || !part->IsExpression(); };
    if (!isStatic(userCode.get()) || !isStatic(family.get())) return false;
    for (const WflTitlePart& part : parts)
        if (part.IsExpression()) return false;
    return true;
}
