#pragma once
// The WFL job analysis: the job translated into a PL/I program
// (WflTranslator.h), the program parsed, typed and constant-propagated, and
// every open decision of the job (a dynamic program title, task title, file
// name or file title) given the constant strings that can reach it; resolved
// when those are all it can take. With the rules setting DoDump the folded
// program is written to "Temp/plidump3.pli" in the project folder.
#include "PLIRules/Export.h"
#include "baselib/String.h"
#include "wfllib/WflModel.h"

class CpliProgram;

// Parses a PL/I source of the project folder into a typed program (null
// when nothing could be built). The host installs it: the rules library does
// not link the parser.
using WflProgramParser = CpliProgram* (*)(const String& sourceName);
PLIRULES_API void SetWflProgramParser(WflProgramParser parser);

// Where the translation is written for the parser, in the project folder.
inline constexpr const char16_t* kWflProgramName = u"Temp/wfljob.pli";

// The job, its decisions filled in; null for null. A job without
// decisions is left alone ("No decisions found - skipping.").
extern "C" PLIRULES_API CwflJob* WFLAnalysis(CwflJob* job);
