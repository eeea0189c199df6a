#pragma once
// Debug checks. Checks are on unless DoDebug() returns true. A failed check is
// reported to the current sink and the caller carries on.
#include "baselib/Export.h"

#include <functional>

BASELIB_API bool DoDebug();
BASELIB_API void SetDoDebug(bool skipChecks);

// Reports a failed check at a literal source path (kept with its backslashes,
// e.g. "VAZ\\Nodes\\Io") and line.
BASELIB_API void _Zv_ASSERT(const char* path, int line);

using AssertSink = std::function<void(const char* path, int line)>;

// Installs a sink and returns the previous one; an empty sink restores the
// default (a line on stderr).
BASELIB_API AssertSink SetAssertSink(AssertSink sink);
// Number of failed checks reported since the process started.
BASELIB_API long AssertCount();
