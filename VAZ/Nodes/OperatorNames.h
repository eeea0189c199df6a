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
