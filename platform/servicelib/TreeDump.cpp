#include "servicelib/TreeDump.h"

#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/Files.h"
#include "baselib/Node.h"

#include <filesystem>
#include <fstream>

bool DumpTree(const String& name, const CNode* node) {
    std::string path;
    if (!ConfinePath(cfg->GetProjectPath().ToConstChar(), name, path)) {
        ErrorTable->Error(FileCoordinate(), msgUnsafeOutputPath, name);
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !SafeMkdirAbs(parent.string())) return false;
    std::ofstream out(path);
    if (!out) return false;
    if (node) CNode::DumpTree(out, node);
    return bool(out.flush());
}
