// ALLOCATE and FREE, and one bound of a dimension or extent with its
// optional REFER.
#include "PliParse/Conditions.h"
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"

#include <vector>

namespace {

constexpr int kReferWithoutParen = 5673;
constexpr int kReferNotClosed = 5675;
constexpr int kFreeNoSemicolon = 5735;
constexpr int kAllocateBadSeparator = 5780;
constexpr int kZeroLevel = 5794;
constexpr int kNoEnclosingItem = 5796;
constexpr int kFreeNotIdentifier = 5812;

// An allocation item with a level that may still receive nested items, and
// the slot that holds it (null for an item placed nowhere).
struct OpenItem {
    CpliAllocateNode* item;
    NodeRef* slot;
};

// The level number in front of an item, when there is one: the item becomes a
// structure member and closes the open items of its level and deeper. An
// item without one ends every open structure. False (after 5794) for 0.
bool EatAllocateLevel(PliParser& parser, CpliAllocateNode* item, PliAttr& set, std::vector<OpenItem>& open) {
    const lex token = parser.Next();
    if (token.kind != ltDecFixed) {
        open.clear();
        parser.Unget(token);
        return true;
    }
    const int level = EatIntegerConst(token);
    if (level <= 0) {
        SyntaxError(token.start, kZeroLevel, token.text);
        return false;
    }
    item->level = unsigned(level);
    item->Level = MarkOf(token);
    StartAt(item, token);
    set.AddAttribute(synm_field_declaration, nullptr);
    while (!open.empty() && open.back().item->level >= item->level) open.pop_back();
    return true;
}

// Nests the item in the innermost open item, or puts it at top level; a
// member with no structure around it is reported and placed nowhere.
void PlaceAllocateItem(CpliAllocateNode* item, CSequence& top, std::vector<OpenItem>& open) {
    NodeRef* slot = nullptr;
    if (!open.empty()) {
        const OpenItem& parent = open.back();
        slot = parent.item->GetSubAllocates()->AddNext(item);
        item->SetParent(parent.slot);
    } else if (item->level <= 1) {
        slot = top.AddNext(item);
    } else {
        SyntaxErrorAt(item->Level.Start(), kNoEnclosingItem);
    }
    if (item->level != 0) open.push_back({item, slot});
}

// One ALLOCATE item: [level] name attributes.
CpliAllocateNode* EatAllocateItem(PliParser& parser, CSequence& top, std::vector<OpenItem>& open) {
    auto* item = new CpliAllocateNode();
    auto* set = new PliAttr();
    if (!EatAllocateLevel(parser, item, *set, open)) return nullptr;
    PlaceAllocateItem(item, top, open);

    CpliIdentifier* name = EatIdentifier(parser);
    if (!name) return nullptr;
    item->SetVar(name);
    if (item->level == 0) CopyStart(item, name);

    CheckAllocateAttributes(parser, *set);
    if (set->Is(aIN)) item->SetArea(set->GetIn());
    if (set->Is(aSET)) item->SetLocator(set->GetSet());
    set->AddAttribute(aALLOCATE, nullptr);
    item->SetConstructor(set->MakeConstructor());
    return EndAt(item, parser.Previous());
}

// One FREE item: reference [IN (area)]. The area is declared AREA from this
// use unless declared otherwise.
CpliFreeNode* EatFreeItem(PliParser& parser) {
    if (!parser.NextIs(ltIdent)) {
        const lex token = parser.Next();
        SyntaxError(token.start, kFreeNotIdentifier, token.text);
        parser.Unget(token);
    }
    CpliExpr* variable = EatPrimary(parser);
    if (!variable) return nullptr;
    auto* item = new CpliFreeNode();
    item->SetVar(variable);
    CopyStart(item, variable);
    const lex word = parser.Next();
    if (StatementKeyword(word) != kwIN) {
        parser.Unget(word);
        return EndAt(item, parser.Previous());
    }
    CpliExpr* area = EatParenthesisedList(parser, EatPrimary, "IN");
    if (!area) return nullptr;
    item->SetArea(area);
    RegisterContextualUse(area, {aAREA});
    return EndAt(item, parser.Previous());
}

}  // namespace

CpliStatement* EatAllocate(PliParser& parser, const lex& keyword) {
    auto* top = new CSequence();
    std::vector<OpenItem> open;
    for (;;) {
        if (!EatAllocateItem(parser, *top, open)) return nullptr;
        const lex separator = parser.Next();
        if (separator.kind == ltSemicolon) break;
        if (separator.kind != ltComma) {
            SyntaxError(separator.start, kAllocateBadSeparator, "ALLOCATE", separator.text);
            return nullptr;
        }
    }
    auto* statement = StartAt(new CpliAllocate(), keyword);
    statement->Key = MarkOf(keyword);
    statement->SetAllocates(top);
    return statement;
}

CpliStatement* EatFree(PliParser& parser, const lex& keyword) {
    auto* frees = new CSequence();
    for (;;) {
        CpliFreeNode* item = EatFreeItem(parser);
        if (!item) return nullptr;
        frees->AddNext(item);
        const lex separator = parser.Next();
        if (separator.kind == ltComma) continue;
        if (separator.kind != ltSemicolon) {
            SyntaxError(separator.start, kFreeNoSemicolon, separator.text);
            return nullptr;
        }
        break;
    }
    auto* statement = StartAt(new CpliFree(), keyword);
    statement->Key = MarkOf(keyword);
    statement->SetFrees(frees);
    return statement;
}

CpliBound* EatBound(PliParser& parser) {
    CpliExpr* expression = EatExpressionOrAsterisk(parser);
    if (!expression) return nullptr;
    auto* bound = new CpliBound(expression, nullptr);
    CopyStart(bound, expression);
    CopyEnd(bound, expression);
    lex token = parser.Next();
    if (StatementKeyword(token) != kwREFER) {
        parser.Unget(token);
        return bound;
    }
    bound->Refer = MarkOf(token);
    token = parser.Next();
    if (token.kind != ltLParen) {
        SyntaxError(token.start, kReferWithoutParen, token.text);
        SkipToCloseParen(parser);
        return bound;
    }
    CpliExpr* referTo = EatExpression(parser);
    if (!referTo) {
        SkipToCloseParen(parser);
        return nullptr;
    }
    bound->SetReferTo(referTo);
    token = parser.Next();
    if (token.kind != ltRParen) {
        SyntaxError(token.start, kReferNotClosed, token.text);
        SkipToCloseParen(parser);
    }
    return EndAt(bound, token);
}
