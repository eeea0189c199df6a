#pragma once
// The layout-keeping generation entries and the entries that choose a writer
// from the configuration or from a mode word. All return the node they were
// given; a null node or one that is not a program is returned unchanged and
// nothing is written. Output names are relative to the project folder.
//
// The layout-keeping entries read the program's source files again: a
// program needs its text layout and source pool. A source that cannot be
// read, or an output that cannot be opened, ends the run with nothing
// committed.
#include "VAZ/Common/Export.h"

class CNode;

// The kind of slice that macro-preserving generation writes.
enum SliceType : int { sliceDCE = 2, sliceRange = 3, sliceCompl = 4 };

extern "C" {
// Layout-keeping generation into one file (SmartOutText).
VAZ_API CNode* GenTreeTextWithSourceBC(CNode* node, const char16_t* file, bool append);
// One output file per source file, with %INCLUDE statements (MultiFileText).
VAZ_API CNode* GenTreeMultiFile(CNode* node, const char16_t* file, bool append);
// "SOURCE_BC", "MULTI_FILE" (any case) or else plain generation.
VAZ_API CNode* TestGeneration(CNode* node, const char* file, const char* mode);
// The writer chosen by the configuration: PreserveLegacyMacro, else
// PreserveLegacyIncludes (multi-file), else layout-keeping.
VAZ_API CNode* GeneratePLI(CNode* node, const char* file, int slice);
// Appending counterpart: multi-file when PreserveLegacyIncludes, else plain.
VAZ_API CNode* GeneratePLIAppend(CNode* node, const char16_t* file, int slice);
}

// Macro- and include-preserving generation of a slice (MacroSlices.h); any
// other slice type writes nothing.
VAZ_API CNode* GenTextWithMacro(CNode* node, const char16_t* file, SliceType slice);
