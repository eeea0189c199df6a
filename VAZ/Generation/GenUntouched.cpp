#include "VAZ/Generation/GenUntouched.h"

#include "VAZ/Generation/GenShared.h"
#include "VAZ/Generation/OutText.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/PointerMap.h"

#include <vector>

namespace {

// Text the parser made where the source has none: its start one column past
// its stop.
bool IsEmptyExtent(const FileCoordinate& start, const FileCoordinate& stop) {
    return start.File() == stop.File() && start.Line() == stop.Line() && start.Column() == stop.Column() + 1;
}

// A key the source holds and a change marked; the parser's own marks at an
// empty extent stand for no source text.
class ChangedKeyIter final : public Iter {
public:
    void Visit(KeyLex& key) override {
        if (key.Present() && key.Changed() && !IsEmptyExtentMark(key)) changed = true;
    }
    bool changed = false;
};

bool HasChangedKey(CNode& node) {
    ChangedKeyIter keys;
    if (auto* expr = NodeIf<CpliExpr>(&node))
        expr->IterText(keys);
    else if (auto* type = NodeIf<CpliType>(&node))
        type->IterText(keys);
    else if (auto* cpli = NodeIf<CpliNode>(&node))
        cpli->IterText(keys);
    return keys.changed;
}

bool Defined(const FileCoordinate& at) { return !IsUndefinedPosition(at) && at.File() >= 0; }

// The prosynthesis a statement stands in for, when the statement is one of
// several the analysis made of one source statement (OPEN A, B): that one
// holds the ";".
CpliProsynthesis* ProsynthesisOf(CpliStatement& statement) {
    return NodeIf<CpliProsynthesis>(statement.Prosynthesis ? statement.Prosynthesis->Get() : nullptr);
}

// Where the parser set down what the source implies (the "*" of an empty
// descriptor position, the RETURNS of an ENTRY without one): no source text.
bool StandsOnNoText(const CNode& node) {
    return IsUndefinedPosition(node.NodeStart()) || IsEmptyExtent(node.NodeStart(), node.NodeEnd());
}

// The nodes one walk below has reached: each walk has a number, and a node
// counts as seen when its entry holds the current one, so the table is never
// cleared nor allocated per node. It is started afresh once it holds many
// nodes, which keeps it small over a whole program.
class SeenNodes {
public:
    void StartWalk() {
        if (table_.Count() > kMaxEntries || walk_ == ~0u) {
            table_ = PointerMap<unsigned>();
            walk_ = 0;
        }
        ++walk_;
    }
    // True the first time `node` is met in this walk.
    bool FirstVisit(const CNode* node) {
        unsigned& mark = table_.Insert(node, 0);
        if (mark == walk_) return false;
        mark = walk_;
        return true;
    }

private:
    static constexpr std::size_t kMaxEntries = 1 << 16;
    PointerMap<unsigned> table_;
    unsigned walk_ = 0;
};

// Every node once (sons may be shared), depth first; a nested statement ends
// the walk: a compound statement is written by its generator.
bool NothingTouchedBelow(CNode& root) {
    // The regeneration runs on one thread.
    static SeenNodes seen;
    static std::vector<CNode*> pending;
    seen.StartWalk();
    seen.FirstVisit(&root);
    pending.assign(1, &root);
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (node != &root && NodeIf<CpliStatement>(node)) return false;
        // A node made where the source implies it is no change, though a
        // change below it is.
        const bool synthesized = IsSyntheticNode(node) && !StandsOnNoText(*node);
        if (synthesized || IsOmittedNode(node) || HasChangedKey(*node)) return false;
        // A prosynthesis leads to the statements made with this one: its own
        // marks count, the others' statements are theirs.
        if (node != &root && NodeIf<CpliProsynthesis>(node)) continue;
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get(); son && seen.FirstVisit(son)) pending.push_back(son);
    }
    return true;
}

bool Extend(StatementSource& source, const FileCoordinate& at) {
    if (!Defined(at) || at.File() != source.start.File()) return false;
    if (at < source.start) source.start = at;
    return true;
}

}  // namespace

bool IsEmptyExtentMark(const KeyLex& key) { return IsEmptyExtent(key.Start(), key.Stop()); }

std::optional<StatementSource> SourceOfStatement(CpliStatement& statement) {
    StatementSource source{statement.NodeStart(), statement.NodeEnd()};
    if (!Defined(source.start) || !Defined(source.stop)) return std::nullopt;
    for (CSeqIterator it(statement.GetLabelMarks()); it; ++it)
        if (!Extend(source, (*it)->NodeStart())) return std::nullopt;
    if (statement.Semicolon.Present() && source.stop < statement.Semicolon.Stop())
        source.stop = statement.Semicolon.Stop();
    if (auto* multiple = NodeIf<CpliMultiStatProsynthesis>(ProsynthesisOf(statement))) {
        if (!Extend(source, multiple->NodeStart())) return std::nullopt;
        for (CSeqIterator it(multiple->GetLabels()); it; ++it)
            if (!Extend(source, (*it)->NodeStart())) return std::nullopt;
        const FileCoordinate stop = multiple->Semicolon.Present() ? multiple->Semicolon.Stop() : multiple->NodeEnd();
        if (!Defined(stop)) return std::nullopt;
        if (source.stop < stop) source.stop = stop;
    }
    if (source.start.File() != source.stop.File() || source.stop < source.start) return std::nullopt;
    return source;
}

// The statements made of one source statement are untouched together: the
// first one writes the source of all.
bool IsUntouchedSimpleStatement(CpliStatement& statement) {
    if (!NothingTouchedBelow(statement)) return false;
    auto* multiple = NodeIf<CpliMultiStatProsynthesis>(ProsynthesisOf(statement));
    if (!multiple || !multiple->Statements) return true;
    for (NodeRefPEntry* e = multiple->Statements->First(); e; e = e->Next()) {
        CNode* item = e->GetItem() ? e->GetItem()->Get() : nullptr;
        if (item && item != &statement && !NothingTouchedBelow(*item)) return false;
    }
    return true;
}
