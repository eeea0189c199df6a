// EXEC statements: the EXEC fiber's processing of a collected statement and
// the parser's EXEC statement node.
#include "PliParse/Diagnostics.h"
#include "PliParse/EmbeddedBridge.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Embedded.h"
#include "sqllib/SQLModel.h"

#include <utility>

namespace {

constexpr int kNoEmbeddedText = 5811;
constexpr int kMissingSemicolon = 5780;
constexpr int kUnknownLanguage = 5807;
constexpr int kHostNotClosed = 5836;

// Positions inside a statement token's text (see LexGate's collection: the
// text keeps the source layout).
class StatementText {
public:
    explicit StatementText(const lex& statement) : token_(statement) {
        layout_.text = statement.text;
        layout_.start = statement.start.ToFC();
    }
    Pos At(int index) const {
        Pos at(layout_.SourceAt(index));
        at.coord.margin = at.coord.column;
        return at;
    }
    lex Token(lextype kind, int first, int end) const {
        lex token(kind, String(layout_.text.view().substr(std::size_t(first), std::size_t(end - first))), At(first),
                  At(end - 1));
        token.id = token_.id;
        token.expanded = token_.expanded;
        return token;
    }

private:
    const lex& token_;
    EmbeddedInput layout_;
};

int SkipBlanks(std::u16string_view text, int i) {
    while (i < int(text.size()) && (text[std::size_t(i)] == u' ' || text[std::size_t(i)] == u'\n')) ++i;
    return i;
}

int SkipWord(std::u16string_view text, int i) {
    while (i < int(text.size()) && EmbeddedScanner::IsWordChar(text[std::size_t(i)])) ++i;
    return i;
}

}  // namespace

void PliParser::ProcessExec(const lex& token) {
    if (token.kind == ltIdent) {
        ReturnToMacroThread(LexPair{LexPair::IncludeMember, token});
        return;
    }
    if (token.kind != ltExecStatement) return;

    lex statement = token;
    statement.text.Translate(String(u"\r"), String());
    const std::u16string_view text = statement.text.view();
    const StatementText layout(statement);
    const int execEnd = SkipWord(text, 0);
    const int languageStart = SkipBlanks(text, execEnd);
    const int offset = SkipWord(text, languageStart);
    const bool complete = !text.empty() && text.back() == u';';
    const int textEnd = complete ? int(text.size()) - 1 : int(text.size());

    lex exec = layout.Token(ltIdent, 0, execEnd);
    lex language = layout.Token(ltIdent, languageStart, offset);
    lex embedded = layout.Token(ltExecStart, offset, std::max(offset, textEnd));
    embedded.start = layout.At(offset);
    embedded.stop = statement.stop;
    if (complete) embedded.stop.coord.column -= 1;
    lex end = complete ? lex(ltSemicolon, String(u";"), statement.stop, statement.stop)
                       : lex(ltEOF, String(u"EOF"), statement.stop, statement.stop);
    end.id = statement.id;
    end.expanded = statement.expanded;
    if (statement.IsFictive()) {
        for (lex* t : {&exec, &language, &embedded, &end}) t->MakeFictive();
    } else if (statement.expanded) {
        // Made by a replacement: its text has no columns of its own in the
        // source line, so its words stand, empty, where the statement starts
        // (the parser then collapses the embedded nodes there too).
        for (lex* t : {&exec, &language, &embedded}) {
            t->start = statement.start;
            t->MakeFictive();
        }
    }

    Deliver(exec);
    Deliver(language);
    Deliver(embedded);
    String word = language.text;
    word.Upper();
    CNode* node = ParseEmbedded(embedded.start, String(text.substr(std::size_t(offset))), word);
    RegisterExecNode(embedded, new NodeRef(node));
    Deliver(end);
    MarkStatementStart();

    // SQL INCLUDE: the preprocessor includes the member right here, looked
    // up as its own include members are (and reported there when missing).
    for (CSeqIterator it(static_cast<CSequence*>(node)); node && it; ++it) {
        auto* include = dynamic_cast<CSQLFileName*>(*it);
        if (!include || include->GetFileName().isEmpty()) continue;
        lex member(ltIdent, include->GetFileName(), Pos(include->nameStart), Pos(include->nameStop));
        member.id = statement.id;
        ReturnToMacroThread(LexPair{LexPair::IncludeMember, member});
    }
}

// ---------------------------------------------------------------------------
// The EXEC statement node

namespace {

bool IsPliNode(const CNode* node) {
    return IsNodeKind(node, CpliNode::ClassMark()) || IsNodeKind(node, CpliExpr::ClassMark()) ||
           IsNodeKind(node, CpliType::ClassMark());
}

// The embedded model's nodes on continuation lines move by the margin shift;
// PL/I expressions inside them were read where they are written and stay.
// Collapsed (a statement without columns of its own), every node stands,
// empty, at `collapseAt`: the statement's start.
void ShiftColumns(CNode* node, const FileCoordinate* collapseAt, int line, int shift) {
    if (!node || IsPliNode(node)) return;
    if (collapseAt) {
        node->SetNodeStart(*collapseAt);
        FileCoordinate end = *collapseAt;
        end.SetColumn(end.Column() - 1);
        node->SetNodeEnd(end);
    } else if (node->NodeStart().Line() != line) {
        node->NodeStart().SetColumn(node->NodeStart().Column() + shift);
        node->NodeEnd().SetColumn(node->NodeEnd().Column() + shift);
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        ShiftColumns(son->Get(), collapseAt, line, shift);
}

void FixExecPositions(CpliExec* exec, bool collapse) {
    const int shift = EmbeddedMarginShift();
    const FileCoordinate start = std::as_const(*exec).NodeStart();
    for (NodeRef* son = exec->FirstSon(); son; son = son->Next())
        ShiftColumns(son->Get(), collapse ? &start : nullptr, start.Line(), shift);
}

CpliExec::ExecType TypeOf(const String& language) {
    if (language == String(u"SQL")) return CpliExec::etSQL;
    if (language == String(u"CICS")) return CpliExec::etCICS;
    return CpliExec::etUNKNOWN;
}

// Host-variable references: each one's expression goes into the record the
// EXEC fiber filed under its start marker. Returns the token after them.
lex EatHostReferences(PliParser& parser, lex token) {
    while (token.kind == ltHostStart) {
        NodeRef* record = parser.FindExecNode(token);
        CpliExpr* expression = EatExpression(parser);
        if (record) record->Set(expression);
        token = parser.Next();
        if (token.kind != ltHostEnd) {
            SyntaxError(token.start, kHostNotClosed, token.text);
            while (token.kind != ltHostEnd && token.kind != ltEOF) token = parser.Next();
        }
        token = parser.Next();
    }
    return token;
}

}  // namespace

bool EatExec(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    const lex language = parser.Next();
    const lex embedded = parser.Next();
    if (embedded.kind != ltExecStart) {
        SyntaxError(embedded.start, kNoEmbeddedText);
        return false;
    }
    const lex semicolon = EatHostReferences(parser, parser.Next());
    if (semicolon.kind != ltSemicolon) {
        SyntaxError(semicolon.start, kMissingSemicolon, String(u"EXEC"), semicolon.text);
        return false;
    }
    NodeRef* record = parser.FindExecNode(embedded);
    CNode* body = record ? record->Get() : nullptr;

    String word = language.text;
    word.Upper();
    const CpliExec::ExecType type = TypeOf(word);
    // A language with a configured but missing module was reported (5821).
    if (type == CpliExec::etUNKNOWN && !EmbeddedParserMissing(word))
        SyntaxError(language.start, kUnknownLanguage, language.text);
    auto* exec = new CpliExec(type);
    exec->SetBody(body ? ToCSequence(body) : new CSequence());

    // The EXEC fiber gave EXEC and the language word their exact positions.
    StartAt(exec, keyword);
    EndAt(exec, semicolon);
    exec->Exec = MarkOf(keyword);
    exec->KeyType = MarkOf(language);
    exec->KeyBody = MarkOf(semicolon);
    exec->Semicolon = MarkOf(semicolon);
    // The model names SQL and CICS only: any other language's word, as
    // written, goes in front of the body, so the statement is written back
    // with it (a word of its own would read back as another language).
    exec->BodyText = type == CpliExec::etUNKNOWN ? String(u" ") + language.text + embedded.text : embedded.text;
    AttachLabelMarks(exec, labels);

    CNode* result = PostProcessEmbedded(word, exec);
    const bool collapse = language.IsFictive();
    FixExecPositions(exec, collapse);
    if (collapse) exec->NodeEnd().SetColumn(exec->NodeEnd().Column() + 1);

    // A body holds statements only: a sequence handed back is unpacked.
    if (result && result->IsKindOf(CSequence::ClassMark())) {
        for (CSeqIterator it(static_cast<CSequence*>(result)); it; ++it) statements.AddNext(*it);
    } else {
        statements.AddNext(result ? result : exec);
    }
    return true;
}
