// Marking a type's key tokens as changed for regeneration.
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

namespace {

TEST(Invalidator, UnTrapsThePresentKeyTokensOfAType) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    CTypeTable table;
    CpliString* type = CpliString::CpliChar(5, &table);
    type->KeyType = KeyLex(FileCoordinate(), FileCoordinate(), 7);
    type->KeyType.SetPresent(true);
    type->KeyVarying.Trap(8);  // not written: stays as it is
    Invalidator invalidator(nullptr);
    invalidator.Invalidate(static_cast<CpliType*>(type), Invalidator::UnTrap);
    EXPECT_TRUE(type->KeyType.IsPatched());
    EXPECT_FALSE(type->KeyVarying.IsPatched());
    invalidator.Invalidate(static_cast<CpliType*>(nullptr), Invalidator::UnTrap);  // nothing to mark
}

}  // namespace
