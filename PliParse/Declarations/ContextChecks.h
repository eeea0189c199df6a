#pragma once
// Shared by the checks of an attribute set against the statement it was
// written in (AttributeChecks.cpp, DefaultClauses.cpp).
#include "PliParse/Declarations/AttributeSets.h"
#include "baselib/String.h"

class PliParser;

// Leading bounds and then attributes until one ends the list; the keyword
// list stays as read (last keyword first). ALLOCATE items and VALUE items.
void EatBareAttributes(PliParser& parser, PliAttr& set);

// The name under which a written attribute is reported: its keyword; for
// the option forms without a keyword of their own the word that stands for
// them; otherwise the name of the declaration form.
String WrittenAttributeName(Attr a);

// Reports `message` with WrittenAttributeName at every keyword item, from
// the head of the list, whose attribute the set holds and `allowed` does
// not. Attributes added without a keyword are never reported; nothing is
// removed.
void ReportAttributesOutside(const PliAttr& set, const _int256_& allowed, int message);
