#pragma once
// Where the shipped data (message catalogue, default documents) is found.
#include "baselib/Export.h"

#include <string>

// The running executable's path as /proc/self/exe names it (read once), or
// empty when it cannot be read.
BASELIB_API const std::string& ExecutablePath();
// The data folder: $ZIVO_DATA_DIR when set, else a "data" folder beside the
// executable or one level above it, else the folder fixed at build time.
BASELIB_API std::string DataDirectory();
// DataDirectory() + '/' + name.
BASELIB_API std::string DataFilePath(const std::string& name);
