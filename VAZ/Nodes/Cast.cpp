// Casts: the types on either side of a conversion.
#include "VAZ/Nodes/Nodes.h"

namespace {

CpliType* TypeOf(const CpliExpr* expr) {
    return expr ? ToCpliType(expr->ExprType.Get()) : nullptr;
}

}  // namespace

// A cast without a source has no source type (rather than a crash).
CpliType* CpliCast::GetSourceType() { return TypeOf(GetSource()); }

CpliType* CpliCast::GetDestinationType() { return TypeOf(this); }
