#pragma once
// The pieces GET and PUT share: the data-transfer form (LIST, EDIT, DATA,
// SNAP, FLOW, ALL) and the bracketed item lists.
#include "VAZ/Generation/GenSink.h"

class CpliPutGet;

// "(" items ")" when the list holds a node; omitted items are left out.
VAZ_API void DescribeStreamItems(GenSink& g, CNode* list);
// Whether the statement's FILE clause is written: a FILE the source names,
// not the standard file (SYSPRINT, SYSIN) the parser supplies when it names
// none, whose mark is an empty extent in front of the ";".
VAZ_API bool WritesFileClause(const CpliPutGet& statement);
// The data-transfer form by the statement's type; nothing for none.
VAZ_API void DescribeStreamDataForm(GenSink& g, CpliPutGet& statement);
