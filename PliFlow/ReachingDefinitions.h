#pragma once
// The PL/I data-flow layer, impact tier: which definitions reach which uses.
//
// A site is a variable reference in a statement of the control-flow graph
// (ControlFlow.h): a definition when the access marks say written, a use
// when they say read, with the place it touches in the storage model
// (MemoryLayout.h). Sites whose places overlap share a memory slot; the
// relations are computed one slot at a time, so what is held at once is the
// slot's definitions over one unit's vertices, never every definition over
// every vertex.
//
// Inside a unit's own graph a definition reaches a use when a path leads
// from the definition's statement to the use's statement on which no other
// definition overwrites the whole of its place (a definition of an array
// overwrites nothing: it may be one element, nor does one through a pointer
// that may point at several places). A use reads before its own statement
// defines.
//
// A block's INITIAL values are definitions at the block's vertex (its
// entry): a site whose statement and reference are the declaration itself.
#include "PliFlow/Export.h"

#include <memory>
#include <span>
#include <vector>

class CNode;
class CpliDeclare;
class ProgCFGBuilder;
struct MemoryLayout;

struct DefUseSite {
    // The statement of the vertex it is in; for an INITIAL value, the
    // declaration (as is its reference).
    CNode* statement = nullptr;
    CNode* reference = nullptr;   // the variable reference
    CpliDeclare* declaration = nullptr;
    long long location = 0, size = 0;  // the place it touches
    bool isAssignment = false, isUsage = false;
    // One of several places the reference may touch (through a pointer):
    // its definition may leave the place as it was.
    bool mayDefine = false;
    // A definition by a declaration's INITIAL: its list of values.
    CNode* initial = nullptr;
};

struct DefUseRelation {
    const DefUseSite* definition;
    const DefUseSite* use;
    long long location, size;  // where their places meet
};

class PLIFLOW_API ProgDDG_IA {
public:
    // The graph must be built; both must outlive this object.
    ProgDDG_IA(const ProgCFGBuilder& builder, const MemoryLayout& layout);
    ~ProgDDG_IA();
    ProgDDG_IA(const ProgDDG_IA&) = delete;
    ProgDDG_IA& operator=(const ProgDDG_IA&) = delete;

    // The def-use relations of the next slot, added to Relations(); false
    // when no slot is left.
    bool ComputeSlotWise();
    const std::vector<DefUseRelation>& Relations() const { return relations_; }
    void ResetDefUseRels() { relations_.clear(); }

    // The sites of a vertex's statement, in tree order.
    std::span<const DefUseSite> SitesAt(int vertex) const;

    struct State;  // sites, slots and unit graphs, private to the library

private:
    std::unique_ptr<State> state_;
    std::vector<DefUseRelation> relations_;
};
