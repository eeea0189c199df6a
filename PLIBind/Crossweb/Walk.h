#pragma once
// The cross-reference walk: reports the statements, blocks, expressions,
// declarations, variable uses and ports of a program to the collector
// crossweb::Crossweb, with their nesting and relations. The export runs it
// twice over the program block's body: the first walk sends entities,
// attributes, levels and relations; the second asks for the same ids again
// and repeats the attributes that are not tied to the first walk.
#include "PLIBind/Export.h"

class CNode;
class CpliProgram;

namespace crossweb {
class Relationship;
}

namespace xref {

// The relation kinds of the export, in the order of its relationship table.
enum RelationKind : int {
    rDocnt,
    rElse,
    rIfcond,
    rImpl,
    rParproc,
    rPorts,
    rPrlabel,
    rSelcond,
    rThen,
    rVardecl,
    rWhen,
    rWhencond,
    rDoSp,
    rNextStat,
    rJumps,
    kRelationKinds
};

// The export's relationship records, filled by the export before the walks
// and freed after them; the walk only passes them on (a null record is sent
// as null).
PLIBIND_API extern crossweb::Relationship* relationships[kRelationKinds];

// Starts a walk: `pass` 0 for the first walk, 1 for the second. The first
// walk of an export also forgets the implicit declarations reported by an
// earlier export.
PLIBIND_API void BeginWalk(int pass);
// Walks `node` and everything below it, reporting it under `parent` (null at
// the top).
PLIBIND_API void CrosswebWalk(CNode* node, CNode* parent);
// Forgets what the walks kept beside the tree (the structure assignments
// expanded field by field); the nodes the walks made belong to the program's
// arena and go with it.
PLIBIND_API void EndWalks();
// The decisions of `program`, by the statement each lies at, for the walks
// of one export (EndWalks forgets them).
PLIBIND_API void IndexDecisions(CpliProgram* program);

// What the export shares with the walk.
// The node that stands for a statement in relations: its prosynthesis when
// it has one, else the node itself (null for null).
PLIBIND_API CNode* Representative(CNode* node);

}  // namespace xref
