#pragma once
// Diagnostic dump files of the layout model. Each dump has its own file, so
// that writing one never closes the base library's shared dump stream that a
// caller may be writing at the same time.
#include "baselib/Files.h"
#include "baselib/String.h"

// Opens `name` for writing in the project folder; a name that would leave the
// folder is refused (and reported). False when the file cannot be opened.
bool OpenProjectDump(TextFile& file, const String& name);
// The given number of blanks.
void PrintIndent(TextFile& file, int indent);
