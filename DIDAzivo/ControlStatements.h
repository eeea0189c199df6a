#pragma once
// The group statements of open text: %DO (plain groups and counted loops),
// %END, %ITERATE, %LEAVE and %SELECT with %WHEN and %OTHERWISE. A group keeps
// no statement tree: its body is read again from a saved lexer for every
// pass, and %END, %ITERATE and %LEAVE reach the owning %DO as a GroupRepeat
// (handed over through GroupBody when read directly in the body, else thrown).
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/MacroOutput.h"
#include "DIDAzivo/Export.h"

#include <optional>
#include <vector>

struct Label;
class MacroExpr;

// The header of a DO statement (open text and procedure bodies).
struct DoHeader {
    std::optional<lex> control;
    MacroExpr* initial = nullptr;
    MacroExpr* to = nullptr;
    MacroExpr* by = nullptr;
    MacroExpr* whileCondition = nullptr;
    MacroExpr* untilCondition = nullptr;
    MacroExpr* repeat = nullptr;
    bool loop = false;

    bool Supported() const { return !whileCondition && !untilCondition && !repeat && !loop; }
};

// After DO (not ";"): none after a reported fault (5591, 5532, 5916).
DIDAZIVO_API std::optional<DoHeader> ParseDoHeader(MacroLexer& lexer, bool active);

// Thrown by value; caught by the %DO whose depth it names, or by the input's
// loop (5535) when no group takes it.
struct DIDAZIVO_API GroupRepeat {
    enum Kind : int { End = 0, Iterate = 1, Leave = 2 };
    int depth = 0;              // the group it ends or continues
    std::vector<lex> pending;   // the pass-over target it was met under, empty when executing
    Pos position;               // the statement's "%"
    int kind = End;
};

// The body of the %DO group being read. An %END, %ITERATE or %LEAVE read
// directly in it (on its lexer, in no unit of an %IF or %SELECT) leaves its
// repeat here and the body's reading stops after the statement; anywhere
// else the repeat is thrown. Every loop pass ends this way: a throw cost
// more than the rest of a short pass.
struct GroupBody {
    const MacroLexer* lexer = nullptr;
    int statementNesting = 0;
    std::optional<GroupRepeat> repeat;
};
// True when the body of the innermost group read on `lexer` has its repeat.
DIDAZIVO_API bool GroupBodyEnded(const MacroLexer& lexer);

// After the keyword; `pending` as for every statement (empty while the text runs).
DIDAZIVO_API void InterpretDo(MacroLexer& lexer, MacroOutput& output, const lex& keyword,
                              std::vector<lex>& pending, const std::vector<Label*>& labels);
DIDAZIVO_API void InterpretEnd(MacroLexer& lexer, const Pos& percent, const std::vector<lex>& pending);
DIDAZIVO_API void InterpretLoopControl(MacroLexer& lexer, const Pos& percent, const std::vector<lex>& pending,
                                       GroupRepeat::Kind kind);
DIDAZIVO_API void InterpretSelect(MacroLexer& lexer, MacroOutput& output, std::vector<lex>& pending);
