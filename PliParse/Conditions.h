#pragma once
// Condition names with their arguments, and what the condition, control and
// thread statement parsers share: the WAIT forms, the TSTACK item and the
// common ";" ending of a simple statement.
#include "PliParse/Diagnostics.h"
#include "PliParse/Export.h"
#include "PliParse/NodeMarks.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/DeclareAttributes/AttributeTable.h"

#include <initializer_list>

class CNode;
class CpliCondition;
class CpliExpr;
class CpliStatement;
class PliParser;

// A condition name (full or abbreviated): 5790 and null for any other
// token, which stays consumed. With `allowNo` a name starting with "NO" is
// always read as a negated condition (type + 27).
PLIPARSE_API CpliCondition* EatConditionName(PliParser& parser, bool allowNo);
// The name and its argument: CHECK (references), CONDITION (name), the file
// conditions (file reference; ENDFILE and ENDPAGE imply SYSIN / SYSPRINT).
// Negated conditions take no argument.
PLIPARSE_API CpliCondition* EatCondition(PliParser& parser, bool allowNo);

// WAIT (events) [(count)]; and WAIT THREAD (t); EatWait tries both.
PLIPARSE_API CpliStatement* EatWaitEvents(PliParser& parser, const lex& keyword);
PLIPARSE_API CpliStatement* EatWaitThread(PliParser& parser, const lex& keyword);
// TSTACK (expression), the item of ATTACH's ENVIRONMENT option.
PLIPARSE_API CpliExpr* EatThreadStack(PliParser& parser);

// True for ";"; otherwise raises `message` with `args` at the token.
template <class... A>
bool ExpectSemicolon(const lex& token, int message, const A&... args) {
    if (token.kind == ltSemicolon) return true;
    SyntaxError(token.start, message, args...);
    return false;
}

// A simple statement ended by `semicolon`: keyword and ";" marks, and the
// extent's end.
template <class Node>
Node* EndStatement(Node* node, const lex& keyword, const lex& semicolon) {
    node->Key = MarkOf(keyword);
    node->Semicolon = MarkOf(semicolon);
    return EndAt(node, semicolon);
}
