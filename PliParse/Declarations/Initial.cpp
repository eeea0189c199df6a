// INITIAL in its three forms: a list of values with iteration factors,
// INITIAL CALL of an entry, INITIAL TO a string kind with a list of strings.
//
// A "(" at the start of a value is a repetition factor of a string constant,
// an iteration factor, or a parenthesised expression; the first is told from
// the others by reading on speculatively and going back when no repeated
// string came of it.
#include "PliParse/Declarations/AttributeReaders.h"

#include "PliParse/Declarations/ImplicitDeclarations.h"
#include "PliParse/Diagnostics.h"
#include "PliParse/Expressions.h"
#include "PliParse/Keywords.h"
#include "PliParse/NodeMarks.h"
#include "PliParse/PliParser.h"
#include "VAZ/Common/PLIConfiguration.h"

namespace {

constexpr int kIterationNotClosed = 5691;
constexpr int kNoCalledEntry = 5744;
constexpr int kNoInitialForm = 5749;
constexpr int kNotInitialToKind = 5937;
constexpr int kNotInitialToString = 5938;

bool Is(const CNode* node, int mark) { return node && node->IsKindOf(mark); }

// A repeated string constant written from `open` on, or null with the read
// position again just after `open`.
CpliExpr* TryRepeatedString(PliParser& parser, const lex& open) {
    OpenDiagnosticScope();
    parser.Unget(open);
    const int start = parser.GetPosition();
    CpliExpr* e = EatExpressionOrAsterisk(parser);
    if (Is(e, CpliDupStr::ClassMark())) {
        CloseDiagnosticScope();
        return e;
    }
    ResetDiagnosticScope();
    CloseDiagnosticScope();
    parser.SetPosition(start);
    parser.SkipToken();
    return nullptr;
}

// An iterated item or list: from the factor's first token to the last token read.
CpliDuplicate* Duplicate(PliParser& parser, CSequence* items, CpliExpr* count, const lex& first) {
    auto* duplicate = StartAt(new CpliDuplicate(items, count), first);
    return EndAt(duplicate, parser.Previous());
}

CSequence* EatInitialItems(PliParser& parser) { return EatList(parser, EatInitialItem, ltComma, true); }

// After "(" factor ")": what the factor repeats.
CpliExpr* EatIterated(PliParser& parser, CpliExpr* factor, const lex& first) {
    const lex next = parser.Next();
    if (next.kind == ltLParen) {
        if (CpliExpr* repeated = TryRepeatedString(parser, next))
            return Duplicate(parser, new CSequence(repeated), factor, first);
        CSequence* inner = EatInitialItems(parser);
        if (!inner) return nullptr;
        CpliDuplicate* duplicate = Duplicate(parser, inner, factor, first);
        const lex close = parser.Next();
        if (close.kind != ltRParen) {
            SyntaxError(close.start, kIterationNotClosed, close.text);
            return nullptr;
        }
        return duplicate;
    }
    parser.Unget(next);
    // Nothing that reads as a value after it: "(expression)" is a value itself.
    const int start = parser.GetPosition();
    OpenDiagnosticScope();
    CpliExpr* item = EatExpressionOrAsterisk(parser);
    if (!item) {
        parser.SetPosition(start);
        ResetDiagnosticScope();
        CloseDiagnosticScope();
        return factor;
    }
    CloseDiagnosticScope();
    return Duplicate(parser, new CSequence(item), factor, first);
}

CpliExpr* EatInitialToItem(PliParser& parser) {
    CpliExpr* e = EatExpression(parser);
    if (!e) return nullptr;
    const CpliExpr* inner = Is(e, CpliDupStr::ClassMark()) ? static_cast<CpliDupStr*>(e)->GetItem() : e;
    if (Is(inner, CpliConst::ClassMark()) && Is(inner->ExprType.Get(), CpliString::ClassMark())) return e;
    SyntaxErrorAt(inner->NodeStart(), kNotInitialToString, AttrRepr(aINITIAL_TO));
    return nullptr;
}

CSequence* EatInitialToList(PliParser& parser) { return EatList(parser, EatInitialToItem, ltComma, true); }

// The contextual declaration of an INITIAL CALL entry: a builtin unless the
// dialect calls external entries this way.
void RegisterInitialCallEntry(CpliIdentifier* entry) {
    RegisterUndeclaredCallee(entry);
}

// INITIAL CALL entry [ ( arguments ) ]
bool EatInitialCall(PliParser& parser, PliAttr& set, const lex& keyword, const lex& call) {
    const lex name = parser.Next();
    if (name.kind != ltIdent) {
        SyntaxError(name.start, kNoCalledEntry, AttrRepr(aINITIAL_CALL), name.text);
        return false;
    }
    auto* entry = FromToken(new CpliIdentifier(name.text), name);
    entry->Key = MarkOf(name);
    const lex open = parser.Next();
    CpliCall* node = nullptr;
    if (open.kind == ltLParen) {
        CSequence* arguments = EatArgumentList(parser, false);
        if (!arguments) return false;
        node = new CpliCall(entry, arguments);
        node->EntryName = MarkOf(call);
        node->Bracket = MarkOf(open);
    } else {
        parser.Unget(open);
        node = new CpliCall(entry, new CSequence());
    }
    RegisterInitialCallEntry(entry);
    // The call is written from the entry's name on.
    StartAt(node, name);
    EndAt(node, parser.Previous());
    set.SetInitialCall(node);
    AddKeyword(set, keyword, aINITIAL_CALL);
    return true;
}

// The string kind of INITIAL TO: VARYINGZ, VARYING or NONVARYING.
bool EatInitialToKind(PliParser& parser, PliAttr& set) {
    const lex kind = parser.Next();
    Attr a = aNONE;
    if (kind.kind == ltIdent) {
        a = LookupAttributeKeyword(kind.text);
        if (a == aNONE) a = LookupAttributeAbbreviation(kind.text);
    }
    switch (a) {
        case aVARYINGZ: set.Setinitialto(CpliAttrBase::iVARYINGZ); return true;
        case aVARYING: set.Setinitialto(CpliAttrBase::iVARYING); return true;
        case aNONVARYING: set.Setinitialto(CpliAttrBase::iNONVARYING); return true;
        default:
            SyntaxError(kind.start, kNotInitialToKind, AttrRepr(aINITIAL_TO), kind.text);
            return false;
    }
}

// INITIAL TO ( kind ) ( string, ... )
bool EatInitialTo(PliParser& parser, PliAttr& set, const lex& keyword, const lex& to) {
    if (!ExpectAttributeOpen(parser, aINITIAL_TO) || !EatInitialToKind(parser, set) ||
        !ExpectAttributeClose(parser, aINITIAL_TO))
        return false;
    CSequence* strings = EatAttributeArgument(parser, EatInitialToList, aINITIAL_TO);
    if (!strings) return false;
    set.SetInitial(strings);
    // The keyword is both words, so that a copy of its source keeps TO.
    lex both = keyword;
    both.stop = to.stop;
    AddKeyword(set, both, aINITIAL_TO);
    return true;
}

// INITIAL ( item, ... )
bool EatInitialList(PliParser& parser, PliAttr& set, const lex& keyword) {
    CSequence* items = EatInitialItems(parser);
    if (!items || !ExpectAttributeClose(parser, aINITIAL)) return false;
    set.SetInitial(items);
    AddKeyword(set, keyword, aINITIAL);
    return true;
}

}  // namespace

bool EatInitial(PliParser& parser, PliAttr& set, const lex& keyword) {
    const lex form = parser.Next();
    if (form.kind == ltLParen) return EatInitialList(parser, set, keyword);
    if (form.kind == ltIdent) {
        switch (StatementKeyword(form)) {
            case kwCALL: return EatInitialCall(parser, set, keyword, form);
            case kwTO: return EatInitialTo(parser, set, keyword, form);
            default: break;
        }
    }
    SyntaxError(form.start, kNoInitialForm, AttrRepr(aINITIAL), form.text);
    return false;
}

CpliExpr* EatInitialItem(PliParser& parser) {
    const lex open = parser.Next();
    if (open.kind != ltLParen) {
        parser.Unget(open);
        return EatExpressionOrAsterisk(parser);
    }
    const lex first = parser.Next();
    parser.Unget(first);
    if (CpliExpr* repeated = TryRepeatedString(parser, open)) return repeated;
    CpliExpr* factor = EatExpressionOrAsterisk(parser);
    if (!factor) return nullptr;
    const lex close = parser.Next();
    if (close.kind != ltRParen) {
        SyntaxError(close.start, kIterationNotClosed, close.text);
        return nullptr;
    }
    return EatIterated(parser, factor, first);
}
