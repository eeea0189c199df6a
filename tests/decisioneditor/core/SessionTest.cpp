// The session's other commands: the decision types of the model, the
// programs automatic resolution is given, orphan decisions, the target
// clipboard and the target list of a decision.
#include "tests/decisioneditor/core/Fixture.h"

namespace decisions::testing {
namespace {

using SessionTest = WorkspaceFixture;

// Decision types are read from the model, and relation names are matched against it without regard
// to case, because the names built from a type do not always have the model's spelling.
TEST_F(SessionTest, DecisionTypesAndTheirRelations) {
    std::vector<std::string> types;
    // Each type is joined with the name of its relation end, so one comparison covers the types,
    // their ends and their order.
    for (const DecisionType& type : DecisionTypes(model_)) types.push_back(type.type + ":" + type.end);
    EXPECT_EQ(types, (std::vector<std::string>{"PROGRAMENTRY:ResolvesToPROGRAMENTRY", "DATAPORT:ResolvesToDataPort",
                                               "MAP:ResolvesToMAP", "SERVICE:ResolvesToSERVICE",
                                               "SYSPROGRAM:ResolvesToSYSPROGRAM"}));
    // The built name has only the first letter of the type in upper case, so it differs from the
    // model's ResolvesToDataPort in one letter. The lookup below has to bridge this difference.
    EXPECT_EQ(LinkRelationName("DATAPORT"), "ResolvesToDataport");
    // Named from the decision in the history's spelling, and from the target.
    const auto fromDecision = ResolveNamedRelation(model_, "DECISION", "ResolvesToDataport", "DATAPORT");
    // The result is empty when no relation fits, so this must be an assertion: the next line
    // dereferences it.
    ASSERT_TRUE(fromDecision);
    // The spelling returned is the model's, not the one asked for.
    EXPECT_EQ(fromDecision->relation, "ResolvesToDataPort");
    // Asked from the target's side, the end name IsResolvedIn leads to the relation's own name.
    // That name differs from both end names, so it cannot be derived from the name given.
    const auto fromTarget = ResolveNamedRelation(model_, "SYSPROGRAM", "IsResolvedIn", "DECISION");
    ASSERT_TRUE(fromTarget);
    EXPECT_EQ(fromTarget->relation, "DecisionResolvesToSYSPROGRAM");
    // The relation runs from the decision to the program. Starting at the program means starting
    // at its second end, and a caller that links must swap the two objects.
    EXPECT_FALSE(fromTarget->fromFirst);
    // The name follows the usual pattern, but the model has no such relation to VAZ, so nothing is
    // returned rather than a made-up name.
    EXPECT_FALSE(ResolveNamedRelation(model_, "DECISION", "ResolvesToVaz", "VAZ"));
}

// A call decision resolved to a system program is listed with the entries,
// once, whichever type is chosen.
TEST_F(SessionTest, SystemProgramsAreListedWithTheEntries) {
    const std::string program = Make("PROGRAM", "PROGA");
    const std::string decision = Decision(program, "CallsDecision", "PROGRAMENTRY", "V");
    // The decision's own type stays PROGRAMENTRY; only this link leads to a system program. The
    // list must therefore look beyond the relation that belongs to the decision's type.
    objects_->Link(decision, "DecisionResolvesToSYSPROGRAM", Make("SYSPROGRAM", "IEFBR14"));
    DecisionSession& session = Session();
    // An empty choice stands for all types here and must give the same rows as choosing the
    // entries.
    for (const char* chosen : {"", "PROGRAMENTRY"}) {
        session.selectedDecisionType = chosen;
        std::string error;
        // The same session loads twice. Loading replaces the rows, otherwise the second pass would
        // find four instead of two.
        ASSERT_TRUE(session.LoadDecisions(error)) << error;
        std::vector<std::string> rows;
        for (const DecisionRow& row : session.Decisions().Rows()) rows.push_back(row.variableName + ">" + row.targetText);
        // One decision gives two rows. It has no link to a program entry, which yields the row
        // with the placeholder text, and its link to the system program yields the second.
        EXPECT_EQ(rows, (std::vector<std::string>{"V>Some Program Entry", "V>IEFBR14"})) << chosen;
    }
}

// In a project the list holds the decisions of the project's programs:
// those that are members and those a member source defines (verify does
// not make them members); a program of another project's source is left
// out. Over the whole workspace every decision is listed.
TEST_F(SessionTest, AProjectListsTheDecisionsOfItsProgramsAndOfItsSourcesPrograms) {
    const std::string project = Make("FOLDER", "P");
    const std::string source = Make("VAZ", "MAIN.pli"), otherSource = Make("VAZ", "OTHER.pli");
    const std::string defined = Make("PROGRAM", "MAIN"), member = Make("PROGRAM", "KEPT"), outside = Make("PROGRAM", "OTHER");
    objects_->Link(source, "DefinesProgram", defined);
    objects_->Link(otherSource, "DefinesProgram", outside);
    // The program MAIN is deliberately not included: it belongs to the project only through its
    // source, while KEPT is a member without any source.
    objects_->IncludeInFolder(project, {source, member});
    Decision(defined, "CallsDecision", "PROGRAMENTRY", "D");
    Decision(member, "CallsDecision", "PROGRAMENTRY", "M");
    Decision(outside, "CallsDecision", "PROGRAMENTRY", "O");
    // Takes a scope, opens a session for it and returns the variable names listed. An empty scope
    // means the whole workspace.
    const auto listed = [&](const std::string& scope) {
        DecisionSession& session = Session(scope);
        std::string error;
        EXPECT_TRUE(session.LoadDecisions(error)) << error;
        std::vector<std::string> rows;
        for (const DecisionRow& row : session.Decisions().Rows()) rows.push_back(row.variableName);
        // Sorted, so that the test does not depend on the order in which the decisions are
        // delivered.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // D comes in through the member source and M through the member program. O has a source as
    // well, but that source is not in the project.
    EXPECT_EQ(listed(project), (std::vector<std::string>{"D", "M"}));
    EXPECT_EQ(listed({}), (std::vector<std::string>{"D", "M", "O"}));
}

// Restricted to a project, the targets are its members and the objects its
// programs reach (a member program's, and a program a member source
// defines): the entries they have and call. An entry only another
// project's program has, and one only a decision resolves to, stay out.
TEST_F(SessionTest, AProjectOffersTheTargetsItsProgramsReach) {
    const std::string project = Make("FOLDER", "P");
    const std::string source = Make("VAZ", "MAIN.pli"), defined = Make("PROGRAM", "MAIN");
    const std::string memberProgram = Make("PROGRAM", "KEPT"), outside = Make("PROGRAM", "OTHER");
    objects_->Link(source, "DefinesProgram", defined);
    objects_->IncludeInFolder(project, {source, memberProgram});
    // Each entry is reached in its own way: MAIN is had and SUB called by the defined program,
    // KEPT is had by the member program, FAR by the outside one, RESOLVED only by a decision, and
    // MEMBER is in the project itself.
    const std::string own = Make("PROGRAMENTRY", "MAIN"), called = Make("PROGRAMENTRY", "SUB"),
                      kept = Make("PROGRAMENTRY", "KEPT"), far = Make("PROGRAMENTRY", "FAR"),
                      resolved = Make("PROGRAMENTRY", "RESOLVED"), member = Make("PROGRAMENTRY", "MEMBER");
    objects_->Link(defined, "Has", own);
    objects_->Link(defined, "Calls", called);
    objects_->Link(memberProgram, "Has", kept);
    objects_->Link(outside, "Has", far);
    // SUB is reached from both sides. A link from an outside program must not push out an entry
    // that a program of the project calls.
    objects_->Link(outside, "Has", called);
    objects_->IncludeInFolder(project, {member});
    const std::string decision = Decision(defined, "CallsDecision", "PROGRAMENTRY", "V");
    objects_->Link(decision, "ResolvesToPROGRAMENTRY", resolved);
    DecisionSession& session = Session(project);
    std::string error;
    ASSERT_TRUE(session.LoadDecisions(error)) << error;
    ASSERT_EQ(session.Decisions().Rows().size(), 1u);
    // A copy, not a reference: the later load fills the rows anew, and the row is still used after
    // it.
    const DecisionRow row = session.Decisions().Rows()[0];
    // The decision belongs to a program of the project, but its target RESOLVED is reached by
    // nothing except the decision, so it counts as out of scope.
    EXPECT_FALSE(row.targetInScope);
    // Fills the target list and writes each target as its text, with "+" when checked and "-" when
    // grey. The failure is only an expectation because a fatal assertion cannot be used in a
    // function that returns a value.
    const auto shown = [&](bool restricted) {
        EXPECT_TRUE(session.FillTargets(row, restricted, error)) << error;
        std::vector<std::string> targets;
        for (const TargetRow& t : session.Targets()) targets.push_back(t.text + (t.checked ? "+" : "") + (t.grey ? "-" : ""));
        return targets;
    };
    EXPECT_EQ(shown(true), (std::vector<std::string>{"MAIN", "SUB", "KEPT", "MEMBER"}));
    // Without the restriction nothing is left out, but what lies outside the project is grey.
    // RESOLVED is both checked, as the decision's present target, and grey.
    EXPECT_EQ(shown(false), (std::vector<std::string>{"MAIN", "SUB", "KEPT", "FAR-", "RESOLVED+-", "MEMBER"}));
    // A link made meanwhile (a later verify) is seen after the next load.
    const std::string later = Make("PROGRAMENTRY", "LATER");
    objects_->Link(defined, "Calls", later);
    // What the programs reach is determined anew with this load; filling the targets alone is not
    // shown to notice the new link.
    ASSERT_TRUE(session.LoadDecisions(error)) << error;
    EXPECT_EQ(shown(true), (std::vector<std::string>{"MAIN", "SUB", "KEPT", "MEMBER", "LATER"}));
}

TEST_F(SessionTest, AutomaticResolutionTakesEachProgramOnce) {
    const std::string p1 = Make("PROGRAM", "P1"), p2 = Make("PROGRAM", "P2"), p3 = Make("PROGRAM", "P3");
    std::vector<std::string> given;
    bool ignoredDuring = false;
    // The callback reads session_ through the fixture, so the session has to be stored there
    // before the callback runs. It is first called by RunAutoResolve further down, when that is
    // the case.
    session_ = std::make_unique<DecisionSession>(
        *objects_, std::string(),
        SessionServices{{},
                        [&](const std::vector<std::string>& programs, std::string&) {
                            given = programs;
                            // Recorded inside the callback, because the flag is set only for the
                            // duration of the call and is cleared again when RunAutoResolve
                            // returns.
                            ignoredDuring = session_->ignoreEvents;
                            return true;
                        },
                        {}});
    auto& rows = session_->Decisions().Rows();
    // P2 has two rows, one without a target and one with, both selected. It is the program that
    // must not be given twice.
    for (const auto& [program, target, selected] :
         {std::tuple{p2, "", true}, std::tuple{p1, "E#1", false}, std::tuple{p2, "E#2", true}, std::tuple{p3, "", false}}) {
        DecisionRow row;
        row.sourceId = program;
        row.targetId = target;
        row.selected = selected;
        rows.push_back(row);
    }
    // Programs come in the order of their first row: P2, P1, P2, P3 becomes P2, P1, P3.
    EXPECT_EQ(session_->ProgramSelection(AutoResolveScope::All), (std::vector<std::string>{p2, p1, p3}));
    EXPECT_EQ(session_->ProgramSelection(AutoResolveScope::Selected), std::vector<std::string>{p2});
    // A single row without a target is enough: P2 is taken for its first row although its second
    // one is resolved.
    EXPECT_EQ(session_->ProgramSelection(AutoResolveScope::Unresolved), (std::vector<std::string>{p2, p3}));
    std::string error;
    // Given a value so that the check after the run can tell that RunAutoResolve clears it.
    session_->currentTargetType = "PROGRAMENTRY";
    EXPECT_TRUE(session_->RunAutoResolve(AutoResolveScope::All, error));
    EXPECT_EQ(given, (std::vector<std::string>{p2, p1, p3}));
    EXPECT_TRUE(ignoredDuring);
    EXPECT_FALSE(session_->ignoreEvents);
    EXPECT_TRUE(session_->currentTargetType.empty());
    // With no row selected the program list for Selected is empty. The previous run left three
    // programs in the recorded list, so finding it empty afterwards proves that the callback ran
    // again.
    for (DecisionRow& row : rows) row.selected = false;
    EXPECT_TRUE(session_->RunAutoResolve(AutoResolveScope::Selected, error));
    EXPECT_TRUE(given.empty());  // called all the same

    // A session without services has no resolver to call: the command fails with a message instead
    // of reporting success.
    DecisionSession without(*objects_, {});
    EXPECT_FALSE(without.RunAutoResolve(AutoResolveScope::All, error));
    EXPECT_FALSE(error.empty());
}

// A decision counts as held as soon as a program is linked to it; the second one is made without
// any link.
TEST_F(SessionTest, OrphanDecisionsAreThoseNothingRefersTo) {
    const std::string program = Make("PROGRAM", "PROGA");
    const std::string held = Decision(program, "CallsDecision", "PROGRAMENTRY", "V");
    const std::string orphan = Make("DECISION", "LOST");
    DecisionSession& session = Session();
    EXPECT_EQ(session.OrphanDecisions(), std::vector<std::string>{orphan});
    // The return value is the number of decisions deleted, so the second call below, with nothing
    // left to delete, gives 0.
    EXPECT_EQ(session.DeleteOrphanDecisions(), 1);
    EXPECT_FALSE(objects_->Object(orphan));
    EXPECT_TRUE(objects_->Object(held));
    EXPECT_EQ(session.DeleteOrphanDecisions(), 0);
}

TEST_F(SessionTest, TargetsOfADecisionAndTheClipboard) {
    const std::string project = Make("FOLDER", "P");
    const std::string program = Make("PROGRAM", "PROGA");
    const std::string decision = Decision(program, "CallsDecision", "PROGRAMENTRY", "V");
    const std::string e1 = Make("PROGRAMENTRY", "E1"), e2 = Make("PROGRAMENTRY", "E2");
    // E2 is left out of the project on purpose: it is the decision's target and yet out of scope.
    objects_->IncludeInFolder(project, {program, decision, e1});
    objects_->Link(decision, "ResolvesToPROGRAMENTRY", e2);
    DecisionSession& session = Session(project);
    std::string error;
    ASSERT_TRUE(session.LoadDecisions(error)) << error;
    ASSERT_EQ(session.Decisions().Rows().size(), 1u);
    const DecisionRow row = session.Decisions().Rows()[0];
    EXPECT_EQ(row.targetId, e2);
    EXPECT_FALSE(row.targetInScope);

    // Writes the marks behind the text: "+" for checked, "*" for selected, "-" for grey.
    const auto shown = [&] {
        std::vector<std::string> targets;
        for (const TargetRow& t : session.Targets())
            targets.push_back(t.text + (t.checked ? "+" : "") + (t.selected ? "*" : "") + (t.grey ? "-" : ""));
        return targets;
    };
    ASSERT_TRUE(session.FillTargets(row, false, error)) << error;
    // The present target is checked and also selected from the start. The copy further down relies
    // on this selection.
    EXPECT_EQ(shown(), (std::vector<std::string>{"E1", "E2+*-"}));
    // Filling the targets also sets the relation name for new links, built from the decision type
    // and thus not in the model's spelling.
    EXPECT_EQ(session.linkRelationName, "ResolvesToProgramentry");
    ASSERT_TRUE(session.FillTargets(row, true, error));
    // The restriction goes before the present target: E2 disappears from the list even though the
    // decision resolves to it.
    EXPECT_EQ(shown(), std::vector<std::string>{"E1"});

    // The list is filled again without the restriction, because CopyTargets takes the selected
    // targets and the restricted list no longer holds E2.
    ASSERT_TRUE(session.FillTargets(row, false, error));
    session.CopyTargets();
    // The clipboard holds keys, not texts, and E1 is missing because it was listed but not
    // selected.
    EXPECT_EQ(session.Clipboard(), std::vector<std::string>{e2});
    // Pasting is allowed only for the type of the copied targets, compared without regard to case.
    EXPECT_TRUE(session.CanPaste("programentry"));
    EXPECT_FALSE(session.CanPaste("DATAPORT"));

    // The type chosen in the session decides, not that of the row, which is still an entry
    // decision. The message names the unknown type.
    session.selectedDecisionType = "NOSUCHTYPE";
    EXPECT_FALSE(session.FillTargets(row, false, error));
    EXPECT_NE(error.find("NOSUCHTYPE"), std::string::npos);
}

TEST_F(SessionTest, APortListBelongsToOneProgram) {
    const std::string pa = Make("PROGRAM", "PROGA"), pb = Make("PROGRAM", "PROGB");
    const std::string da = Decision(pa, "ReadsDataPortDecision", "DATAPORT", "F");
    // One port is read by the program directly, the other is known only through its decision.
    const std::string own = Port("PROGA.IN", "IN"), viaDecision = Port("PROGA.X", "");
    Port("PROGB.OUT", "OUT");
    objects_->Link(pa, "ReadsDataPort", own);
    objects_->Link(da, "ResolvesToDataPort", viaDecision);
    // The first port is now reached twice, directly and through the decision, and must still be
    // listed once.
    objects_->Link(da, "ResolvesToDataPort", own);
    DecisionSession& session = Session();
    std::string error;
    ASSERT_TRUE(session.LoadDecisions(error)) << error;
    DecisionRow row = session.Decisions().Rows()[0];
    ASSERT_TRUE(session.FillTargets(row, false, error)) << error;
    std::vector<std::string> ids;
    for (const TargetRow& t : session.Targets()) ids.push_back(t.id + (t.checked ? "+" : ""));
    // Both ports are checked because the decision resolves to both. PROGB.OUT exists in the
    // workspace but has no link to this program, so it is not offered.
    EXPECT_EQ(ids, (std::vector<std::string>{own + "+", viaDecision + "+"}));
    // Rows of two programs selected: no port list.
    DecisionRow other;
    other.sourceId = pb;
    other.selected = true;
    // Adding to the rows may move them in memory. This does no harm here because row is a copy.
    session.Decisions().Rows().push_back(other);
    session.currentTargetType.clear();
    // Rows of several programs are no error: the call succeeds with an empty list and leaves the
    // target type, cleared just before, empty.
    ASSERT_TRUE(session.FillTargets(row, false, error));
    EXPECT_TRUE(session.Targets().empty());
    EXPECT_TRUE(session.currentTargetType.empty());
}

}  // namespace
}  // namespace decisions::testing
