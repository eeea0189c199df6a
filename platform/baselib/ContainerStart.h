#pragma once
// How an object-store container begins, for a reader that gets a container
// piece by piece (unpacking it) and would refuse other bytes before it has
// them all.
#include "baselib/Export.h"

#include <cstddef>
#include <cstdint>

// The bytes of a container's start: its mark and version.
inline constexpr std::size_t kContainerStartBytes = 8;

// Whether `data` (at least kContainerStartBytes long) starts a container of
// either wire form.
BASELIB_API bool StartsObjectStoreContainer(const std::uint8_t* data, std::size_t size);
