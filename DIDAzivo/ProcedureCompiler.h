#pragma once
// Macro procedures: the %PROCEDURE statement of open text binds its labels
// to a procedure whose header and body are compiled here, once, into a
// MacroCode (statements inside the body are written without "%"; the body
// ends at %END). Nothing of the body runs while it is compiled.
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroObjects.h"
#include "DIDAzivo/Export.h"

#include <vector>

// Thrown by the %PROCEDURE statement that defines the name a "?" looks
// ahead for (the look-ahead ends there).
struct ProcedureFound {};

// After the keyword of "%labels: PROCEDURE". `pending` as for every
// statement: while it holds a name that a "?" looks ahead for (the run's
// procedureSearch is set), a procedure with that name is defined and ends
// the look-ahead; while it holds anything else the body is only read.
DIDAZIVO_API void InterpretProcedure(const std::vector<lex>& labels, MacroLexer& lexer, const lex& keyword,
                                     std::vector<lex>& pending);

// Reads the header after the keyword and the body through %END; with
// `define` the descriptor (owned by the run) is complete, else the text is
// only read and the result is null.
DIDAZIVO_API MacroRoutine* CompileMacroProcedure(MacroLexer& lexer, const std::vector<lex>& labels, bool define);
