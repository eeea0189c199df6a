#pragma once
// The macro expression parser: one function per precedence level, typing
// the tree as it builds it (every operator fixes its operands' type, and
// ConvExpr nodes bring each operand and each level's result to the type
// asked for). `active` false parses without resolving names (a skipped
// branch, a quiet look-ahead). Nesting is bounded (MacroLimits): a deeper
// expression is reported once and read up to its statement's ";".
#include "DIDAzivo/ExprNodes.h"
#include "DIDAzivo/MacroLexer.h"
#include "DIDAzivo/Export.h"

DIDAZIVO_API MacroExpr* ParseMacroExpression(MacroLexer& lexer, const MacroType& expected, bool active);
DIDAZIVO_API MacroExpr* ParseMacroPrimary(MacroLexer& lexer, const MacroType& expected, bool active);
// The arguments up to (not including) the closing ")"; `types` are the
// declared parameter types (the last stays in force), null for none.
DIDAZIVO_API MacroExprList ParseMacroArguments(MacroLexer& lexer, const std::vector<MacroType>* types, bool active);
// An assignment target or reference: a CHAR primary without a top-level
// conversion; `quiet` parses it with messages suspended and names unresolved.
DIDAZIVO_API MacroExpr* ParseMacroReference(MacroLexer& lexer, bool quiet, bool active);
// The arguments of a builtin call after its "(" (the ")" is left).
DIDAZIVO_API MacroExpr* ParseBuiltinArguments(MacroLexer& lexer, const MacroType& expected, bool active,
                                              const lex& name, const MacroRoutine* routine);
// The array that DIMENSION, HBOUND and LBOUND take first.
DIDAZIVO_API MacroExpr* ParseArrayOperand(MacroLexer& lexer);
DIDAZIVO_API bool TypeDiffers(const MacroType& a, const MacroType& b);
