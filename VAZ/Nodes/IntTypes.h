#pragma once
// Integer types (string lengths, bounds) are made by the thousand and nearly
// all of them are equal to one the type table holds already.
#include "VAZ/Common/Export.h"
#include "baselib/Node.h"

// The table's integer type of `value`, made in the node arena only when the
// table has none: the question is asked with a node on the stack, so an equal
// type found leaves nothing behind.
VAZ_API TypeRef RegisterIntType(CTypeTable* table, int value);
