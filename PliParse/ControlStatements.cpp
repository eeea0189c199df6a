// STOP, WAIT (events), LEAVE, ITERATE and RETURN: optional operands, then
// ";", one message number per statement for anything unexpected.
#include "PliParse/Conditions.h"

#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Expressions.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"

namespace {

// LEAVE / ITERATE [label] ;
template <class Node>
CpliStatement* EatLoopExit(PliParser& parser, const lex& keyword, int message) {
    auto* node = new Node();
    lex token = parser.Next();
    // Any identifier is taken as the label; whether it names an enclosing loop is not checked
    // here. Without one, the node keeps no label and the same token goes on to the ";" test.
    if (token.kind == ltIdent) {
        auto* label = FromToken(new CpliIdentNode(token.text), token);
        label->Key = MarkOf(token);
        node->SetLabel(label);
        token = parser.Next();
    }
    // The token is the one after the label if there was one, so `LEAVE A B;` is reported at B and
    // `LEAVE 5;` at 5.
    if (!ExpectSemicolon(token, message, token.text)) return nullptr;
    return EndStatement(node, keyword, token);
}

// A plain name waited on is an event unless declared otherwise.
void RegisterEvents(CSequence* events) {
    for (CSeqIterator it(events); it; ++it) RegisterContextualUse(*it, {aEVENT});
}

}  // namespace

CpliStatement* EatStop(PliParser& parser, const lex& keyword) {
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, 5760, end.text)) return nullptr;
    return EndStatement(new CpliStop(), keyword, end);
}

CpliStatement* EatWaitEvents(PliParser& parser, const lex& keyword) {
    lex token = parser.Next();
    if (token.kind != ltLParen) {
        SyntaxError(token.start, 5761, token.text);
        return nullptr;
    }
    CSequence* events = EatList(parser, EatPrimary, ltComma, true);
    if (!events) return nullptr;
    auto* node = new CpliWait();
    node->SetEvents(events);
    token = parser.Next();
    if (token.kind != ltRParen) {
        SyntaxError(token.start, 5758, token.text);
        return nullptr;
    }
    // The token after the event list decides the form: "(" opens the count, anything else has to
    // be the ";". `WAIT (E1, E2) (1);` takes both lists, `WAIT (E1, E2);` leaves the count unset.
    token = parser.Next();
    if (token.kind == ltLParen) {
        CpliExpr* count = EatExpression(parser);
        if (!count) return nullptr;
        node->SetEventCount(count);
        token = parser.Next();
        if (token.kind != ltRParen) {
            SyntaxError(token.start, 5758, token.text);
            return nullptr;
        }
        token = parser.Next();
    }
    if (!ExpectSemicolon(token, 5757, token.text)) return nullptr;
    // Done only after the ";" has been accepted, so a WAIT that fails on the way files none of its
    // names as events.
    RegisterEvents(events);
    return EndStatement(node, keyword, token);
}

CpliStatement* EatLeave(PliParser& parser, const lex& keyword) {
    return EatLoopExit<CpliLeave>(parser, keyword, 5759);
}

CpliStatement* EatIterate(PliParser& parser, const lex& keyword) {
    return EatLoopExit<CpliIterate>(parser, keyword, 5863);
}

CpliStatement* EatReturn(PliParser& parser, const lex& keyword) {
    auto* node = new CpliReturn();
    lex token = parser.Next();
    // A value is read only in parentheses: `RETURN;` builds a node without one, while `RETURN A;`
    // fails at A in the ";" test below.
    if (token.kind == ltLParen) {
        CpliExpr* value = EatExpression(parser);
        if (!value) return nullptr;
        token = parser.Next();
        // A missing ")" and a missing ";" share one message number and differ only in position:
        // `RETURN (A B);` and `RETURN (A) B;` are both reported at B.
        if (token.kind != ltRParen) {
            SyntaxError(token.start, 5767, token.text);
            return nullptr;
        }
        node->SetValue(value);
        token = parser.Next();
    }
    if (!ExpectSemicolon(token, 5767, token.text)) return nullptr;
    return EndStatement(node, keyword, token);
}
