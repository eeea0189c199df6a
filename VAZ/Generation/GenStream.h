#pragma once
// The pieces GET and PUT share: the data-transfer form (LIST, EDIT, DATA,
// SNAP, FLOW, ALL) and the bracketed item lists.
#include "VAZ/Generation/GenSink.h"

#include <span>
#include <vector>

class CpliDo;
class CpliGet;
class CpliPut;
class CpliPutGet;

// "(" items ")" when the list holds a node; omitted items are left out.
VAZ_API void DescribeStreamItems(GenSink& g, CNode* list);
// Whether the statement's FILE clause is written: a FILE the source names,
// not the standard file (SYSPRINT, SYSIN) the parser supplies when it names
// none, whose mark is an empty extent in front of the ";".
VAZ_API bool WritesFileClause(const CpliPutGet& statement);
// The data-transfer form by the statement's type; nothing for none.
VAZ_API void DescribeStreamDataForm(GenSink& g, CpliPutGet& statement);
// The options of PUT in front of the data (STRING, FILE) and after it
// (SKIP, PAGE, LINE).
VAZ_API void DescribePutOptionsBefore(GenSink& g, CpliPut& statement);
VAZ_API void DescribePutOptionsAfter(GenSink& g, CpliPut& statement);
// One PUT or GET statement standing for `statements` (one, or the group the
// parser made of a statement of several EDIT pairs, standing as `owner`):
// the first's options, every statement's pair in order, one ";".
VAZ_API void DescribeStreamStatement(GenSink& g, CpliStatement& owner, std::span<CpliPutGet* const> statements);
// The statements of a group the parser made of one PUT or GET of several
// EDIT pairs, while it holds only those; empty for any other group (one a
// rules run put another statement in is written as the group it became).
VAZ_API std::vector<CpliPutGet*> MadeStreamStatements(CpliDo& group);
