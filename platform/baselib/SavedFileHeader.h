#pragma once
// The header of a saved model file: "ZVSV", its version, the 64-bit hash of
// its body (FNV-1a) and, from version 3, the container's size, which the hash
// covers too (continued after the body). The writer puts it, every reader
// checks it, and a workspace names a model by it: a file is that model only
// when its header holds the hash and its body hashes to it.
#include "baselib/Export.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace saved_file {

constexpr char kMagic[4] = {'Z', 'V', 'S', 'V'};
// 1: the body is a container as it stands; 2: the body is a compact
// container packed as one zstd frame; 3 (written now): as 2, with the
// container's size after the hash.
constexpr std::uint32_t kPlainVersion = 1;
constexpr std::uint32_t kPackedVersion = 2;
constexpr std::uint32_t kSizedVersion = 3;
constexpr std::size_t kHashAt = sizeof kMagic + sizeof kPlainVersion;
constexpr std::size_t kHeaderSize = kHashAt + sizeof(std::uint64_t);  // versions 1 and 2
constexpr std::size_t kSizeAt = kHeaderSize;
constexpr std::size_t kSizedHeaderSize = kSizeAt + sizeof(std::uint64_t);
constexpr std::uint64_t kHashBasis = 0xcbf29ce484222325ULL;

// The hash of `size` bytes at `data` continued from `hash` (kHashBasis to start).
BASELIB_API std::uint64_t ContinueHash(std::uint64_t hash, const std::uint8_t* data, std::size_t size);

struct Header {
    std::uint32_t version = 0;
    std::uint64_t hash = 0;     // as the header holds it
    std::uint64_t size = 0;     // the container's size (version 3)
    std::size_t length = 0;     // the header's own length: the body starts there

    // The hash the header must hold for a body whose own hash is `bodyHash`.
    BASELIB_API std::uint64_t ExpectedHash(std::uint64_t bodyHash) const;
};

// The header at the start of a file of `fileSize` bytes (`bytes`: its first
// kSizedHeaderSize bytes, or all of a shorter file); false with the reason
// ("not a saved file", "unknown version") when it is none.
BASELIB_API bool ReadHeader(const std::uint8_t* bytes, std::size_t fileSize, Header& header, std::string& error);

// The header of a version 3 file written over its first kSizedHeaderSize bytes.
BASELIB_API void PutSizedHeader(std::uint8_t* at, std::uint64_t bodyHash, std::uint64_t size);

// Whether the file open at `fd` is a whole saved file: a header whose hash
// its body, read again to its end, hashes to; `hash` gets the header's hash.
BASELIB_API bool FileIsWhole(int fd, std::uint64_t& hash);

}  // namespace saved_file
