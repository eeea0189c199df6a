#pragma once
// Statement keywords: the codes by which the statement parser recognises a
// statement (and the options of statements), the sorted keyword tables and
// their search, and the attachment of a statement's labels.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <string_view>

class CSequence;
class CpliStatement;

// Codes in the order of StatementKeywordTable; kwNone for any other word.
enum StatementKeywordCode : int {
    kwALL, kwALLOCATE, kwATTACH, kwBEGIN, kwBY, kwBYNAME, kwCALL, kwCLOSE, kwCOPY, kwDATA,
    kwDECLARE, kwDEFAULT, kwDEFINE, kwDELAY, kwDELETE, kwDESCRIPTORS, kwDETACH, kwDISPLAY, kwDO,
    kwDOWNTHRU, kwEDIT, kwELSE, kwEND, kwENTRY, kwENVIRONMENT, kwEVENT, kwEXEC, kwEXIT, kwFETCH,
    kwFILE, kwFLOW, kwFLUSH, kwFOREVER, kwFORMAT, kwFREE, kwFROM, kwGET, kwGO, kwGOTO, kwIF,
    kwIGNORE, kwIN, kwINTO, kwITERATE, kwKEY, kwKEYFROM, kwKEYTO, kwLEAVE, kwLINE, kwLIST,
    kwLOCATE, kwLOOP, kwNAME, kwNOLOCK, kwON, kwOPEN, kwOTHERWISE, kwPAGE, kwPACKAGE, kwPRIORITY,
    kwPROCEDURE, kwPUT, kwRANGE, kwREAD, kwREFER, kwRELEASE, kwREPEAT, kwREPLY, kwREREAD,
    kwRESIGNAL, kwRETURN, kwREVERT, kwREWRITE, kwSELECT, kwSET, kwSIGNAL, kwSKIP, kwSNAP, kwSTOP,
    kwSTRING, kwSYSTEM, kwTASK, kwTHEN, kwTO, kwUNLOAD, kwUNLOCK, kwUNTIL, kwUPTHRU, kwWAIT,
    kwWHEN, kwWHILE, kwWRITE,
    kwNone  // 92: no statement keyword
};

constexpr int kStatementKeywordCount = kwNone;

// Full spellings in code order (PAGE before PACKAGE): read-only, unsorted.
PLIPARSE_API extern const char16_t* const StatementKeywordTable[kStatementKeywordCount];
// The same with ALLOC, DCL, DFT, ENV, OTHER and PROC in place of the full
// words, in code order.
PLIPARSE_API extern const char16_t* const StatementAbbreviationTable[kStatementKeywordCount];

// Sorts names[0..n) by code unit (exchange sort: tables are small and sorted
// once) and keeps index[k] = the original position of the name now at k;
// index[n] = n, so an absent name maps to itself.
PLIPARSE_API void SortKeywordTable(const char16_t** names, int* index, int n);
// Binary search of a sorted table. A name holding double-byte characters is
// compared after mapping full-width Latin letters to ASCII and upper-casing;
// other names as they stand. Returns the position, or n when absent.
PLIPARSE_API int LookupKeyword(const String& name, const char16_t* const* names, int n);
// Linear search of an unsorted table: the first equal spelling, or n.
PLIPARSE_API int FindKeyword(const char16_t* name, const char16_t* const* names, int n);

// The statement keyword code of an identifier token (full spelling or
// abbreviation), kwNone for any other token.
PLIPARSE_API int StatementKeyword(const lex& token);
// The same for a token's kind and text (a token left in the parser's ring).
PLIPARSE_API int StatementKeyword(lextype kind, std::u16string_view text);

// Gives a statement its labels (or none), declares them, and lets the
// statement's written form share the statement's label slot.
PLIPARSE_API void AttachLabelMarks(CpliStatement* statement, CSequence* labels);

// The label declaration step of the block structure, installed by it; while
// none is installed labels are attached but not declared.
using LabelDeclarer = void (*)(CpliStatement* statement, CSequence* labels);
PLIPARSE_API LabelDeclarer SetLabelDeclarer(LabelDeclarer declarer);
