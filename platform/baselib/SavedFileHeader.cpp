// The saved model file's header: read, written, and checked against its body.
#include "baselib/SavedFileHeader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace saved_file {

namespace {

// Stores the lowest byte first whatever the machine's own byte order, so a file reads the same on
// any of them: version 3 becomes 03 00 00 00.
template <class T>
void PutAt(std::uint8_t* at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = std::uint8_t(value >> (8 * i));
}

template <class T>
T GetAt(const std::uint8_t* at) {
    T value = 0;
    // The cast comes before the shift: a plain byte would widen only to int, and shifting that by
    // 32 or more is undefined.
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(at[i]) << (8 * i);
    return value;
}

// Reads up to `size` bytes at `offset`, again after an interruption; the count read, -1 on failure.
ssize_t ReadAt(int fd, std::uint8_t* data, std::size_t size, off_t offset) {
    ssize_t got = 0;
    do got = pread(fd, data, size, offset);
    while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace

// FNV-1a; eight bytes a round, as every saved model's body is hashed whole.
std::uint64_t ContinueHash(std::uint64_t hash, const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::size_t i = 0;
    // Gives the same result as taking one byte at a time, so a body may be hashed in pieces of any
    // length, as FileIsWhole does.
    for (; i + 8 <= size; i += 8) {
        hash = (hash ^ data[i]) * kPrime;
        hash = (hash ^ data[i + 1]) * kPrime;
        hash = (hash ^ data[i + 2]) * kPrime;
        hash = (hash ^ data[i + 3]) * kPrime;
        hash = (hash ^ data[i + 4]) * kPrime;
        hash = (hash ^ data[i + 5]) * kPrime;
        hash = (hash ^ data[i + 6]) * kPrime;
        hash = (hash ^ data[i + 7]) * kPrime;
    }
    for (; i < size; ++i) hash = (hash ^ data[i]) * kPrime;
    return hash;
}

std::uint64_t Header::ExpectedHash(std::uint64_t bodyHash) const {
    if (version != kSizedVersion) return bodyHash;
    std::uint8_t bytes[sizeof size];
    // The size is hashed as the eight bytes PutSizedHeader stores, in the same order.
    PutAt(bytes, size);
    return ContinueHash(bodyHash, bytes, sizeof bytes);
}

bool ReadHeader(const std::uint8_t* bytes, std::size_t fileSize, Header& header, std::string& error) {
    // The length test comes first, so memcmp never looks beyond a file shorter than a header.
    if (fileSize < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        error = "not a saved file";
        return false;
    }
    header.version = GetAt<std::uint32_t>(bytes + sizeof kMagic);
    if (header.version != kPlainVersion && header.version != kPackedVersion && header.version != kSizedVersion) {
        error = "unknown version";
        return false;
    }
    const bool sized = header.version == kSizedVersion;
    header.length = sized ? kSizedHeaderSize : kHeaderSize;
    // Version 3 needs 24 bytes, the others 16: a 20-byte file that claims version 3 passes the
    // first test and is refused here.
    if (fileSize < header.length) {
        error = "not a saved file";
        return false;
    }
    header.hash = GetAt<std::uint64_t>(bytes + kHashAt);
    header.size = sized ? GetAt<std::uint64_t>(bytes + kSizeAt) : 0;
    return true;
}

void PutSizedHeader(std::uint8_t* at, std::uint64_t bodyHash, std::uint64_t size) {
    // The hash field stays 0 because ExpectedHash reads only the version and the size.
    const Header header{kSizedVersion, 0, size, kSizedHeaderSize};
    std::memcpy(at, kMagic, sizeof kMagic);
    PutAt(at + sizeof kMagic, kSizedVersion);
    PutAt(at + kHashAt, header.ExpectedHash(bodyHash));
    PutAt(at + kSizeAt, size);
}

bool FileIsWhole(int fd, std::uint64_t& hash) {
    struct stat info;
    // Only a regular file has a size that bounds the body.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const std::size_t fileSize = std::size_t(info.st_size);
    std::uint8_t start[kSizedHeaderSize];
    const ssize_t got = ReadAt(fd, start, sizeof start, 0);
    Header header;
    std::string error;
    // `start` is filled only as far as the read got, so the header is judged by that count and not
    // by the array's length.
    if (got < 0 || !ReadHeader(start, std::min(std::size_t(got), fileSize), header, error)) return false;
    // The body read in chunks to the size fstat gave: a file that changes meanwhile fails the hash.
    std::vector<std::uint8_t> chunk(256 * 1024);
    std::uint64_t bodyHash = kHashBasis;
    for (std::size_t at = header.length; at < fileSize;) {
        const ssize_t read = ReadAt(fd, chunk.data(), std::min(chunk.size(), fileSize - at), off_t(at));
        // A read of nothing means the file has become shorter than fstat said; going on would loop
        // forever.
        if (read <= 0) return false;
        bodyHash = ContinueHash(bodyHash, chunk.data(), std::size_t(read));
        at += std::size_t(read);
    }
    // Set before the comparison: a body that doesn't match still yields the header's hash, while
    // the earlier returns leave `hash` untouched.
    hash = header.hash;
    return header.ExpectedHash(bodyHash) == header.hash;
}

}  // namespace saved_file
