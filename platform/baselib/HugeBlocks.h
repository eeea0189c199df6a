#pragma once
// Large zeroed memory blocks mapped directly and offered transparent huge
// pages. A large program touches hundreds of megabytes of node memory; fresh
// mapped pages are already zero (no second clearing pass) and faulting them
// in 2 MiB at a time is far cheaper than 4 KiB at a time.
#include "baselib/Export.h"

#include <cstddef>

// Block sizes are multiples of this.
constexpr std::size_t kHugeBlockSize = 2 * 1024 * 1024;

// A zeroed block of `size` bytes rounded up to kHugeBlockSize (the size
// mapped is returned through `mapped`); throws std::bad_alloc. Under the
// leak checker the block counts as a root region, so heap objects it points
// to are not reported.
BASELIB_API void* MapHugeBlock(std::size_t size, std::size_t& mapped);
BASELIB_API void UnmapHugeBlock(void* block, std::size_t mapped);
