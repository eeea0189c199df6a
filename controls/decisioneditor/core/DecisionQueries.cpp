#include "controls/decisioneditor/core/DecisionQueries.h"

namespace decisions {
std::string MakeKey(const std::string& type, long long number) { return type + "#" + std::to_string(number); }
}  // namespace decisions
