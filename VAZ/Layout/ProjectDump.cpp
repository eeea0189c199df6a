/*
 * Opens dump files and indents their lines.
 */
#include "VAZ/Layout/ProjectDump.h"

#include "baselib/Configuration.h"

#include <string>

bool OpenProjectDump(TextFile& file, const String& name) {
    return file.OpenOutput(cfg->GetProjectPath().ToConstChar(), name, true);
}

void PrintIndent(TextFile& file, int indent) {
    // Cast to size_t, a negative indent would become huge.
    if (indent > 0) file.Write(std::string(std::size_t(indent), ' '));
}
