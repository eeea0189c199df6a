#pragma once
// One file group of OPEN or CLOSE (the statements themselves are routed
// through StatementParsers.h). Each returns the group's node without its
// extent, which the statement sets.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"

class CpliClose;
class CpliOpen;
class PliParser;

// The options of one OPEN group, read by the attribute reader in the OPEN
// context; never null (5773 when FILE is missing).
PLIPARSE_API CpliOpen* EatOpenFile(PliParser& parser, const lex& keyword);
// FILE(reference or *) and ENVIRONMENT(word) of one CLOSE group; null when
// an argument fails.
PLIPARSE_API CpliClose* EatCloseFile(PliParser& parser, const lex& keyword);
