// Fuzz target: regeneration of stored trees. A container that loads and holds
// a program is written back as text by the plain writer and by the
// layout-keeping one, so whatever the stored-tree reader accepts must be a
// tree the writers can walk: a failed check or a walk without end is a
// finding. The inputs are containers as the store target's (its seeds and
// its structure-aware mutator serve here too).
#include "FuzzSupport.h"

#include "VAZ/Generation/GenConfigured.h"
#include "VAZ/Generation/GenExport.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeArena.h"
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
    for (const String& name : in.RootNames()) {
        Persistent* root = in.GetRoot(name);
        if (CNode* node = root ? root->AsNode() : nullptr) {
            GenTreeText(node, u"regenerated.pli");
            TestGeneration(node, "regenerated-layout.pli", "SOURCE_BC");
        }
    }
    // Roots that are not nodes are the caller's; nodes belong to the arena.
    std::vector<std::unique_ptr<Persistent>> owned;
    for (const String& name : in.RootNames()) {
        Persistent* root = in.GetRoot(name);
        const bool seen = std::any_of(owned.begin(), owned.end(), [root](const auto& o) { return o.get() == root; });
        if (root && !root->AsNode() && !seen) owned.emplace_back(root);
    }
    return 0;
}
