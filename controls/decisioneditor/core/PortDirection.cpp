/*
 * Works out a data port's direction from the accesses made to it. AccessLetter turns a relation
 * into a letter, AddAccess folds letters into a summary, and the widening and narrowing functions
 * combine that summary with the direction the port has now.
 */
#include "controls/decisioneditor/core/PortDirection.h"

#include "controls/decisioneditor/core/DecisionModel.h"

#include <array>
#include <utility>

namespace decisions {

namespace {

constexpr const char* kBoth = "IO";

// The eight access relations by their letter.
constexpr std::array<std::pair<const char*, char>, 8> kAccessRelations{{
    {"ReadsDataPort", 'R'},
    {"InsertsDataPort", 'I'},
    {"UpdatesDataPort", 'U'},
    {"DeletesDataPort", 'D'},
    {"ReadsDataPortDecision", 'R'},
    {"InsertsDataPortDecision", 'I'},
    {"UpdatesDataPortDecision", 'U'},
    {"DeletesDataPortDecision", 'D'},
}};

bool Reads(const std::string& direction) { return SameText(direction, kIn) || IsBoth(direction); }
bool Writes(const std::string& direction) { return SameText(direction, kOut) || IsBoth(direction); }

}  // namespace

bool IsBoth(const std::string& direction) { return SameText(direction, kInOut) || SameText(direction, "INO"); }

char AccessLetter(const std::string& relation) {
    for (const auto& [name, letter] : kAccessRelations)
        if (SameText(relation, name)) return letter;
    return 0;
}

// Two different letters give "IO", even "I" with "U"; that two-letter summary then stays as it is.
std::string AddAccess(const std::string& summary, char letter) {
    if (summary.empty()) return std::string(1, letter);
    return summary.size() == 1 && summary[0] == letter ? summary : kBoth;
}

std::string DirectionOfSummary(const std::string& summary) {
    if (summary.empty()) return {};
    if (summary == kBoth) return kInOut;
    return summary == "R" ? kIn : kOut;
}

std::string WidenedDirection(const std::string& old, const std::string& decisionSummary) {
    const std::string added = DirectionOfSummary(decisionSummary);
    // Old and added directions are united: an input port that gains "U" both reads and writes, so
    // it becomes kInOut.
    const bool reads = Reads(old) || Reads(added), writes = Writes(old) || Writes(added);
    if (reads && writes) return kInOut;
    if (added.empty() || SameText(old, added)) return old;
    return added;
}

std::string NarrowedDirection(const std::string& old, const std::string& remainingSummary) {
    // A one-way direction is kept; with no access remaining, a two-way one becomes empty.
    return IsBoth(old) ? DirectionOfSummary(remainingSummary) : old;
}

}  // namespace decisions
