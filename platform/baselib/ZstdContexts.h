#pragma once
// One zstd packing and one unpacking context, for a thread to keep between
// uses: making one costs more than packing a small record. The unpacking side
// takes frames of at most a 2^windowLogMax window, so a damaged or hostile
// frame cannot ask for more memory than the form ever needs. The user links
// libzstd.
#include <zstd.h>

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
