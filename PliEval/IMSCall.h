#pragma once
// Calls of the IMS DL/I interface: CALL PLITDLI (the builtin subroutine or an
// entry of that name), ASMTDLI, AIBTDLI, CBLTDLI and CEETDLI.
#include "PliEval/Export.h"
#include "baselib/String.h"

class CpliCall;

// True when the call goes to the DL/I interface; `name` then holds the
// interface's name.
PLIEVAL_API bool IsIMSCall(const CpliCall* call, String& name);
