#pragma once
// The item forms of the node summary text (Info). Every generated Info takes
// its base class's text, appends one blank and then one item per member shown,
// in declaration order, through these functions (VAZ/Nodes/gen: emit_summary).
#include "VAZ/Common/Lex.h"
#include "baselib/Node.h"
#include "baselib/String.h"

#include <cstddef>

// " label:value; " in decimal.
void AppendNumberItem(String& text, const char16_t* label, int value);
void AppendNumberItem(String& text, const char16_t* label, unsigned value);

// "label:value; " with the text as stored.
void AppendTextItem(String& text, const char16_t* label, const String& value);

// "label:name; " for a value inside the table, "label: ???; " otherwise.
void AppendEnumItem(String& text, const char16_t* label, int value, const char16_t* const* names,
                    std::size_t count);
template <std::size_t N>
void AppendEnumItem(String& text, const char16_t* label, int value, const char16_t* const (&names)[N]) {
    AppendEnumItem(text, label, value, names, N);
}

// "label:" the linked node's own summary "; ", nothing at all when the link is
// null or holds no node.
void AppendNestedItem(String& text, const char16_t* label, const NodeRef* link);

// "label(" the type's own summary, or "null", ") ".
void AppendBracketedItem(String& text, const char16_t* label, const TypeRef& type);

// " label " the token's coordinates "\n ", only while DumpGenerationInfo is set.
void AppendTokenItem(String& text, const char16_t* label, const KeyLex& key);

// How deep nested and bracketed items may embed summaries of other nodes; a
// deeper one, or one of a node whose summary is already being written further
// out, is written as "..." (a stored tree may link in a circle).
constexpr int kSummaryNestingLimit = 64;
