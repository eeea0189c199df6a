#include "PliParse/Block.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/Statements.h"
#include "VAZ/Nodes/Nodes.h"

#include <vector>

namespace {

// Gives `node` the extent from the first to the last statement of `body`
// (nothing when either is no statement node).
template <class Node>
void SpanStatements(Node* node, const CSequence* body) {
    if (!body || body->IsEmpty()) return;
    const CpliNode* first = NodeIf<CpliNode>(body->First()->Get());
    const CpliNode* last = NodeIf<CpliNode>(body->Last()->Get());
    if (first && last) Spanning(node, first, last);
}

// Every statement at program level that is not an external procedure (or a
// prelude declaration) needs a main procedure around it, which is said once,
// at the first of them; a PACKAGE must be alone there.
bool CheckProgramLevel(const CSequence& body) {
    bool packageSeen = false;
    bool needsMain = false;
    bool reported = false;
    int counted = 0;
    for (CSeqIterator it(&body); it; ++it) {
        const CNode* statement = *it;
        const bool prelude = IsPreludeDeclaration(statement);
        // A statement the parser made (a multiple assignment's temporary) is
        // not reported: the written statement that made it is.
        const bool written = !statement->GetAttribute(kGeneratedAttribute);
        if (NodeIf<CpliPackage>(statement)) {
            packageSeen = true;
        } else if (!NodeIf<CpliProcedure>(statement) && !prelude) {
            if (written && !reported) SyntaxErrorAt(statement->NodeStart(), 5827);
            reported |= written;
            needsMain = true;
        }
        if (!prelude && ++counted > 1 && packageSeen && written) SyntaxErrorAt(statement->NodeStart(), 5873);
    }
    return needsMain;
}

// The temporaries the loose statements made go with them into the main
// procedure, where the names those statements declare implicitly are: a
// temporary is typed from an expression that may name them.
void MoveTemporaries(CpliBlock& from, CpliBlock& to) {
    NodeRefPList* declarations = from.SubDeclarations;
    if (!declarations) return;
    std::vector<NodeRef*> kept;
    for (NodeRefPEntry* e = declarations->First(); e; e = e->Next()) {
        NodeRef* slot = e->GetItem();
        if (slot && slot->Get() && slot->Get()->GetAttribute(kTemporaryNodeAttribute))
            to.GetSubDeclarations()->AddToTail(slot);
        else
            kept.push_back(slot);
    }
    if (kept.size() == std::size_t(declarations->Count())) return;
    declarations->Reset();
    for (NodeRef* slot : kept) declarations->AddToTail(slot);
}

// Wraps the program-level statements into a generated main procedure whose
// body is the old program body, led by a new entry and closed by an END.
void BuildMainProcedure(CpliProgramBlock* programBlock, NodeRef& programBlockRef) {
    auto* procedure = new CpliProcedure();
    MarkGenerated(procedure);
    CSequence* body = programBlock->GetBody();
    SpanStatements(procedure, body);
    auto* procedureRef = new NodeRef(procedure);
    for (CSeqIterator it(body); it; ++it)
        if (auto* nested = NodeIf<CpliProcedure>(*it))
            nested->SetParent(new NodeRef(procedure));

    if (!body) {
        body = new CSequence(new CpliEnd());
        programBlock->SetBody(body);
    }
    if (body->IsEmpty() || !NodeIf<CpliEnd>(body->Last()->Get())) {
        auto* end = new CpliEnd();
        MarkGenerated(end);
        body->AddNext(end);
    }
    procedure->SetBody(body);
    auto* entry = new CpliEntry();
    MarkGenerated(entry);
    body->InsertAfter(nullptr, entry);

    auto* declaration = new CpliControlDeclare();
    declaration->SetTypeConstructor(new CpliEntryConstructor());
    declaration->SetImplementation(new NodeRef(new CpliEntry()));
    procedure->GetSubEntries()->AddToTail(new NodeRef(declaration));
    procedure->SetParent(&programBlockRef);
    MoveTemporaries(*programBlock, *procedure);

    programBlock->SetBody(new CSequence(procedure));
    (void)procedureRef;
}

}  // namespace

bool EatProgramBlock(PliParser& parser, NodeRef& programBlockRef) {
    OpenChoiceScope();
    auto* programBlock = new CpliProgramBlock();
    programBlockRef.Set(programBlock);
    OpenBlock(&programBlockRef, nullptr, nullptr);

    CSequence& body = *programBlock->GetBody();
    for (;;) {
        if (parser.PeekKind() == ltEOF) {
            parser.SkipToken();
            break;
        }
        try {
            EatStatement(parser, body);
        } catch (EndInfo& closing) {
            SyntaxError(closing.where, 5709);
        }
    }
    CloseDiagnosticScope();
    RelocateRegionStatements(programBlock);

    if (CheckProgramLevel(*programBlock->GetBody())) BuildMainProcedure(programBlock, programBlockRef);
    SpanStatements(programBlock, programBlock->GetBody());
    CloseDiagnosticScopesTo(0);
    return true;
}

bool EatBlockBody(PliParser& parser, CpliCompound* compound, CSequence*) {
    const int linesBefore = parser.LineCounter();
    CSequence& body = *compound->GetBody();
    for (;;) {
        if (parser.PeekKind() == ltEOF) {
            // Said once, by the innermost open group, where the source's last
            // token is; the enclosing groups close there with it.
            const lex last = parser.Previous();
            const lex next = parser.Next();
            if (last.kind != ltEOF) SyntaxError(last.start, 5743);
            CloseBlocks(nullptr, next.start);
            auto* end = new CpliEnd();
            MarkGenerated(end);
            body.AddNext(end);
            break;
        }
        try {
            OfferBodyStatement(compound);
            EatStatement(parser, body);
        } catch (EndInfo& closing) {
            EndAt(compound, parser.Previous());
            if (closing.target->Get() != compound) throw;
            break;
        }
        if (TakeClosedBody(compound)) {
            EndAt(compound, parser.Previous());
            break;
        }
    }
    compound->SourceLinesNum += parser.LineCounter() - linesBefore + 1;
    return true;
}

bool EatEnd(PliParser& parser, CSequence&, CSequence* labels, const lex& keyword) {
    const bool bodyStatement = IsBodyStatementStart(parser.GetPosition() - 1);
    auto* end = new CpliEnd();
    lex next = parser.Next();
    if (next.kind == ltIdent) {
        auto* label = FromToken(new CpliIdentNode(), next);
        label->Repr = next.text;
        label->Key = MarkOf(next);
        end->SetLabel(label);
        next = parser.Next();
    }
    if (next.kind != ltSemicolon) {
        SyntaxError(next.start, 5706, next.text);
        return false;
    }
    EndAt(StartAt(end, keyword), next);
    end->Semicolon = MarkOf(next);
    end->kEnd = MarkOf(keyword);
    AttachLabelMarks(end, labels);
    CloseBlocks(end, keyword.start, bodyStatement);
    return true;
}

void RelocateRegionStatements(CpliProgramBlock* programBlock) {
    CSequence* body = programBlock->GetBody();
    if (!body) return;
    auto* atStart = new CSequence();
    auto* atEnd = new CSequence();
    for (NodeRef* slot = body->First(); slot;) {
        NodeRef* next = slot->Next();
        CNode* statement = slot->Get();
        // A flagged procedure stays where it is: moved, it would land in its
        // own body.
        const bool movable = statement && !NodeIf<CpliProcedure>(statement);
        if (movable && statement->GetAttribute(kProcStartRegionAttribute)) {
            atStart->AddNext(statement);
            body->Remove(slot);
        } else if (movable && statement->GetAttribute(kProcEndRegionAttribute)) {
            atEnd->AddNext(statement);
            body->Remove(slot);
        } else if (NodeIf<CpliProcedure>(statement) && (!atStart->IsEmpty() || !atEnd->IsEmpty())) {
            CSequence* procedureBody = static_cast<CpliProcedure*>(statement)->GetBody();
            if (!atStart->IsEmpty()) {
                NodeRef* after = nullptr;
                for (NodeRef* s = procedureBody->First(); s && NodeIf<CpliEntry>(s->Get()); s = s->Next())
                    after = s;
                for (CSeqIterator it(atStart); it; ++it) after = procedureBody->InsertAfter(after, *it);
                atStart = new CSequence();
            }
            if (!atEnd->IsEmpty()) {
                // Before the procedure's END, one statement at a time.
                NodeRef* end = procedureBody->Last();
                CNode* closing = end ? end->Get() : nullptr;
                if (end) procedureBody->Remove(end);
                for (CSeqIterator it(atEnd); it; ++it) procedureBody->AddNext(*it);
                if (closing) procedureBody->AddNext(closing);
                atEnd = new CSequence();
            }
        }
        slot = next;
    }
}
