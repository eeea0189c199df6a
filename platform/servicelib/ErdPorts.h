#pragma once
// Data ports that the embedded-language modules add to the process's store
// for the program being described (the store's Name): a DATAPORT entity named
// "<program>.<port>" with its direction merged over the program's uses, and
// the relation from the PROGRAM. Also calls of other programs.
#include "baselib/String.h"
#include "servicelib/Export.h"

#include <functional>

class CNode;

struct ErdPortUse {
    String portName;
    const char16_t* portType;   // "TABLE", "FILE", ...
    const char16_t* direction;  // "IN" or "OUT"; a port used both ways becomes "INOUT"
    const char16_t* relation;   // "ReadsDataPort", "InsertsDataPort", ...
    bool online = false;
};

// Nothing is written for an empty port name or while no program is named.
SERVICELIB_API void AddErdDataPort(const ErdPortUse& use);
// PROGRAMENTRY `target` and the "Calls" relation from the current program.
SERVICELIB_API void AddErdProgramCall(const String& target);
// A quoted constant's value: the text between its quotes with every doubled
// quote read as one ('A''B' gives A'B); empty for anything else (a variable
// names a port known only at run time).
SERVICELIB_API String QuotedConstantText(const String& text);

// Calls `write` for every node of the class `mark` (or derived) that hangs
// under an EXEC node, directly or in a sequence; the host-language nodes
// below them are not searched. Returns the sum of the results.
SERVICELIB_API int ForEachEmbeddedNode(CNode* exec, int mark, const std::function<int(CNode&)>& write);
