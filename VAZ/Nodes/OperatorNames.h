#pragma once
// What the operator classes' GetName share: the binary operator spellings,
// which CpliBinaryOp and CpliAssignment each export as tables of their own,
// and the choice of the configured character set.
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/String.h"

#include <cstddef>

// Spellings by CpliBinaryOp::OperationCode, Pow to Nop.
#define VAZ_BINARY_OPERATOR_NAMES60 \
    {u"**", u"/", u"*", u"+", u"-", u"||", u"<", u"<=", u"=", u"^=", u">=", u">", u"&", u"|", u""}
#define VAZ_BINARY_OPERATOR_NAMES48 \
    {u"**", u"/", u"*", u"+", u"-", u"CAT", u"LT", u"LE", u"=", u"NE", u"GE", u"GT", u"AND", u"OR", u""}

// PL/I's operator levels by CpliBinaryOp::OperationCode, Pow to Nop, tightest
// first: 1 the handle "=>" (Nop), 2 "**" with the prefix operators (grouped
// from the right), 3 "*" "/", 4 "+" "-", 5 "||", 6 comparisons, 7 "&", 8 or
// (each grouped from the left). The parser reads by them and the writers
// bracket by them.
inline constexpr int kPrefixOperatorLevel = 2;
inline constexpr int BinaryOperatorLevel(int code) {
    constexpr int levels[] = {2, 3, 3, 4, 4, 5, 6, 6, 6, 6, 6, 6, 7, 8, 1};
    return code >= 0 && code < int(sizeof levels / sizeof *levels) ? levels[code] : 1;
}

// True when the settings select the 60-character set (the default, also
// before the settings exist).
inline bool UsesCharset60() {
    return !PLICfg || PLICfg->Getcharset() == PLIConfiguration::char60;
}

// The spelling of `code` in the table of the configured character set. A
// code outside the tables (a damaged or hand-made node) gives the empty text
// rather than a read past their end.
template <std::size_t N>
String OperatorSpelling(int code, const char16_t* const (&names60)[N],
                        const char16_t* const (&names48)[N]) {
    if (code < 0 || std::size_t(code) >= N) return String();
    return String(UsesCharset60() ? names60[code] : names48[code]);
}
