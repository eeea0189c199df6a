#include "PliParse/Diagnostics.h"

#include "PliParse/PliParser.h"
#include "baselib/Check.h"
#include "baselib/Node.h"
#include "servicelib/Tag.h"

#include <algorithm>

namespace {

// The scope stack. Records above the top keep their queues' capacity, so
// opening a scope per list item allocates nothing once the stack is warm.
struct ScopeStack {
    std::vector<DiagnosticScope> records;
    int depth = 0;
    int speculative = 0;
    long reported = 0;  // syntax messages that went to the table
};

// Constant-initialised at namespace scope: every scope opened or closed
// reads it, and a function-local static would test its guard each time.
constinit ScopeStack gScopes;

ScopeStack& Scopes() { return gScopes; }

DiagnosticScope* Top() {
    ScopeStack& s = Scopes();
    return s.depth > 0 ? &s.records[std::size_t(s.depth - 1)] : nullptr;
}

void Push(int kind) {
    ScopeStack& s = Scopes();
    if (std::size_t(s.depth) == s.records.size()) s.records.emplace_back();
    DiagnosticScope& scope = s.records[std::size_t(s.depth++)];
    scope.kind = kind;
    scope.queue.clear();
    scope.saved.clear();
    scope.hasSaved = false;
    if (kind == DiagnosticScope::Speculative) ++s.speculative;
}

// Reports a queue from its head (newest first), with the severity in force now.
void Report(const std::vector<QueuedMessage>& queue) {
    Scopes().reported += long(queue.size());
    for (auto m = queue.rbegin(); m != queue.rend(); ++m)
        ErrorTable->ReportText(m->where, m->number, ErrorTable->GetSeverity(m->number), m->text);
}

// Inside a speculative attempt the closed scope's messages move to the
// enclosing scope, oldest at its head, in front of what it held already. So
// they do inside a choice whose earlier reading failed with messages: those
// are the ones kept when no reading fits, and a later reading's messages
// (WAIT (E1 E2); read as an assignment) would be a cascade of the same fault.
void Flush(std::vector<QueuedMessage>& queue) {
    if (queue.empty()) return;  // most attempts raise nothing
    DiagnosticScope* enclosing = Top();
    if (enclosing && (Scopes().speculative != 0 || enclosing->hasSaved)) {
        enclosing->queue.insert(enclosing->queue.end(), std::make_move_iterator(queue.rbegin()),
                                std::make_move_iterator(queue.rend()));
        return;
    }
    Report(queue);
}

void Pop(bool keepFirst) {
    ScopeStack& s = Scopes();
    if (s.depth == 0) {
        _Zv_ASSERT("PliParse\\Diagnostics", __LINE__);
        return;
    }
    DiagnosticScope& closing = s.records[std::size_t(--s.depth)];
    if (closing.kind == DiagnosticScope::Speculative) --s.speculative;
    Flush(keepFirst && closing.hasSaved ? closing.saved : closing.queue);
}

}  // namespace

void ResetDiagnostics() {
    ScopeStack& s = Scopes();
    s.depth = 0;
    s.speculative = 0;
}

DiagnosticScope* CurrentDiagnosticScope() { return Top(); }
void OpenDiagnosticScope() { Push(DiagnosticScope::Speculative); }
void OpenChoiceScope() { Push(DiagnosticScope::Choice); }
void CloseDiagnosticScope() { Pop(false); }
void CloseDiagnosticScopeKeepFirst() { Pop(true); }

void ResetDiagnosticScope() {
    DiagnosticScope* top = Top();
    if (!top) return;
    if (!top->hasSaved && !top->queue.empty()) {
        std::swap(top->saved, top->queue);
        top->hasSaved = true;
    }
    top->queue.clear();
}

bool IsSpeculating() {
    const DiagnosticScope* top = Top();
    return top && top->kind == DiagnosticScope::Speculative;
}

int SpeculativeDepth() { return Scopes().speculative; }

long ReportedSyntaxMessages() { return Scopes().reported; }

int DiagnosticScopeDepth() { return Scopes().depth; }

void CloseDiagnosticScopesTo(int depth) {
    while (Scopes().depth > depth) Pop(false);
}

void ReportSyntaxMessage(int number, FileCoordinate where, MessageArgs args) {
    if (DiagnosticScope* top = Top()) {
        top->queue.push_back({ErrorTable->vFormatMessage(number, args), where, number});
        return;
    }
    ++Scopes().reported;
    ErrorTable->vError(where, number, std::move(args));
}

NestingGuard::NestingGuard(PliParser& parser) : exceeded_(++depth_ > kMaxNesting) {
    if (!exceeded_) return;
    const lex next = parser.Next();
    parser.Unget(next);
    SyntaxError(next.start, 5990, kMaxNesting);
}

bool NestingGuard::Deepen(PliParser& parser) {
    ++levels_;
    if (++depth_ <= kMaxNesting) return true;
    if (!exceeded_) {
        const lex next = parser.Next();
        parser.Unget(next);
        SyntaxError(next.start, 5990, kMaxNesting);
    }
    exceeded_ = true;
    return false;
}

void SkipToSemicolon(PliParser& parser) {
    static const VAZ::array<lextype> none, semicolon{ltSemicolon};
    if (!IsSpeculating()) Skip(parser, none, semicolon);
}

void SkipToCloseParen(PliParser& parser) {
    if (!IsSpeculating()) SkipThroughCloseParen(parser);
}

bool SkipThroughCloseParen(PliParser& parser) {
    // The token that stopped the list may have been the statement's end
    // itself: it is put back for the statement to read.
    if (parser.GetPosition() > 0) {
        const lex last = parser.Previous();
        if (last.kind == ltSemicolon || last.kind == ltEOF) {
            parser.Unget(last);
            return false;
        }
    }
    for (int depth = 1;;) {
        const lextype kind = parser.PeekKind();
        // The statement's end stays for the statement to read: a missing ")"
        // must not take the following statements with it.
        if (kind == ltSemicolon || kind == ltEOF) return false;
        parser.SkipToken();
        if (kind == ltLParen)
            ++depth;
        else if (kind == ltRParen && --depth == 0)
            return true;
    }
}

bool NextIsSeparator(PliParser& parser, lextype separator) {
    if (!parser.NextIs(separator)) return false;
    parser.SkipToken();
    return true;
}

namespace {

// The ordinal value list has messages of its own, without the construct's name.
bool IsOrdinalValueList(const char* what) { return std::string_view(what) == "ordinal value list"; }

bool EatParen(PliParser& parser, lextype kind, const char* what, int ordinalMessage, int message) {
    if (parser.PeekKind() == kind) {
        parser.SkipToken();
        return true;
    }
    const lex token = parser.Next();
    if (IsOrdinalValueList(what))
        SyntaxError(token.start, ordinalMessage, token.text);
    else
        SyntaxError(token.start, message, what, token.text);
    return false;
}

}  // namespace

bool EatOpenParen(PliParser& parser, const char* what) { return EatParen(parser, ltLParen, what, 5953, 5738); }
bool EatCloseParen(PliParser& parser, const char* what) { return EatParen(parser, ltRParen, what, 5954, 5739); }

void AppendListItem(CSequence*& list, CNode* item) {
    if (!list) list = new CSequence();
    list->AddNext(item);
}

void ApplySeverityOverrides(const Tag& dialect) {
    if (dialect.IsEmpty()) return;
    const Tag overrides = dialect.Child(String("OverloadedDiagnostics"));
    if (overrides.IsEmpty()) return;
    static const String msg("msg"), num("num"), sev("sev");
    for (const Tag& element : overrides.Children()) {
        if (element.Name() != msg) continue;
        if (!element.HasAttr(num)) _Zv_ASSERT("PliParse\\PliParse", 276);
        if (!element.HasAttr(sev)) _Zv_ASSERT("PliParse\\PliParse", 277);
        ErrorTable->SetSeverity(element.Attr(num).toInt(), element.Attr(sev).toInt());
    }
}
