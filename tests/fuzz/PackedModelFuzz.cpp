// Fuzz target: the packed-model reader. The input is the packed body of a
// saved model (a zstd frame); it is framed as a saved file with its right
// hash, so every input reaches the unpacking, and a body that unpacks is
// read as a container, dumped and copied as the store target does. Whatever
// the frame's header claims, the body may not unpack to more than its file
// can hold.
#include "FuzzSupport.h"

#include "baselib/NodeArena.h"
#include "baselib/ObjectStore.h"
#include "servicelib/DataSerializer.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivo_fuzz::Initialise();
    // A saved file of version 2: "ZVSV", the version, the body's hash, the body.
    std::string file("ZVSV\2\0\0\0", 8);
    const std::uint64_t hash = SavedBodyHash(data, size);
    for (int i = 0; i < 8; ++i) file += char(hash >> (8 * i));
    file.append(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> body;
    std::string error;
    if (!UnframeSavedBody(file, body, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (body.size() > UnpackedLimit(size)) std::abort();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    ObjectStore in(ObjectStore::Restoring);
    if (!in.Load(body)) return 0;
    zivo_fuzz::ExerciseLoadedStore(in, false);
    return 0;
}
