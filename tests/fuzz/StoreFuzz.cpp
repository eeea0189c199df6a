// Fuzz target: the stored-tree reader. A container that loads is dumped,
// copied and stored again, so whatever the reader accepts must be a sound
// tree. The container-damaging mutator is StoreMutator.cpp's.
#include "FuzzSupport.h"

#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeArena.h"
#include "baselib/ObjectStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivo_fuzz::Initialise();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    ObjectStore in(ObjectStore::Restoring);
    if (!in.Load(data, size)) return 0;
    zivo_fuzz::ExerciseLoadedStore(in, true);
    return 0;
}
