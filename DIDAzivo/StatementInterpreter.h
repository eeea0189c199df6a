#pragma once
// The %-statements of open text: the interpreter runs one statement after
// its "%" (labels, assignments, %DECLARE, %ACTIVATE, %DEACTIVATE, %REPLACE,
// %INCLUDE, %IF, %GOTO, %NOTE, the listing statements, and hands the group
// statements and %PROCEDURE on). A statement takes effect only while
// executing: no forward %GOTO is pending and the lexer is not skipping.
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/ExprNodes.h"
#include "DIDAzivo/MacroObjects.h"
#include "DIDAzivo/MacroOutput.h"
#include "DIDAzivo/Export.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

// A statement label of open text (defined 0, the lexer copy at its
// statement) or of compiled code (defined 1, codeOffset).
struct DIDAZIVO_API Label {
    bool defined = false;
    bool isLoop = false;
    bool iterative = false;
    int level = 0;
    int loopNumber = 0;
    int codeOffset = 0;
    int groupDepth = 0;  // open text: the %DO groups around the labelled statement
    std::unique_ptr<MacroLexer> lexer;
    std::unique_ptr<std::array<int, 7>> context;
};

// Reads `name :` pairs; the tokens that do not form a pair are given back.
DIDAZIVO_API std::vector<lex> ParseLabelPrefixes(MacroLexer& lexer);
// Runs the statement after a "%" at `percentPos` (the labels already read).
// `pending` holds the label a forward %GOTO searches (empty while the text
// runs); a %GOTO to a label already defined throws the Label*.
DIDAZIVO_API void InterpretMacroStatement(const std::vector<lex>& labels, MacroLexer& lexer, MacroOutput& output,
                                          const Pos& percentPos, std::vector<lex>& pending);

// Runs the one statement unit that starts at the next "%" with the pending
// target given; the second reads it without effect and with output suppressed.
DIDAZIVO_API void RunStatementUnit(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending);
DIDAZIVO_API void PassOverStatementUnit(MacroLexer& lexer, MacroOutput& output);
// Reads through the next ";" (the end of input stays).
DIDAZIVO_API void SkipMacroStatement(MacroLexer& lexer);
// Reads through the next ")" (";" and the end of input stay).
DIDAZIVO_API void SkipMacroThroughParen(MacroLexer& lexer);
// Requires ";": else reports `message` at the token read and skips the statement.
DIDAZIVO_API void ExpectMacroStatementEnd(MacroLexer& lexer, int message);
// A copy of the lexer, open, that reads on from where the lexer stands.
DIDAZIVO_API std::unique_ptr<MacroLexer> SaveMacroLexer(MacroLexer& lexer);

// The statement lists that open text and procedure bodies share: names up
// to ";", %ACTIVATE items, %NOTE arguments "( message [, code] ) ;".
DIDAZIVO_API std::vector<lex> ParseNameList(MacroLexer& lexer);
struct ActivateItem {
    lex name;
    bool rescan = true;
};
DIDAZIVO_API std::vector<ActivateItem> ParseActivateList(MacroLexer& lexer);
struct NoteArguments {
    MacroExpr* message = nullptr;
    MacroExpr* code = nullptr;
};
DIDAZIVO_API std::optional<NoteArguments> ParseNoteArguments(MacroLexer& lexer, bool active);
// The members of an INCLUDE statement through its ";".
DIDAZIVO_API std::vector<lex> ParseIncludeList(MacroLexer& lexer);

// The declarations of one %DECLARE list, and the statement.
// The records are not in the run's pool yet: one that is defined is adopted
// there; a redeclaration's record is only compared and then freed.
DIDAZIVO_API std::vector<std::unique_ptr<MacroVariable>> ParseDeclareList(MacroLexer& lexer);
DIDAZIVO_API void InterpretDeclare(MacroLexer& lexer, bool active);
// The variable of `type` a statement at the lexer's place makes for the
// undeclared `name`; a loop pass makes it again in the object of the last.
DIDAZIVO_API MacroVariable* VariableAt(const lex& name, const MacroType& type, MacroLexer& lexer);
DIDAZIVO_API void InterpretActivate(MacroLexer& lexer, bool active);
DIDAZIVO_API void InterpretDeactivate(MacroLexer& lexer, bool active);
