#pragma once
// Syntax messages of the statement parser and the diagnostic scopes that hold
// them back while the parser tries a reading it may abandon.
//
// A speculative scope queues the messages of an attempt; when it closes
// inside another speculative scope it hands them outward, otherwise they are
// reported. A choice scope queues too but is not speculative: recovery skips
// run inside it. Messages raised while no scope is open are reported at once.
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileCoordinate.h"
#include "baselib/String.h"

#include <vector>

class CNode;
class CSequence;
class PliParser;

// One queued syntax message, formatted when it was raised.
struct QueuedMessage {
    String text;
    FileCoordinate where;
    int number = 0;
};

struct DiagnosticScope {
    enum Kind : int { Speculative = 0, Choice = 1 };
    int kind = Speculative;
    // Oldest message first: the newest ("the head") is at the back.
    std::vector<QueuedMessage> queue;
    // The first attempt that raised messages, kept by ResetDiagnosticScope.
    std::vector<QueuedMessage> saved;
    bool hasSaved = false;
};

// Module state: empties the scope stack. Called at the start of every parse
// (an error descriptor thrown through open scopes leaves them behind).
PLIPARSE_API void ResetDiagnostics();

// The top scope, or null when none is open.
PLIPARSE_API DiagnosticScope* CurrentDiagnosticScope();
PLIPARSE_API void OpenDiagnosticScope();  // speculative
PLIPARSE_API void OpenChoiceScope();
// Pops the top scope and flushes its queue.
PLIPARSE_API void CloseDiagnosticScope();
// Pops the top scope and flushes the saved first attempt when there is one.
PLIPARSE_API void CloseDiagnosticScopeKeepFirst();
// Before the next attempt: keeps the first non-empty queue, drops later ones.
PLIPARSE_API void ResetDiagnosticScope();
// The top scope is speculative.
PLIPARSE_API bool IsSpeculating();
// Number of open speculative scopes.
PLIPARSE_API int SpeculativeDepth();
// How many syntax messages have gone to the message table so far (a count
// that only grows): a reading that reported one has committed to its fault.
PLIPARSE_API long ReportedSyntaxMessages();
// Number of open scopes of any kind, and closing (flushing) the newer ones
// back to such a depth: the block structure restores the depth it saw when a
// group was entered.
PLIPARSE_API int DiagnosticScopeDepth();
PLIPARSE_API void CloseDiagnosticScopesTo(int depth);

// Raises a numbered message at a zero-based position, as every message of
// the error table is kept (what shows a message counts from 1): queued when a
// scope is open, else reported.
PLIPARSE_API void ReportSyntaxMessage(int number, FileCoordinate where, MessageArgs args);

template <class... A>
void SyntaxErrorAt(const FileCoordinate& where, int number, const A&... args) {
    ReportSyntaxMessage(number, where, MessageArgs{String(MessageArg(args))...});
}
template <class... A>
void SyntaxError(const Pos& where, int number, const A&... args) {
    ReportSyntaxMessage(number, where.ToFC(), MessageArgs{String(MessageArg(args))...});
}

// Recovery skips through ";" / ")"; they consume nothing while speculating,
// where the caller's rewind restores the position instead.
PLIPARSE_API void SkipToSemicolon(PliParser& parser);
PLIPARSE_API void SkipToCloseParen(PliParser& parser);
// The one skip to a closing parenthesis: through the ")" that closes the
// level the parser is in (nested pairs skipped whole), but never past the
// ";" that ends the statement or the end of input, which stay unread (also
// when the token just read, the one that stopped the list, was that ";").
// True when the ")" was found. Skips even while speculating.
PLIPARSE_API bool SkipThroughCloseParen(PliParser& parser);

// Shared steps of the list parsers below.
PLIPARSE_API bool NextIsSeparator(PliParser& parser, lextype separator);
PLIPARSE_API bool EatOpenParen(PliParser& parser, const char* what);
PLIPARSE_API bool EatCloseParen(PliParser& parser, const char* what);
PLIPARSE_API void AppendListItem(CSequence*& list, CNode* item);

// item(parser) -> node or null, for every item of `separator`-separated list.
// The first item is parsed in a choice scope when `choiceFirst`, else in a
// speculative one; the following items each in a choice scope. Null when the
// first item fails (no separator is read then).
template <class Item>
CSequence* EatList(PliParser& parser, Item&& item, lextype separator, bool choiceFirst) {
    choiceFirst ? OpenChoiceScope() : OpenDiagnosticScope();
    CNode* last = item(parser);
    CloseDiagnosticScope();
    CSequence* list = nullptr;
    while (last) {
        AppendListItem(list, last);
        if (!NextIsSeparator(parser, separator)) break;
        OpenChoiceScope();
        last = item(parser);
        CloseDiagnosticScope();
    }
    return list;
}

// "(" inner(parser) ")": null after a message when a parenthesis is missing
// or the inner construct fails. `what` names the construct in messages.
template <class Inner>
auto EatParenthesisedList(PliParser& parser, Inner&& inner, const char* what) -> decltype(inner(parser)) {
    if (!EatOpenParen(parser, what)) return nullptr;
    auto result = inner(parser);
    if (!result) {
        SkipToCloseParen(parser);
        return nullptr;
    }
    if (!EatCloseParen(parser, what)) return nullptr;
    return result;
}

// Bounds the parser's recursion and the depth of the trees it builds on
// untrusted input: a construct opened more than kMaxNesting levels deep
// (parentheses and prefix operators, chains of operators and suffixes,
// nested groups, factored declaration lists) reports 5990 at its next token
// and fails instead of exhausting the stack (of the parser, or of a later
// walk of the tree).
class PLIPARSE_API NestingGuard {
public:
    static constexpr int kMaxNesting = 512;

    explicit NestingGuard(PliParser& parser);
    ~NestingGuard() { depth_ -= levels_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    bool Exceeded() const { return exceeded_; }
    // One level more for the same construct: each link of a left-deep chain
    // (a binary operator, a qualifier, a locator, an argument list) puts the
    // tree one level deeper. False (after 5990) beyond the limit.
    bool Deepen(PliParser& parser);
    // A new parse starts at depth 0 (an error descriptor may have unwound
    // through open levels).
    static void Reset() { depth_ = 0; }

private:
    static inline int depth_ = 0;
    int levels_ = 1;
    bool exceeded_;
};

// Applies the dialect's `OverloadedDiagnostics` (msg elements with num and
// sev) to the message table's severities. `dialect` is the dialect's tag of
// the legacy configuration; an empty tag changes nothing.
class Tag;
PLIPARSE_API void ApplySeverityOverrides(const Tag& dialect);
