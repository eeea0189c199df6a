// Pieces several typing rules share: error types, contextual calls of entry
// values, conversions in place and the decimal-to-binary digit rule.
#include "RAROrer/GetByNode.h"
#include "RAROrer/Replace.h"
#include "RAROrer/TypesCast/Rules.h"
#include "baselib/ErrorTable.h"

#include <cmath>
#include <cstdlib>

namespace {

// PL/I's conversion factor, slightly below log2(10), so more exact digits here would change
// results: 28 decimal digits give 92.96, rounded up to 93, where 3.3219 would give 94.
constexpr double kBinaryDigitsPerDecimal = 3.32;

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

CpliErrorType* MakeErrorType(const char* path, CpliErrorType::ErrorTypeTag tag, CNode* where) {
    return new CpliErrorType(String(path), tag, where);
}

CpliCall* CallInPlace(NodeRef* ref, CpliVar* value, CSequence* arguments, int message, const char* path,
                      CpliErrorType::ErrorTypeTag tag) {
    auto* call = new CpliCall(value, arguments ? arguments : new CSequence());
    // The call has to be in the tree before it is typed, because typing goes through `ref` and the
    // rules replace the node a reference holds.
    Replace(ref, call);
    TypesCastList(ref);
    if (!GetExprType(call)) SetExprType(call, MakeErrorType(path, tag, call));
    if (value) ErrorTable->Error(value, message, GetNameByNode(value, true));
    return call;
}

CpliCall* CallReferenceInPlace(NodeRef* ref, int message, const char* path, CpliErrorType::ErrorTypeTag tag) {
    CNode* reference = ref->Get();
    CpliVar* value = GetVarByNode(reference, true);
    // Nothing to call (5010 is raised): the reference stays as it is.
    if (!value) return nullptr;
    CSequence* arguments = nullptr;
    // A slice hands over its own argument list, so its subscripts become the call's arguments;
    // other references leave null, and CallInPlace makes an empty list.
    if (auto* slice = NodeIf<CpliSlice>(reference)) arguments = slice->GetArguments();
    return CallInPlace(ref, value, arguments, message, path, tag);
}

void ConvertInPlace(NodeRef* ref, CType* target) {
    auto* expression = NodeIf<CpliExpr>(ref->Get());
    // An operand with no type yet is left alone, since ConvertExpr requires one.
    if (expression && target && GetExprType(expression)) ref->Set(ConvertExpr(expression, target));
}

// The extra digit is added after rounding up: p = 5 gives 16.6, then 17, then 18.
int DecimalToBinaryPrecision(int p) { return int(std::ceil(p * kBinaryDigitsPerDecimal)) + 1; }

// Rounds the magnitude up and puts the sign back, so q = -2 gives 6.64, then -7; 0 stays 0.
int DecimalToBinaryScale(int q) { return Sign(q) * int(std::ceil(std::abs(q) * kBinaryDigitsPerDecimal)); }

int DecimalFloatToBinary(int p) { return int(std::ceil(p * kBinaryDigitsPerDecimal)); }
