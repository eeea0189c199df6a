// The statements that open or name a block: PROCEDURE, ENTRY, BEGIN and
// PACKAGE. Their option words are read by the statement-option readers of
// the declaration services; here are the order of the pieces, the nodes,
// their positions, the block opening and the body loop.
#include "PliParse/Block.h"
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "PliParse/Statements.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"

#include <optional>

namespace {

const CpliLabel* FirstLabel(const CSequence* labels) {
    for (CSeqIterator it(labels); it; ++it)
        if ((*it)->IsKindOf(CpliLabel::ClassMark())) return static_cast<const CpliLabel*>(*it);
    return nullptr;
}

// A labelled block statement starts at its first label; a condition prefix
// has no position of its own, so without a label it starts at the keyword.
template <class Node>
Node* StartAtLabels(Node* node, const CSequence* labels, const lex& keyword) {
    if (const CpliLabel* label = FirstLabel(labels))
        CopyStart(node, label);
    else
        StartAt(node, keyword);
    return node;
}

// After a failed header: on to the end of the statement unless it was the
// token that stopped the header.
void SkipRestOfStatement(PliParser& parser) {
    if (parser.Previous().kind != ltSemicolon) SkipToSemicolon(parser);
}

// Statements a PACKAGE may hold directly.
bool BelongsInPackage(const CNode* statement) {
    return IsNodeKind(statement, CpliProcedure::ClassMark()) || IsNodeKind(statement, CpliDeclareStatement::ClassMark()) ||
           IsNodeKind(statement, CpliDefaultStatement::ClassMark());
}

// An END that closes a block around a nested package ends the package too:
// what the package holds beyond procedures, declarations and DEFAULT
// statements is reported then. The END statements the closing generated are
// not the writer's.
void ReportStrayPackageStatements(const CpliPackage* package) {
    for (CSeqIterator it(package->GetBody()); it; ++it) {
        const CNode* statement = *it;
        if (BelongsInPackage(statement) || statement->GetAttribute(kGeneratedAttribute)) continue;
        SyntaxErrorAt(static_cast<const CpliNode*>(statement)->NodeStart(), 5869);
    }
}

// A header that failed after its block was opened: the block is left again
// and no longer listed among its parent's sub-blocks, since the statement is
// dropped.
void AbandonBlock(NodeRef* blockRef, const Pos& where) {
    CloseBlocks(nullptr, where);
    if (auto* parent = NodeIf<CpliBlock>(static_cast<CpliBlock*>(blockRef->Get())->Parent))
        parent->GetSubBlocks()->Remove(blockRef);
}

// A statement that has "=" outside parentheses is an assignment (to a
// variable named PROCEDURE, say), not a header that failed.
bool HasAssignmentSign(PliParser& parser, int from) {
    const int resume = parser.GetPosition();
    parser.SetPosition(from);
    bool found = false;
    for (int depth = 0; !found;) {
        const lex token = parser.Next();
        if (token.kind == ltSemicolon || token.kind == ltEOF) break;
        if (token.kind == ltLParen) ++depth;
        if (token.kind == ltRParen && depth > 0) --depth;
        found = depth == 0 && token.kind == ltEqual;
    }
    parser.SetPosition(resume);
    return found;
}

// A PROCEDURE header that failed (its message raised) is still kept as the
// header of its block when the statement cannot be anything else: the rest
// of the header is skipped through its ";", and the body and its END then
// belong to the procedure, not to the enclosing one. Returns the ";", or
// null when the procedure is dropped (while speculating, at an assignment,
// or with no ";" before the end of input).
std::optional<lex> RecoverHeader(PliParser& parser, int afterKeyword) {
    if (IsSpeculating() || HasAssignmentSign(parser, afterKeyword)) return std::nullopt;
    SkipRestOfStatement(parser);
    const lex end = parser.Previous();
    if (end.kind != ltSemicolon) return std::nullopt;
    return end;
}

}  // namespace

bool EatEntryParameters(PliParser& parser, PliAttr& attributes, CpliEntry* entry) {
    if (!parser.NextIs(ltLParen)) return true;
    parser.SkipToken();
    if (parser.NextIs(ltRParen)) {
        parser.SkipToken();
        return true;
    }
    CSequence* parameters = EatList(parser, EatIdentifier, ltComma, false);
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, 5718, close.text);
        return false;
    }
    entry->SetParameters(parameters);
    attributes.SetParams(parameters);
    return true;
}

bool EatProcedure(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    const int linesBefore = parser.LineCounter();
    const int afterKeyword = parser.GetPosition();
    const bool internal = CurrentProcedureBlock() != nullptr;

    auto* procedure = new CpliProcedure();
    auto* entry = new CpliEntry();
    NodeRef* entrySlot = procedure->GetBody()->AddNext(entry);

    PliAttr attributes;
    AddAttribute(attributes, aENTRY, nullptr);
    std::optional<lex> recovered;
    if (!EatEntryParameters(parser, attributes, entry)) {
        recovered = RecoverHeader(parser, afterKeyword);
        if (!recovered) {
            SkipRestOfStatement(parser);
            return false;
        }
    } else {
        CheckProcedureAttributes(parser, attributes, entry, procedure);
    }
    AddAttribute(attributes, internal ? aINTERNAL : aEXTERNAL, nullptr);
    AddAttribute(attributes, aPROCEDURE, nullptr);

    lex end = recovered ? *recovered : parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, 5710, end.text);
        if (std::optional<lex> skipped = RecoverHeader(parser, afterKeyword)) end = *skipped;
    }
    EndAt(StartAtLabels(entry, labels, keyword), end);
    EndAt(StartAtLabels(procedure, labels, keyword), end);
    procedure->Key = MarkOf(keyword);
    procedure->Semicolon = MarkOf(end);

    const lex next = parser.Next();
    parser.Unget(next);
    auto* procedureRef = new NodeRef(procedure);
    OpenBlock(procedureRef, labels, &next);
    if (end.kind != ltSemicolon) {
        AbandonBlock(procedureRef, keyword.start);
        return false;
    }
    // Straight to the error table: a speculative reading must not drop it.
    if (!FirstLabel(labels)) ErrorTable->vError(keyword.start.ToFC(), 5569, {});

    statements.AddNext(procedure);
    DeclareEntryLabels(entrySlot, attributes, labels, procedureRef, procedure->Parent);
    procedure->SourceLinesNum = parser.LineCounter() - linesBefore;
    return EatBlockBody(parser, procedure, labels);
}

bool EatEntry(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    auto* entry = new CpliEntry();
    PliAttr attributes;
    AddAttribute(attributes, aENTRY, nullptr);
    if (!EatEntryParameters(parser, attributes, entry)) {
        SkipRestOfStatement(parser);
        return false;
    }
    CheckEntryStatementAttributes(parser, attributes);
    AddAttribute(attributes, aENTRYSTAT, nullptr);

    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, 5730, end.text);
        SkipToSemicolon(parser);
        return false;
    }
    EndAt(StartAtLabels(entry, labels, keyword), end);
    entry->Key = MarkOf(keyword);
    entry->Semicolon = MarkOf(end);

    NodeRef* entrySlot = statements.AddNext(entry);
    NodeRef* procedureRef = CurrentProcedureBlock();
    const auto* procedure = NodeIf<CpliProcedure>(procedureRef);
    DeclareEntryLabels(entrySlot, attributes, labels, procedureRef, procedure ? procedure->Parent : nullptr);
    return true;
}

bool EatBegin(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    auto* block = new CpliBlock();
    CheckBeginOptions(parser, block);
    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, 5707, end.text);
        return false;
    }
    EndAt(StartAt(block, keyword), end);
    block->Begin = MarkOf(keyword);
    block->Semicolon = MarkOf(end);

    AttachLabelMarks(block, labels);
    statements.AddNext(block);
    OpenBlock(new NodeRef(block), labels, nullptr);
    return EatBlockBody(parser, block, labels);
}

bool EatPackage(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    const auto* enclosing = NodeIf<CpliBlock>(CurrentBlock());
    if (enclosing && !IsNodeKind(enclosing, CpliProgramBlock::ClassMark())) SyntaxError(keyword.start, 5874);

    auto* package = StartAtLabels(new CpliPackage(), labels, keyword);
    auto* packageRef = new NodeRef(package);
    OpenBlock(packageRef, labels, nullptr);
    CheckPackageOptions(parser, package);
    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, 5872, end.text);
        AbandonBlock(packageRef, keyword.start);
        return false;
    }
    // Its ";" ends the statement a writer copies as written.
    package->Semicolon = MarkOf(end);

    statements.AddNext(package);
    AttachLabelMarks(package, labels);
    try {
        return EatBlockBody(parser, package, labels);
    } catch (const EndInfo&) {
        // Only an END aimed at an enclosing block leaves the body loop.
        ReportStrayPackageStatements(package);
        throw;
    }
}
