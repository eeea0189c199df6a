#include "VAZ/Common/FlexBuffer.h"

#include "VAZ/Common/ErrDescr.h"
#include "baselib/Check.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
char* AllocateBlock(unsigned bytes) {
    // At least one byte, so that an empty buffer still owns a block.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
}

[[noreturn]] void ThrowFatal() { throw FatalErr(); }
}  // namespace

FlexBuffer::FlexBuffer() : FlexBuffer(kDefaultStep) {}

FlexBuffer::FlexBuffer(unsigned n)
    : step(n ? n : kDefaultStep), capacity(step), length(0), data(AllocateBlock(capacity)) {}

FlexBuffer::FlexBuffer(const String& text) : step(kDefaultStep), capacity(0), length(0), data(nullptr) {
    FromString(text);
}

FlexBuffer::FlexBuffer(const FlexBuffer& other)
    : step(other.step), capacity(other.capacity), length(other.length), data(AllocateBlock(capacity)) {
    if (other.data) std::memcpy(data, other.data, capacity);
}

FlexBuffer& FlexBuffer::operator=(const FlexBuffer& other) {
    if (this == &other) return *this;
    Reallocate(other.capacity);
    if (other.data) std::memcpy(data, other.data, other.capacity);
    capacity = other.capacity;
    length = other.length;
    step = other.step;
    return *this;
}

FlexBuffer::~FlexBuffer() { std::free(data); }

void FlexBuffer::Reallocate(unsigned newCapacity) {
    void* p = std::realloc(data, newCapacity ? newCapacity : 1);
    if (!p) {
        // The buffer is left without a block and must not be used again.
        std::free(data);
        data = nullptr;
        ThrowFatal();
    }
    data = static_cast<char*>(p);
}

void FlexBuffer::extend(unsigned needed) {
    // Linear growth, as many steps at once as the pending put needs, so that
    // one put reallocates once.
    unsigned newCapacity = capacity + step;
    if (needed >= newCapacity) newCapacity += (needed - newCapacity) / step * step + step;
    Reallocate(newCapacity);
    capacity = newCapacity;
}

void FlexBuffer::FromBuffer(const void* src, unsigned n) {
    char* block = AllocateBlock(n);
    if (n) std::memcpy(block, src, n);
    std::free(data);
    data = block;
    length = capacity = n;
}

void FlexBuffer::FromString(const String& text) {
    FromBuffer(text.c_str(), unsigned(text.len()) * 2);
}

String FlexBuffer::ToString() const { return String(std::u16string_view(wbuf(), wlen())); }

void FlexBuffer::put(const void* src, unsigned n) {
    if (length + n >= capacity) {
        // The source may lie inside the block that is about to move.
        const bool inside = data && src >= data && static_cast<const char*>(src) < data + capacity;
        const std::ptrdiff_t offset = inside ? static_cast<const char*>(src) - data : 0;
        extend(length + n);
        if (inside) src = data + offset;
    }
    if (n) std::memmove(data + length, src, n);
    length += n;
}

void FlexBuffer::put(char16_t ch) {
    if (length + 2 >= capacity) extend(length + 2);
    const unsigned at = length & ~1u;
    std::memcpy(data + at, &ch, 2);
    // An odd trailing byte was overwritten; the byte past the character is
    // cleared so the contents never hold an unset byte.
    if (length & 1u) data[at + 2] = 0;
    length += 2;
}

void FlexBuffer::put(const char16_t* s) {
    if (!s) return;
    put(s, unsigned(std::char_traits<char16_t>::length(s)) * 2);
}

void FlexBuffer::drop(unsigned n) {
    if (n > length) {
        if (!DoDebug()) _Zv_ASSERT("VAZ\\Common\\flexbuf", 99);
        return;
    }
    length = n;
}

void* FlexBuffer::copy() const {
    void* block = std::malloc(length ? length : 1);
    if (block && length) std::memcpy(block, data, length);
    return block;
}

void FlexBuffer::cut() {
    Reallocate(length);
    capacity = length;
}
