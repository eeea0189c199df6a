#pragma once
// Names of new targets: the checks a name passes, the default name a
// quoted literal gives, the "Names Like" pattern of the literal list and
// the attributes that carry a new object's name.
#include "controls/decisioneditor/core/Export.h"

#include <string>

namespace decisions {

// The longest name stored (the history's text fields hold 220 characters).
inline constexpr std::size_t kMaxTargetName = 219;

// True when a text may be a repository object name: not empty, at most
// kMaxTargetName characters, no control character and none of
// / \ : * ? " < > | , . ] [ = ! ( ).
ZVDECISIONCORE_API bool IsUsableTargetName(const std::string& name);
// The name a quoted literal offers ("'ABC'" -> "ABC", blanks around it
// trimmed); empty when the text is no literal or its content is no usable
// name or holds a blank.
ZVDECISIONCORE_API std::string LiteralName(const std::string& literal);
// Like matching, case-sensitive: "*" any run, "?" any character, "#" a
// digit, "[...]" one of a list (ranges "A-Z"), "[!...]" one not in it.
ZVDECISIONCORE_API bool MatchesLike(const std::string& text, const std::string& pattern);
// A data port's composed name: the source's name, ".", the entered name.
ZVDECISIONCORE_API std::string DataPortName(const std::string& sourceName, const std::string& entered);
// The attribute that repeats a new object's name for its type
// ("HISEGMENT" SegmentName, "NETRECORD" RecordName, "DATASTORE" DSN, "JOB"
// JobName); empty for other types.
ZVDECISIONCORE_API std::string NameAttributeOf(const std::string& type);

}  // namespace decisions
