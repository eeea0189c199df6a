/*
 * Marks what a transformation changed in a parsed program: on key lexemes, on the layout's
 * comments, in the `deleted` set of one invalidator and in a record per program that its living
 * invalidators share. The Invalidate overloads lead to Mark, which chooses the marking by kind,
 * and the tree walks go through EachNode. Commit reads the marks on declarations and carries them
 * to the variables that refer to them, so it must follow the Invalidate calls. The shared record
 * goes with the program's last invalidator, so ChangesOfRun has to be asked before then.
 */
#include "VAZ/Generation/Invalidator.h"

#include <algorithm>
#include <map>

#include "VAZ/Generation/GenShared.h"
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Generation/OutText.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/Configuration.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* kUnit = "VAZ\\Generation\\Invalidator";

// `line` is a tag that tells this unit's checks apart, not a source line: 1 is an unknown kind, 2
// a sequence element of no known family. When DoDebug() holds nothing is raised, and in either
// case the callers have no further handling of their own.
void CheckFailed(int line) {
    if (!DoDebug()) _Zv_ASSERT(kUnit, line);
}

class UnTrapIter final : public Iter {
public:
    void Visit(KeyLex& key) override {
        if (key.Present()) key.UnTrap();
    }
};

class TouchIter final : public Iter {
public:
    // Unlike UnTrapIter, this does not ask whether the lexeme is present.
    void Visit(KeyLex& key) override { key.Touch(); }
};

// Every node of the subtree once, depth first in son-chain order: sons may
// be shared, so a node reached again is not walked again.
template <class Visit>
void EachNode(CNode* root, Visit visit) {
    if (!root) return;
    // A node enters `seen` when it is queued, not when it is visited, so two parents cannot queue
    // the same son twice. The root is in from the start, which also ends a cycle leading back to
    // it.
    std::unordered_set<const CNode*> seen{root};
    std::vector<CNode*> pending{root};
    std::vector<CNode*> sons;
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        sons.clear();
        for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next())
            if (CNode* son = slot->Get(); son && seen.insert(son).second) sons.push_back(son);
        // Pushed in reverse because the stack is popped from the back: sons A, B, C go in as C, B,
        // A, and A with its subtree comes out first.
        pending.insert(pending.end(), sons.rbegin(), sons.rend());
    }
}

}  // namespace

void IterateKey(CNode* node, Iter& iter) {
    EachNode(node, [&](CNode& n) {
        // The first family that matches handles the node. A node of no family has no lexemes to
        // offer, but its sons are still walked.
        if (auto* expr = NodeIf<CpliExpr>(&n))
            expr->IterText(iter);
        else if (auto* type = NodeIf<CpliType>(&n))
            type->IterText(iter);
        else if (auto* cpli = NodeIf<CpliNode>(&n))
            cpli->IterText(iter);
    });
}

namespace {

// The programs rules runs are changing, while an invalidator of theirs
// lives.
std::map<const CNode*, Invalidator::RunChanges>& RunPrograms() {
    static std::map<const CNode*, Invalidator::RunChanges> programs;
    return programs;
}

}  // namespace

Invalidator::Invalidator(CpliProgram* program)
    : deleted(new NodeSet(CompareNodes, GetKeyFromNode)), program_(program),
      layout_(program ? program->SourceLayout : nullptr) {
    if (!program_) return;
    RunChanges& run = RunPrograms()[program_];
    // A new record starts at ~0u, so the first invalidator sets the number; a later one cannot
    // raise it. With 100 at the first and 140 at the second, 100 stays, and nodes made in between
    // still count as new.
    run.firstNode = std::min(run.firstNode, CNode::NextCreated());
    ++run.invalidators;
}

Invalidator::~Invalidator() {
    delete deleted;
    const auto run = RunPrograms().find(program_);
    // An invalidator without a program was never registered, so the lookup finds nothing and no
    // count drops.
    if (run != RunPrograms().end() && --run->second.invalidators <= 0) RunPrograms().erase(run);
}

bool Invalidator::IsDeleted(CNode* node) const { return deleted->Find(node) != nullptr; }

void Invalidator::Mark(CNode* construct, Kind kind, bool isNode) {
    if (!construct) return;
    switch (kind) {
    case Delete:
        // For expressions and types this is the whole effect of Delete: they do not enter
        // `deleted`, and no kind of node deleted here enters the run's marked nodes.
        DeleteComments(construct->NodeStart(), construct->NodeEnd());
        if (isNode && !IsDeleted(construct)) deleted->Insert(construct, 1);
        return;
    case UnTrap: {
        UnTrapIter untrap;
        IterateKey(construct, untrap);
        MarkRewritten(construct);
        return;
    }
    case Touch: {
        // Statements are written from their current members from now on.
        if (isNode) DropProsyntheses(construct);
        TouchIter touch;
        IterateKey(construct, touch);
        MarkRewritten(construct);
        return;
    }
    case Keep:
        return;
    }
    CheckFailed(1);
}

void Invalidator::Invalidate(CpliNode* node, Kind kind) { Mark(node, kind, true); }
void Invalidator::Invalidate(CpliExpr* expr, Kind kind) { Mark(expr, kind, false); }
void Invalidator::Invalidate(CpliType* type, Kind kind) { Mark(type, kind, false); }

void Invalidator::Invalidate(CSequence* sequence, Kind kind) {
    if (!sequence) return;
    for (NodeRef* entry = sequence->First(); entry; entry = entry->Next()) {
        CNode* element = entry->Get();
        if (auto* node = NodeIf<CpliNode>(element))
            Invalidate(node, kind);
        else if (auto* expr = NodeIf<CpliExpr>(element))
            Invalidate(expr, kind);
        else if (auto* type = NodeIf<CpliType>(element))
            Invalidate(type, kind);
        else
            CheckFailed(2);
    }
}


void Invalidator::Commit() { Finalize(program_); }

const Invalidator::RunChanges* Invalidator::ChangesOfRun(const CNode* program) {
    const auto run = RunPrograms().find(program);
    return run == RunPrograms().end() ? nullptr : &run->second;
}

void Invalidator::MarkRewritten(CNode* construct) {
    const auto run = RunPrograms().find(program_);
    if (run == RunPrograms().end()) return;
    // The construct itself is marked along with its subtree.
    EachNode(construct, [&](CNode& n) { run->second.marked.insert(&n); });
}

// A declaration is renamed when its name's mark says so or a run of this
// program touched it (a declaration the parser made from a name's use has no
// name of its own to flag).
void Invalidator::Finalize(CNode* root) {
    const auto run = RunPrograms().find(program_);
    const auto renamed = [&](const CpliDeclare& declaration) {
        // The name's own mark is tried first. The run's set also holds what UnTrap reached, so a
        // declaration marked by either kind counts as renamed.
        if (MarksARename(declaration.Ident)) return true;
        return run != RunPrograms().end() && run->second.marked.count(&declaration) != 0;
    };
    EachNode(root, [&](CNode& n) {
        auto* var = NodeIf<CpliVar>(&n);
        if (!var) return;
        const CpliDeclare* declaration = NodeIf<CpliDeclare>(var->Declare ? var->Declare->Get() : nullptr);
        // Only the variable's own key is touched; it does not enter the run's marked nodes.
        if (declaration && renamed(*declaration)) var->Key.Touch();
    });
}

void Invalidator::DeleteComments(const FileCoordinate& start, const FileCoordinate& stop) {
    // A range over two files has no single comment list to search, and an undefined start gives no
    // position to search from, so neither marks a comment.
    if (!layout_ || start.File() != stop.File() || IsUndefinedPosition(start)) return;
    DeleteComments_((*layout_)[start.File()], start, stop);
}

// Comments in layout order have ascending end coordinates: the ones whose
// end lies within start..stop (both included) are a run found by two binary
// searches.
void Invalidator::DeleteComments_(FileLayout* file, const FileCoordinate& start, const FileCoordinate& stop) {
    if (!file) return;
    const int count = file->CommentsCount();
    auto endBefore = [&](int i, const FileCoordinate& at) { return file->GetComment(i)->stop < at; };
    // Example with comments ending at columns 5, 9, 14 and 20 of one line and the range 9..14: the
    // first search stops at index 1, the second at 3, so comments 1 and 2 are flagged.
    int low = 0, high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (endBefore(mid, start)) low = mid + 1; else high = mid;
    }
    const int first = low;  // first comment ending at or after start
    // `low` stays at `first`, since no earlier comment can end after `stop` when the range is in
    // order.
    high = count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (stop < file->GetComment(mid)->stop) high = mid; else low = mid + 1;
    }
    const int last = low;  // first comment ending after stop
    for (int i = first; i < last; ++i) {
        FileLayout::COMMENT* comment = file->GetComment(i);
        // The comment is flagged and stays in the list, so the indexes of the others do not shift
        // during the loop.
        comment->deleted = 1;
        if (cfg->GetTrace())
            std::printf("%s %d %d %d\n", "Deleting comment:", comment->start.File(), comment->start.Line(),
                        comment->start.Column());
    }
}
