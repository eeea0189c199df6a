#pragma once
// Label arrays: the label constants `L(1):`, `L(-1):`, `L(+2):` of one block
// are the elements of one LABEL array L of that block.
#include "PliParse/Export.h"

class CpliBlock;

// Replaces the declarations of the block's subscripted labels in its list of
// declarations by one array declaration per name, INTERNAL LABEL with the
// bounds of the smallest and largest subscript, held with the block's
// implicit declarations and standing where the name's first element stood.
// An element labelled twice is said (5073, naming the element) and stays in
// the array. A block without subscripted labels is left as it is.
PLIPARSE_API void DeclareLabelArrays(CpliBlock& block);
