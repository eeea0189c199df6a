#pragma once
// Constant evaluation: the value of an expression known at compile time.
#include "PliEval/Export.h"

#include <string_view>

class CExpr;
class CType;

// True, with the value stored, for an arithmetic constant (decimal, binary
// or floating, its digits read in the base its type gives), a named constant declared with a value, or signs, operators
// and parentheses over such; false, with `value` untouched, otherwise
// (strings, variables, division by zero, results that are not finite).
PLIEVAL_API bool Evaluate(CExpr* expression, double* value);

// The number an arithmetic literal's text stands for, its digits read in the
// base `type` gives (without an arithmetic type, a text ending in B is
// binary); false, with `value` untouched, for any other text.
PLIEVAL_API bool EvaluateLiteral(std::u16string_view text, const CType* type, double* value);
