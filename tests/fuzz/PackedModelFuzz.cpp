// Fuzz target: the packed-model reader. The input is the packed body of a
// saved model (a zstd frame); it is framed as a saved file with its right
// hash, so every input reaches the unpacking, and a body that unpacks is
// read as a container, dumped and copied as the store target does. Whatever
// the frame's header claims, the body may not unpack to more than its file
// can hold. It is read again as a file of version 3, its size claimed as
// what it unpacked to (or, when it did not, as a size the first byte picks
// up to what the file can hold): a body read so is exactly the claimed size.
#include "FuzzSupport.h"

#include "baselib/NodeArena.h"
#include "baselib/ObjectStore.h"
#include "servicelib/DataSerializer.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void PutNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += char(value >> (8 * i));
}

// A saved file of version 3 claiming `claim` bytes: "ZVSV", the version, the
// hash of the body and the claim, the claim, the body.
std::string Version3File(const std::uint8_t* data, std::size_t size, std::uint64_t claim) {
    std::string claimBytes;
    PutNumber(claimBytes, claim);
    std::string hashed(reinterpret_cast<const char*>(data), size);
    hashed += claimBytes;
    std::string file("ZVSV\3\0\0\0", 8);
    PutNumber(file, SavedBodyHash(reinterpret_cast<const std::uint8_t*>(hashed.data()), hashed.size()));
    file += claimBytes;
    file.append(reinterpret_cast<const char*>(data), size);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zivo_fuzz::Initialise();
    // A saved file of version 2: "ZVSV", the version, the body's hash, the body.
    std::string file("ZVSV\2\0\0\0", 8);
    PutNumber(file, SavedBodyHash(data, size));
    file.append(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> body;
    std::string error;
    const bool unpacked = UnframeSavedBody(file, body, error);
    if (!unpacked && error.empty()) std::abort();
    const std::uint64_t claim = unpacked ? body.size() : size ? UnpackedLimit(size) >> (data[0] % 24) : 0;
    // One unpacked copy at a time (a body may be a gigabyte): the first read
    // is kept as its hash, and the second read takes its room.
    const std::uint64_t bodyHash = unpacked ? SavedBodyHash(body.data(), body.size()) : 0;
    std::vector<std::uint8_t>().swap(body);
    std::string sizedError;
    const bool sizedRead = UnframeSavedBody(Version3File(data, size, claim), body, sizedError);
    if ((sizedRead && body.size() != claim) || (!sizedRead && sizedError.empty()) ||
        (unpacked && (!sizedRead || SavedBodyHash(body.data(), body.size()) != bodyHash)))
        std::abort();
    if (!unpacked) return 0;
    if (body.size() > UnpackedLimit(size)) std::abort();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    ObjectStore in(ObjectStore::Restoring);
    if (!in.Load(body)) return 0;
    zivo_fuzz::ExerciseLoadedStore(in, false);
    return 0;
}
