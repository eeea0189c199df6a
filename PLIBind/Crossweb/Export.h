#pragma once
// Crossweb: the cross-reference export of a parsed program. It sends the
// program's entities, attributes, relations, source files and module record
// to the services library's collector (crossweb::Crossweb), where the host
// takes them.
#include "PLIBind/Export.h"
#include "baselib/String.h"

class CNode;

extern "C" {
// `program` is returned. Anything but a CpliProgram (null included) makes no
// records; the naming hooks are installed all the same. `text` is not used.
PLIBIND_API CNode* Crossweb(CNode* program, const char* text);
}

// The naming hooks the export installs into the services library.
// The port name of `operand` at `site`: the operand's value text when it is
// a variable or a constant, else the site's coordinate name; "" for no
// operand, the empty node or an empty sequence.
PLIBIND_API String GeneratePLIPortName(CNode* site, CNode* operand);
// The coordinate name of `site` when `operand` is a variable, else "".
PLIBIND_API String GeneratePLIDecisionName(CNode* site, CNode* operand);
// "MAIN.file.line.column" of a node (each counted from 1), MAIN the main
// entry of the procedure in effect ("" outside any).
PLIBIND_API String CoordinateName(const CNode* node);
