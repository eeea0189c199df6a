#pragma once
// A token's text set from units in place.
#include "VAZ/Common/Lex.h"

#include <cstddef>
#include <new>
#include <string_view>

// Makes `token`'s text a copy of `units`. Built in place: a String made apart
// and assigned would copy a short text twice, since moving a short String
// copies its units.
[[gnu::always_inline]] inline void SetTokenText(lex& token, std::u16string_view units) {
    token.text.~String();
    try {
        ::new (&token.text) String(units);
    } catch (...) {
        ::new (&token.text) String();
        throw;
    }
}

// Makes `token`'s text `count` units `unit`, which `fill` may then overwrite
// in place (given where the first unit goes): a text cut straight from its
// source is written once, without a buffer between.
template <class Fill>
[[gnu::always_inline]] inline void SetTokenText(lex& token, std::size_t count, char16_t unit, Fill fill) {
    token.text.~String();
    try {
        ::new (&token.text) String(int(count), unit);
    } catch (...) {
        ::new (&token.text) String();
        throw;
    }
    if (count > 0) fill(&token.text[0]);
}
