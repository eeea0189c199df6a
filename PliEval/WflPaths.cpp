/*
 * Brings a title to one comparable spelling by splitting it at the family separator and squeezing
 * each half separately; a separate helper prints a note about a function of unknown value.
 */
#include "PliEval/WflPaths.h"

#include <cctype>
#include <cstdio>

namespace {

std::string Squeezed(const std::string& text) {
    std::string result;
    bool quoted = false;
    for (const char c : text) {
        // Both quote marks stay in the result, so quoted and unquoted spellings remain different.
        if (c == '"') quoted = !quoted;
        if (!quoted && std::isspace(static_cast<unsigned char>(c))) continue;
        result += quoted ? c : char(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// The position of the first " ON " outside quotes (any case); npos when none.
std::size_t FamilySeparator(const std::string& text) {
    bool quoted = false;
    // Written as a sum so that a title under four characters skips the loop instead of wrapping
    // below zero.
    for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (quoted || !std::isspace(static_cast<unsigned char>(text[i])) ||
            !std::isspace(static_cast<unsigned char>(text[i + 3])))
            continue;
        if (std::toupper(static_cast<unsigned char>(text[i + 1])) == 'O' &&
            std::toupper(static_cast<unsigned char>(text[i + 2])) == 'N')
            return i;
    }
    return std::string::npos;
}

}  // namespace

std::string CanonifyWFLPath(const std::string& title) {
    const std::size_t on = FamilySeparator(title);
    if (on == std::string::npos) return Squeezed(title);
    // For "a on pack" the separator is at 1 and the family starts at 5, giving "A ON PACK".
    return Squeezed(title.substr(0, on)) + " ON " + Squeezed(title.substr(on + 4));
}

void UnsupportedBuiltin(const std::string& name) {
    std::printf("NOTE: the value of the function %s is not known to the analysis\n", name.c_str());
}
