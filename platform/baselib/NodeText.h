#pragma once
// NodeText: a text a node holds (a name as written, a constant's text, a
// picture), as one word: a pointer to an immutable length and its 16-bit units
// in node memory. The empty text is a null pointer and costs no allocation.
//
// Writing a text places it in the arena of the handle's own address (see
// NodeArena::For): the node's arena, where the node lives in the current or
// the default arena. A handle is a value: copying it shares the text, which
// stays until its arena goes; a node whose text changes gets a new one (the
// old one stays until the arena goes). Copying between nodes of different
// arenas must copy the units (assign the view), as the node copier does.
// Equal short texts written in one arena share one body (NodeText.cpp), which
// is safe because a body never changes in place.
#include "baselib/Export.h"
#include "baselib/String.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class BASELIB_API NodeText {
public:
    NodeText() = default;
    NodeText(std::u16string_view text) { Place(text); }
    NodeText(const String& text) { Place(text.view()); }
    NodeText(const char16_t* text) { Place(text); }

    NodeText& operator=(std::u16string_view text) { Place(text); return *this; }
    NodeText& operator=(const String& text) { Place(text.view()); return *this; }
    NodeText& operator=(const char16_t* text) { Place(text); return *this; }

    std::u16string_view view() const { return body_ ? std::u16string_view(Units(), *body_) : std::u16string_view(); }
    std::u16string_view u16() const { return view(); }
    int len() const { return body_ ? int(*body_) : 0; }
    bool isEmpty() const { return !body_; }
    char16_t operator[](int i) const { return Units()[i]; }

    // A String of the text, where a String is really needed.
    String ToString() const { return String(view()); }
    operator String() const { return ToString(); }
    std::string ToConstChar() const { return ToString().ToConstChar(); }

    friend bool operator==(const NodeText& a, const NodeText& b) { return a.body_ == b.body_ || a.view() == b.view(); }
    friend bool operator==(const NodeText& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const NodeText& a, const String& b) { return a.view() == b.view(); }
    friend bool operator==(const NodeText& a, const char16_t* b) { return a.view() == std::u16string_view(b); }
    // ASCII (or UTF-8) text, as String compares it.
    friend BASELIB_API bool operator==(const NodeText& a, const char* utf8);

private:
    friend class ObjectStore;

    // The body: the length (32 bits), then its units.
    const char16_t* Units() const { return reinterpret_cast<const char16_t*>(body_ + 1); }

    // Room for `length` units in the arena of this handle, which then holds it.
    char16_t* Reserve(std::size_t length);
    void Place(std::u16string_view text);

    const std::uint32_t* body_ = nullptr;
};

// A node holding texts needs no destructor for them.
static_assert(std::is_trivially_copyable_v<NodeText> && std::is_trivially_destructible_v<NodeText>);
static_assert(sizeof(NodeText) == sizeof(void*));
