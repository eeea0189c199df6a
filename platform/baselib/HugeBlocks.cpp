/*
 * Gets blocks straight from the kernel; the rounded size returned on mapping must come back on
 * unmapping, or the tail stays mapped.
 */
#include "baselib/HugeBlocks.h"

#include <sys/mman.h>

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void* MapHugeBlock(std::size_t size, std::size_t& mapped) {
    // The mask needs a power of two: 3 MiB becomes 4 MiB; 0 stays 0, which mmap refuses, so
    // bad_alloc follows.
    mapped = (size + kHugeBlockSize - 1) & ~(kHugeBlockSize - 1);
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    madvise(block, mapped, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
#if defined(__SANITIZE_ADDRESS__)
    __lsan_register_root_region(block, mapped);
#endif
    return block;
}

void UnmapHugeBlock(void* block, std::size_t mapped) {
    if (!block) return;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(block, mapped);
#endif
    munmap(block, mapped);
}
