#include "PliParse/Block.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "PliParse/Statements.h"
#include "baselib/NodeCopier.h"

#include <array>
#include <utility>

namespace {

// Statement keyword code -> parser; codes without an entry start no
// statement of that kind.
template <class Parser>
using RoutingTable = std::array<Parser, kStatementKeywordCount>;

template <class Parser>
constexpr RoutingTable<Parser> MakeRoutingTable(std::initializer_list<std::pair<int, Parser>> routes) {
    RoutingTable<Parser> table{};
    for (const auto& [code, parser] : routes) table[std::size_t(code)] = parser;
    return table;
}

const RoutingTable<SimpleStatementParser> simpleStatements = MakeRoutingTable<SimpleStatementParser>({
    {kwALLOCATE, EatAllocate}, {kwATTACH, EatAttach},     {kwCALL, EatCall},         {kwDEFAULT, EatDefault},
    {kwDEFINE, EatDefine},     {kwDELAY, EatDelay},       {kwDELETE, EatDelete},     {kwDETACH, EatDetach},
    {kwDISPLAY, EatDisplay},   {kwEXIT, EatExit},         {kwFETCH, EatFetch},       {kwFLUSH, EatFlush},
    {kwFORMAT, EatFormat},     {kwFREE, EatFree},         {kwGET, EatGet},           {kwGOTO, EatGoto},
    {kwITERATE, EatIterate},   {kwLEAVE, EatLeave},       {kwLOCATE, EatLocate},     {kwPUT, EatPut},
    {kwREAD, EatRead},         {kwRELEASE, EatRelease},   {kwRESIGNAL, EatResignal}, {kwRETURN, EatReturn},
    {kwREVERT, EatRevert},     {kwREWRITE, EatRewrite},   {kwSIGNAL, EatSignal},     {kwSTOP, EatStop},
    {kwUNLOCK, EatUnlock},     {kwWAIT, EatWait},         {kwWRITE, EatWrite},
});

const RoutingTable<BlockStatementParser> blockStatements = MakeRoutingTable<BlockStatementParser>({
    {kwEXEC, EatExec},
    {kwBEGIN, EatBegin},   {kwCLOSE, EatClose},       {kwDECLARE, EatDeclare},     {kwDO, EatDoGroup},
    {kwEND, EatEnd},       {kwENTRY, EatEntry},       {kwIF, EatIf},               {kwON, EatOn},
    {kwOPEN, EatOpen},     {kwPACKAGE, EatPackage},   {kwPROCEDURE, EatProcedure}, {kwSELECT, EatSelectGroup},
});

template <class Parser>
Parser Route(const RoutingTable<Parser>& table, int code) {
    return code >= 0 && code < kStatementKeywordCount ? table[std::size_t(code)] : nullptr;
}

void MarkLastStatement(PliParser& parser, const CSequence& statements) {
    if (NodeRef* last = statements.Last()) MarkRegionStatement(parser, last->Get());
}

// GO must be followed by TO; the GOTO parser then reads the rest, with GO as
// its keyword and TO marked here.
CpliStatement* EatGoTo(PliParser& parser, const lex& go) {
    lex to = parser.Next();
    if (StatementKeyword(to) != kwTO) {
        parser.Unget(to);
        SyntaxError(to.start, 5736, to.text);
        return nullptr;
    }
    CpliStatement* statement = EatGoto(parser, go);
    if (auto* jump = NodeIf<CpliGoto>(statement))
        jump->To = MarkOf(to);
    return statement;
}

// The shared source of a multiple assignment needs no temporary when it
// cannot change between the assignments: a name, a constant or EMPTY().
bool IsStableSource(const CpliExpr* source) {
    if (IsNodeKind(source, CpliIdentifier::ClassMark()) || IsNodeKind(source, CpliConst::ClassMark())) return true;
    if (!IsNodeKind(source, CpliCallOrSlice::ClassMark())) return false;
    const CNode* called = static_cast<const CpliCallOrSlice*>(source)->GetValue();
    return called && IsNodeKind(called, CpliIdentifier::ClassMark()) &&
           static_cast<const CpliIdentifier*>(called)->Repr == String(u"EMPTY");
}

void AppendMultipleAssignment(PliParser& parser, CSequence& statements, CSequence* labels, CSequence& targets,
                              CpliAssignment* written) {
    auto* form = new CpliAssnProsynthesis();
    auto* formRef = new NodeRef(form);
    const lex end = parser.Previous();

    CpliExpr* shared = written->GetSrc();
    CpliVarDeclare* temporary = nullptr;
    if (!IsStableSource(shared)) {
        CpliIdentifier* name = nullptr;
        MakeTemporary(written->GetSrc(), statements, labels, formRef, name, temporary);
        shared = name;
    }

    NodeCopier copier;
    bool first = true;
    for (CSeqIterator it(&targets); it; ++it) {
        auto* assignment = new CpliAssignment();
        assignment->by_name = written->by_name;
        assignment->SetSrc(temporary ? copier.Copy(shared) : shared);
        assignment->SetDest(*it);
        CopyStart(assignment, written);
        EndAt(assignment, end);
        form->GetLefts()->AddToTail(&assignment->Dest);
        statements.AddNext(assignment);
        assignment->SetProsynthesis(formRef);
        if (first && !temporary) AttachLabelMarks(assignment, labels);
        first = false;
    }

    if (temporary)
        form->SetRight(static_cast<CpliProsynthesisConstructor*>(temporary->GetTypeConstructor())->Expression);
    else
        form->SetRight(&written->Src);
    form->Op = written->Op;
    form->By = written->GetBy();
    CopyStart(form, written);
    EndAt(form, end);
}

// The keyword readings of a statement's first token. `code` is the token's
// statement keyword code once a reading has looked it up, kUnknownCode
// before: the readings of one statement share the look-up.
constexpr int kUnknownCode = -1;

int KeywordCode(const lex& token, int& code) {
    if (code == kUnknownCode) code = StatementKeyword(token);
    return code;
}

bool EatSimpleStatementAs(PliParser& parser, CSequence& statements, CSequence* labels, int& code) {
    // A first token that is no ";" and names no simple statement is not
    // read: its code comes from its text where the ring keeps it.
    const lextype kind = parser.PeekKind();
    if (kind == ltIdent) {
        if (code == kUnknownCode) code = StatementKeyword(kind, parser.PeekText());
        if (code != kwGO && !Route(simpleStatements, code)) return false;
    } else if (kind != ltSemicolon) {
        return false;
    }
    const int start = parser.GetPosition();
    const lex keyword = parser.Next();
    CpliStatement* statement = nullptr;
    if (keyword.kind == ltSemicolon) {
        auto* empty = new CpliEmpty();
        empty->Semicolon = MarkOf(keyword);
        statement = empty;
    } else if (keyword.kind == ltIdent) {
        if (KeywordCode(keyword, code) == kwGO)
            statement = EatGoTo(parser, keyword);
        else if (SimpleStatementParser simple = Route(simpleStatements, code))
            statement = simple(parser, keyword);
    }
    if (!statement) {
        parser.SetPosition(start);
        return false;
    }
    StartAt(statement, keyword);
    EndAt(statement, parser.Previous());
    statements.AddNext(statement);
    AttachLabelMarks(statement, labels);
    return true;
}

bool EatBlockStatementAs(PliParser& parser, CSequence& statements, CSequence* labels, int& code) {
    // A first token that is no name, or a name whose code an earlier reading
    // found and that starts no block statement (an assignment's target), is
    // not read again.
    if (parser.PeekKind() != ltIdent || (code != kUnknownCode && !Route(blockStatements, code))) return false;
    const lex keyword = parser.Next();
    if (BlockStatementParser block = Route(blockStatements, KeywordCode(keyword, code)))
        return block(parser, statements, labels, keyword);
    parser.Unget(keyword);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------

void MarkRegionStatement(PliParser& parser, CNode* statement) {
    if (!statement) return;
    if (parser.Region() == 1) statement->SetAttribute(kProcStartRegionAttribute);
    if (parser.Region() == 2) statement->SetAttribute(kProcEndRegionAttribute);
}

bool EatStatement(PliParser& parser, CSequence& statements) {
    CpliCompound* const group = TakeBodyStatementOffer();
    const NestingGuard nesting(parser);
    if (nesting.Exceeded()) {
        SkipToSemicolon(parser);
        return false;
    }
    OpenDiagnosticScope();
    CSequence* labels = EatPrefixes(parser);
    CloseDiagnosticScope();

    using Reading = bool (*)(PliParser&, CSequence&, CSequence*, int&);
    static constexpr Reading readings[] = {
        EatSimpleStatementAs, EatBlockStatementAs,
        [](PliParser& p, CSequence& s, CSequence* l, int&) { return EatAssignment(p, s, l); }};
    OpenChoiceScope();
    const int start = parser.GetPosition();
    const BodyStatement bodyStatement(group, start);
    bool firstReading = true;
    int code = kUnknownCode;  // of the first token, shared by the readings
    for (Reading reading : readings) {
        if (!firstReading) {
            ResetDiagnosticScope();
            parser.SetPosition(start);
        }
        firstReading = false;
        const long reported = ReportedSyntaxMessages();
        if (reading(parser, statements, labels, code)) {
            // Closing the group has closed the scopes too, as a thrown END would.
            if (bodyStatement.ClosedByEnd()) return true;
            CloseDiagnosticScope();
            MarkLastStatement(parser, statements);
            return true;
        }
        // A reading that has said its fault (a failed first format item of
        // a PUT's EDIT) took the statement for its own: another reading
        // would only add a cascade (5704 for "PUT EDIT" read as targets).
        if (ReportedSyntaxMessages() != reported) break;
    }
    ResetDiagnosticScope();
    CloseDiagnosticScopeKeepFirst();
    parser.SetPosition(start);
    if (parser.Next().kind != ltSemicolon) SkipToSemicolon(parser);
    return false;
}

CSequence* EatPrefixes(PliParser& parser) {
    CSequence* prefixes = nullptr;
    for (;;) {
        const int mark = parser.GetPosition();
        const lextype kind = parser.PeekKind();
        if (kind == ltLParen) {
            const lex open = parser.Next();
            CSequence* conditions = nullptr;
            for (;;) {
                OpenDiagnosticScope();
                CNode* condition = EatPrefixCondition(parser);
                if (!condition) ResetDiagnosticScope();
                CloseDiagnosticScope();
                if (!condition) {
                    parser.SetPosition(mark);
                    return prefixes;
                }
                AppendListItem(conditions, condition);
                const lex separator = parser.Next();
                if (separator.kind == ltComma) continue;
                if (separator.kind == ltRParen && parser.PeekKind() == ltColon) break;
                parser.SetPosition(mark);
                return prefixes;
            }
            // The prefix stands from its "(" to its ":", so that a statement
            // copied from its source takes the whole prefix along.
            conditions->SetNodeStart(open.start.ToFC());
            conditions->SetNodeEnd(parser.Next().stop.ToFC());
            AppendListItem(prefixes, conditions);
            continue;
        }
        // A label is a name before ":" or "(": any other statement start
        // fails the label reading without a message that would be kept, so
        // it is not tried.
        if (kind != ltIdent) return prefixes;
        parser.SkipToken();
        const lextype after = parser.PeekKind();
        parser.SetPosition(mark);
        if (after != ltColon && after != ltLParen) return prefixes;
        OpenDiagnosticScope();
        CpliLabel* label = EatLabel(parser);
        if (!label) ResetDiagnosticScope();
        CloseDiagnosticScope();
        if (!label) {
            parser.SetPosition(mark);
            return prefixes;
        }
        AppendListItem(prefixes, label);
    }
}

namespace {

// The constant subscript of an element of a label array before its colon:
// `(1)`, `(-1)`, `(+2)`. Its text as written, sign and digits; empty, with
// the tokens given back, when what stands after the name is no such subscript.
String EatLabelSubscript(PliParser& parser) {
    const int mark = parser.GetPosition();
    if (parser.Next().kind != ltLParen) {
        parser.SetPosition(mark);
        return String();
    }
    String subscript;
    lex value = parser.Next();
    if (value.kind == ltPlus || value.kind == ltMinus) {
        subscript = value.text;
        value = parser.Next();
    }
    if (value.kind != ltDecFixed || parser.Next().kind != ltRParen || parser.PeekKind() != ltColon) {
        parser.SetPosition(mark);
        return String();
    }
    // A subscript that is no integer, or too large, is said (5683, 9340).
    EatIntegerConst(value);
    return subscript + value.text;
}

}  // namespace

CpliLabel* EatLabel(PliParser& parser) {
    const lex name = parser.Next();
    if (name.kind != ltIdent) {
        SyntaxError(name.start, 5789, name.text);
        return nullptr;
    }
    const String subscript = EatLabelSubscript(parser);
    const lex colon = parser.Next();
    if (colon.kind != ltColon) return nullptr;

    PliAttr attributes;
    attributes.AddAttribute(aLABEL, nullptr);
    attributes.AddAttribute(aINTERNAL, nullptr);
    auto* declaration = ToCpliControlDeclare(attributes.CompleteDeclareAttributes(name.text, &name.start));
    auto* label = new CpliLabel();
    label->SetDeclare(declaration);
    if (!subscript.isEmpty()) label->SetSubscript(subscript);
    if (declaration) {
        declaration->Ident = MarkOf(name);
        EndAt(StartAt(declaration, name), colon);
    }
    EndAt(StartAt(label, name), colon);
    return label;
}

bool EatSimpleStatement(PliParser& parser, CSequence& statements, CSequence* labels) {
    int code = kUnknownCode;
    return EatSimpleStatementAs(parser, statements, labels, code);
}

bool EatBlockStatement(PliParser& parser, CSequence& statements, CSequence* labels) {
    int code = kUnknownCode;
    return EatBlockStatementAs(parser, statements, labels, code);
}

bool EatAssignment(PliParser& parser, CSequence& statements, CSequence* labels) {
    CSequence* targets = EatList(parser, EatPrimary, ltComma, false);
    if (!targets) return false;
    const lex equals = parser.Next();
    if (equals.kind != ltEqual) {
        SyntaxError(equals.start, 5704, equals.text);
        return false;
    }
    OpenChoiceScope();
    CpliAssignment* assignment = EatAssignmentSource(parser);
    CloseDiagnosticScope();
    if (!assignment) return false;

    auto* first = static_cast<CpliExpr*>(targets->First()->Get());
    CopyStart(assignment, first);
    assignment->Op = MarkOf(equals);
    if (targets->Count() == 1) {
        assignment->SetDest(first);
        statements.AddNext(assignment);
        AttachLabelMarks(assignment, labels);
        return true;
    }
    AppendMultipleAssignment(parser, statements, labels, *targets, assignment);
    return true;
}

CpliAssignment* EatAssignmentSource(PliParser& parser) {
    CpliExpr* source = EatExpression(parser);
    if (!source) return nullptr;
    const lex next = parser.Next();
    if (next.kind == ltSemicolon) {
        auto* assignment = new CpliAssignment();
        assignment->SetSrc(source);
        EndAt(assignment, next);
        return assignment;
    }
    if (next.kind != ltComma) {
        SyntaxError(next.start, 5702, next.text);
        SkipToSemicolon(parser);
        return nullptr;
    }
    // BY NAME, written as two words or as BYNAME.
    const lex by = parser.Next();
    const int code = StatementKeyword(by);
    const bool byName = code == kwBYNAME || (code == kwBY && StatementKeyword(parser.Next()) == kwNAME);
    if (!byName) {
        SyntaxError(by.start, 5703, by.text);
        return nullptr;
    }
    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, 5702, end.text);
        SkipToSemicolon(parser);
    }
    auto* assignment = new CpliAssignment();
    assignment->SetBy(MarkOf(by));
    assignment->SetSrc(source);
    assignment->by_name = true;
    EndAt(assignment, end);
    return assignment;
}

// ---------------------------------------------------------------------------

bool EatUnitStatement(PliParser& parser, NodeRef& son, CpliStatement* enclosing) {
    auto* unit = new CSequence();
    const lex first = parser.Next();
    parser.Unget(first);
    auto complete = [&] {
        CpliStatement* statement = MakeUnitStatement(unit, enclosing, first.start);
        son.Set(statement);
        if (statement) CopyEnd(enclosing, statement);
    };
    try {
        if (!EatStatement(parser, *unit)) return false;
    } catch (EndInfo& closing) {
        complete();
        if (closing.target->Get() != enclosing) throw;
        return true;
    }
    complete();
    return true;
}

CpliStatement* MakeUnitStatement(CSequence* unit, CpliStatement*, const Pos& first) {
    if (unit->IsEmpty()) {
        SyntaxError(first, 5806);
        return nullptr;
    }
    auto* firstStatement = static_cast<CpliStatement*>(unit->First()->Get());
    if (unit->Count() == 1) return firstStatement;
    const auto* lastStatement = static_cast<const CpliNode*>(unit->Last()->Get());
    auto* group = new CpliDo();
    group->SetBody(unit);
    group->SetProsynthesis(firstStatement->Prosynthesis);
    Spanning(group, firstStatement, lastStatement);
    // The group's END stands for the unit's end.
    auto* end = new CpliEnd();
    end->SetNodeStart(lastStatement->NodeEnd());
    end->SetNodeEnd(lastStatement->NodeEnd());
    unit->AddNext(end);
    return group;
}
