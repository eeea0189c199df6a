#pragma once
// Reading attribute lists into attribute sets, and the checks of a set
// against the statement it was written in (DECLARE, ALLOCATE, ENTRY,
// PROCEDURE, BEGIN, PACKAGE, DEFINE ORDINAL, DEFAULT).
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"

class PliAttr;
class PliParser;
class CpliBlock;
class CpliEntry;
class CpliPackage;
class CpliProcedure;

// The attributes after a declared name, up to the next ",", ";" or ")".
// `isParameter`: a level-1 name that is a parameter of the enclosing
// procedure (adds PARAMETER).
PLIPARSE_API void EatAttributeList(PliParser& parser, PliAttr& set, bool isParameter);
// One attribute; false when the list ends here (the token is left unread, or
// an attribute failed). `domainState` decides what a bare "(" means.
PLIPARSE_API bool EatAttribute(PliParser& parser, PliAttr& set, AttDom& domainState);
// Parenthesised bounds, after DIMENSION or right after the name (keyword null).
PLIPARSE_API bool EatDimension(PliParser& parser, PliAttr& set, const lex* keyword);
PLIPARSE_API bool EatPrecision(PliParser& parser, PliAttr& set, const lex* keyword);
PLIPARSE_API bool EatStringLength(PliParser& parser, PliAttr& set, const lex& open);

// Checks by statement context ------------------------------------------------
PLIPARSE_API void CheckDeclareAttributes(PliAttr& set);
PLIPARSE_API void CheckAllocateAttributes(PliParser& parser, PliAttr& set);
PLIPARSE_API void EatPrecisionAttributes(PliParser& parser, PliAttr& set);
PLIPARSE_API void CheckEntryStatementAttributes(PliParser& parser, PliAttr& set);
PLIPARSE_API void CheckBeginOptions(PliParser& parser, CpliBlock* block);
PLIPARSE_API void CheckProcedureAttributes(PliParser& parser, PliAttr& set, CpliEntry* entry,
                                           CpliProcedure* procedure);
PLIPARSE_API void CheckPackageOptions(PliParser& parser, CpliPackage* package);
// The attribute list of one DEFAULT clause (with VALUE) into `set`; 5701 for
// attributes not allowed there.
PLIPARSE_API void CheckDefaultAttributes(PliParser& parser, PliAttr& set);
