#pragma once
// One zstd packing and one unpacking context, for a thread to keep between
// uses: making one costs more than packing a small record. The unpacking side
// takes frames of at most a 2^windowLogMax window, so a damaged or hostile
// frame cannot ask for more memory than the form ever needs. The user links
// libzstd.
//
// UnpackGrowing unpacks one frame into a buffer grown as the data comes:
// what a frame's header claims is never the size anything is made at.
// UnpackCounted makes its buffer once, at the size the frame really unpacks
// to, learnt first through a small buffer of its own when a claim is more
// than the caller would make on trust.
#include <zstd.h>

#include <algorithm>
#include <cstddef>

struct ZstdContexts {
    ZSTD_CCtx* pack = ZSTD_createCCtx();
    ZSTD_DCtx* unpack = ZSTD_createDCtx();

    ZstdContexts(int level, bool checksum, int windowLogMax) {
        ZSTD_CCtx_setParameter(pack, ZSTD_c_compressionLevel, level);
        ZSTD_CCtx_setParameter(pack, ZSTD_c_checksumFlag, checksum ? 1 : 0);
        ZSTD_DCtx_setParameter(unpack, ZSTD_d_windowLogMax, windowLogMax);
    }
    ~ZstdContexts() {
        ZSTD_freeCCtx(pack);
        ZSTD_freeDCtx(unpack);
    }
    ZstdContexts(const ZstdContexts&) = delete;
    ZstdContexts& operator=(const ZstdContexts&) = delete;
};

// What a frame can hold: zstd's densest block is 128 KiB of one byte value
// stored in 4 bytes (a 3-byte block header and the byte), so no frame
// unpacks to more than 32768 times its size.
inline constexpr std::size_t kZstdMaxRatio = (128 * 1024) / 4;

// Why a frame was not unpacked.
// Short: whole, but less than the size it must unpack to (UnpackCounted).
enum class UnpackFault { None, Damaged, Cut, Trailing, TooLarge, Refused, Short };

struct UnpackResult {
    UnpackFault fault = UnpackFault::None;
    std::size_t size = 0;            // the bytes unpacked (None)
    const char* damage = nullptr;    // zstd's reason (Damaged)
};

// Unpacks the one frame `packed` into `out` (a byte string or vector), whose
// first `result.size` bytes hold it after. The buffer starts at what `out`
// already holds or `first` bytes, whichever is more, at most `limit`, and
// doubles as the data comes, never past `limit`: a frame that would unpack to
// more is refused (TooLarge) when the data reach the limit. `accept(data,
// made)` is asked after every step and may refuse the bytes so far
// (Refused): a reader refuses a wrong start before the rest is unpacked. A
// buffer already large enough takes the frame in one pass.
template <class Bytes, class Accept>
UnpackResult UnpackGrowing(ZSTD_DCtx* unpack, const void* packed, std::size_t size, std::size_t limit,
                           std::size_t first, Bytes& out, Accept&& accept) {
    ZSTD_DCtx_reset(unpack, ZSTD_reset_session_only);
    // A kept buffer larger than the limit is used only up to it.
    std::size_t end = std::min(std::max(out.size(), first), limit);
    if (out.size() < end) out.resize(end);
    ZSTD_inBuffer in{packed, size, 0};
    UnpackResult result;
    std::size_t& made = result.size;
    for (;;) {
        ZSTD_outBuffer room{out.data() + made, end - made, 0};
        const std::size_t left = ZSTD_decompressStream(unpack, &room, &in);
        made += room.pos;
        if (ZSTD_isError(left)) {
            result.fault = UnpackFault::Damaged;
            result.damage = ZSTD_getErrorName(left);
            return result;
        }
        if (!accept(reinterpret_cast<const unsigned char*>(out.data()), made)) {
            result.fault = UnpackFault::Refused;
            return result;
        }
        if (left == 0) break;  // the frame is complete
        if (in.pos == in.size && room.pos < room.size) {
            result.fault = UnpackFault::Cut;
            return result;
        }
        if (made == end) {
            if (end >= limit) {
                result.fault = UnpackFault::TooLarge;
                return result;
            }
            end = end < limit / 2 ? std::max<std::size_t>(end * 2, 64) : limit;
            if (out.size() < end) out.resize(end);
        }
    }
    if (in.pos != in.size) result.fault = UnpackFault::Trailing;
    return result;
}

// What one frame unpacks to, counted through a buffer of `kCountBytes` that is
// written over again and again: nothing is sized by the frame. The faults are
// those of UnpackGrowing (TooLarge once the data pass `limit`); `accept` sees
// the first bytes (up to the counting buffer's size) as they come.
inline constexpr std::size_t kCountBytes = 128 * 1024;
template <class Accept>
UnpackResult CountUnpacked(ZSTD_DCtx* unpack, const void* packed, std::size_t size, std::size_t limit,
                           Accept&& accept) {
    ZSTD_DCtx_reset(unpack, ZSTD_reset_session_only);
    static thread_local unsigned char scratch[kCountBytes];
    ZSTD_inBuffer in{packed, size, 0};
    UnpackResult result;
    std::size_t& made = result.size;
    for (;;) {
        // The first bytes stay in place until the buffer is full, for `accept`.
        const std::size_t at = made < kCountBytes ? made : 0;
        ZSTD_outBuffer room{scratch + at, kCountBytes - at, 0};
        const std::size_t left = ZSTD_decompressStream(unpack, &room, &in);
        const bool headKept = made < kCountBytes;
        made += room.pos;
        if (ZSTD_isError(left)) {
            result.fault = UnpackFault::Damaged;
            result.damage = ZSTD_getErrorName(left);
            return result;
        }
        if (headKept && !accept(scratch, std::min(made, kCountBytes))) {
            result.fault = UnpackFault::Refused;
            return result;
        }
        if (made > limit) {
            result.fault = UnpackFault::TooLarge;
            return result;
        }
        if (left == 0) break;
        if (in.pos == in.size && room.pos < room.size) {
            result.fault = UnpackFault::Cut;
            return result;
        }
    }
    if (in.pos != in.size) result.fault = UnpackFault::Trailing;
    return result;
}

// Unpacks the one frame `packed`, which may unpack to at most `limit` bytes,
// into `out` as UnpackGrowing does, but with one buffer only, made at the
// size the frame unpacks to: up to `trusted` bytes are made at once (a limit
// the caller may make on trust, such as a small multiple of the packed
// size), and past that the frame is counted first (CountUnpacked), so a
// claim the data do not bear out costs no memory and a true one is made once,
// with no doubling on the way to it. With `exact`, a frame counted to less
// than `limit` is refused (Short) before its buffer is made.
template <class Bytes, class Accept>
UnpackResult UnpackCounted(ZSTD_DCtx* unpack, const void* packed, std::size_t size, std::size_t limit,
                           std::size_t trusted, bool exact, Bytes& out, Accept&& accept) {
    if (limit > trusted) {
        UnpackResult counted = CountUnpacked(unpack, packed, size, limit, accept);
        if (counted.fault == UnpackFault::None && exact && counted.size != limit) counted.fault = UnpackFault::Short;
        if (counted.fault != UnpackFault::None) return counted;
        limit = counted.size;
    }
    return UnpackGrowing(unpack, packed, size, limit, limit, out, accept);
}
