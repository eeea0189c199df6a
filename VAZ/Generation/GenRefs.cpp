// Generators of the references: declared names (variables, type references),
// qualifications, slices, unary operators, type names and structure casts.
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Nodes/GeneratedGen.h"
#include "VAZ/Nodes/OperatorNames.h"

#include <algorithm>

namespace {

CpliDeclare* LinkedDeclare(NodeRef* link) { return link ? NodeIf<CpliDeclare>(link->Get()) : nullptr; }

// A name as a keyword, its shift codes rebuilt around its double-byte runs.
// Most names hold neither and are written as they stand, not copied.
void NameKeyword(GenSink& g, const NodeText& name, const KeyLex& key) {
    const std::u16string_view text = name.view();
    const bool plain = std::none_of(text.begin(), text.end(), [](char16_t c) {
        return c == String::SO || c == String::SI || (c >= 0x1100 && IsDoubleByte(c));  // none lie lower
    });
    if (plain) return g.Keyword(name, key);
    String balanced = name.ToString();
    balanced.RepairSOSIBalance(false);
    g.Keyword(balanced, key);
}

// A reference writes its declaration's name. A declaration renamed by a
// transformation marks its name changed, and every reference takes the mark
// over (for good), so that the new name is written in its place. A
// declaration the parser made from a name's use marks no rename: a header
// written for the repository marked every reference to an undeclared SYSIN
// changed in the saved model. Without a declaration there is no name: the
// placeholder stands for it.
void DeclaredName(GenSink& g, PackedKey& key, CpliDeclare* declare) {
    if (!declare) return g.Placeholder();
    if (MarksARename(declare->Ident)) key.SetChanged(true);
    NameKeyword(g, declare->Repr, key);
}

// The first declaration of a DEFINE node.
CpliDeclare* DefinedDeclare(NodeRef* link) {
    auto* define = link ? NodeIf<CpliDefineNode>(link->Get()) : nullptr;
    CSequence* declares = define ? AsSequence(define->Declares.Get()) : nullptr;
    NodeRef* first = declares ? declares->First() : nullptr;
    return first ? NodeIf<CpliDeclare>(first->Get()) : nullptr;
}

// First part, the point, second part: the point is written with or without
// its parts. Parentheses written around the reference are kept (around an
// argument they make a dummy).
void Qualification(GenSink& g, CpliExpr& n, CNode* first, const KeyLex& point, CNode* second) {
    g.Begin(ConstrLevel::Phrase, n);
    g.KeywordIfPresent(u"(", n.GetLp());
    g.Direct(ToCpliExpr(first));
    g.Keyword(u".", point);
    g.Direct(ToCpliExpr(second));
    g.KeywordIfPresent(u")", n.GetRp());
    g.End();
}

}  // namespace

void DescribeCpliVar(GenSink& g, CpliVar& n) {
    g.Begin(ConstrLevel::Phrase, n);
    g.KeywordIfPresent(u"(", n.GetLp());
    DeclaredName(g, n.Key, LinkedDeclare(n.Declare));
    g.KeywordIfPresent(u")", n.GetRp());
    g.End();
}

void DescribeCpliVarNode(GenSink& g, CpliVarNode& n) {
    g.Begin(ConstrLevel::Phrase, n);
    DeclaredName(g, n.Key, LinkedDeclare(n.Declare));
    g.End();
}

void DescribeCpliTypeRef(GenSink& g, CpliTypeRef& n) { DeclaredName(g, n.Key, DefinedDeclare(n.Define)); }

void DescribeCpliTypeName(GenSink& g, CpliTypeName& n) { NameKeyword(g, n.Repr, n.Key); }

// The structure is written first, though the field is stored first.
void DescribeCpliOf(GenSink& g, CpliOf& n) { Qualification(g, n, n.Struct.Get(), n.Of, n.Field.Get()); }

void DescribeCpliRoughOf(GenSink& g, CpliRoughOf& n) {
    Qualification(g, n, n.LeftPart.Get(), n.Key, n.RightPart.Get());
}

// The brackets come only when a subscript holds a node; omitted ones are
// left out. Parentheses written around the reference are kept.
void DescribeCpliSlice(GenSink& g, CpliSlice& n) {
    g.Begin(ConstrLevel::Phrase, n);
    g.KeywordIfPresent(u"(", n.GetLp());
    g.Direct(ToCpliExpr(n.Value.Get()));
    CSequence* arguments = AsSequence(n.Arguments.Get());
    if (LiveCount(arguments) > 0) {
        g.Keyword(u"(", n.Bracket);
        g.List(arguments, ListItems::Exprs, Omitted::Skipped);
        g.Text(u")");
    }
    g.KeywordIfPresent(u")", n.GetRp());
    g.End();
}

namespace {

// The operator level an operand is read at when written without brackets of
// its own (casts are not written); 0 for an operand that is no operation.
int BareOperandLevel(CNode* operand) {
    while (auto* cast = NodeIf<CpliCast>(operand)) operand = cast->GetSource();
    auto* expression = NodeIf<CpliExpr>(operand);
    if (!expression || expression->GetLp().Present()) return 0;
    if (auto* binary = NodeIf<CpliBinaryOp>(expression)) return BinaryOperatorLevel(binary->Operation);
    if (NodeIf<CpliUnaryOp>(expression)) return kPrefixOperatorLevel;
    return 0;
}

// Whether an operand of an operation of `level` needs brackets to be read as
// that operand: a looser one always; one of the same level on the side its
// level does not group from ("**" and the prefix operators group from the
// right, the others from the left).
bool NeedsBrackets(CNode* operand, int level, bool left) {
    const int own = BareOperandLevel(operand);
    if (own != level) return own > level;
    return left == (level == kPrefixOperatorLevel);
}

// An operand, bracketed when a tree made without source brackets needs them.
void Operand(GenSink& g, CNode* operand, int level, bool left) {
    const bool brackets = NeedsBrackets(operand, level, left);
    if (brackets) g.Text(u"(");
    g.Direct(ToCpliExpr(operand));
    if (brackets) g.Text(u")");
}

}  // namespace

void DescribeCpliBinaryOp(GenSink& g, CpliBinaryOp& n) {
    const int level = BinaryOperatorLevel(n.Operation);
    g.Begin(ConstrLevel::Phrase, n);
    g.KeywordIfPresent(u"(", n.GetLp());
    Operand(g, n.Left.Get(), level, true);
    g.Keyword(n.GetName(), n.Op);
    Operand(g, n.Right.Get(), level, false);
    g.KeywordIfPresent(u")", n.GetRp());
    g.End();
}

// Source brackets are kept; an operand built without them is bracketed
// where the grouping needs it.
void DescribeCpliUnaryOp(GenSink& g, CpliUnaryOp& n) {
    g.Begin(ConstrLevel::Phrase, n);
    g.KeywordIfPresent(u"(", n.GetLp());
    g.Keyword(n.GetName(), n.Op);
    Operand(g, n.Operand.Get(), kPrefixOperatorLevel, false);
    g.KeywordIfPresent(u")", n.GetRp());
    g.End();
}

// The cast writes its source only: the fields follow from the target type.
void DescribeCpliStructureCast(GenSink& g, CpliStructureCast& n) { g.Direct(ToCpliExpr(n.Source.Get())); }
