#pragma once
// The PL/I answers to the questions that the services library asks the
// language model through its hook variables (servicelib/Hooks.h): which node
// is the variable behind an operand, is it a variable, what text stands for
// it, how a map name joins its map set, and how an open decision is recorded.
// Installed by the library's load; also exported by name.
#include "VAZ/Common/Export.h"
#include "baselib/Node.h"
#include "baselib/String.h"

// Installs the five answers into the hooks; returns `node` unchanged.
VAZ_API CNode* InitializeEntryPoints(CNode* node);

// The node that stands for the variable: casts, qualifications, subscripts,
// locators and handles stripped, recursively. Null for null.
VAZ_API CNode* GetPLIVar(CNode* node);
// A declared variable (not a constant, file, entry...), an operation or a
// call: something whose value is known only at run time.
VAZ_API bool IsPLIVar(CNode* node);
// The text of an operand: a constant's value (a string without its quotes), a
// name, a variable's declared name; any other node gets a generated name,
// "<main entry>.<file+1>.<line+1>.<column+1>.<counter>", the same one for the
// same node until ResetGeneratedNames.
VAZ_API String GetPLIValue(CNode* node);
// Appends an open decision to the current program's decisions.
VAZ_API void AddPLIDecision(NodeRef* statement, NodeRef* var, String type, String id);
// A constant map and map set: the port name becomes "<map set>.<map>" (the map
// stands for a missing map set); a variable map or map set leaves it alone.
VAZ_API void CorrectPLIPortNameForMapSet(String& portName, CNode* map, CNode* mapSet);

// Data-type codes of declared types for the SQL model (the ODBC numbers).
enum SQLDataTypeCode : int {
    sqlNoType = 0,
    sqlChar = 1,
    sqlDecimal = 3,
    sqlInteger = 4,
    sqlSmallInt = 5,
    sqlDouble = 8,
};
// The code of the type `type` holds; the second argument is not read.
VAZ_API int genDatatype(TypeRef type, int unused);

// Forgets the generated names: they are keyed by node address, and a new
// program's nodes may reuse the addresses of the last one's. The counter goes
// on, so a name is never handed out twice in a process.
VAZ_API void ResetGeneratedNames();
