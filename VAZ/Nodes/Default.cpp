// DEFAULT targets: the keyword targets and the RANGE target.
#include "VAZ/Nodes/Nodes.h"

// For DESCRIPTORS and ALL; a RANGE target is made from its ranges.
CpliTarget::CpliTarget(Kind kind) : kind(kind) {
    if (kind == RANGE && !DoDebug()) _Zv_ASSERT("VAZ\\Nodes\\Default", 67);
    ChainSons();
}

CpliTarget::CpliTarget(CSequence* ranges) : kind(ranges ? RANGE : OOPS), Ranges(ranges) { ChainSons(); }
