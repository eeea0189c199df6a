#pragma once
// A growable byte buffer with a view as 16-bit characters, reused across
// tokens by the lexers and holding a file's text in the source layout.
// Lengths are in bytes; wlen()/ToString() read the contents as characters.
// After every put at least one byte beyond the contents is allocated. The
// buffer grows linearly by `step` bytes; drop() empties it without giving
// memory back, cut() is the only operation that shrinks it.
#include "VAZ/Common/Export.h"
#include "baselib/String.h"

class VAZ_API FlexBuffer {
public:
    static constexpr unsigned kDefaultStep = 256;

    FlexBuffer();
    // Step and initial capacity `n` bytes (0 takes the default step).
    explicit FlexBuffer(unsigned n);
    explicit FlexBuffer(const String& text);
    FlexBuffer(const FlexBuffer& other);
    FlexBuffer& operator=(const FlexBuffer& other);
    virtual ~FlexBuffer();

    // Replace the contents; length and capacity become the new size.
    void FromBuffer(const void* src, unsigned n);
    void FromString(const String& text);
    String ToString() const;

    // Appends bytes (the source may lie inside the buffer).
    void put(const void* src, unsigned n);
    // Appends one character at the even offset at or below the length (an odd
    // trailing byte is overwritten); the length grows by 2.
    void put(char16_t ch);
    // Appends a zero-terminated run of characters, without the terminator.
    void put(const char16_t* s);

    // Cuts the contents back to n bytes; n beyond the length is reported and
    // ignored.
    void drop(unsigned n);
    void drop() { length = 0; }

    char* buf() { return data; }
    const char* buf() const { return data; }
    char16_t* wbuf() { return reinterpret_cast<char16_t*>(data); }
    const char16_t* wbuf() const { return reinterpret_cast<const char16_t*>(data); }
    unsigned len() const { return length; }
    unsigned wlen() const { return length / 2; }
    unsigned Capacity() const { return capacity; }
    unsigned Step() const { return step; }

    // A new block of exactly len() bytes holding the contents (at least one
    // byte is allocated); the caller releases it with std::free.
    void* copy() const;
    // Shrinks the block to the contents (a 1-byte block when empty).
    void cut();

    // Public for the scanners that read them directly.
    unsigned step;
    unsigned capacity;
    unsigned length;
    char* data;

    // Grows by `step` bytes (as many steps as needed to exceed `needed`).
    void extend(unsigned needed = 0);

private:
    void Reallocate(unsigned newCapacity);
};
