#pragma once
// Generators of the control statements written by hand (VAZ/Nodes/gen/
// gen_control.py names them): what other generators and the embedded
// languages reach of them.
#include "VAZ/Generation/OutText.h"

class CNode;
class CpliEntryConstructor;

// The options written inside OPTIONS( ... ) of an ENTRY or PROCEDURE, without
// the word and the brackets: text by the keyword rule, header as one line with
// a blank before each item (empty when none is written).
VAZ_API void GenEntryOptionsText(CpliEntryConstructor* constructor, OutText& out);
VAZ_API String GenEntryOptionsHeader(CpliEntryConstructor* constructor);
