#pragma once
// Format lists of edit-directed stream I/O and of the FORMAT statement: the
// format item words with the number of parameters each takes, and the
// readers of one list item (an item, or an iteration factor with an item or
// a parenthesised list) and of one format item. The list readers themselves
// (EatDataList, EatFormatList) are declared with the statement parsers.
#include "PliParse/Export.h"

class CpliExpr;
class CpliFormatItem;
class PliParser;

// CpliFormatItem::Format values are positions in this table, which is sorted
// for LookupKeyword; COL is read as COLUMN.
constexpr int kFormatItemCount = 13;
PLIPARSE_API extern const char16_t* const FormatItemWords[kFormatItemCount];

// An optional iteration factor (an integer constant or "(" expression ")")
// followed by a format item or "(" format list ")": a CpliDuplicate with a
// factor, else the CpliFormatItem; null after a message.
PLIPARSE_API CpliExpr* EatFormatListItem(PliParser& parser);
// One format item with its parameters; null after a message when the word
// is no format item or its parentheses are malformed. A wrong number of
// parameters keeps the item without them.
PLIPARSE_API CpliFormatItem* EatFormatItem(PliParser& parser);
