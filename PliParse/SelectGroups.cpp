// SELECT groups: the SELECT statement, its WHEN and OTHERWISE clauses and the
// END. With a selector every WHEN value becomes a comparison "selector =
// value"; the written form is kept in prosynthesis nodes for regeneration.
#include "PliParse/Block.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "PliParse/Statements.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeCopier.h"

namespace {

bool IsPlainValue(const CpliExpr* selector) {
    return IsNodeKind(selector, CpliIdentifier::ClassMark()) || IsNodeKind(selector, CpliConst::ClassMark());
}

// Replaces every WHEN value by its comparison with the selector. The first
// comparison of a name selector takes the selector node itself (the written
// form then refers to it there); every other one takes a copy.
void BuildSelectProsynthesis(CpliSelectProsynthesis* form, CpliExpr* selector, CpliSelect* select) {
    NodeCopier copier;
    bool firstComparison = true;
    for (CSeqIterator it(select->GetWhens()); it; ++it) {
        auto* clause = static_cast<CpliWhen*>(*it);
        auto* written = new CpliWhenProsynthesis();
        form->GetWhens()->AddNext(written);
        CopyStart(written, clause);
        CopyEnd(written, clause);
        written->When = clause->Key;
        for (NodeRef* entry = clause->GetConditions() ? clause->GetConditions()->First() : nullptr; entry;
             entry = entry->Next()) {
            auto* value = static_cast<CpliExpr*>(entry->Get());
            const CpliExpr* asWritten = form->GetExpression();
            const bool takeSelector = firstComparison && asWritten && IsNodeKind(asWritten, CpliIdentifier::ClassMark());
            CpliExpr* left = takeSelector ? selector : static_cast<CpliExpr*>(copier.Copy(selector));
            auto* comparison = new CpliBinaryOp(CpliBinaryOp::Equal, left, value);
            // A comparison that fails is said where the value is written.
            CopyStart(comparison, value);
            CopyEnd(comparison, value);
            if (takeSelector) form->SetExpression(&comparison->Left);
            entry->Set(comparison);
            written->GetConditions()->AddToTail(&comparison->Right);
            firstComparison = false;
        }
        written->SetStatement(&clause->Statement);
        clause->SetProsynthesis(new NodeRef(written));
    }
    form->SetEnd(select->GetBody()->First());
}

// One SELECT group while its clauses are read.
class SelectGroup {
public:
    SelectGroup(PliParser& parser, CpliSelect* select) : parser_(parser), select_(select) {}

    // The selector's written form; `compared` is the value the WHEN values
    // are compared with (the selector itself or its temporary).
    void SetWrittenForm(CpliSelectProsynthesis* form, CpliExpr* compared) {
        form_ = form;
        compared_ = compared;
    }

    // Reads clauses up to the END; true once the group is complete or
    // closed by recovery. An END that closes outer groups too goes on.
    bool EatClauses() {
        try {
            for (;;) {
                const lex word = parser_.Next();
                switch (StatementKeyword(word)) {
                    case kwEND:
                        return EatOwnEnd(word);
                    case kwOTHERWISE:
                        EatOtherwise(word);
                        break;
                    case kwWHEN:
                        if (!EatWhen(word)) return Recover(word);
                        break;
                    default:
                        SyntaxError(word.start, 5756, word.text);
                        return Recover(word);
                }
                // An END standing as the unit has closed the group already.
                if (!select_->GetBody()->IsEmpty()) {
                    Complete();
                    return true;
                }
            }
        } catch (const EndInfo& closing) {
            Complete();
            if (closing.target->Get() != select_) throw;
            return true;
        }
    }

private:
    // The END read by the clause loop. One that closes this group alone ends
    // it without a throw; one that closes outer groups too throws on.
    bool EatOwnEnd(const lex& word) {
        const BodyStatement reading(select_, parser_.GetPosition() - 1);
        // A malformed END leaves the group open: close it here.
        if (!EatEnd(parser_, *select_->GetBody(), nullptr, word)) return Recover(word);
        if (TakeClosedBody(select_)) Complete();
        return true;
    }

    void EatOtherwise(const lex& keyword) {
        CpliWhen* clause = NewClause(keyword);
        if (otherwise_) SyntaxError(keyword.start, 5755);
        otherwise_ = true;
        EatUnit(clause);
    }

    bool EatWhen(const lex& keyword) {
        const lex open = parser_.Next();
        if (open.kind != ltLParen) {
            SyntaxError(open.start, 5752, open.text);
            return false;
        }
        CSequence* values = EatList(parser_, EatExpression, ltComma, true);
        if (!values) return false;
        const lex close = parser_.Next();
        if (close.kind != ltRParen) {
            SyntaxError(close.start, 5753, close.text);
            return false;
        }
        CpliWhen* clause = NewClause(keyword);
        clause->SetConditions(values);
        if (otherwise_) SyntaxError(keyword.start, 5754);
        EatUnit(clause);
        return true;
    }

    CpliWhen* NewClause(const lex& keyword) {
        auto* clause = StartAt(new CpliWhen(), keyword);
        clause->Key = MarkOf(keyword);
        select_->GetWhens()->AddNext(clause);
        return clause;
    }

    void EatUnit(CpliWhen* clause) {
        EatUnitStatement(parser_, clause->Statement, select_);
        EndAt(clause, parser_.Previous());
    }

    // The group ends at the clause that failed; the enclosing loop goes on
    // after the offending token.
    bool Recover(const lex& at) {
        CloseBlocks(nullptr, at.start);
        return true;
    }

    void Complete() {
        const lex last = parser_.Previous();
        EndAt(select_, last);
        if (!form_) return;
        EndAt(form_, last);
        BuildSelectProsynthesis(form_, compared_, select_);
    }

    PliParser& parser_;
    CpliSelect* select_;
    CpliSelectProsynthesis* form_ = nullptr;
    CpliExpr* compared_ = nullptr;
    bool otherwise_ = false;
};

// "(" selector ")" when present; false after a message when it is malformed.
bool EatSelector(PliParser& parser, lex& token, CpliExpr*& selector) {
    token = parser.Next();
    if (token.kind != ltLParen) return true;
    selector = EatExpression(parser);
    if (!selector) return false;
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, 5750, close.text);
        return false;
    }
    token = parser.Next();
    return true;
}

// The written form of a SELECT with a selector. A selector that is neither a
// name nor a constant is evaluated once into a temporary in front of the
// select, which then carries no labels (they go to the temporary's DECLARE).
// Returns the value the WHEN values are compared with.
CpliExpr* WriteSelector(CpliSelect* select, CpliSelectProsynthesis* form, CpliExpr* selector, CSequence& statements,
                        CSequence* labels) {
    auto* formRef = new NodeRef(form);
    select->SetProsynthesis(formRef);
    CopyStart(form, select);
    form->Key = select->Key;
    form->Semicolon = select->Semicolon;
    if (IsPlainValue(selector)) {
        form->SetExpression(new NodeRef(selector));
        AttachLabelMarks(select, labels);
        return selector;
    }
    CpliIdentifier* temporary = nullptr;
    CpliVarDeclare* declaration = nullptr;
    MakeTemporary(selector, statements, labels, formRef, temporary, declaration);
    statements.Last()->Get()->SetAttribute(kSelectTemporaryAttribute);  // the assignment it made last
    form->SetExpression(static_cast<CpliProsynthesisConstructor*>(declaration->GetTypeConstructor())->Expression);
    return temporary;
}

}  // namespace

bool EatSelectGroup(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    lex semicolon;
    CpliExpr* selector = nullptr;
    if (!EatSelector(parser, semicolon, selector)) return false;
    if (semicolon.kind != ltSemicolon) {
        SyntaxError(semicolon.start, 5751, semicolon.text);
        return false;
    }

    auto* select = FromToken(new CpliSelect(), keyword);
    EndAt(select, semicolon);
    auto* selectRef = new NodeRef(select);
    select->Key = MarkOf(keyword);
    select->Semicolon = MarkOf(semicolon);

    SelectGroup group(parser, select);
    if (selector) {
        auto* form = new CpliSelectProsynthesis();
        group.SetWrittenForm(form, WriteSelector(select, form, selector, statements, labels));
    } else {
        AttachLabelMarks(select, labels);
    }
    statements.AddNext(select);

    OpenBlock(selectRef, labels, nullptr);
    return group.EatClauses();
}
