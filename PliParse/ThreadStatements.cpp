// EXIT, DELAY, FETCH, RELEASE, DISPLAY and the thread statements ATTACH,
// DETACH and WAIT THREAD; WAIT chooses between its event and thread forms.
#include "PliParse/Conditions.h"

#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"

#include <string_view>

namespace {

bool IsWord(const lex& token, std::u16string_view word) { return token.kind == ltIdent && token.text.view() == word; }

// An option of FETCH: SET (pointer) or TITLE (expression).
struct FetchOption {
    std::u16string_view word;
    const char* name;
    NodeRef CpliFetch::*value;
    KeyLex CpliFetch::*key;
};
constexpr FetchOption kFetchOptions[] = {
    {u"SET", "SET", &CpliFetch::Pointer, &CpliFetch::KeySet},
    {u"TITLE", "TITLE", &CpliFetch::Title, &CpliFetch::KeyTitle},
};

const FetchOption* FindFetchOption(const lex& token) {
    for (const FetchOption& option : kFetchOptions)
        if (token.text.view() == option.word) return &option;
    return nullptr;
}

// WAIT THREAD (t); and DETACH THREAD (t);
template <class Node>
CpliStatement* EatThreadStatement(PliParser& parser, const lex& keyword, int noThread, int noSemicolon) {
    const lex word = parser.Next();
    if (!IsWord(word, u"THREAD")) {
        SyntaxError(word.start, noThread, word.text);
        return nullptr;
    }
    CpliExpr* thread = EatParenthesisedList(parser, EatPrimary, "THREAD");
    if (!thread) return nullptr;
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, noSemicolon, end.text)) return nullptr;
    auto* node = new Node();
    node->SetThread(thread);
    return EndStatement(node, keyword, end);
}

// The names of FETCH and RELEASE. A statement that does not start with a
// name is left to the other readings without a message (FETCH = 1;).
CSequence* EatEntryNames(PliParser& parser) {
    if (parser.PeekKind() != ltIdent) return nullptr;
    return EatList(parser, EatIdentNode, ltComma, true);
}

}  // namespace

CpliStatement* EatExit(PliParser& parser, const lex& keyword) {
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, 5780, "EXIT", end.text)) return nullptr;
    return EndStatement(new CpliExit(), keyword, end);
}

CpliStatement* EatDelay(PliParser& parser, const lex& keyword) {
    CpliExpr* delay = EatParenthesisedList(parser, EatExpression, "DELAY");
    if (!delay) return nullptr;
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, 5762, end.text)) return nullptr;
    return EndStatement(new CpliDelay(delay), keyword, end);
}

CpliStatement* EatFetch(PliParser& parser, const lex& keyword) {
    CSequence* names = EatEntryNames(parser);
    if (!names) return nullptr;
    for (CSeqIterator it(names); it; ++it) {
        const Pos at((*it)->NodeStart());
        RegisterContextualUse(*it, {aENTRY, aEXTERNAL}, &at);
    }
    auto* node = new CpliFetch(names);
    lex token = parser.Next();
    // Options in any order; a repeated one is reported and its last value
    // wins; a failed value leaves the option empty and the loop goes on.
    while (const FetchOption* option = FindFetchOption(token)) {
        if (!(node->*option->value).IsEmpty()) SyntaxError(token.start, 5779, option->name, "FETCH");
        node->*option->key = MarkOf(token);
        (node->*option->value).Set(EatParenthesisedList(parser, EatExpression, option->name));
        token = parser.Next();
    }
    if (!ExpectSemicolon(token, 5780, "FETCH", token.text)) return nullptr;
    return EndStatement(node, keyword, token);
}

CpliStatement* EatRelease(PliParser& parser, const lex& keyword) {
    CSequence* procedures = nullptr;
    if (parser.PeekKind() == ltStar)
        procedures = new CSequence(FromToken(new CpliAsterisk(), parser.Next()));
    else
        procedures = EatEntryNames(parser);
    if (!procedures) return nullptr;
    const lex end = parser.Next();
    if (!ExpectSemicolon(end, 5780, "RELEASE", end.text)) return nullptr;
    return EndStatement(new CpliRelease(procedures), keyword, end);
}

CpliStatement* EatDisplay(PliParser& parser, const lex& keyword) {
    CpliExpr* message = EatParenthesisedList(parser, EatExpression, "DISPLAY");
    if (!message) return nullptr;
    auto* node = new CpliDisplay(message);
    node->Key = MarkOf(keyword);
    lex token = parser.Next();
    // EVENT and REPLY in any order; a repeated one is reported and its last
    // value wins; a failed value fails the statement.
    for (;; token = parser.Next()) {
        const int option = StatementKeyword(token);
        if (option == kwEVENT) {
            if (node->GetEvent()) SyntaxError(token.start, 5764);
            CpliExpr* event = EatParenthesisedList(parser, EatExpression, "EVENT");
            if (!event) return nullptr;
            node->SetEvent(event);
            RegisterContextualUse(event, {aEVENT});
        } else if (option == kwREPLY) {
            if (node->GetReply()) SyntaxError(token.start, 5765);
            CpliExpr* reply = EatParenthesisedList(parser, EatExpression, "REPLY");
            if (!reply) return nullptr;
            node->SetReply(reply);
        } else {
            break;
        }
    }
    if (node->GetEvent() && !node->GetReply()) SyntaxError(keyword.start, 5763);
    if (!ExpectSemicolon(token, 5813, token.text)) return nullptr;
    node->Semicolon = MarkOf(token);
    return EndAt(node, token);
}

CpliStatement* EatWait(PliParser& parser, const lex& keyword) {
    const int start = parser.GetPosition();
    OpenChoiceScope();
    if (CpliStatement* events = EatWaitEvents(parser, keyword)) {
        CloseDiagnosticScope();
        return events;
    }
    parser.SetPosition(start);
    ResetDiagnosticScope();
    if (CpliStatement* thread = EatWaitThread(parser, keyword)) {
        CloseDiagnosticScope();
        return thread;
    }
    parser.SetPosition(start);
    // The scope stays open: the dispatcher's next resets and its final close
    // act on it, so the event form's messages are the ones reported when no
    // reading of the statement fits. The block module closes the
    // dispatcher's own scope when the enclosing group is left.
    return nullptr;
}

CpliStatement* EatWaitThread(PliParser& parser, const lex& keyword) {
    return EatThreadStatement<CpliWaitThread>(parser, keyword, 5845, 5757);
}

CpliStatement* EatDetach(PliParser& parser, const lex& keyword) {
    return EatThreadStatement<CpliDetach>(parser, keyword, 5846, 5847);
}

CpliStatement* EatAttach(PliParser& parser, const lex&) {
    CpliExpr* entry = EatPrimary(parser);
    if (!entry) return nullptr;
    auto* node = new CpliAttach();
    node->SetEntry(entry);
    lex token = parser.Next();
    // THREAD and ENVIRONMENT in any order; a repeated one is reported after
    // its value and the last value wins.
    for (;; token = parser.Next()) {
        if (IsWord(token, u"THREAD")) {
            CpliExpr* thread = EatParenthesisedList(parser, EatPrimary, "THREAD");
            if (!thread) return nullptr;
            if (node->GetThread()) SyntaxError(token.start, 5779, "THREAD", "ATTACH");
            node->SetThread(thread);
        } else if (IsWord(token, u"ENV") || IsWord(token, u"ENVIRONMENT")) {
            CpliExpr* stack = EatParenthesisedList(parser, EatThreadStack, "ENVIRONMENT");
            if (!stack) return nullptr;
            if (node->GetStackSize()) SyntaxError(token.start, 5779, "ENVIRONMENT", "ATTACH");
            node->SetStackSize(stack);
        } else {
            break;
        }
    }
    if (!ExpectSemicolon(token, 5844, token.text)) return nullptr;
    return node;
}

CpliExpr* EatThreadStack(PliParser& parser) {
    const lex word = parser.Next();
    if (!IsWord(word, u"TSTACK")) {
        SyntaxError(word.start, 5747, word.text);
        return nullptr;
    }
    return EatParenthesisedList(parser, EatExpression, "TSTACK");
}
