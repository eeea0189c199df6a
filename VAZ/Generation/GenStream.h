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
// Which side of the data form the options written after it in the fixed
// order (PUT: SKIP, PAGE, LINE; GET: COPY, SKIP) go: under a writer that
// keeps the layout, one the source wrote in front of the data stays there
// (moved behind it, the items copied after it kept their columns and left
// a gap: `PUT EDIT (    'A')(A) SKIP;`); the plain writer and the header
// write them all behind the data.
class VAZ_API TrailingOptions {
public:
    TrailingOptions(GenSink& g, const CpliPutGet& statement);
    // Whether the option whose keyword is `key` is written on this side.
    bool OnThisSide(const KeyLex& key, bool beforeData) const;

private:
    KeyLex data_;
    bool keepsLayout_ = false;
};
// The options of PUT in front of the data (STRING, FILE) and after it
// (SKIP, PAGE, LINE: those `side` places in front of the data or behind it).
VAZ_API void DescribePutOptionsBefore(GenSink& g, CpliPut& statement);
VAZ_API void DescribePutOptionsAfter(GenSink& g, CpliPut& statement, const TrailingOptions& side, bool beforeData);
// One PUT or GET statement standing for `statements` (one, or the group the
// parser made of a statement of several EDIT pairs, standing as `owner`):
// the first's options, every statement's pair in order, one ";".
VAZ_API void DescribeStreamStatement(GenSink& g, CpliStatement& owner, std::span<CpliPutGet* const> statements);
// The statements of a group the parser made of one PUT or GET of several
// EDIT pairs, while it holds only those; empty for any other group (one a
// rules run put another statement in is written as the group it became).
VAZ_API std::vector<CpliPutGet*> MadeStreamStatements(CpliDo& group);
