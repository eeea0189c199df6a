// The DEFAULT statement: a list of clauses, each a target (RANGE(...)
// or DESCRIPTORS) with an attribute list, and parenthesised groups of
// clauses that share an attribute list. The written, factored form
// is kept for regeneration; the flat rules, one per target with the
// attributes of every enclosing group merged in, go into the statement and
// into the rules in force.
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/DefaultRules.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"

namespace {

// A letter range (A:H) or a name prefix (ABC).
CpliRange* EatRangeItem(PliParser& parser) {
    const lex first = parser.Next();
    if (first.kind != ltIdent) {
        SyntaxError(first.start, 5661);
        parser.Unget(first);
        return nullptr;
    }
    auto* range = FromToken(new CpliRange(), first);
    range->First = first.text;
    const lex colon = parser.Next();
    if (colon.kind != ltColon) {
        parser.Unget(colon);
        range->kind = CpliRange::PREFIX;
        return range;
    }
    const lex last = parser.Next();
    if (last.kind != ltIdent) {
        SyntaxError(last.start, 5662, last.text);
        parser.Unget(last);
        return nullptr;
    }
    // A range with odd letters is still kept as written.
    if (first.text.len() != 1) SyntaxError(first.start, 5663);
    if (last.text.len() != 1) SyntaxError(last.start, 5664);
    if (!(first.text[0] < last.text[0])) SyntaxError(first.start, 5667);
    range->kind = CpliRange::INTERVAL;
    range->Last = last.text;
    return EndAt(range, last);
}

// Recovery of an unclosed range list: through its ")", but never past the
// end of the statement, which stays to end the DEFAULT statement.
void SkipRestOfRangeList(PliParser& parser, const lex& stopped) {
    if (stopped.kind == ltSemicolon) {
        parser.Unget(stopped);
        return;
    }
    SkipToCloseParen(parser);
}

// After the word RANGE: "(" "*" ")" or "(" range items ")".
CpliTarget* EatRangeSpec(PliParser& parser) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        SyntaxError(open.start, 5659, open.text);
        parser.Unget(open);
        return nullptr;
    }
    CpliTarget* target = nullptr;
    const lex first = parser.Next();
    if (first.kind == ltStar) {
        target = new CpliTarget(CpliTarget::ALL);
    } else {
        parser.Unget(first);
        target = new CpliTarget(EatList(parser, EatRangeItem, ltComma, true));
        target->kind = CpliTarget::RANGE;  // also when no range item could be read
    }
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, 5660, close.text);
        SkipRestOfRangeList(parser, close);
    }
    return target;
}

CpliTarget* EatDefaultTarget(PliParser& parser) {
    const lex word = parser.Next();
    CpliTarget* target = nullptr;
    switch (StatementKeyword(word)) {
        case kwDESCRIPTORS: target = new CpliTarget(CpliTarget::DESCRIPTORS); break;
        case kwRANGE: target = EatRangeSpec(parser); break;
        default:
            parser.Unget(word);
            SyntaxError(word.start, 5665, word.text);
            return nullptr;
    }
    return target ? EndAt(StartAt(target, word), parser.Previous()) : nullptr;
}

// One clause: a target or a parenthesised group, then the attribute
// list that applies to it.
CpliFactorisedDefault* EatDefaultItem(PliParser& parser) {
    auto* item = new CpliFactorisedDefault();
    const lex first = parser.Next();
    StartAt(item, first);
    if (first.kind == ltLParen) {
        CSequence* group = EatList(parser, EatDefaultItem, ltComma, true);
        if (!group) return nullptr;
        const lex close = parser.Next();
        if (close.kind != ltRParen) {
            SyntaxError(close.start, 5698, close.text);
            SkipToCloseParen(parser);
            return nullptr;
        }
        item->SetSubDefaults(group);
    } else {
        parser.Unget(first);
        CpliTarget* target = EatDefaultTarget(parser);
        if (!target) return nullptr;
        item->SetDefault(new NodeRef(new CpliDefault(target, new PliAttr())));
    }
    auto* attributes = new PliAttr();
    CheckDefaultAttributes(parser, *attributes);
    item->SetAttrs(attributes);
    return EndAt(item, parser.Previous());
}

// Appends the rules of `items` to `rules` in source order; each rule gets
// its own attributes, then those of every enclosing group from the
// innermost outwards. A group's rules are the ones appended while it is
// flattened, so no list is built per group.
void FlattenDefaults(const CSequence* items, CSequence& rules) {
    for (CSeqIterator it(items); it; ++it) {
        const auto* item = static_cast<const CpliFactorisedDefault*>(*it);
        NodeRef* before = rules.Last();
        if (CpliDefault* rule = item->GetDefault())
            rules.AddNext(rule);
        else
            FlattenDefaults(item->GetSubDefaults(), rules);
        const CpliAttrBase* shared = item->GetAttrs();
        if (!shared) continue;
        for (NodeRef* slot = before ? before->Next() : rules.First(); slot; slot = slot->Next()) {
            auto* rule = static_cast<CpliDefault*>(slot->Get());
            const Pos at(rule->GetTarget()->NodeStart());
            CheckAttributeConflicts(*static_cast<PliAttr*>(rule->GetAttrs()), shared, shared->mask, &at, true);
        }
    }
}

// The newest rule comes first: later statements, and later rules of one
// statement, are tried before earlier ones.
void RegisterDefaultRule(CpliDefault* rule) { CurrentDefaultRules().Push(rule); }

}  // namespace

CpliStatement* EatDefault(PliParser& parser, const lex& keyword) {
    // Only a target may open the list; anything else is no DEFAULT statement.
    const lex first = parser.Next();
    parser.Unget(first);
    const int word = StatementKeyword(first);
    if (word != kwRANGE && word != kwDESCRIPTORS) return nullptr;

    CSequence* written = EatList(parser, EatDefaultItem, ltComma, true);
    if (!written) return nullptr;
    const lex end = parser.Next();
    if (end.kind != ltSemicolon) {
        SyntaxError(end.start, 5699, end.text);
        SkipToSemicolon(parser);
        return nullptr;
    }

    auto* statement = new CpliDefaultStatement();
    auto* form = EndAt(StartAt(new CpliDefaultProsynthesis(), keyword), end);
    form->SetSubDefaults(written);
    form->KeyDft = statement->KeyDft = MarkOf(keyword);
    form->Semicolon = statement->Semicolon = MarkOf(end);
    statement->SetProsynthesis(new NodeRef(form));

    auto* rules = new CSequence();
    FlattenDefaults(written, *rules);
    statement->SetDefaults(rules);
    for (CSeqIterator it(rules); it; ++it) RegisterDefaultRule(static_cast<CpliDefault*>(*it));
    return statement;
}
