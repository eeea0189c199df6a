#pragma once
// Constant evaluation: the value of an expression known at compile time.
#include "PliEval/Export.h"

class CExpr;

// True, with the value stored, for an arithmetic constant (decimal, binary
// or floating), a named constant declared with a value, or signs, operators
// and parentheses over such; false, with `value` untouched, otherwise
// (strings, variables, division by zero, results that are not finite).
PLIEVAL_API bool Evaluate(CExpr* expression, double* value);
