#pragma once
// A token's text set from units in place.
#include "VAZ/Common/Lex.h"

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
