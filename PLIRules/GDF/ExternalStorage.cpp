// The external storage preparation: overlays, address assignments, the
// linear layout and the storage areas of pointers that never get an address.
#include "PLIRules/GDF/Gdf.h"

CpliProgram* PrepareExternalStorage(CpliProgram* program) { return program; }
