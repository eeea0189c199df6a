#include "baselib/ProcessHeap.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace {
constexpr int kHeapPad = 16 << 20;
constexpr int kHeapMapThreshold = 32 << 20;
}  // namespace

void SetUpHeapForParsing() {
#if defined(M_TOP_PAD) && defined(M_MMAP_THRESHOLD)
    // Either setting may be refused (another allocator, a sanitizer): the
    // defaults then stay, which is only slower.
    mallopt(M_TOP_PAD, kHeapPad);
    mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
#endif
}
