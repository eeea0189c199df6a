// Generators of the references (declared names, qualifications, slices,
// unary operators) and of the record I/O statements and PUT.
#include "GenRecordSupport.h"

namespace {

using namespace gentest;

using GenRefsIoTest = NodeTest;

// A reference takes its name from the declaration but its position and changed mark from its own
// key, so both objects matter to the result.
TEST_F(GenRefsIoTest, VariableWritesItsDeclarationsName) {
    auto* declare = new CpliVarDeclare(u"TOTAL");
    declare->Ident = At(1, 9);
    CpliVar var(declare);
    var.Key = At(3, 4);
    EXPECT_EQ(Text(var), "<1 =TOTAL >");  // unchanged: the source token
    EXPECT_EQ(Header(var), " TOTAL");
    // A renamed declaration makes the reference write its new name, for good.
    declare->Ident.SetChanged(true);
    // The new name and the changed mark on the declaration are set together; the reference then
    // writes SUM as a changed token.
    declare->Repr = u"SUM";
    EXPECT_EQ(Text(var), "<1 +SUM >");
    // Taking the mark back from the declaration shows that generating the text stored it in the
    // reference's own key, so writing a node can alter it.
    declare->Ident.SetChanged(false);
    EXPECT_TRUE(var.Key.Changed());
    // The brackets belong to the reference itself and are written around the name, here the
    // renamed SUM.
    var.SetLp(At(3, 3));
    var.SetRp(At(3, 9));
    EXPECT_EQ(Header(var), " ( SUM )");

    CpliVar orphan;  // no declaration, no name
    EXPECT_EQ(Text(orphan), "<1 " + PlaceholderText() + " >");
}

// A name's shift codes are rebuilt around its double-byte runs, whether the
// name needed it or not; a plain name is written as it stands.
TEST_F(GenRefsIoTest, ReferencesWriteTheirNameWithBalancedShiftCodes) {
    struct Case {
        const char16_t* name;
        const char16_t* written;
    };
    // A shift code with no double-byte run beside it is dropped, a bare run gains the pair, and a
    // balanced name comes out as it went in. The literal before B is split because a hex escape
    // would otherwise take the B as another digit.
    for (const Case& c : {Case{u"TOTAL", u"TOTAL"}, Case{u"A\x0e", u"A"}, Case{u"\x0e" u"B\x0f", u"B"},
                          Case{u"X\u4e00", u"X\x0e\u4e00\x0f"}, Case{u"\x0e\u4e00\x0f", u"\x0e\u4e00\x0f"}}) {
        auto* declare = new CpliVarDeclare(c.name);
        CpliVar var(declare);
        // A type name holds its text directly, without a declaration, and must still give the same
        // result as the variable.
        CpliTypeName type;
        type.Repr = c.name;
        const std::string expected = std::string(" ") + String(c.written).ToConstChar();
        EXPECT_EQ(Header(var), expected);
        EXPECT_EQ(Header(type), expected);
    }
}

TEST_F(GenRefsIoTest, QualificationsSlicesAndUnaryOperators) {
    CpliOf of;
    of.SetField(Id(u"F"));
    of.SetStruct(Id(u"S"));  // stored second, written first
    EXPECT_EQ(Text(of), "<1 <1 S > . <1 F > >");
    EXPECT_EQ(Header(of), " S . F");

    CpliRoughOf rough;
    // With only a right part the point comes first and nothing stands for the missing left side.
    rough.SetRightPart(Id(u"B"));
    EXPECT_EQ(Text(rough), "<1 . <1 B > >");

    CpliSlice slice;
    slice.SetValue(Id(u"A"));
    // A list holding only a null counts as having no arguments, so even the brackets are left out.
    slice.SetArguments(Seq({nullptr}));
    EXPECT_EQ(Text(slice), "<1 <1 A > >");
    slice.SetArguments(Seq({Id(u"I"), OmittedItem(Id(u"J")), Id(u"K")}));
    EXPECT_EQ(Text(slice), "<1 <1 A > ( <1 I > , <1 K > ) >");
    EXPECT_EQ(Header(slice), " A (  I ,  K )");

    CpliUnaryOp minus(CpliUnaryOp::Minus, Id(u"X"));
    EXPECT_EQ(Text(minus), "<1 - <1 X > >");
    // Each bracket depends on its own key: with only the left one set, the header opens a bracket
    // and never closes it.
    minus.SetLp(At(1, 1));
    EXPECT_EQ(Header(minus), " ( - X");
}

TEST_F(GenRefsIoTest, ReadWritesOneFormInAFixedOrder) {
    // The options are set out of order and two of them conflict, so the expected text shows both
    // the order and which option wins.
    CpliRead read;
    read.SetFile(Id(u"F"));
    read.SetEvent(Id(u"E"));
    read.SetKey(Id(u"K"));
    read.SetKeyto(Id(u"T"));  // KEY wins
    read.nolock = true;
    read.SetInto(Id(u"R"));
    read.SetSet(Id(u"P"));  // INTO wins
    EXPECT_EQ(Text(read),
              "<2 +READ FILE ( <1 F > ) INTO ( <1 R > ) KEY ( <1 K > ) NOLOCK EVENT ( <1 E > ) ; >");
    EXPECT_EQ(Header(read), " READ FILE ( F ) INTO ( R ) KEY ( K ) NOLOCK EVENT ( E )");

    CpliRead set;
    set.SetSet(Id(u"P"));
    set.SetEvent(Id(u"E"));  // no EVENT in the SET form
    // NOLOCK is dropped in the SET form as well, although it is written in the INTO form above.
    set.nolock = true;
    EXPECT_EQ(Text(set), "<2 +READ FILE ( ) SET ( <1 P > ) ; >");

    // REWRITE keeps an empty FILE ( ) when no file is set, while WRITE below leaves the whole
    // clause out.
    CpliRewrite rewrite;
    rewrite.SetFrom(Id(u"R"));
    EXPECT_EQ(Header(rewrite), " REWRITE FILE ( ) FROM ( R )");

    CpliWrite write;
    write.SetFrom(Id(u"R"));
    write.SetKeyfrom(Id(u"K"));
    EXPECT_EQ(Text(write), "<2 +WRITE FROM ( <1 R > ) KEYFROM ( <1 K > ) ; >");

    CpliUnlock unlock;
    // Labels come first inside the construct; FILE and KEY both keep their brackets although
    // neither has a value.
    unlock.SetLabelMarks(Seq({Label(u"L")}));
    EXPECT_EQ(Text(unlock), "<2 <1 L : > +UNLOCK FILE ( ) KEY ( ) ; >");
    EXPECT_EQ(Header(unlock), "  L : UNLOCK FILE ( ) KEY ( )");
}

TEST_F(GenRefsIoTest, PutOptionsInTheirFixedOrder) {
    CpliPut put;
    put.SetFile(Id(u"F"));  // a default file without its keyword: not written
    put.Line.Set(Id(u"N"));
    // SKIP is written before PAGE although its flag is set after it, and neither needs a keyword
    // position to appear.
    put.page = true;
    put.skip = true;
    EXPECT_EQ(Text(put), "<2 +PUT SKIP PAGE LINE ( <1 N > ) ; >");
    EXPECT_EQ(Header(put), " PUT SKIP PAGE LINE ( N )");
    // With its keyword present the same file now gets its clause, and SKIP takes the changed mark
    // from its key.
    put.KeyFile = At(1, 5);
    put.KeySkip = At(1, 9, true);
    EXPECT_EQ(Text(put), "<2 +PUT =FILE ( <1 F > ) +SKIP PAGE LINE ( <1 N > ) ; >");

    // Unlike the plain I/O base class, this one wraps the placeholder in a level and ends it with
    // a semicolon.
    CpliPutGet base;
    EXPECT_EQ(Text(base), "<3 " + PlaceholderText() + " ; >");
    EXPECT_EQ(Header(base), " " + PlaceholderText());
}

TEST_F(GenRefsIoTest, OpenAndTheMultiItemStatement) {
    auto* first = new CpliOpen();
    first->SetFile(Id(u"F"));
    first->SetTitle(Id(u"T"));
    first->SetLineSize(Id(u"L"));  // LINESIZE before TITLE, whatever the source
    EXPECT_EQ(Text(*first), "<2 +OPEN FILE ( <1 F > ) LINESIZE ( <1 L > ) TITLE ( <1 T > ) ; >");
    EXPECT_EQ(Header(*first), " OPEN FILE ( F ) LINESIZE ( L ) TITLE ( T )");

    // This second item has no file, which shows that an empty item still takes its place in the
    // list as FILE ( ).
    auto* second = new CpliOpen();
    // The items share one OPEN and one semicolon: each gives only its options, separated by
    // commas, without the keyword it writes when it stands alone.
    CpliMultiStatProsynthesis open(CpliMultiStatProsynthesis::tOpen);
    open.Statements->AddToTail(new NodeRef(first));
    open.Statements->AddToTail(new NodeRef(second));
    EXPECT_EQ(Text(open), "<2 OPEN FILE ( <1 F > ) LINESIZE ( <1 L > ) TITLE ( <1 T > ) , FILE ( ) ; >");
    EXPECT_EQ(Text(open), Text(open));  // no written mark: whole at every call

    auto* close = new CpliClose();
    close->SetFile(Id(u"G"));
    CpliMultiStatProsynthesis closes(CpliMultiStatProsynthesis::tClose);
    closes.Statements->AddToTail(new NodeRef(close));
    EXPECT_EQ(Header(closes), " CLOSE FILE (  G )");
}

TEST_F(GenRefsIoTest, DefaultRangesAndTargets) {
    CpliRange interval;
    // The kind decides what is written: only with INTERVAL do First and Last appear, joined by a
    // colon.
    interval.kind = CpliRange::INTERVAL;
    interval.First = u"A";
    interval.Last = u"C";
    EXPECT_EQ(Text(interval), "<1 A : C >");
    EXPECT_EQ(Header(interval), " A : C");
    CpliRange broken;  // OOPS
    EXPECT_EQ(Header(broken), " " + PlaceholderText());

    CpliTarget range;
    range.kind = CpliTarget::RANGE;
    EXPECT_EQ(Header(range), " RANGE ( )");
    // The null range is dropped with its comma, and the default one shows its placeholder inside
    // the brackets.
    range.SetRanges(Seq({new CpliRange(), nullptr}));
    EXPECT_EQ(Text(range), "<1 RANGE ( <1 " + PlaceholderText() + " > ) >");
    CpliTarget all;
    // ALL has no word of its own in the output; it is written as RANGE with a star.
    all.kind = CpliTarget::ALL;
    EXPECT_EQ(Text(all), "<1 RANGE ( * ) >");
    CpliTarget descriptors;
    descriptors.kind = CpliTarget::DESCRIPTORS;
    EXPECT_EQ(Header(descriptors), " DESCRIPTORS");
}

TEST_F(GenRefsIoTest, TypeNodesWriteKeywordsOnlyWhenWritten) {
    CpliString string;
    string.native = true;
    // The value picks the word, while the key decides whether it appears: 1 gives VARYINGZ here
    // and BIT for the kind below, but neither is written until its key is set.
    string.varying = CpliString::Varying(1);
    EXPECT_EQ(Text(string), "");  // no keyword in the source: nothing
    string.SetKeyNative(At(1, 9));
    string.KeyVarying = At(1, 1);
    string.KeyType = At(1, 5);
    string.kind = CpliString::Kind(1);
    EXPECT_EQ(Text(string), "=VARYINGZ =BIT =NATIVE");
    EXPECT_EQ(Header(string), " VARYINGZ BIT NATIVE");

    // OFFSET needs no key to be written, unlike the string's words. Its second word does, and
    // comes out as NONNATIVE because nothing here sets it native.
    CpliOffset offset;
    EXPECT_EQ(Text(offset), "<1 +OFFSET >");
    offset.SetKeyNative(At(2, 1));
    EXPECT_EQ(Header(offset), " OFFSET NONNATIVE");

    CpliOrdinalType ordinal;
    EXPECT_EQ(Header(ordinal), " ORDINAL ( )");
    ordinal.SetTypeName(Id(u"COLOR"));
    EXPECT_EQ(Text(ordinal), "ORDINAL ( <1 COLOR > )");

    CpliPicture picture;
    // The picture text already holds its quotes and is written unaltered after the keyword.
    picture.Repr = u"'ZZ9'";
    EXPECT_EQ(Header(picture), " PICTURE 'ZZ9'");

    CpliStructure structure;
    EXPECT_EQ(Text(structure), PlaceholderText());
    EXPECT_EQ(Header(structure), " " + PlaceholderText());
}

TEST_F(GenRefsIoTest, TypeConstructors) {
    CpliOffsetConstructor offset;
    EXPECT_EQ(Text(offset), "<1 OFFSET ( ) >");  // the brackets stand without an area
    offset.SetArea(Id(u"A"));
    EXPECT_EQ(Header(offset), " OFFSET ( A )");

    CpliStringConstructor string;
    // Varying and kind keep their defaults, so the same two keys that gave VARYINGZ and BIT now
    // give VARYING and CHARACTER.
    auto* type = new CpliString();
    type->KeyVarying = At(1, 1);
    type->KeyType = At(1, 9);
    string.SetType(type);
    EXPECT_EQ(Header(string), "  VARYING CHARACTER");
    string.SetBound(new CpliBound(Id(u"10"), nullptr));
    // Index 3 is right behind the level mark, a "<", one digit and a blank. Only the start of the
    // bound is checked.
    EXPECT_EQ(Text(string).find("=VARYING =CHARACTER ( "), 3u) << Text(string);

    CpliStructureConstructor structure;
    structure.SetFields(Seq({Id(u"A"), nullptr, Id(u"B")}));
    EXPECT_EQ(Header(structure), "  A ,  B");
    // The fields stay stored but are no longer written once the LIKE key is present.
    structure.KeyLike = At(2, 1);  // LIKE stands for the fields
    structure.SetLike(Id(u"S"));
    EXPECT_EQ(Text(structure), "<2 =LIKE <1 S > >");
    EXPECT_EQ(Header(structure), " LIKE S");

    // A type taken from an expression: its comments and the message comment
    // (blanks on both sides), never INITIAL, brackets or a construct.
    CpliProsynthesisConstructor taken;
    taken.SetExpression(new NodeRef(Id(u"X")));
    taken.SetKeyInitial(At(3, 1));
    taken.SetInitial(Seq({Id(u"1")}));
    taken.AddComment(new CComment(u"t", {}, {}, true));
    const std::string comment = "/* attributes taken from an expression, not regenerated */";
    // The node's own comment appears in the text, followed by a line end, but is left out of the
    // header.
    EXPECT_EQ(Text(taken), "\"/*t*/\" nl " + comment);
    EXPECT_EQ(Header(taken), " " + comment);
}

}  // namespace
