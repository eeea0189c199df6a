#pragma once
// Derived measures of a program: what the services library computes from the
// metric attributes that the language export wrote on a "PROGRAM" entity.
#include "baselib/String.h"
#include "servicelib/Export.h"

// Sets the derived metrics of the "PROGRAM" entity named `program` in the
// process's store: "CyclomaticComplexity" (binary decisions + 1),
// "HalsteadVocabulary" (unique operators + unique operands), "HalsteadLength"
// (operators + operands) and "HalsteadVolume" (length * log2 vocabulary).
// Nothing happens when there is no such entity.
SERVICELIB_API void EvaluateErdProgramMetrics(const String& program);
