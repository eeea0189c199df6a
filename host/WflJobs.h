#pragma once
// zvanalyze rules wfl JOB...: each WFL job read from the project folder,
// analysed (WFLAnalysis) and its decisions printed with their values.
#include "Rules.h"

#include <string>
#include <vector>

int RunWflJobs(const std::vector<std::string>& jobs, PrintMessagesFn print);
