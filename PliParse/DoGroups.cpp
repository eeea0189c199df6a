// DO groups: the iteration part of a DO statement, the group body up to
// its END, and the rewriting of a DO with several iterations into one
// CpliDo per iteration that share a CpliDoProsynthesis (the written form).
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

#include <vector>

namespace {

// The options of a DO iteration. Non-iterative headers take only the
// parenthesised ones (WHILE, UNTIL); REPEAT, UPTHRU and DOWNTHRU exclude BY
// and TO, so their position is kept for the conflict messages.
struct DoOption {
    int code;
    const char* spelling;
    NodeRef CpliDoHeader::*son;
    KeyAccess<CpliDoHeader> mark;
    bool parenthesised;
    bool excludesStep;
};

constexpr DoOption kDoOptions[] = {
    {kwBY, "BY", &CpliDoHeader::By, &KeyOf<CpliDoHeader, &CpliDoHeader::ByKey>, false, false},
    {kwTO, "TO", &CpliDoHeader::To, &KeyOf<CpliDoHeader, &CpliDoHeader::ToKey>, false, false},
    {kwWHILE, "WHILE", &CpliDoHeader::While, &KeyOf<CpliDoHeader, &CpliDoHeader::WhileKey>, true, false},
    {kwUNTIL, "UNTIL", &CpliDoHeader::Until, &KeyOf<CpliDoHeader, &CpliDoHeader::EditUntilKey>, true, false},
    {kwREPEAT, "REPEAT", &CpliDoHeader::Repeat, &KeyOf<CpliDoHeader, &CpliDoHeader::EditRepeatKey>, false, true},
    {kwUPTHRU, "UPTHRU", &CpliDoHeader::Upthru, &KeyOf<CpliDoHeader, &CpliDoHeader::EditUpthruKey>, false, true},
    {kwDOWNTHRU, "DOWNTHRU", &CpliDoHeader::Downthru, &KeyOf<CpliDoHeader, &CpliDoHeader::EditDownthruKey>, false,
     true},
};

const DoOption* FindDoOption(int code) {
    for (const DoOption& option : kDoOptions)
        if (option.code == code) return &option;
    return nullptr;
}

// The operand of one option into `son`; a repeated option is reported and
// the later operand wins (also when it fails).
bool EatDoOperand(PliParser& parser, NodeRef& son, const char* keyword, bool parenthesised, const Pos& where) {
    if (!son.IsEmpty()) SyntaxError(where, 5740, keyword);
    son.Set(parenthesised ? EatParenthesisedList(parser, EatExpression, keyword) : EatExpression(parser));
    return !son.IsEmpty();
}

void EatOption(PliParser& parser, CpliDoHeader* header, const DoOption& option, const lex& keyword) {
    EatDoOperand(parser, header->*option.son, option.spelling, option.parenthesised, keyword.start);
    option.mark(*header) = MarkOf(keyword);
}

// Messages for options that do not go together; TO without BY steps by 1.
void CheckIterativeOptions(CpliDoHeader* header, const Pos& excluding) {
    const bool stepped = !header->By.IsEmpty() || !header->To.IsEmpty();
    if (stepped && !header->Repeat.IsEmpty()) SyntaxError(excluding, 5742);
    if (stepped && !header->Upthru.IsEmpty()) SyntaxError(excluding, 5711, "UPTHRU", "BY, TO");
    if (stepped && !header->Downthru.IsEmpty()) SyntaxError(excluding, 5711, "DOWNTHRU", "BY, TO");
    if (!header->To.IsEmpty() && header->By.IsEmpty()) {
        CpliConst* one = MakeFixedBinConst(1);
        MarkGenerated(one);
        // An empty extent right after the TO operand: the step has no text.
        const CNode* to = header->To.Get();
        FileCoordinate after = to->NodeEnd();
        after.SetColumn(after.Column() + 1);
        one->SetNodeStart(after);
        one->SetNodeEnd(to->NodeEnd());
        header->SetBy(one);
    }
}

// One iterative iteration: the start value after "=" or "," and its
// options, in any order.
CpliDoHeader* EatDoSpecification(PliParser& parser) {
    auto* header = new CpliDoHeader();
    header->type = CpliDoHeader::dtFOR;
    const lex first = parser.Next();
    StartAt(header, first);
    parser.Unget(first);

    CpliExpr* start = EatExpression(parser);
    if (!start) return nullptr;
    header->SetInit(start);

    Pos excluding;
    for (;;) {
        const lex keyword = parser.Next();
        const DoOption* option = FindDoOption(StatementKeyword(keyword));
        if (!option) {
            parser.Unget(keyword);
            break;
        }
        EatOption(parser, header, *option, keyword);
        if (option->excludesStep) excluding = keyword.start;
    }
    CheckIterativeOptions(header, excluding);
    return EndAt(header, parser.Previous());
}

// WHILE, UNTIL, FOREVER and LOOP in any order and number, or nothing.
CpliDoHeader* EatNonIterativeHeader(PliParser& parser, const lex& keyword) {
    auto* header = StartAt(new CpliDoHeader(), keyword);
    header->type = CpliDoHeader::dtSIMPLE;
    for (;;) {
        const lex word = parser.Next();
        const int code = StatementKeyword(word);
        if (code == kwFOREVER || code == kwLOOP) {
            header->SetLoopKey(MarkOf(word));
            header->type = CpliDoHeader::dtINFINITE;
            continue;
        }
        const DoOption* option = code == kwWHILE || code == kwUNTIL ? FindDoOption(code) : nullptr;
        if (!option) {
            parser.Unget(word);
            break;
        }
        header->type = CpliDoHeader::dtWHILE;
        EatOption(parser, header, *option, word);
    }
    return EndAt(header, parser.Previous());
}

// Empties the slots of DECLARE statements below `root` (the copies would
// declare the names again); nested blocks keep theirs.
void DropCopiedDeclares(NodeRef& root) {
    std::vector<NodeRef*> pending{&root};
    while (!pending.empty()) {
        NodeRef* ref = pending.back();
        pending.pop_back();
        CNode* node = ref->Get();
        if (!node || IsNodeKind(node, CpliBlock::ClassMark())) continue;
        if (IsNodeKind(node, CpliDeclareStatement::ClassMark())) {
            ref->Set(nullptr);
            continue;
        }
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son);
    }
}

// Gives the second and later groups their own iterator and body copies and
// ties all of them to one written form.
void SplitDoSpecifications(const std::vector<CpliDo*>& groups) {
    CpliDo* first = groups.front();
    CpliDoHeader* firstHeader = first->GetHeader();
    auto* form = new CpliDoProsynthesis();
    auto* formRef = new NodeRef(form);
    NodeCopier copier;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        CpliDo* group = groups[i];
        CpliDoHeader* header = group->GetHeader();
        if (i > 0) {
            if (CNode* iterator = copier.Copy(firstHeader->GetIterator())) {
                MarkTemporary(iterator);
                header->SetIterator(iterator);
            }
            // Later copies come from the second body: it has no DECLAREs left.
            group->SetBody(copier.Copy(i == 1 ? first->GetBody() : groups[1]->GetBody()));
            if (i == 1) DropCopiedDeclares(group->Body);
            header->SetEqualKey(firstHeader->GetEqualKey());
            CopyStart(group, first);
            CopyEnd(group, first);
        }
        group->SetProsynthesis(formRef);
        form->GetHeaders()->AddToTail(&group->Header);
    }
    CopyStart(form, first);
    CopyEnd(form, first);
    form->Key = first->Key;
    form->Semicolon = first->Semicolon;
    form->SetBody(&first->Body);
    form->SetLabels(&first->LabelMarks);
}

// Puts the groups into the enclosing list: appended, or, when an END that
// closed outer groups too has appended to the list meanwhile, in front of
// what it appended (right after `lastBefore`, the front when null).
void PlaceGroups(CSequence& statements, const std::vector<CpliDo*>& groups, bool grew, NodeRef* lastBefore) {
    if (groups.size() > 1) SplitDoSpecifications(groups);
    NodeRef* after = lastBefore;
    for (CpliDo* group : groups) {
        if (grew)
            after = statements.InsertAfter(after, group);
        else
            statements.AddNext(group);
    }
}

}  // namespace

CSequence* EatDoSpecifications(PliParser& parser, const lex& keyword) {
    // A reference followed by "=" starts iterative iterations; anything
    // else is read again as a non-iterative header, without a trace of the
    // attempt.
    const int start = parser.GetPosition();
    OpenDiagnosticScope();
    CpliExpr* iterator = EatPrimary(parser);
    const bool iterative = iterator && NextIsSeparator(parser, ltEqual);
    if (!iterative) ResetDiagnosticScope();
    CloseDiagnosticScope();

    if (iterative) {
        CSequence* headers = EatList(parser, EatDoSpecification, ltComma, true);
        if (headers) static_cast<CpliDoHeader*>(headers->First()->Get())->SetIterator(iterator);
        return headers;
    }
    parser.SetPosition(start);
    return new CSequence(EatNonIterativeHeader(parser, keyword));
}

bool EatDoGroup(PliParser& parser, CSequence& statements, CSequence* labels, const lex& keyword) {
    CSequence* headers = EatDoSpecifications(parser, keyword);
    if (!headers) return false;
    const int countBefore = statements.Count();
    NodeRef* lastBefore = statements.Last();

    std::vector<CpliDo*> groups;
    groups.reserve(std::size_t(headers->Count()));
    for (CSeqIterator it(headers); it; ++it) {
        auto* header = static_cast<CpliDoHeader*>(*it);
        auto* group = StartAt(new CpliDo(), keyword);
        group->SetHeader(header);
        CopyEnd(group, header);
        group->Key = MarkOf(keyword);
        groups.push_back(group);
    }

    const lex semicolon = parser.Next();
    if (semicolon.kind != ltSemicolon) {
        SyntaxError(semicolon.start, 5741, semicolon.text);
        return false;
    }
    CpliDo* first = groups.front();
    EndAt(first, semicolon);
    first->Semicolon = MarkOf(semicolon);
    AttachLabelMarks(first, labels);
    OpenBlock(new NodeRef(first), labels, nullptr);

    try {
        EatBlockBody(parser, first, labels);
    } catch (const EndInfo&) {
        const bool grew = statements.Count() != countBefore;
        PlaceGroups(statements, groups, grew, lastBefore);
        throw;
    }
    PlaceGroups(statements, groups, false, nullptr);
    return true;
}
