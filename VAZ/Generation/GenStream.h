#pragma once
// The pieces GET and PUT share: the data-transfer form (LIST, EDIT, DATA,
// SNAP, FLOW, ALL) and the bracketed item lists.
#include "VAZ/Generation/GenSink.h"

class CpliPutGet;

// "(" items ")" when the list holds a node; omitted items are left out.
VAZ_API void DescribeStreamItems(GenSink& g, CNode* list);
// The data-transfer form by the statement's type; nothing for none.
VAZ_API void DescribeStreamDataForm(GenSink& g, CpliPutGet& statement);
