// Generators of the record and stream I/O statements of the second group
// (DELETE, LOCATE, FLUSH, FETCH, DISPLAY, FORMAT), the file description and
// the format items.
#include "GenRecordSupport.h"

namespace {

using namespace gentest;
const std::string P = PlaceholderText();

using GenIoTest = NodeTest;

// The log opens a construct as "<" with its level and closes it with ">". "=" marks a token
// written unchanged from the source, "+" a changed one, and a bare word is plain text without a
// token. The header is the same statement on one flat line, without levels, marks or the closing
// semicolon.
TEST_F(GenIoTest, StatementsWriteTheirOptionsInAFixedOrder) {
    // DELETE FILE(F) EVENT(E) KEY(K); comes out with KEY before EVENT.
    CpliDelete del;
    del.SetFile(Id(u"F"));
    // EVENT is set before KEY on purpose, so the expected text can only come from the generator's
    // own order and not from the order of the setter calls.
    del.SetEvent(Id(u"E"));
    del.SetKey(Id(u"K"));
    EXPECT_EQ(Text(del), "<2 +DELETE FILE ( <1 F > ) KEY ( <1 K > ) EVENT ( <1 E > ) ; >");
    EXPECT_EQ(Header(del), " DELETE FILE ( F ) KEY ( K ) EVENT ( E )");

    CpliLocate locate;
    // No file is set here, yet FILE ( ) is still expected with empty brackets.
    locate.SetBasedVar(Id(u"V"));
    locate.SetKeyfrom(Id(u"K"));
    locate.SetSet(Id(u"P"));
    EXPECT_EQ(Text(locate), "<2 +LOCATE <1 V > FILE ( ) SET ( <1 P > ) KEYFROM ( <1 K > ) ; >");

    CpliFlush flush;
    // A positioned, unchanged keyword gives "=FLUSH", where DELETE and LOCATE without one give
    // "+". The label is written inside the construct, ahead of the keyword.
    flush.KeyFlush = At(1, 0);
    flush.SetLabelMarks(Seq({Label(u"L")}));
    EXPECT_EQ(Text(flush), "<3 <1 L : > =FLUSH FILE ( ) ; >");
    EXPECT_EQ(Header(flush), "  L : FLUSH FILE ( )");

    // The base class has no form of its own: the placeholder stands alone, without a level or a
    // semicolon.
    CpliIOStatement base;
    EXPECT_EQ(Text(base), P);
    EXPECT_EQ(Header(base), " " + P);
}

TEST_F(GenIoTest, FetchAndDisplay) {
    CpliFetch fetch;
    // The null entry disappears together with its comma, so A and B end up separated by a single
    // one.
    fetch.SetProcedures(Seq({Id(u"A"), nullptr, Id(u"B")}));
    fetch.SetPointer(Id(u"P"));  // without the SET keyword: no option
    // The keyword's presence alone writes the option: no title is set, so its brackets stay empty.
    fetch.KeyTitle = At(1, 9);
    EXPECT_EQ(Text(fetch), "<3 FETCH <1 A > , <1 B > =TITLE ( ) ; >");
    EXPECT_EQ(Header(fetch), " FETCH  A ,  B TITLE ( )");
    // Once SET is present the pointer stored earlier is written, and the changed mark turns "="
    // into "+".
    fetch.KeySet = At(1, 5, true);
    EXPECT_EQ(Text(fetch), "<3 FETCH <1 A > , <1 B > +SET ( <1 P > ) =TITLE ( ) ; >");

    CpliDisplay display;
    // The brackets after DISPLAY stand even without a message, while REPLY appears only once a
    // reply is set.
    display.Key = At(2, 0);
    EXPECT_EQ(Text(display), "<3 =DISPLAY ( ) ; >");
    display.SetMessage(Id(u"M"));
    display.SetReply(Id(u"R"));
    EXPECT_EQ(Text(display), "<3 =DISPLAY ( <1 M > ) REPLY ( <1 R > ) ; >");
    EXPECT_EQ(Header(display), " DISPLAY ( M ) REPLY ( R )");
}

TEST_F(GenIoTest, FileDescription) {
    CpliFileDescr descr;
    EXPECT_EQ(Text(descr), "<1 >");
    EXPECT_EQ(Header(descr), "");
    // The attributes are set in the reverse of the expected order: usage, function, access and
    // then KEYED.
    descr.keyed = true;
    descr.access = CpliFileDescr::aSEQUENTIAL;
    descr.function = CpliFileDescr::fINPUT;
    descr.usage = CpliFileDescr::uRECORD;
    descr.organization = CpliFileDescr::oINDEXED;  // not written
    EXPECT_EQ(Text(descr), "<1 RECORD INPUT SEQUENTIAL KEYED >");
    EXPECT_EQ(Header(descr), " RECORD INPUT SEQUENTIAL KEYED");
}

TEST_F(GenIoTest, FormatItems) {
    struct Case {
        CpliFormatItem::Format format;
        std::vector<CNode*> parameters;
        // False leaves the item without any parameter list, which differs from a list that is set
        // but empty.
        bool list;
        const char* text;
        const char* header;
    };
    // Brackets depend on the format as well as on the parameters. F brackets its two, P writes its
    // picture bare, and fNONE writes brackets without a word. An omitted parameter is not written,
    // yet A keeps "( )" around nothing while P is left as the bare keyword.
    const Case cases[] = {
        {CpliFormatItem::fF, {Id(u"W"), Id(u"D")}, true, "F ( <1 W > , <1 D > )", " F (  W ,  D )"},
        {CpliFormatItem::fP, {Id(u"PIC")}, true, "P <1 PIC >", " P  PIC"},
        {CpliFormatItem::fPAGE, {}, false, "PAGE", " PAGE"},
        {CpliFormatItem::fSKIP, {}, true, "SKIP", " SKIP"},
        {CpliFormatItem::fNONE, {Id(u"A")}, true, "( <1 A > )", " (  A )"},
        {CpliFormatItem::fA, {OmittedItem(Id(u"A"))}, true, "A ( )", " A ( )"},
        {CpliFormatItem::fP, {OmittedItem(Id(u"A"))}, true, "P", " P"},
    };
    for (const Case& c : cases) {
        CpliFormatItem item(c.format);
        if (c.list) {
            // Seq takes a braced list fixed at compile time, so a list of varying length is built
            // by hand.
            auto* list = new CSequence();
            for (CNode* parameter : c.parameters) list->AddNext(parameter);
            item.SetParameters(list);
        }
        EXPECT_EQ(Text(item), c.text) << c.text;
        EXPECT_EQ(Header(item), c.header) << c.text;
    }
}

TEST_F(GenIoTest, FormatStatement) {
    CpliFormat format;
    EXPECT_EQ(Text(format), "<2 FORMAT ( ) ; >");
    format.SetLabelMarks(Seq({Label(u"FMT")}));
    // The omitted middle item takes its comma with it: X, Z, PAGE becomes "X , PAGE".
    format.SetFormatList(Seq({new CpliFormatItem(CpliFormatItem::fX), OmittedItem(Id(u"Z")),
                              new CpliFormatItem(CpliFormatItem::fPAGE)}));
    EXPECT_EQ(Text(format), "<2 <1 FMT : > FORMAT ( X , PAGE ) ; >");
    EXPECT_EQ(Header(format), "  FMT : FORMAT (  X ,  PAGE )");
}

TEST_F(GenIoTest, GetStatement) {
    // GET FILE(F) LIST(A, B, C);
    CpliGet get;
    // The present FILE keyword is what gets the clause written; the next statement has a file but
    // no keyword, and writes none.
    get.KeyFile = At(1, 4);
    get.SetFile(Id(u"F"));
    get.type = CpliPutGet::stLIST;
    get.SetDataList(Seq({Id(u"A"), OmittedItem(Id(u"X")), Id(u"B")}));
    EXPECT_EQ(Text(get), "<2 +GET =FILE ( <1 F > ) LIST ( <1 A > , <1 B > ) ; >");
    EXPECT_EQ(Header(get), " GET FILE ( F ) LIST (  A ,  B )");

    // A default file is no clause; SKIP goes after COPY, at its place; EDIT
    // without data list keeps its format list.
    CpliGet edit;
    edit.SetFile(Id(u"SYSIN"));
    edit.type = CpliPutGet::stEDIT;
    edit.SetDataList(Seq({}));
    edit.SetFormatList(Seq({new CpliFormatItem(CpliFormatItem::fPAGE)}));
    edit.skip = true;
    edit.KeySkip = At(2, 1, true);
    edit.copy = true;
    EXPECT_EQ(Text(edit), "<2 +GET EDIT ( PAGE ) COPY +SKIP ; >");
    // COPY and SKIP were bare words while only their flags were set; with operands they gain
    // brackets.
    edit.SetCopyClause(Id(u"C"));
    edit.SetSkip(Id(u"N"));
    EXPECT_EQ(Header(edit), " GET EDIT (  PAGE ) COPY ( C ) SKIP ( N )");

    // The parser's standard file: its FILE mark is present and changed at an
    // empty extent in front of the ";". Neither GET nor PUT writes a clause
    // for it, so the implied file stays implied.
    KeyLex implied(FileCoordinate(0, 3, 12), FileCoordinate(0, 3, 11), 1);
    // The start column 12 lies after the stop column 11, so the mark covers no character, unlike
    // the marks from At, which stop one column after their start.
    implied.SetChanged(true);
    CpliGet standardIn;
    standardIn.KeyFile = implied;
    standardIn.SetFile(Id(u"SYSIN"));
    standardIn.type = CpliPutGet::stLIST;
    standardIn.SetDataList(Seq({Id(u"A")}));
    EXPECT_EQ(Header(standardIn), " GET LIST (  A )");
    // COPY without a file: the SYSPRINT the parser makes stands on the word.
    standardIn.copy = true;
    standardIn.KeyCopy = At(3, 10);
    CpliIdentifier* copyFile = Id(u"SYSPRINT");
    // The shared start position is what marks the file as implied. The operand C above has no such
    // position and is written in brackets.
    copyFile->SetNodeStart(standardIn.KeyCopy.Start());
    standardIn.SetCopyClause(copyFile);
    EXPECT_EQ(Header(standardIn), " GET LIST (  A ) COPY");
    CpliPut standardOut;
    standardOut.KeyFile = implied;
    standardOut.SetFile(Id(u"SYSPRINT"));
    standardOut.type = CpliPutGet::stLIST;
    standardOut.SetDataList(Seq({Id(u"A")}));
    EXPECT_EQ(Header(standardOut), " PUT LIST (  A )");

    struct Case {
        int type;
        const char* text;
    };
    for (const Case& c : {Case{CpliPutGet::stSNAP, "SNAP"}, Case{CpliPutGet::stFLOW, "FLOW"},
                          Case{CpliPutGet::stALL, "ALL ( <1 V > )"}, Case{CpliPutGet::stNONE, ""}}) {
        CpliGet other;
        // Only ALL is given an operand here, so SNAP and FLOW are expected as bare words.
        if (c.type == CpliPutGet::stALL) other.SetAllOrFlow(Id(u"V"));
        other.type = c.type;
        // The ending depends on the text so that the empty case expects "<2 +GET ; >" with one
        // blank, not two.
        EXPECT_EQ(Text(other), std::string("<2 +GET ") + c.text + (*c.text ? " ; >" : "; >")) << c.text;
    }
}

}  // namespace
