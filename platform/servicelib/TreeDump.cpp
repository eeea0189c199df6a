#include "servicelib/TreeDump.h"

#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/Node.h"

#include <sstream>

bool DumpTree(const String& name, const CNode* node) {
    std::ostringstream text;
    if (node) CNode::DumpTree(text, node);
    const std::string bytes = std::move(text).str();
    OutputFile out;
    if (!out.Open(cfg->GetProjectPath().ToConstChar(), name, true)) return false;
    out.Write(bytes.data(), bytes.size());
    return out.Commit();
}
