/*
 * Checks, trims, cuts and derives names for new targets, and matches texts against a wildcard
 * pattern. The functions share no changing state and count bytes, so a two-byte UTF-8 letter uses
 * up two of a limit. IsUsableTargetName holds the rule for a name; CheckNewTargetName adds a
 * repository look-up behind it, and LiteralName applies it to the text between quotes.
 */
#include "controls/decisioneditor/core/TargetNames.h"

#include "controls/decisioneditor/core/DecisionModel.h"

#include "repository/ObjectModel.h"

#include <array>
#include <cctype>
#include <cstring>
#include <utility>

namespace decisions {

namespace {

constexpr const char* kForbidden = "/\\:*?\"<>|,.][=!()";

constexpr std::array<std::pair<const char*, const char*>, 4> kNameAttributes{{
    {"HISEGMENT", "SegmentName"},
    {"NETRECORD", "RecordName"},
    {"DATASTORE", "DSN"},
    {"JOB", "JobName"},
}};

// One bracketed list at `p` (after "["): whether `c` is in it; `p` moves
// past the "]". False with `p` unchanged when the list is not closed.
bool InList(const std::string& pattern, std::size_t& p, char c, bool& matched) {
    std::size_t at = p;
    const bool negate = at < pattern.size() && pattern[at] == '!';
    if (negate) ++at;
    const std::size_t close = pattern.find(']', at);
    if (close == std::string::npos) return false;
    bool in = false;
    for (std::size_t i = at; i < close; ++i) {
        // A "-" makes a range only with a character on both sides of it in the list: "[A-C]" takes
        // A to C, while in "[A-]" the "-" stands for itself.
        if (i + 2 < close && pattern[i + 1] == '-') {
            in = in || (c >= pattern[i] && c <= pattern[i + 2]);
            i += 2;
        } else {
            in = in || c == pattern[i];
        }
    }
    matched = in != negate;
    p = close + 1;
    return true;
}

}  // namespace

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string CutName(const std::string& name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    // name[end] is the first byte left out. With `bytes` 218 and a two-byte letter at 217 and 218,
    // end moves back to 217 and the whole letter goes.
    std::size_t end = bytes;
    // Back to the start of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

NameCheck CheckNewTargetName(const ObjectModel& objects, const std::string& type, const std::string& name) {
    // Expects a trimmed name, since a text of blanks alone would pass the checks below. Empty
    // comes first because IsUsableTargetName refuses it too, which would turn the verdict into
    // Unusable.
    if (name.empty()) return NameCheck::Empty;
    if (!IsUsableTargetName(name)) return NameCheck::Unusable;
    try {
        if (objects.ObjectExists(type, name)) return NameCheck::InUse;
    } catch (const std::exception&) {
        // A failing look-up finds nothing; creating the object still refuses a name in use.
    }
    return NameCheck::Usable;
}

bool IsUsableTargetName(const std::string& name) {
    if (name.empty() || name.size() > kMaxTargetName) return false;
    // Unsigned, so that the bytes of UTF-8 letters (128 and up) cannot turn negative and be
    // refused as below 32. The same test stops a zero byte before strchr, which would find it as
    // the end of kForbidden.
    for (unsigned char c : name)
        if (c < 32 || c == 127 || std::strchr(kForbidden, c)) return false;
    return true;
}

std::string LiteralName(const std::string& literal) {
    // A lone quote is both front and back, so the size test has to refuse it.
    if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return {};
    const std::string name = TrimBlanks(literal.substr(1, literal.size() - 2));
    return IsUsableTargetName(name) && name.find(' ') == std::string::npos ? name : std::string();
}

// Iterative with one back-track point for "*", so no pattern costs more
// than text length times pattern length.
bool MatchesLike(const std::string& text, const std::string& pattern) {
    std::size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        bool step = false;
        std::size_t next = p;
        if (p < pattern.size()) {
            const char k = pattern[p];
            if (k == '*') {
                starP = p++;
                starT = t;
                continue;
            }
            if (k == '?') step = true, next = p + 1;
            else if (k == '#') step = std::isdigit(static_cast<unsigned char>(text[t])) != 0, next = p + 1;
            else if (k == '[') {
                std::size_t at = p + 1;
                bool matched = false;
                // A "[" that is never closed matches itself as a plain character.
                if (InList(pattern, at, text[t], matched)) step = matched, next = at;
                else step = text[t] == '[', next = p + 1;
            } else step = text[t] == k, next = p + 1;
        }
        if (step) {
            ++t;
            p = next;
        } else if (starP != std::string::npos) {
            // Lets the last "*" take one more character and retries behind it: "AAB" against "*AB"
            // fails at the second A, restarts there with starT 1 and matches.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string DataPortName(const std::string& sourceName, const std::string& entered) {
    return sourceName + "." + entered;
}

std::string NameAttributeOf(const std::string& type) {
    for (const auto& [name, attribute] : kNameAttributes)
        if (SameText(type, name)) return attribute;
    return {};
}

}  // namespace decisions
