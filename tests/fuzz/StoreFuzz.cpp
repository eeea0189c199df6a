// Fuzz target: the stored-tree reader. A container that loads is dumped,
// copied and stored again, so whatever the reader accepts must be a sound
// tree. The container-damaging mutator is StoreMutator.cpp's.
#include "FuzzSupport.h"

#include "VAZ/Debug/DebugStore.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeArena.h"
#include "baselib/NodeCopier.h"
#include "baselib/ObjectStore.h"

#include <algorithm>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivo_fuzz::Initialise();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    ObjectStore in(ObjectStore::Restoring);
    if (!in.Load(data, size)) return 0;
    std::vector<std::unique_ptr<Persistent>> owned;
    for (const String& name : in.RootNames()) {
        Persistent* root = in.GetRoot(name);
        if (!root) continue;
        if (CNode* node = root->AsNode()) {
            NodeXMLText(node);
            NodeCopier copier;
            copier.Copy(node);
        }
        ObjectStore out(ObjectStore::Storing);
        out.PutRoot(name, root);
        out.Finish();
    }
    // Roots that are not nodes are the caller's; nodes belong to the arena.
    for (const String& name : in.RootNames()) {
        Persistent* root = in.GetRoot(name);
        const bool seen = std::any_of(owned.begin(), owned.end(), [root](const auto& o) { return o.get() == root; });
        if (root && !root->AsNode() && !seen) owned.emplace_back(root);
    }
    return 0;
}
