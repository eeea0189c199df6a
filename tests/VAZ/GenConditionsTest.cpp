// Generators of RETURN, STOP, RELEASE, WAIT, the condition statements and
// the SELECT group in both of its forms.
#include "GenRecordSupport.h"

namespace {

using namespace gentest;

using GenConditionsTest = NodeTest;

// Builds small statement trees by hand and compares their two renderings: Text, the recorded run
// of tokens, nesting levels and moves, and Header, a one-line string. Null and omitted list
// entries, empty lists and absent units are mixed in to pin down which keywords and punctuation
// remain. SELECT is covered twice, from its own nodes and from an attached written form, which is
// written once and then needs ResetProsyntheses before it can be written again.
CpliCondition* Endfile() { return new CpliCondition(CpliCondition::ctENDFILE); }

TEST_F(GenConditionsTest, SimpleStatements) {
    CpliReturn bare;
    EXPECT_EQ(Text(bare), "<2 RETURN ; >");
    EXPECT_EQ(Header(bare), " RETURN");
    CpliReturn value;
    value.SetValue(Id(u"X"));
    EXPECT_EQ(Text(value), "<2 RETURN ( <1 X > ) ; >");
    EXPECT_EQ(Header(value), " RETURN ( X )");

    CpliRelease release;
    // The null entry drops out together with its comma, so A and B have one comma between them.
    release.SetProcedures(Seq({Id(u"A"), nullptr, Id(u"B")}));
    EXPECT_EQ(Text(release), "<3 RELEASE <1 A > , <1 B > ; >");
    EXPECT_EQ(Header(release), " RELEASE  A ,  B");

    CpliWait wait;
    wait.SetEvents(Seq({OmittedItem(Id(u"E")), Id(u"F")}));
    wait.SetEventCount(Id(u"N"));
    EXPECT_EQ(Text(wait), "<2 WAIT ( <1 F > ) ( <1 N > ) ; >");
    EXPECT_EQ(Header(wait), " WAIT (  F ) ( N )");
    CpliWait noEvents;
    // A list whose only entry is null counts as no events, so the parentheses go too; WAIT THREAD
    // below keeps its empty pair.
    noEvents.SetEvents(Seq({nullptr}));
    EXPECT_EQ(Text(noEvents), "<2 WAIT ; >");

    CpliWaitThread thread;
    EXPECT_EQ(Text(thread), "<2 WAIT THREAD ( ) ; >");
    EXPECT_EQ(Header(thread), " WAIT THREAD ( )");

    CpliStop stop;
    stop.SetLabelMarks(Seq({Label(u"L")}));
    EXPECT_EQ(Text(stop), "<2 <1 L : > STOP ; >");
}

TEST_F(GenConditionsTest, ConditionStatements) {
    // With no unit set, ON ends in SYSTEM and a semicolon of its own.
    CpliOn system;
    system.SetCondition(Endfile());
    system.snap = true;
    EXPECT_EQ(Text(system), "<2 +ON <1 +ENDFILE > SNAP SYSTEM ; >");
    EXPECT_EQ(Header(system), " ON  ENDFILE SNAP SYSTEM");

    // An on-unit writes its own ";".
    CpliOn unit;
    unit.SetCondition(Endfile());
    unit.SetUnit(new CpliStop());
    EXPECT_EQ(Text(unit), "<2 +ON <1 +ENDFILE > <2 STOP ; > >");
    EXPECT_EQ(Header(unit), " ON  ENDFILE  STOP");

    CpliRevert revert;
    revert.Key = At(1, 1);  // not read: the keyword takes the statement's place
    revert.SetCondition(Endfile());
    EXPECT_EQ(Text(revert), "<2 +REVERT <1 +ENDFILE > ; >");
    EXPECT_EQ(Header(revert), " REVERT  ENDFILE");

    CpliSignal signal;
    signal.SetCondition(Endfile());
    EXPECT_EQ(Header(signal), " SIGNAL  ENDFILE");

    CpliResignal resignal;
    // Unlike the key of REVERT above, this one is read: the log has =RESIGNAL, not +RESIGNAL.
    resignal.Key = At(1, 1);
    EXPECT_EQ(Text(resignal), "<2 =RESIGNAL ; >");
    EXPECT_EQ(Header(resignal), " RESIGNAL");
}

TEST_F(GenConditionsTest, SelectAndItsUnits) {
    CpliSelect select;
    auto* when = new CpliWhen();
    when->SetConditions(Seq({OmittedItem(Id(u"A")), Id(u"B")}));
    when->SetStatement(new CpliStop());
    auto* otherwise = new CpliWhen();  // no list: OTHERWISE, no unit: ";"
    select.GetWhens()->AddNext(when);
    select.GetWhens()->AddNext(otherwise);
    // END sits in the body, apart from the WHEN list, and is logged after it but still inside the
    // level SELECT opened.
    select.GetBody()->AddNext(new CpliEnd());
    EXPECT_EQ(Text(select), "<2 SELECT ; <2 WHEN ( <1 B > ) <2 STOP ; > > <2 OTHERWISE ; > back END ; >");
    EXPECT_EQ(Header(select), " SELECT");
    EXPECT_EQ(Header(*when), " WHEN (  B )");
    EXPECT_EQ(Header(*otherwise), " OTHERWISE");

    CpliWhen empty;
    // A list that is set but empty still makes a WHEN, with empty parentheses; the unset list
    // above gave OTHERWISE.
    empty.SetConditions(Seq({}));
    EXPECT_EQ(Header(empty), " WHEN ( )");
}

TEST_F(GenConditionsTest, SelectWithASelectorIsWrittenAsWrittenOncePerPass) {
    auto* end = new CpliEnd();
    auto* value = Id(u"V");
    auto* unit = new CpliWhenProsynthesis();
    unit->Conditions->AddToTail(new NodeRef(value));
    auto* rest = new CpliWhenProsynthesis();  // an empty list: OTHERWISE
    auto* written = new CpliSelectProsynthesis();
    auto* selector = Id(u"X");
    written->SetExpression(new NodeRef(selector));
    // The same END node is also put in the select's body below, yet the log holds a single END.
    written->SetEnd(new NodeRef(end));
    written->GetWhens()->AddNext(unit);
    written->GetWhens()->AddNext(rest);

    CpliSelect select;
    select.SetProsynthesis(new NodeRef(written));
    select.GetBody()->AddNext(end);
    EXPECT_EQ(Text(select), "<2 SELECT ( <1 X > ) ; <2 WHEN ( <1 V > ) ; > <2 OTHERWISE ; > back END ; >");
    EXPECT_EQ(Text(select), "");  // written in this pass already
    // Clears the written mark the first Text left, which had made the second one return an empty
    // string.
    ResetProsyntheses(&select);
    EXPECT_EQ(Header(select), "  SELECT (  X )");
    EXPECT_EQ(Header(*unit), " WHEN (  V )");
    EXPECT_EQ(Header(*rest), " OTHERWISE");
}

}  // namespace
