#pragma once
// Internal: the copy of a record's text, most often a few bytes (kinds,
// names, roles), into room the caller made.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace repository_sql {

// Copies `size` bytes from `from` to `to` and returns the end of the copy.
// A text of up to 16 bytes, nearly all, goes by two overlapping words, not
// by a call of the library's copy.
inline char* CopyShort(char* to, const char* from, std::size_t size) {
    if (size >= 8 && size <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size < 4) {
        if (size > 0) {  // one to three bytes: first, middle and last
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    } else {
        std::memcpy(to, from, size);
    }
    return to + size;
}

}  // namespace repository_sql
