// Generators of the factorised DECLARE and DEFAULT items, DEFINE and DEFINE
// STRUCTURE, dimensions, DEFINED and iSUB.
#include "GenRecordSupport.h"

namespace {

using namespace gentest;

using GenDeclareFormsTest = NodeTest;

// The attribute sets, targets and bounds belong to the other class group:
// what they write is taken from their own generators.
template <class T>
std::string TextOf() {
    T node;
    return Text(node);
}
template <class T>
std::string HeaderOf() {
    T node;
    return Header(node);
}

// The words of a log, empty ones left out.
std::string Words(std::initializer_list<std::string> words) {
    std::string log;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        if (!log.empty()) log += ' ';
        log += word;
    }
    return log;
}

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
    EXPECT_EQ(Text(group), Words({"<2 2 +( A , B )", TextOf<CpliAttrBase>(), ">"}));
    EXPECT_EQ(Header(group), " 2 (  A ,  B ) " + HeaderOf<CpliAttrBase>());

    // The name as stored (unrepaired), at its own token; "(*)" after it.
    CpliFactorisedDeclare* star = Item(u"X");
    static_cast<CpliDeclare*>(star->Declare->Get())->Ident = At(1, 4);
    star->SetAster(At(1, 6));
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
    const std::string target = TextOf<CpliTarget>(), attrs = TextOf<CpliAttrBase>();
    // The DEFAULT item's own attributes are not written.
    EXPECT_EQ(Text(one), Words({target, attrs}));

    CpliFactorisedDefault list;
    list.SetSubDefaults(Seq({spec(), spec()}));
    list.SetAttrs(new CpliAttrBase());
    EXPECT_EQ(Text(list), Words({"+(", target, ",", target, ")", attrs}));
    const std::string item = "  " + HeaderOf<CpliTarget>();
    EXPECT_EQ(Header(list), " (" + item + " ," + item + " ) " + HeaderOf<CpliAttrBase>());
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
    const std::string bound = TextOf<CpliBound>(), boundHeader = " " + HeaderOf<CpliBound>();
    CpliDimension upper(nullptr, new CpliBound());
    EXPECT_EQ(Text(upper), Words({"<1", bound, ">"}));
    CpliDimension both(new CpliBound(), new CpliBound());
    both.Colon = At(1, 3);
    EXPECT_EQ(Text(both), Words({"<1", bound, "=:", bound, ">"}));
    EXPECT_EQ(Header(both), boundHeader + " :" + boundHeader);
    CpliDimension lower(new CpliBound(), nullptr);
    EXPECT_EQ(Text(lower), Words({"<1", bound, ":", ">"}));

    CpliDefined defined(Id(u"A"));
    EXPECT_EQ(Text(defined), "<1 A >");
    // Its POSITION is written by the declaration, after the brackets.
    defined.SetPosition(Id(u"B"));
    EXPECT_EQ(Text(defined), "<1 A >");

    CpliISub sub;
    sub.i = 2;
    EXPECT_EQ(Text(sub), "<1 2SUB >");
    EXPECT_EQ(Header(sub), " 2SUB");
    sub.i = -3;
    sub.Key = At(1, 1);
    EXPECT_EQ(Text(sub), "<1 =-3SUB >");
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(GenDeclareFormsTest, EntryGenericAndWhenConstructors) {
    CpliEntryConstructor entry;
    EXPECT_EQ(Text(entry), "<1 ENTRY >");  // no descriptors: no brackets
    entry.Parameters->AddToTail(new NodeRef(new CpliIdentNode(u"A")));
    entry.Parameters->AddToTail(new NodeRef(nullptr));
    entry.Parameters->AddToTail(new NodeRef(new CpliIdentNode(u"B")));
    entry.SetKeyReducible(At(1, 1));
    entry.Returns.Set(new CpliEvent());  // a type writes itself
    EXPECT_EQ(Text(entry), "<1 ENTRY ( <1 A > , <1 B > ) =IRREDUCIBLE >");  // RETURNS needs its keyword
    entry.KeyReturns = At(1, 2, true);
    EXPECT_EQ(Text(entry), "<1 ENTRY ( <1 A > , <1 B > ) =IRREDUCIBLE +RETURNS ( <1 EVENT > ) >");
    EXPECT_EQ(Header(entry), " ENTRY (  A ,  B ) IRREDUCIBLE RETURNS (  EVENT )");

    CpliGenericConstructor generic;
    generic.KeyGeneric = At(2, 0);
    EXPECT_EQ(Text(generic), "<1 =GENERIC >");
    CpliWhenConstructor when;
    when.Parameters->AddToTail(new NodeRef(new CpliIdentNode(u"FIXED")));
    EXPECT_EQ(Text(when), "<1 When ( <1 FIXED > ) >");
    EXPECT_EQ(Header(when), " When (  FIXED )");
}

// The common declaration part comes first (its own construct, when its
// generator exists); these check what follows it.
TEST_F(GenDeclareFormsTest, ElementaryAndFileDeclarations) {
    CpliElementaryDeclare elementary;
    elementary.Repr = u"E";
    elementary.SetTypeConstructor(new CpliGenericConstructor());
    const std::string text = Text(elementary);
    EXPECT_EQ(text.rfind("<1 ", 0), 0u) << text;
    EXPECT_TRUE(EndsWith(text, "<1 GENERIC > >")) << text;
    EXPECT_TRUE(EndsWith(Header(elementary), "  GENERIC")) << Header(elementary);

    CpliFileDeclare file(u"F");
    auto* descr = new CpliFileDescr();
    descr->print = true;
    file.SetDescr(descr);
    file.SetTypeConstructor(new CpliGenericConstructor());  // not written
    EXPECT_TRUE(EndsWith(Text(file), "+FILE <1 PRINT >")) << Text(file);
    EXPECT_EQ(Text(file).find("GENERIC"), std::string::npos);
    EXPECT_TRUE(EndsWith(Header(file), " FILE  PRINT")) << Header(file);
}

}  // namespace
