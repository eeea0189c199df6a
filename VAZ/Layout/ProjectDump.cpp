#include "VAZ/Layout/ProjectDump.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"

#include <filesystem>
#include <string>

bool OpenProjectDump(TextFile& file, const String& name) {
    std::string path;
    if (!ConfinePath(cfg->GetProjectPath().ToConstChar(), name, path)) {
        ErrorTable->Error(FileCoordinate(), msgUnsafeOutputPath, name);
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !SafeMkdirAbs(parent.string())) return false;
    return file.OpenAbs(path, "w");
}

void PrintIndent(TextFile& file, int indent) {
    if (indent > 0) file.Write(std::string(std::size_t(indent), ' '));
}
