// Generators of the control statements: ENTRY and its options, END, DO with
// its specifications and shared written form, IF, the jumps, the empty
// statement, labels and EXEC, recorded through RecordingOut.
#include "GenRecordSupport.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/GenControl.h"
#include "sqllib/SQLModel.h"

namespace {

using namespace gentest;
const std::string P = PlaceholderText();

using GenControlTest = NodeTest;

TEST_F(GenControlTest, EntryStatement) {
    CpliEntry bare;
    bare.SetParameters(Seq({OmittedItem(Id(u"X")), Id(u"A")}));
    EXPECT_EQ(Text(bare), "<2 ENTRY ( <1 A > ) ; >");
    EXPECT_EQ(Header(bare), " ENTRY (  A )");

    // A labelled entry writes its declaration's options, REDUCIBLE and RETURNS.
    auto* c = new CpliEntryConstructor();
    c->SetNomap(Seq({}));
    c->SetKeyLinkage(At(1, 1));
    c->linkage = CpliEntryConstructor::lOPTLINK;
    c->SetKeyCaller(At(1, 2));
    c->caller = CpliEntryConstructor::cNONE;
    c->SetKeyByAddr(At(1, 3, true));
    c->ByAddr = false;
    c->SetKeyReducible(At(1, 4));
    c->Reducible = true;
    CpliEntry entry;
    entry.SetLabelMarks(Seq({Label(u"E", c)}));
    EXPECT_EQ(Text(entry), "<2 <1 E : > ENTRY OPTIONS ( NOMAP +BYVALUE =LINKAGE ( OPTLINK ) ) =REDUCIBLE ; >");
    EXPECT_EQ(Header(entry), "  E : ENTRY OPTIONS (  NOMAP BYVALUE LINKAGE ( OPTLINK ) ) REDUCIBLE");

    // A NOMAP list alone is an option too (NOMAP without arguments); RETURNS
    // needs its keyword.
    c->SetKeyLinkage(KeyLex());
    c->SetKeyCaller(KeyLex());
    c->SetKeyByAddr(KeyLex());
    c->SetReturns(new CpliControlDeclare(u"R"));
    EXPECT_EQ(Text(entry), "<2 <1 E : > ENTRY OPTIONS ( NOMAP ) =REDUCIBLE ; >");
    c->SetNomap(nullptr);
    EXPECT_EQ(Text(entry), "<2 <1 E : > ENTRY =REDUCIBLE ; >");
    c->KeyReturns = At(2, 1);
    c->Reducible = false;
    EXPECT_TRUE(Text(entry).find("=IRREDUCIBLE =RETURNS ( ") != std::string::npos) << Text(entry);
}

TEST_F(GenControlTest, EntryOptionsInTheirFixedOrder) {
    CpliEntryConstructor c;
    c.SetKeyInter(At(1, 9));
    c.SetKeyCaller(At(1, 8));
    c.caller = CpliEntryConstructor::cCOBOL;
    c.SetKeyDescriptor(At(1, 7));
    c.Descriptor = true;
    c.SetKeyFetchable(At(1, 6));
    c.SetKeyRetcode(At(1, 5));
    c.SetNomapOut(Seq({nullptr}));
    RecordingOut out;
    GenEntryOptionsText(&c, out);
    EXPECT_EQ(out.Log(), "NOMAPOUT ( ) =RETCODE =FETCHABLE =DESCRIPTOR COBOL =INTER");
    EXPECT_EQ(std::string(GenEntryOptionsHeader(&c).ToConstChar()),
              " NOMAPOUT ( ) RETCODE FETCHABLE DESCRIPTOR COBOL INTER");
    EXPECT_EQ(std::string(GenEntryOptionsHeader(nullptr).ToConstChar()), "");
}

TEST_F(GenControlTest, MainEntryIsWrittenByItsProcedure) {
    auto* procedure = new CpliProcedure();
    auto* entry = new CpliEntry();
    entry->AddComment(new CComment(u"c", {}, {}, true));
    procedure->GetBody()->AddNext(entry);
    entry->SetProcedure(new NodeRef(procedure));
    EXPECT_EQ(Text(*entry), "\"/*c*/\" nl");
    EXPECT_EQ(Header(*entry), " ENTRY");
}

TEST_F(GenControlTest, EndStatement) {
    CpliEnd end;
    EXPECT_EQ(Text(end), "back END ;");
    end.kEnd = At(3, 0);
    end.SetLabel(Label(u"L"));
    EXPECT_EQ(Text(end), "back =END <1 L : > ;");
    EXPECT_EQ(Header(end), " END  L :");

    auto* pros = new CpliProsynthesis();
    end.SetProsynthesis(new NodeRef(pros));
    EXPECT_EQ(Text(end), "");  // no Back: the written form stands for it
}

// "L: DO; DO; END L;": the parser gives the inner group an END of its own at
// the place of END L. A layout-keeping writer has that one END written; the
// plain writer closes every group, as does any writer an END the parser made
// without a place (a program the source did not close).
TEST_F(GenControlTest, EndMadeForAGroupAnOuterEndClosed) {
    struct Case {
        const char* name;
        FileCoordinate at;
        OutText::GeneratorType writer;
        const char* text;
    };
    const Case cases[] = {
        {"placed, layout-keeping writer", FileCoordinate(0, 4, 4), OutText::KeepLayout, ""},
        {"placed, multi-file writer", FileCoordinate(0, 4, 4), OutText::MultiFile, ""},
        {"placed, plain writer", FileCoordinate(0, 4, 4), OutText::Plain, "back END ;"},
        {"unplaced, layout-keeping writer", FileCoordinate::None(), OutText::KeepLayout, "back END ;"},
    };
    for (const Case& c : cases) {
        CpliEnd made;
        made.SetAttribute(kSyntheticAttribute);
        made.SetNodeStart(c.at);
        made.SetNodeEnd(c.at);
        RecordingOut out(c.writer);
        GenerateText(made, out);
        EXPECT_EQ(out.Log(), c.text) << c.name;
        EXPECT_EQ(Header(made), " END") << c.name;
    }
}

TEST_F(GenControlTest, DoSpecifications) {
    struct Case {
        const char* name;
        std::function<void(CpliDoHeader&)> set;
        const char* text;
        const char* header;
    };
    const Case cases[] = {
        {"simple", [](CpliDoHeader&) {}, "<1 >", ""},
        {"loop", [](CpliDoHeader& h) { h.type = CpliDoHeader::dtINFINITE; h.SetWhile(Id(u"C")); },
         "<1 LOOP WHILE ( <1 C > ) >", " LOOP WHILE ( C )"},
        {"no iterator: no limits",
         [](CpliDoHeader& h) { h.SetInit(Id(u"A")); h.SetTo(Id(u"B")); h.SetUntil(Id(u"U")); },
         "<1 UNTIL ( <1 U > ) >", " UNTIL ( U )"},
        {"full",
         [](CpliDoHeader& h) {
             h.SetIterator(Id(u"I"));
             h.SetEqualKey(At(1, 5));
             h.SetInit(Id(u"A"));
             h.SetTo(Id(u"B"));
             h.SetBy(Id(u"S"));
             h.SetRepeat(Id(u"R"));
         },
         "<1 <1 I > == <1 A > TO <1 B > BY <1 S > REPEAT <1 R > >", " I = A TO B BY S REPEAT R"},
        {"implied iterator",
         [](CpliDoHeader& h) {
             CpliExpr* i = Id(u"I");
             i->SetAttribute(kImplicitAttribute);
             h.SetIterator(i);
             h.SetInit(Id(u"A"));
             h.SetUpthru(Id(u"B"));
         },
         "<1 <1 A > UPTHRU <1 B > >", " A UPTHRU B"},
        // DO J = 1, 4 in a data list: only the first iteration holds J.
        {"later iteration of a list",
         [](CpliDoHeader& h) {
             h.type = CpliDoHeader::dtFOR;
             h.SetInit(Id(u"A"));
         },
         "<1 <1 A > >", " A"},
        {"BY written before TO",
         [](CpliDoHeader& h) {
             h.type = CpliDoHeader::dtFOR;
             h.SetIterator(Id(u"I"));
             h.SetInit(Id(u"A"));
             h.SetBy(Id(u"S"));
             h.ByKey = At(1, 10);
             h.SetTo(Id(u"B"));
             h.ToKey = At(1, 15);
         },
         "<1 <1 I > = <1 A > =BY <1 S > =TO <1 B > >", " I = A BY S TO B"},
        {"TO written before BY",
         [](CpliDoHeader& h) {
             h.type = CpliDoHeader::dtFOR;
             h.SetIterator(Id(u"I"));
             h.SetInit(Id(u"A"));
             h.SetTo(Id(u"B"));
             h.ToKey = At(1, 10);
             h.SetBy(Id(u"S"));
             h.ByKey = At(1, 15);
         },
         "<1 <1 I > = <1 A > =TO <1 B > =BY <1 S > >", " I = A TO B BY S"},
    };
    for (const Case& c : cases) {
        CpliDoHeader header;
        c.set(header);
        EXPECT_EQ(Text(header), c.text) << c.name;
        EXPECT_EQ(Header(header), c.header) << c.name;
    }
}

TEST_F(GenControlTest, DoGroupWritesItsBody) {
    CpliDo group;
    group.Key = At(1, 0);
    group.Semicolon = At(1, 2);  // the ";" a DO the source wrote stands at its place
    group.GetBody()->AddNext(new CpliEmpty());
    group.GetBody()->AddNext(nullptr);
    group.GetBody()->AddNext(new CpliExit());
    EXPECT_EQ(Text(group), "<2 =DO <1 > =; ; <2 +EXIT ; > >");
    EXPECT_EQ(Header(group), " DO ");  // the header's own blank, then the empty DO header's

    CpliDo none;
    none.SetHeader(nullptr);
    EXPECT_EQ(Text(none), "<2 DO ; >");
    EXPECT_EQ(Header(none), " DO");

    // A header a rules run wrote anew (`DO LOOP` for `DO WHILE(F())`): its
    // ";" follows it as new text, not at the column the old header ended.
    CpliDo rewritten;
    rewritten.Key = At(1, 0);
    rewritten.Semicolon = At(1, 20);
    rewritten.GetHeader()->type = CpliDoHeader::dtINFINITE;
    KeyLex loop;
    loop.UnTrap();
    loop.SetPresent(true);
    rewritten.GetHeader()->SetLoopKey(loop);
    EXPECT_EQ(Text(rewritten), "<2 =DO <1 +LOOP > ; >");
}

// DO I = 1 TO 2, 5; as the parser keeps it: two groups sharing one written form.
TEST_F(GenControlTest, DoWithSeveralSpecificationsSharesOneWrittenForm) {
    auto* first = new CpliDo();
    auto* second = new CpliDo();
    first->GetHeader()->SetIterator(Id(u"I"));
    first->GetHeader()->SetInit(Id(u"1"));
    first->GetHeader()->SetTo(Id(u"2"));
    CpliExpr* implied = Id(u"I");
    implied->SetAttribute(kImplicitAttribute);
    second->GetHeader()->SetIterator(implied);
    second->GetHeader()->SetInit(Id(u"5"));
    first->GetBody()->AddNext(new CpliExit());
    first->GetBody()->AddNext(new CpliExit());
    auto* pros = new CpliDoProsynthesis();
    pros->Key = At(1, 0);
    pros->Headers->AddToTail(&first->Header);
    pros->Headers->AddToTail(new NodeRef(nullptr));
    pros->Headers->AddToTail(&second->Header);
    pros->SetBody(&first->Body);
    pros->SetLabels(&first->LabelMarks);
    first->SetLabelMarks(Seq({Label(u"L")}));
    auto* slot = new NodeRef(pros);
    first->SetProsynthesis(slot);
    second->SetProsynthesis(slot);
    auto* program = Seq({first, second});

    // The plain writer starts each statement on a line of its own: no blank
    // between them (it ended the line before and moved the END left).
    const std::string written =
        "<2 <1 L : > =DO <1 <1 I > = <1 1 > TO <1 2 > > , <1 <1 5 > > ; <2 +EXIT ; > <2 +EXIT ; > >";
    EXPECT_EQ(Text(*first), written);
    EXPECT_EQ(Text(*second), "");
    ResetProsyntheses(program);
    EXPECT_EQ(Text(*second), written);  // whichever comes first in the pass
    ResetProsyntheses(program);
    RecordingOut layout(OutText::KeepLayout);
    GenerateText(*first, layout);
    EXPECT_EQ(layout.Log(),
              "<2 <1 L : > =DO <1 <1 I > = <1 1 > TO <1 2 > > , <1 <1 5 > > ; <2 +EXIT ; >   <2 +EXIT ; > >");
    ResetProsyntheses(program);
    EXPECT_EQ(Header(*first), " " + std::string("  L : DO  I = 1 TO 2 ,  5"));
    EXPECT_EQ(Header(*second), " ");
    EXPECT_EQ(Text(*first), "");  // a header marks it written too

    CpliDoProsynthesis empty;
    empty.SetBody(new NodeRef(new CSequence()));
    EXPECT_EQ(Text(empty), "<2 DO ; >");
}

TEST_F(GenControlTest, IfUnitsAndTheirLevels) {
    // IF C THEN A = 1; ELSE IF D THEN ...: the nested IF is the ELSE unit.
    auto makeIf = [](int conditionLine, int thenLine) {
        auto* statement = new CpliIf();
        CpliExpr* condition = Id(u"C");
        condition->SetNodeEnd(FileCoordinate(0, conditionLine, 9));
        statement->SetCondition(condition);
        statement->ThenKey = At(thenLine, 1);
        statement->SetThen(new CpliExit());
        return statement;
    };
    CpliIf* sameLine = makeIf(4, 4);
    EXPECT_EQ(Text(*sameLine), "<2 IF <1 C > <1 =THEN <2 +EXIT ; > > >");
    EXPECT_EQ(Header(*sameLine), " IF C");

    CpliIf* outer = makeIf(4, 5);
    CpliIf* inner = makeIf(7, 7);
    inner->SetElse(new CpliEmpty());
    outer->SetElse(inner);
    EXPECT_EQ(Text(*outer),
              "<2 IF <1 C > <2 =THEN <2 +EXIT ; > > <2 ELSE "
              "<2 IF <1 C > <1 =THEN <2 +EXIT ; > > <2 ELSE ; > > > >");
    EXPECT_EQ(Header(*outer), " IF C");

    CpliIf noThen;
    EXPECT_EQ(Text(noThen), "<2 IF <2 THEN > >");
}

TEST_F(GenControlTest, IfMadeForEmbeddedSqlUnderPreserveLegacyStructure) {
    PLIConfiguration config;
    PLIConfiguration* saved = PLICfg;
    PLICfg = &config;
    CpliIf statement;
    statement.AddComment(new CComment(u"c", {}, {}, true));
    statement.SetAttribute(kEmbeddedGeneratedAttribute);
    const std::string full = "\"/*c*/\" nl <2 IF <2 THEN > >";
    PLICfg->SetPreserveLegacyStructure(true);
    EXPECT_EQ(Text(statement), full);  // embedded-generated alone
    statement.SetAttribute(kSyntheticAttribute);
    EXPECT_EQ(Text(statement), "\"/*c*/\" nl");
    EXPECT_EQ(Header(statement), " IF");
    PLICfg->SetPreserveLegacyStructure(false);
    EXPECT_EQ(Text(statement), full);
    PLICfg = saved;
}

TEST_F(GenControlTest, JumpsAndTheEmptyStatement) {
    CpliGoto twoWords;
    twoWords.Key = At(1, 0);
    twoWords.To = At(1, 3);
    twoWords.SetLabel(Id(u"L"));
    EXPECT_EQ(Text(twoWords), "<2 =GO =TO <1 L > ; >");
    EXPECT_EQ(Header(twoWords), " GO TO L");
    CpliGoto oneWord;
    EXPECT_EQ(Text(oneWord), "<2 GOTO ; >");
    EXPECT_EQ(Header(oneWord), " GOTO");

    CpliLeave leave;
    leave.SetLabel(Label(u"G"));
    EXPECT_EQ(Text(leave), "<2 LEAVE <1 G : > ; >");
    EXPECT_EQ(Header(leave), " LEAVE  G :");
    CpliIterate iterate;
    iterate.SetLabelMarks(Seq({Label(u"M")}));  // its own labels are kept
    EXPECT_EQ(Text(iterate), "<2 <1 M : > ITERATE ; >");

    CpliExit exit;
    exit.Key = At(1, 0);  // not used: EXIT carries the statement's range
    exit.SetNodeStart(FileCoordinate(2, 3, 4));
    RecordingOut out;
    GenerateText(exit, out);
    EXPECT_EQ(out.Log(), "<2 +EXIT ; >");
    EXPECT_EQ(out.Calls()[1].token.start.ToFC(), FileCoordinate(2, 3, 4));
    EXPECT_EQ(Header(exit), " EXIT");

    CpliEmpty empty;
    EXPECT_EQ(Text(empty), ";");
    EXPECT_EQ(Header(empty), " ;");
    empty.SetLabelMarks(Seq({Label(u"X")}));
    EXPECT_EQ(Header(empty), "  X : ;");
}

TEST_F(GenControlTest, LabelsRepairTheirNameAndFollowTheirDeclaration) {
    CpliLabel* label = Label(u"L1");
    auto* declare = static_cast<CpliControlDeclare*>(label->Declare.Get());
    declare->Ident = At(1, 0);
    EXPECT_EQ(Text(*label), "<1 =L1 : >");
    declare->Ident.SetChanged(true);
    declare->Repr = u"NEW";
    EXPECT_EQ(Text(*label), "<1 +NEW : >");
    EXPECT_EQ(Header(*label), " NEW :");
    declare->Repr = u"A\x0e";  // shift-out without its shift-in
    String repaired = declare->Repr;
    repaired.RepairSOSIBalance(false);
    EXPECT_EQ(Header(*label), std::string(" ") + repaired.ToConstChar() + " :");

    CpliLabel orphan;  // a broken stored tree
    EXPECT_EQ(Text(orphan), P);
}

TEST_F(GenControlTest, ExecIsWrittenFromItsKeptText) {
    CpliExec sql(CpliExec::etSQL);
    sql.Exec = At(1, 0);
    sql.BodyText = u"SELECT A\n  INTO :B";
    sql.SetLabelMarks(Seq({Label(u"S")}));
    EXPECT_EQ(Text(sql), "<2 <1 S : > <drop =EXEC SQL \"SELECT A\\n  INTO :B\" ; > >");
    EXPECT_EQ(Header(sql), "  S : EXEC SQL SELECT A  INTO :B");

    // Any other language's word stands in front of its body text, as the
    // parser kept it: the EXEC reads back with its own language.
    CpliExec unknown(CpliExec::etUNKNOWN);
    unknown.BodyText = u" dli GU";
    EXPECT_EQ(Text(unknown), "<2 <drop EXEC \" dli GU\" ; > >");
    EXPECT_EQ(Header(unknown), " EXEC  dli GU");

    // EXEC SQL INCLUDE writes only its comments (the member stands for it),
    // wherever its include node stands in the body; its header stays. Other
    // SQL nodes do not make an include.
    CpliExec include(CpliExec::etSQL);
    include.AddComment(new CComment(u"c", {}, {}, true));
    include.GetBody()->AddNext(new CSQLStatement());
    include.GetBody()->AddNext(new CSQLFileName());
    EXPECT_EQ(Text(include), "\"/*c*/\" nl");
    EXPECT_EQ(Header(include), " EXEC SQL ");

    CpliExec select(CpliExec::etSQL);
    select.GetBody()->AddNext(new CSQLStatement());
    select.GetBody()->AddNext(new CpliEmpty());
    EXPECT_EQ(Text(select), "<2 <drop EXEC SQL \"\" ; > >");
}

}  // namespace
