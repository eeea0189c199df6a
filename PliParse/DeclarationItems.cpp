// The items of a declaration list and the descriptor lists of ENTRY, GENERIC
// and WHEN. One pass builds two views of the text: the items as written
// (CpliFactorisedDeclare, factored lists nested) and the flat list of
// declared names (CpliElementaryDeclare), each name carrying the attributes
// of every factoring level around it, innermost winning.
#include "PliParse/Block.h"
#include "PliParse/Declarations/AttributeParsing.h"
#include "PliParse/Declarations/AttributeSets.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "PliParse/StatementParsers.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/NodeArena.h"
#include "baselib/NodeCopier.h"

namespace {

// Where the working objects of declaration lists are made while a
// DeclaredNamesArena lives; null: the current arena.
NodeArena* gNamesArena = nullptr;

// Runs `make` with the names arena current. Only allocations go inside: the
// parser may switch fibers when it reads a token, and the other fiber's
// nodes must not land here.
template <class Make>
auto InNamesArena(Make make) {
    if (!gNamesArena) return make();
    const NodeArena::Scope scope(*gNamesArena);
    return make();
}

constexpr int kZeroLevel = 5794;
constexpr int kFactoredListNotClosed = 5694;
constexpr int kLevelInsideLevel = 5816;
constexpr int kNoItemName = 5695;

PliAttr* AttrsOf(CpliElementaryDeclare* declared) { return static_cast<PliAttr*>(declared->GetAttrs()); }

// A declared name of the flat list; its text goes where the node is.
CpliElementaryDeclare* NewElementary(const String& name, const CpliFactorisedDeclare* item, const lex& nameToken) {
    return InNamesArena([&] {
        auto* declared = new CpliElementaryDeclare();
        declared->Repr = name;
        declared->LevelValue = unsigned(item->level);
        declared->Ident = MarkOf(nameToken);
        declared->Level = item->Level;
        return declared;
    });
}

void ListName(CSequence& flat, CpliElementaryDeclare* declared) {
    InNamesArena([&] { return flat.AddNext(declared); });
}

// A level number in front of an item; false (after 5794) for level 0, which
// a constant with a fraction also becomes.
bool EatLevel(PliParser& parser, lex& token, CpliFactorisedDeclare* item) {
    if (token.kind != ltDecFixed) return true;
    const int level = EatIntegerConst(token);
    if (level <= 0) {
        SyntaxError(token.start, kZeroLevel, token.text);
        return false;
    }
    item->level = level;
    item->Level = MarkOf(token);
    token = parser.Next();
    return true;
}

// "(" items ")" of a factored item; the names end up in `inner`. The
// enclosing level goes to names written without one; a name with a level of
// its own inside a leveled group is reported and keeps its level.
bool EatFactoredList(PliParser& parser, CpliFactorisedDeclare* item, CSequence& inner) {
    CSequence* items = EatDescriptor(parser, false, inner);
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kFactoredListNotClosed, close.text);
        return false;
    }
    if (item->level != 0) {
        for (CSeqIterator it(&inner); it; ++it) {
            auto* declared = static_cast<CpliElementaryDeclare*>(*it);
            if (declared->LevelValue == 0)
                declared->LevelValue = unsigned(item->level);
            else
                SyntaxError(close.start, kLevelInsideLevel, close.text);
        }
    }
    item->SetSubDeclares(items);
    return true;
}

// Hands the item's attributes to one of its names, then lists the name. A
// name without attributes of its own gets a copy (INITIAL values shared, not
// copied); otherwise the item's attributes are merged in without those that
// conflict with the name's own.
void Distribute(PliAttr& set, CpliElementaryDeclare* declared, NodeCopier& copier, CSequence& flat) {
    if (PliAttr* own = AttrsOf(declared)) {
        CheckAttributeConflicts(*own, &set, set.GetMask(), nullptr, false, true);
    } else {
        // The copy is completed into the name's declaration, which keeps its
        // values but not the set itself, unless the set names a TYPE.
        PliAttr* copy = CopySetIn(set.Is(aTYPE) ? nullptr : gNamesArena, set, copier);
        copy->SetInitial(set.GetInitial());
        declared->SetAttrs(copy);
    }
    ListName(flat, declared);
}

// The placeholder of an empty position of a descriptor list, standing in
// front of the token that follows the position. It has no source text: an
// empty extent and a name the source does not hold, so an untouched
// statement is still copied as the source wrote it.
void AppendGeneratedDescriptor(const lex& token, CSequence& result, CSequence& flat) {
    lex at = token;
    at.MakeFictive();
    auto* item = FromToken(new CpliFactorisedDeclare(), at);
    MarkGenerated(item);
    auto* declared = FromToken(NewElementary(String(u"*"), item, token), token);
    declared->Ident.SetPresent(false);
    auto* set = new PliAttr();
    set->AddAttribute(synm_asterisk_decl, nullptr);
    declared->SetAttrs(set);
    declared->Item = item;
    result.AddNext(item);
    ListName(flat, declared);
}

// Items separated by ",", where an empty position (a "," before "," or ")")
// stands for "*". Stops in front of the token that ends the list.
void EatDescriptorPositions(PliParser& parser, bool descriptorMode, CSequence& result, CSequence& flat) {
    for (;;) {
        CpliFactorisedDeclare* item = EatDeclarationItem(parser, descriptorMode, flat);
        if (!item) return;
        result.AddNext(item);
        if (!NextIsSeparator(parser, ltComma)) return;
        for (lextype kind = parser.PeekKind(); kind == ltComma || kind == ltRParen; kind = parser.PeekKind()) {
            const lex token = parser.Next();
            AppendGeneratedDescriptor(token, result, flat);
            if (kind == ltRParen) {
                parser.Unget(token);
                return;
            }
        }
    }
}

}  // namespace

DeclaredNamesArena::DeclaredNamesArena() : previous_(gNamesArena) { gNamesArena = &arena_; }
DeclaredNamesArena::~DeclaredNamesArena() { gNamesArena = previous_; }

CSequence* NewNameList() {
    return InNamesArena([] { return new CSequence(); });
}

CSequence* EatDescriptor(PliParser& parser, bool descriptorMode, CSequence& flat) {
    auto* result = new CSequence();
    for (;;) {
        CpliFactorisedDeclare* item = EatDeclarationItem(parser, descriptorMode, flat);
        if (!item) return result;
        result->AddNext(item);
        // A "," before ";" is consumed and ends the list.
        if (!NextIsSeparator(parser, ltComma) || parser.PeekKind() == ltSemicolon) return result;
    }
}

CpliFactorisedDeclare* EatDeclarationItem(PliParser& parser, bool descriptorMode, CSequence& flat) {
    const NestingGuard nesting(parser);
    if (nesting.Exceeded()) return nullptr;
    auto* item = new CpliFactorisedDeclare();
    lex token = parser.Next();
    StartAt(item, token);
    if (!EatLevel(parser, token, item)) return nullptr;

    CpliElementaryDeclare* named = nullptr;  // the item's own name, unless it is a factored list
    CSequence* inner = nullptr;
    bool nameConsumed = true;
    if (descriptorMode) {
        // A descriptor has no name or the name "*"; anything else is left to
        // the attribute list (a "(" there is a dimension).
        nameConsumed = token.kind == ltStar;
        if (!nameConsumed) parser.Unget(token);
        named = NewElementary(nameConsumed ? token.text : String(), item, token);
    } else if (token.kind == ltLParen) {
        item->SetLp(MarkOf(token));
        inner = NewNameList();
        if (!EatFactoredList(parser, item, *inner)) return nullptr;
    } else if (token.kind == ltIdent || token.kind == ltStar) {
        named = NewElementary(token.text, item, token);
    } else {
        SyntaxError(token.start, kNoItemName, token.text);
        return nullptr;
    }

    if (named) {
        CopyStart(named, item);
        // A descriptor without a name ends with its level number, or stands
        // at the token put back.
        if (nameConsumed || item->level == 0) {
            EndAt(named, token);
        } else {
            named->SetNodeEnd(item->Level.Stop());
            named->SetstopID(unsigned(item->Level.Id()));
        }
        named->Item = item;
    }

    auto* set = new PliAttr();
    if (descriptorMode && nameConsumed) set->AddAttribute(synm_asterisk_decl, nullptr);
    const bool parameter = named && item->level <= 1 && IsParameterName(token.text);
    EatAttributeList(parser, *set, parameter);

    NodeCopier copier;
    if (named) Distribute(*set, named, copier, flat);
    for (CSeqIterator it(inner); it; ++it) Distribute(*set, static_cast<CpliElementaryDeclare*>(*it), copier, flat);

    item->SetAttrs(set);
    return EndAt(item, parser.Previous());
}

CSequence* EatEntryDescriptors(PliParser& parser, CSequence& flat) {
    auto* result = new CSequence();
    bool emptyPosition = false;
    while (parser.PeekKind() == ltComma) {
        AppendGeneratedDescriptor(parser.Next(), *result, flat);
        emptyPosition = true;
    }
    if (parser.PeekKind() == ltRParen) {
        // ENTRY(,) has two empty positions, as ENTRY(X,) has two positions.
        if (emptyPosition) {
            const lex close = parser.Next();
            AppendGeneratedDescriptor(close, *result, flat);
            parser.Unget(close);
        }
        return result;
    }
    EatDescriptorPositions(parser, true, *result, flat);
    return result;
}

CSequence* EatGenericDescriptors(PliParser& parser, CSequence& flat) {
    auto* result = new CSequence();
    EatDescriptorPositions(parser, false, *result, flat);
    return result;
}

CSequence* EatWhenDescriptors(PliParser& parser, CSequence& flat) {
    auto* result = new CSequence();
    EatDescriptorPositions(parser, true, *result, flat);
    return result;
}
