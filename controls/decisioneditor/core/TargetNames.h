#pragma once
// Names of new targets: the checks a name passes, the default name a
// quoted literal gives, the "Names Like" pattern of the literal list and
// the attributes that carry a new object's name.
#include "controls/decisioneditor/core/Export.h"

#include <string>

class ObjectModel;

namespace decisions {

// The longest name stored (the history's text fields hold 220 characters).
inline constexpr std::size_t kMaxTargetName = 219;

// True when a text may be a repository object name: not empty, at most
// kMaxTargetName characters, no control character and none of
// / \ : * ? " < > | , . ] [ = ! ( ).
ZVDECISIONCORE_API bool IsUsableTargetName(const std::string& name);
// What the new-target dialog keeps of a typed name: at most this many
// bytes (UTF-8), cut before a character that would not fit whole.
inline constexpr std::size_t kMaxEnteredName = 218;
ZVDECISIONCORE_API std::string CutName(const std::string& name, std::size_t bytes = kMaxEnteredName);
// Blanks around a text removed.
ZVDECISIONCORE_API std::string TrimBlanks(const std::string& text);

// The dialog's verdict on a trimmed name for a new object of `type`.
enum class NameCheck { Empty, Unusable, InUse, Usable };
ZVDECISIONCORE_API NameCheck CheckNewTargetName(const ObjectModel& objects, const std::string& type,
                                                const std::string& name);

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
