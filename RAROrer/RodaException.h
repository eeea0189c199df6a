#pragma once
// The one way a name-resolution or typing step ends its pass early: it raises
// its message, then throws a RodaException, which the pass entry catches
// (PassFrame.h). Thrown and caught by value; it carries nothing.
#include "RAROrer/Export.h"

struct RARORER_API RodaException {};

// Ends the running pass (after the caller has raised its message).
[[noreturn]] RARORER_API void ThrowRoda();
