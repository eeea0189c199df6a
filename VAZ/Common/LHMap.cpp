/*
 * Supplies the maps' raw memory from malloc and free through two replaceable function pointers,
 * plus two thin allocators over the pool and those pointers.
 */
#include "VAZ/Common/LHMap.h"

#include <cstdlib>
#include <new>

namespace {
void* HeapAlloc(std::size_t size) {
    // malloc(0) may return null, which would pass for exhaustion.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void HeapFree(void* p) { std::free(p); }
}  // namespace

// Constant-initialised, so they are set before any static constructor runs.
PliAllocFunction PliHeapAlloc = HeapAlloc;
PliFreeFunction PliHeapFree = HeapFree;

void* LHMapAlloc::Alloc(unsigned size) { return Pool->TAlloc(size); }
void LHMapAlloc::Free(void* p) { Pool->TFree(p); }

void* PliHeapAllocator::Alloc(unsigned size) { return PliHeapAlloc(size); }
void PliHeapAllocator::Free(void* p) { PliHeapFree(p); }
