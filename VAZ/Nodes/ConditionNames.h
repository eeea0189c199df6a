#pragma once
// The short forms of the condition names (UNDF for UNDEFINEDFILE, CONV for
// CONVERSION, ...): the parser reads them, and a writer that keeps the source
// writes the form the source chose.
#include "VAZ/Common/Export.h"
#include "baselib/String.h"

class CpliCondition;

// The short forms by CpliCondition::ConditionType, ctANYCONDITION to
// ctZERODIVIDE (a condition without one has its name again); not in order.
VAZ_API const char16_t* const* ConditionShortNames();
// The short form of the condition, "NO" in front for a negated one; empty
// where CpliCondition::GetName is.
VAZ_API String ConditionShortName(const CpliCondition& condition);
