#include "baselib/NodeText.h"

#include "baselib/NodeArena.h"

#include <cstring>

char16_t* NodeText::Reserve(std::size_t length) {
    if (length == 0) {
        body_ = nullptr;
        return nullptr;
    }
    void* memory = NodeArena::For(this).Allocate(sizeof(std::uint32_t) + length * sizeof(char16_t), alignof(std::uint32_t));
    auto* body = static_cast<std::uint32_t*>(memory);
    *body = std::uint32_t(length);
    body_ = body;
    return reinterpret_cast<char16_t*>(body + 1);
}

void NodeText::Place(std::u16string_view text) {
    if (char16_t* units = Reserve(text.size())) std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
}

bool operator==(const NodeText& a, const char* utf8) {
    if (!utf8) return a.isEmpty();
    const std::u16string_view text = a.view();
    std::size_t i = 0;
    for (; utf8[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) return String(text) == utf8;  // not ASCII: as String decodes it
        if (i >= text.size() || text[i] != c) return false;
    }
    return i == text.size();
}
