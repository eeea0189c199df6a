#pragma once
// Invalidator: records what a transformation changed in a parsed program, so
// that layout-keeping regeneration writes new text exactly where the tree no
// longer matches the source and copies the source everywhere else.
//
// The marks live in the tree and in the source layout: key lexemes lose their
// token (UnTrap) or are flagged as changed (Touch), comments inside deleted
// text are flagged as deleted, and deleted nodes are collected in `deleted`.
// Marks are never cleared; a second invalidator adds to them.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/LHMap.h"
#include "baselib/FileCoordinate.h"

#include <unordered_set>

class CNode;
class CSequence;
class CpliNode;
class CpliExpr;
class CpliType;
class CpliProgram;
class TextLayout;
class FileLayout;
class Iter;

class VAZ_API Invalidator {
public:
    enum Kind : int {
        Delete = 0,  // removed: comments inside are deleted; nodes enter `deleted`
        UnTrap = 1,  // keywords no longer stand for their tokens (id -1)
        Touch = 2,   // changed: every key lexeme below is flagged as changed
        Keep = 3,    // nothing is marked
    };

    using NodeSet = LHMap<CNode*, unsigned char>;

    explicit Invalidator(CpliProgram* program);
    Invalidator(const Invalidator&) = delete;
    Invalidator& operator=(const Invalidator&) = delete;
    virtual ~Invalidator();

    void Invalidate(CpliNode* node, Kind kind);
    void Invalidate(CpliExpr* expr, Kind kind);
    void Invalidate(CpliType* type, Kind kind);
    // Every element of the sequence in son-chain order; null does nothing.
    void Invalidate(CSequence* sequence, Kind kind);

    // Propagates declaration renames: a variable whose declaration's name was
    // touched is touched as well. Called once, after every Invalidate.
    void Commit();
    // What a rules run changing a program changed, while one of its
    // invalidators lives (the writers run before the last goes): the number
    // of the first node the run may have made (nodes are numbered as they
    // are made) and the nodes below what it touched or cut from its tokens,
    // those without keywords of their own included (a folded constant). The
    // writers take those for changes, as they do a changed keyword.
    struct RunChanges {
        unsigned firstNode = ~0u;
        std::unordered_set<const CNode*> marked;
        int invalidators = 0;
    };
    // Null when no run is changing the program.
    static const RunChanges* ChangesOfRun(const CNode* program);

    // Every node passed to Invalidate(CpliNode*, Delete).
    NodeSet* deleted;

    bool IsDeleted(CNode* node) const;

private:
    // Marks one construct of any of the three families.
    void Mark(CNode* construct, Kind kind, bool isNode);
    void DeleteComments(const FileCoordinate& start, const FileCoordinate& stop);
    void DeleteComments_(FileLayout* file, const FileCoordinate& start, const FileCoordinate& stop);
    void Finalize(CNode* node);
    // Every node below `construct` into its run's marked nodes.
    void MarkRewritten(CNode* construct);

    CpliProgram* program_;
    TextLayout* layout_;
};

// The depth-first key-lexeme walk: the node's own key lexemes (expression,
// type or node family), then every son's. Null does nothing.
VAZ_API void IterateKey(CNode* node, Iter& iter);
