#pragma once
// The plain generation entries: a program tree regenerated into a file
// through the plain writer. Both return the node they were given; a null node
// or one that is not a program is returned unchanged and nothing is written.
// Output names are relative to the project folder.
#include "VAZ/Common/Export.h"
#include "baselib/String.h"

class CNode;

extern "C" {
// Plain generation into a new file (margins Leftoutmargin, Rightoutmargin).
VAZ_API CNode* GenTreeText(CNode* node, const char16_t* file);
// Plain generation appended to a file (no header, no component-list line).
VAZ_API CNode* GenTreeTextAppend(CNode* node, const char16_t* file);
}

// True for a node the entries generate: a program.
VAZ_API bool IsGeneratableProgram(const CNode* node);

// When DumpGenerationInfo is set (it is cleared at once, so only the first
// generation after setting it dumps): the tree into `name` + n + ".dmp" (n
// counts the dumps of the process), the program's text layout and its
// source pool into "SourcePool.dmp", all in the project folder.
VAZ_API void DumpGenerationState(CNode* node, const String& name);
