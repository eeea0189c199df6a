#pragma once
// Data-port directions: one vocabulary with verify, which writes "IN" for a
// port programs only read, "OUT" for one they only insert, update or delete
// through, and "INOUT" for both. Linking a decision to a port may widen its
// direction by the programs' accesses to the decision; unlinking narrows an
// "INOUT" port to what its remaining accesses need.
#include "controls/decisioneditor/core/Export.h"

#include <string>
#include <vector>

namespace decisions {

inline constexpr const char* kIn = "IN";
inline constexpr const char* kOut = "OUT";
inline constexpr const char* kInOut = "INOUT";

// "INOUT", or the "INO" older files hold.
ZVDECISIONCORE_API bool IsBoth(const std::string& direction);
// The summary of a set of accesses: "" none, "R", "I", "U" or "D" when all
// have that letter, "IO" as soon as two letters differ.
ZVDECISIONCORE_API std::string AddAccess(const std::string& summary, char letter);
// The access letter of one of the eight access relations ("ReadsDataPort",
// "InsertsDataPortDecision", ...): R, I, U or D; 0 for any other relation.
ZVDECISIONCORE_API char AccessLetter(const std::string& relation);
// "R" IN, "I"/"U"/"D" OUT, "IO" INOUT, "" "".
ZVDECISIONCORE_API std::string DirectionOfSummary(const std::string& summary);
// The direction after a link: the union of `old` and what the decision's
// accesses need ("INO" read as "INOUT"). Equal to `old` when nothing widens.
ZVDECISIONCORE_API std::string WidenedDirection(const std::string& old, const std::string& decisionSummary);
// The direction after an unlink: an "INOUT" port takes what its remaining
// accesses need; any other stays.
ZVDECISIONCORE_API std::string NarrowedDirection(const std::string& old, const std::string& remainingSummary);

}  // namespace decisions
