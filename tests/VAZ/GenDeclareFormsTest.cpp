// Generators of the factorised DECLARE and DEFAULT items, DEFINE and DEFINE
// STRUCTURE, dimensions, DEFINED and iSUB.
#include "GenRecordSupport.h"

namespace {

using namespace gentest;
const std::string P = PlaceholderText();

using GenDeclareFormsTest = NodeTest;

CpliFactorisedDeclare* Item(const char16_t* name) {
    auto* item = new CpliFactorisedDeclare();
    item->SetDeclare(new NodeRef(new CpliControlDeclare(name)));
    return item;
}

// DCL 2 (A, B) FIXED: the written form shares the attributes.
TEST_F(GenDeclareFormsTest, FactorisedDeclarations) {
    CpliFactorisedDeclare group;
    group.level = 2;
    group.SetSubDeclares(Seq({Item(u"A"), nullptr, Item(u"B")}));
    group.SetAttrs(new CpliAttrBase());
    EXPECT_EQ(Text(group), "<2 2 +( A , B ) " + P + " >");
    EXPECT_EQ(Header(group), " 2 (  A ,  B )  " + P);

    // The name as stored (unrepaired), at its own token; "(*)" after it.
    CpliFactorisedDeclare* star = Item(u"X");
    static_cast<CpliDeclare*>(star->Declare->Get())->Ident = At(1, 4);
    star->Aster = At(1, 6);
    EXPECT_EQ(Text(*star), "=X ( =* )");  // no level: no construct
    EXPECT_EQ(Header(*star), " X ( * )");

    // Brackets need a node in the list, even an empty list; none without one.
    CpliFactorisedDeclare emptyLists;
    emptyLists.SetSubDeclares(Seq({new CSequence()}));
    EXPECT_EQ(Text(emptyLists), "+( )");
    CpliFactorisedDeclare noItems;
    noItems.SetSubDeclares(Seq({nullptr}));
    EXPECT_EQ(Text(noItems), "");
}

TEST_F(GenDeclareFormsTest, FactorisedDefaults) {
    auto spec = [] {
        auto* item = new CpliFactorisedDefault();
        item->SetDefault(new NodeRef(new CpliDefault(new CpliTarget(), new CpliAttrBase())));
        return item;
    };
    CpliFactorisedDefault one;
    one.SetDefault(new NodeRef(new CpliDefault(new CpliTarget(), new CpliAttrBase())));
    one.SetAttrs(new CpliAttrBase());
    EXPECT_EQ(Text(one), P + " " + P);  // the specification's own attributes are not written

    CpliFactorisedDefault list;
    list.SetSubDefaults(Seq({spec(), spec()}));
    list.SetAttrs(new CpliAttrBase());
    EXPECT_EQ(Text(list), "+( " + P + " , " + P + " ) " + P);
    EXPECT_EQ(Header(list), " (   " + P + " ,   " + P + " )  " + P);
}

TEST_F(GenDeclareFormsTest, DefineStatement) {
    CpliDefineStatement define;
    define.Key = At(1, 0);
    EXPECT_EQ(Text(define), "<2 =DEFINE ; >");
    EXPECT_EQ(Header(define), " DEFINE");

    auto* structure = new CpliDefineStructure();
    structure->SetDeclares(Seq({Id(u"T")}));  // the structure's declaration writes itself
    define.SetDefineNode(structure);
    define.SetLabelMarks(Seq({Label(u"D")}));
    EXPECT_EQ(Text(define), "<2 <1 D : > =DEFINE STRUCTURE <1 T > ; >");
    EXPECT_EQ(Header(define), "  D : DEFINE  STRUCTURE");

    define.SetProsynthesis(new NodeRef(new CpliProsynthesis()));
    EXPECT_EQ(Text(define), "");
}

TEST_F(GenDeclareFormsTest, DimensionsDefinedAndISub) {
    CpliDimension star;
    EXPECT_EQ(Text(star), "<1 * >");
    EXPECT_EQ(Header(star), " *");
    CpliDimension upper(nullptr, new CpliBound());
    EXPECT_EQ(Text(upper), "<1 " + P + " >");
    CpliDimension both(new CpliBound(), new CpliBound());
    both.Colon = At(1, 3);
    EXPECT_EQ(Text(both), "<1 " + P + " =: " + P + " >");
    EXPECT_EQ(Header(both), "  " + P + " :  " + P);
    CpliDimension lower(new CpliBound(), nullptr);
    EXPECT_EQ(Text(lower), "<1 " + P + " : >");

    CpliDefined defined(Id(u"A"));
    EXPECT_EQ(Text(defined), "<1 A >");
    defined.SetPosition(Id(u"B"));
    EXPECT_EQ(Text(defined), "<1 A > POSITION ( <1 B > )");
    EXPECT_EQ(Header(defined), " A POSITION ( B )");

    CpliISub sub;
    sub.i = 2;
    EXPECT_EQ(Text(sub), "<1 2SUB >");
    EXPECT_EQ(Header(sub), " 2SUB");
    sub.i = -3;
    sub.Key = At(1, 1);
    EXPECT_EQ(Text(sub), "<1 =-3SUB >");
}

}  // namespace
