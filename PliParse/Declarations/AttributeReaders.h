#pragma once
// The per-attribute readers behind EatAttribute, and the steps they share.
//
// Every reader takes the keyword token already read and returns true when
// the attribute was read, false when it failed (after its message); false
// ends the attribute list, and whatever was set before stays in the set.
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Diagnostics.h"
#include "VAZ/Common/Lex.h"

class CpliTypeName;
class CSequence;
class CpliExpr;

// Puts a keyword item for `token` standing for `a` at the front of the set's
// keyword list (the list is reversed once the whole attribute list is read).
void RecordKeyword(PliAttr& set, const lex& token, Attr a);
// AddAttribute at the token's start, then RecordKeyword; the item is
// recorded even when the attribute was a duplicate (5685).
void AddKeyword(PliAttr& set, const lex& token, Attr a);

// Recovery after a "(" already consumed: skips through the matching ")"
// (true), or through ";" or the end of input (false).
bool SkipParenthesised(PliParser& parser);

// "(" and ")" around an attribute's argument: 5738 / 5739 name the attribute
// and the token found (which stays consumed).
constexpr int kMissingOpenParen = 5738;
constexpr int kMissingCloseParen = 5739;
bool ExpectAttributeOpen(PliParser& parser, Attr a);
bool ExpectAttributeClose(PliParser& parser, Attr a);

// "(" inner ")" for attribute `a`: null after a message when a parenthesis is
// missing or the inner reader fails (then skipping through the next ")").
template <class Inner>
auto EatAttributeArgument(PliParser& parser, Inner&& inner, Attr a) -> decltype(inner(parser)) {
    if (!ExpectAttributeOpen(parser, a)) return nullptr;
    auto result = inner(parser);
    if (!result) {
        SkipToCloseParen(parser);
        return nullptr;
    }
    if (!ExpectAttributeClose(parser, a)) return nullptr;
    return result;
}

using AttributeReader = bool (*)(PliParser& parser, PliAttr& set, const lex& keyword);

// Attributes with an argument.
bool EatValue(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatExternal(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatBased(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatPosition(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatDefined(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatArea(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatOffset(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatReserved(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatLinesize(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatPagesize(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatTitle(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatHandle(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatOrdinal(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatIn(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatSet(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatFile(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatDate(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatLike(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatPicture(PliParser& parser, PliAttr& set, const lex& keyword);
// A type name, bare or parenthesised by the caller; 5766 and null when no
// identifier stands there (the token is left unread).
CpliTypeName* EatTypeName(PliParser& parser);

// INITIAL ( items ), INITIAL CALL entry [(args)], INITIAL TO (kind) (strings).
bool EatInitial(PliParser& parser, PliAttr& set, const lex& keyword);
// One item of an INITIAL list: an expression, "*", a repeated string, or an
// iteration factor with its item or inner list (a CpliDuplicate).
CpliExpr* EatInitialItem(PliParser& parser);

// File options, entry descriptors, RETURNS and OPTIONS (EntryAttributes.cpp,
// Environment.cpp).
bool EatEnvironment(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatEntryAttribute(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatGeneric(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatWhen(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatReturns(PliParser& parser, PliAttr& set, const lex& keyword);
bool EatOptions(PliParser& parser, PliAttr& set, const lex& keyword);
