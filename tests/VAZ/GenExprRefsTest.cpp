// Generators of names, constants, locator and handle references, repetition
// factors, the type nodes with an attribute of their own, and DELAY, DETACH
// and FREE.
#include "GenRecordSupport.h"

namespace {

using namespace gentest;
// Compares the recorded text and the header string of small hand-built nodes. In the log a bare
// word came without a source token, "=" marks one with an unchanged token and "+" a changed one,
// while "<1" and ">" enclose a construct. A header has no such marks and starts each part with a
// space. P is the placeholder expected where a class or a broken node has nothing to write.
const std::string P = PlaceholderText();

using GenExprRefsTest = NodeTest;

TEST_F(GenExprRefsTest, NamesByTheirKey) {
    struct Case {
        bool present, changed;
        const char* text;
    };
    for (const Case& c : {Case{false, true, "<1 N >"}, Case{true, false, "<1 =N >"}, Case{true, true, "<1 +N >"}}) {
        CpliIdentifier id(u"N");
        CpliIdentNode node(u"N");
        if (c.present) id.Key = node.Key = At(1, 2, c.changed);
        EXPECT_EQ(Text(id), c.text);
        EXPECT_EQ(Text(node), c.text);
        EXPECT_EQ(Header(id), " N");
    }
    CpliExprProsynthesis written(Id(u"A"));
    EXPECT_EQ(Text(written), "<1 A >");
    // Two spaces: one from the wrapper, one from the name's own header " A".
    EXPECT_EQ(Header(written), "  A");
    CpliExprProsynthesis empty;
    EXPECT_EQ(Header(empty), "");

    CpliExpr base;
    base.AddComment(new CComment(u"c", {}, {}, true));
    EXPECT_EQ(Text(base), "\"/*c*/\" nl " + P);
    CpliFieldCast cast;
    EXPECT_EQ(Header(cast), " " + P);
}

TEST_F(GenExprRefsTest, ConstantsWriteTheirDeclarationsName) {
    auto* file = new CpliFileDeclare(u"F");
    CpliFileConst use;
    use.SetValue(file);
    use.Key = At(9, 9);  // the use's own token is not the name's
    EXPECT_EQ(Text(use), "F");
    EXPECT_EQ(Header(use), " F");
    // Text and mark both come from the declaration: Repr gives the G, and the changed Ident gives
    // the "+", although the use has a key of its own.
    file->Ident = At(1, 4, true);
    file->Repr = u"G";  // renamed: every use follows
    EXPECT_EQ(Text(use), "+G");

    CpliControlConst label(new CpliControlDeclare(u"L"));
    EXPECT_EQ(Text(label), "L");
    // Without a declaration there is no name to write, so the placeholder stands in.
    CpliControlConst orphan;  // a broken stored tree
    EXPECT_EQ(Text(orphan), P);

    const std::pair<CpliCPConst::ConstType, const char*> words[] = {
        {CpliCPConst::ctUndef, "Undef"}, {CpliCPConst::ctNonconst, "Nonconst"}, {CpliCPConst::ctAnyconst, "Anyconst"}};
    for (const auto& [type, word] : words) {
        CpliCPConst constant(type);
        EXPECT_EQ(Text(constant), word);
        EXPECT_EQ(Header(constant), std::string(" ") + word);
    }
}

TEST_F(GenExprRefsTest, LocatorsAndHandles) {
    CpliLocator locator(Id(u"P"), Id(u"X"));
    EXPECT_EQ(Text(locator), "<1 <1 P > -> <1 X > >");
    EXPECT_EQ(Header(locator), " P -> X");
    CpliHandle handle(Id(u"H"), Id(u"M"));
    handle.Handle = At(1, 1);
    // "==>" is the "=" of an unchanged token followed by the operator "=>"; the locator above has
    // no token and logs a bare "->".
    EXPECT_EQ(Text(handle), "<1 <1 H > ==> <1 M > >");
}

TEST_F(GenExprRefsTest, RepetitionFactors) {
    CpliDuplicate one(Seq({Id(u"A")}), Id(u"3"));
    one.SetNodeStart(FileCoordinate(4, 1, 2));
    RecordingOut out;
    GenerateText(one, out);
    EXPECT_EQ(out.Log(), "<1 +( <1 3 > ) <1 A > >");
    // Call 0 is the Begin, so call 1 is the opening bracket.
    EXPECT_EQ(out.Calls()[1].token.start.ToFC(), FileCoordinate(4, 1, 2));  // the node's own place
    EXPECT_EQ(Header(one), " ( 3 )  A");

    // Brackets go by the entries in the list, not by those written: two entries, one of them
    // omitted, still bracket the single B, while the one-entry list above has none.
    CpliDuplicate two(Seq({OmittedItem(Id(u"A")), Id(u"B")}), Id(u"2"));
    EXPECT_EQ(Text(two), "<1 +( <1 2 > ) ( <1 B > ) >");
    CpliDuplicate none(Seq({}), Id(u"2"));
    EXPECT_EQ(Text(none), "<1 +( <1 2 > ) >");

    // A missing factor leaves its brackets standing empty.
    CpliDupStr str(Id(u"'AB'"), nullptr);
    EXPECT_EQ(Text(str), "<1 +( ) <1 'AB' > >");

    // The two lists differ: omitted X goes together with its comma, but omitted S after DO is
    // written.
    CpliDoDuplicate repeated(Seq({Id(u"A"), OmittedItem(Id(u"X")), Id(u"B")}), Seq({OmittedItem(Id(u"S"))}));
    EXPECT_EQ(Text(repeated), "<1 +( <1 A > , <1 B > DO <1 S > ) >");
    EXPECT_EQ(Header(repeated), " (  A ,  B DO  S )");
}

TEST_F(GenExprRefsTest, TypeNodes) {
    CpliEvent event;
    event.Event = At(1, 0);
    EXPECT_EQ(Text(event), "<1 =EVENT >");
    CpliFile file;
    EXPECT_EQ(Text(file), "<1 FILE >");
    CpliFormatType format;
    format.AddComment(new CComment(u"f", {}, {}, true));
    // FORMAT and HANDLE log no construct around them, unlike EVENT and FILE.
    EXPECT_EQ(Text(format), "\"/*f*/\" nl FORMAT");
    CpliLabelType label;
    EXPECT_EQ(Header(label), " LABEL");
    CpliHandleType handle;
    EXPECT_EQ(Text(handle), "HANDLE ( )");
    handle.SetTypeName(Id(u"T"));
    EXPECT_EQ(Header(handle), " HANDLE ( T )");
    CpliDim dim;
    EXPECT_EQ(Text(dim), P);
    EXPECT_EQ(Header(dim), " " + P);
    CpliErrorType error;
    // An error type writes nothing at all, not even the placeholder.
    EXPECT_EQ(Text(error), "");
    EXPECT_EQ(Header(error), "");
}

TEST_F(GenExprRefsTest, DelayDetachAndFree) {
    CpliDelay delay;
    EXPECT_EQ(Text(delay), "<2 DELAY ( ) ; >");
    EXPECT_EQ(Header(delay), " DELAY ( )");
    CpliDetach detach;
    detach.SetThread(Id(u"T"));
    EXPECT_EQ(Text(detach), "<2 DETACH THREAD ( <1 T > ) ; >");

    auto* withArea = new CpliFreeNode();
    withArea->SetVar(Id(u"B"));
    withArea->SetArea(Id(u"Z"));
    auto* plain = new CpliFreeNode();
    plain->SetVar(Id(u"A"));
    CpliFree free;
    free.SetFrees(Seq({plain, nullptr, withArea}));
    // The null entry takes its comma with it, so two items have one separator.
    EXPECT_EQ(Text(free), "<2 FREE <1 A > , <1 B > IN ( <1 Z > ) ; >");
    // This header keeps the semicolon, which the DELAY header leaves out.
    EXPECT_EQ(Header(free), " FREE  A ,  B IN ( Z ) ;");
    free.SetProsynthesis(new NodeRef(new CpliProsynthesis()));
    // The prosynthesis replaces the whole statement; being empty, it leaves only the leading
    // space.
    EXPECT_EQ(Header(free), " ");
}

}  // namespace
