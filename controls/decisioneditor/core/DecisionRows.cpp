/*
 * Keeps the editor's list of decision rows in step with changes to the objects behind them. A
 * decision has one row for each target, or a single row with an empty targetId while it has none;
 * TargetLinked and TargetUnlinked move rows between these two states. ObjectDeleted and
 * DecisionModified carry over deletions and flag changes, and ResolvedSince sums up the decisions
 * that gained targets. Object ids mostly compare without regard to case, row keys exactly.
 */
#include "controls/decisioneditor/core/DecisionRows.h"

#include "controls/decisioneditor/core/DecisionModel.h"

#include <algorithm>
#include <map>

namespace decisions {

bool IsTrueValue(const std::string& value) {
    if (SameText(value, "True")) return true;
    if (value.empty()) return false;
    try {
        std::size_t used = 0;
        // The whole text must be a number: "-1" is true, "0" is false, and "1x" is false because
        // only one of its two characters is used. Text without digits or out of range throws and
        // counts as false.
        const long long number = std::stoll(value, &used);
        return used == value.size() && number != 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The pointer leads into rows_, so adding or erasing rows can invalidate it; the same holds for
// FirstOf and Selected.
DecisionRow* DecisionRows::Find(const std::string& key) {
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const DecisionRow& r) { return r.key == key; });
    return row == rows_.end() ? nullptr : &*row;
}

DecisionRow* DecisionRows::FirstOf(const std::string& decisionId) {
    auto row = std::find_if(rows_.begin(), rows_.end(),
                            [&](const DecisionRow& r) { return SameText(r.decisionId, decisionId); });
    return row == rows_.end() ? nullptr : &*row;
}

DecisionRow* DecisionRows::Selected() {
    auto row = std::find_if(rows_.begin(), rows_.end(), [](const DecisionRow& r) { return r.selected; });
    return row == rows_.end() ? nullptr : &*row;
}

bool DecisionRows::ObjectDeleted(const std::string& id) {
    bool changed = false;
    // Runs from the end so that erasing a row does not shift the ones still to be visited.
    for (std::size_t i = rows_.size(); i-- > 0;) {
        DecisionRow& row = rows_[i];
        if (SameText(row.sourceId, id) || SameText(row.decisionId, id)) {
            rows_.erase(rows_.begin() + std::ptrdiff_t(i));
            changed = true;
        } else if (SameText(row.targetId, id)) {
            row.targetId.clear();
            row.targetText.clear();
            changed = true;
        }
    }
    return changed;
}

bool DecisionRows::DecisionModified(const std::string& decisionId, bool completed, bool dead) {
    bool changed = false;
    for (DecisionRow& row : rows_)
        if (SameText(row.decisionId, decisionId)) {
            // Compared before the flags are overwritten. The loop goes on after a match because a
            // decision can have several rows.
            changed = changed || row.completed != completed || row.dead != dead;
            row.completed = completed;
            row.dead = dead;
        }
    return changed;
}

void DecisionRows::TargetLinked(const std::string& decisionId, const DecisionRow& added, const std::string& targetId,
                                const std::string& targetText, bool inScope) {
    // The first link of an unresolved decision fills its empty row; a second link finds none and
    // appends a copy of the given row, with its own key and unselected.
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const DecisionRow& r) {
        return SameText(r.decisionId, decisionId) && r.targetId.empty();
    });
    DecisionRow* filled = row == rows_.end() ? nullptr : &*row;
    if (!filled) {
        rows_.push_back(added);
        filled = &rows_.back();
        filled->key = NextKey();
        filled->selected = false;
    }
    filled->targetId = targetId;
    filled->targetText = targetText;
    filled->targetInScope = inScope;
}

bool DecisionRows::TargetUnlinked(const std::string& decisionId, const std::string& targetId,
                                  const std::string& typeCaption) {
    const auto ofDecision = [&](const DecisionRow& r) { return SameText(r.decisionId, decisionId); };
    // Counted before anything is erased, because the last row of a decision must stay. With
    // targets A and B, unlinking B erases its row; unlinking A then only clears the target and
    // shows the type's placeholder text.
    const bool several = std::count_if(rows_.begin(), rows_.end(), ofDecision) >= 2;
    for (std::size_t i = rows_.size(); i-- > 0;) {
        DecisionRow& row = rows_[i];
        if (!ofDecision(row) || !SameText(row.targetId, targetId)) continue;
        if (several) {
            // Read before the erase, after which the row reference is no longer valid. The
            // selection then moves to the decision's first remaining row.
            const bool wasSelected = row.selected;
            rows_.erase(rows_.begin() + std::ptrdiff_t(i));
            if (wasSelected)
                if (DecisionRow* first = FirstOf(decisionId)) first->selected = true;
        } else {
            row.targetId.clear();
            row.targetText = kSomePrefix + typeCaption;
            row.targetInScope = false;
        }
        return true;
    }
    return false;
}

std::vector<Resolution> DecisionRows::ResolvedSince(const std::set<std::string>& resolvedBefore) const {
    std::vector<Resolution> resolved;
    std::map<std::string, std::size_t> byDecision;
    for (const DecisionRow& row : rows_) {
        if (row.targetId.empty() || resolvedBefore.count(row.decisionId)) continue;
        // Stores the position the decision's entry is about to get in the result, so later rows
        // find it: targets A and B end up in one entry as "A, B". Variable and source names come
        // from the first row.
        const auto [at, added] = byDecision.try_emplace(row.decisionId, resolved.size());
        if (added) {
            resolved.push_back({row.decisionId, row.variableName, row.sourceName, row.targetText});
            continue;
        }
        std::string& targets = resolved[at->second].targets;
        targets += ", ";
        targets += row.targetText;
    }
    return resolved;
}

}  // namespace decisions
