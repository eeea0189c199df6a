// The CALL statement: the callee with its arguments and the multitasking
// options EVENT, TASK and PRIORITY. The callee, the event and the task
// variable are filed as contextual declarations.
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/ArithmeticConstants.h"
#include "VAZ/Nodes/Nodes.h"

#include <initializer_list>

namespace {

constexpr int kIdentifierExpected = 5766;

// The options, in any order. A TASK without an operand is accepted, and a
// TASK that fails does not end the statement by itself.
struct CallOption {
    int code;
    const char* name;
    NodeRef CpliCallStatement::*son;
    Attr implied;  // aNONE: the operand gets no declaration
    bool optionalOperand;
};

constexpr CallOption kCallOptions[] = {
    {kwEVENT, "EVENT", &CpliCallStatement::Event, aEVENT, false},
    {kwTASK, "TASK", &CpliCallStatement::Task, aTASK, true},
    {kwPRIORITY, "PRIORITY", &CpliCallStatement::Priority, aNONE, false},
};

const CallOption* FindCallOption(int code) {
    for (const CallOption& option : kCallOptions)
        if (option.code == code) return &option;
    return nullptr;
}

// The parenthesised operand of one option into `son`; false after a message
// when the option is repeated (its operand is not read) or malformed.
bool EatParenthesisedOption(PliParser& parser, NodeRef& son, const char* name, const Pos& where) {
    if (!son.IsEmpty()) {
        SyntaxError(where, 5768, name);
        return false;
    }
    son.Set(EatParenthesisedList(parser, EatExpression, name));
    return !son.IsEmpty();
}

// False when the statement fails.
bool EatCallOption(PliParser& parser, CpliCallStatement* call, const CallOption& option, const lex& keyword) {
    NodeRef& son = call->*option.son;
    if (option.son == &CpliCallStatement::Task) call->SetKeyTask(MarkOf(keyword));
    if (option.optionalOperand && !parser.NextIs(ltLParen)) return true;
    if (!EatParenthesisedOption(parser, son, option.name, keyword.start)) return option.optionalOperand;
    if (option.implied != aNONE) RegisterContextualUse(son.Get(), {option.implied});
    return true;
}

// The entry reference called: a reference (qualified, located, with
// argument lists), never an operator's expression, so that `CALL A=B(1);`
// fails at its "=" (5771). Only relaxed parsing takes any expression.
CpliExpr* EatCallee(PliParser& parser) {
    if (PLICfg->GetRelaxedParsing()) return EatExpression(parser);
    if (parser.PeekKind() == ltLParen) {
        const lex open = parser.Next();
        SyntaxError(open.start, kIdentifierExpected, open.text);
        return nullptr;
    }
    return EatPrimary(parser);
}

}  // namespace

CpliStatement* EatCall(PliParser& parser, const lex& keyword) {
    auto* call = new CpliCallStatement();
    call->Key = MarkOf(keyword);
    CpliExpr* callee = EatCallee(parser);
    if (!callee) return nullptr;
    if (IsNodeKind(callee, CpliConst::ClassMark()))
        SyntaxErrorAt(callee->NodeStart(), 5812, WrittenConstantText(*static_cast<const CpliConst*>(callee)));
    RegisterUndeclaredCallee(callee);
    call->SetCall(callee);

    for (;;) {
        const lex word = parser.Next();
        if (const CallOption* option = FindCallOption(StatementKeyword(word))) {
            if (!EatCallOption(parser, call, *option, word)) return nullptr;
            continue;
        }
        if (word.kind != ltSemicolon) {
            SyntaxError(word.start, 5771, word.text);
            return nullptr;
        }
        // The callee's extent reaches to the end of the statement.
        EndAt(callee, word);
        EndAt(call, word);
        call->Semicolon = MarkOf(word);
        return call;
    }
}
