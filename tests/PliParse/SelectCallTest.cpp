#include "GroupTestSupport.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace group_test;

namespace {

class PliParseSelectCall : public GroupParseTest {};

// ---------------------------------------------------------------------------
// SELECT

TEST_F(PliParseSelectCall, SelectWithoutSelectorKeepsTheEndInItsBody) {
    const std::vector<CNode*> body = Body("L: SELECT;\nEND;");
    EXPECT_EQ(Raised(), std::vector<std::string>{});
    ASSERT_EQ(body.size(), 1u);
    auto* select = As<CpliSelect>(body[0]);
    ASSERT_NE(select, nullptr);
    // The clause list exists but is empty, and with no selector to restore there is no written
    // form.
    EXPECT_TRUE(select->GetWhens()->IsEmpty());
    EXPECT_EQ(select->Prosynthesis, nullptr);
    ASSERT_NE(select->GetLabelMarks(), nullptr);
    ASSERT_EQ(select->GetBody()->Count(), 1);
    auto* end = As<CpliEnd>(select->GetBody()->First()->Get());
    ASSERT_NE(end, nullptr);
    // The group ends where its END ends, since the END belongs to the select's own body.
    EXPECT_EQ(select->GetstopID(), end->GetstopID());
}

// A name selector: the first comparison holds the selector itself, where
// the written form refers to it; every later one holds a copy. The written
// clauses refer to the values and units as written.
TEST_F(PliParseSelectCall, NameSelectorIsComparedWithEveryValue) {
    // WHEN (1, 2) becomes two comparisons, X = 1 and X = 2, under one clause. OTHERWISE takes the
    // second place in the same clause list.
    const std::vector<CNode*> body = Body("SELECT (X);\nWHEN (1, 2) A = 0;\nOTHERWISE B = 0;\nEND;");
    EXPECT_EQ(Raised(), std::vector<std::string>{});
    ASSERT_EQ(body.size(), 1u);
    auto* select = As<CpliSelect>(body[0]);
    ASSERT_NE(select, nullptr);
    auto* form = As<CpliSelectProsynthesis>(select->GetProsynthesis());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(select->GetWhens()->Count(), 2);
    ASSERT_EQ(form->GetWhens()->Count(), 2);

    auto* when = As<CpliWhen>(select->GetWhens()->At(0)->Get());
    ASSERT_NE(when, nullptr);
    ASSERT_EQ(when->GetConditions()->Count(), 2);
    std::vector<CpliBinaryOp*> comparisons;
    // A condition of another class is stored as null here and caught by the first check in the
    // next loop.
    for (CSeqIterator it(when->GetConditions()); it; ++it) comparisons.push_back(As<CpliBinaryOp>(*it));
    for (CpliBinaryOp* comparison : comparisons) {
        ASSERT_NE(comparison, nullptr);
        EXPECT_EQ(comparison->Operation, CpliBinaryOp::Equal);
        EXPECT_EQ(Text(comparison->GetLeft()), "X");
    }
    EXPECT_EQ(Text(comparisons[0]->GetRight()), "1");
    EXPECT_EQ(Text(comparisons[1]->GetRight()), "2");
    EXPECT_NE(comparisons[0]->GetLeft(), comparisons[1]->GetLeft());
    // Compares slot addresses, not nodes: the written form must refer to the very place in the
    // first comparison where the selector hangs, because a copy would not follow a later change to
    // that slot.
    EXPECT_EQ(form->Expression, &comparisons[0]->Left);

    auto* written = As<CpliWhenProsynthesis>(form->GetWhens()->At(0)->Get());
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->GetConditions()->Count(), 2);
    // The written value 1 is the right side of X = 1, and 2 that of X = 2, so the written clause
    // refers to both without owning second copies.
    EXPECT_EQ(written->GetConditions()->First()->GetItem(), &comparisons[0]->Right);
    EXPECT_EQ(written->GetConditions()->Last()->GetItem(), &comparisons[1]->Right);
    EXPECT_EQ(written->Statement, &when->Statement);
    EXPECT_EQ(when->Prosynthesis->Get(), written);
    EXPECT_EQ(written->NodeStart(), when->NodeStart());

    auto* otherwise = As<CpliWhen>(select->GetWhens()->At(1)->Get());
    ASSERT_NE(otherwise, nullptr);
    // OTHERWISE is a CpliWhen without conditions. The two forms express this differently: the
    // select's clause has a null list, the written clause an empty one.
    EXPECT_EQ(otherwise->GetConditions(), nullptr);
    EXPECT_NE(As<CpliAssignment>(otherwise->GetStatement()), nullptr);
    auto* writtenOtherwise = As<CpliWhenProsynthesis>(form->GetWhens()->At(1)->Get());
    ASSERT_NE(writtenOtherwise, nullptr);
    EXPECT_TRUE(writtenOtherwise->GetConditions()->IsEmpty());
    EXPECT_EQ(writtenOtherwise->Statement, &otherwise->Statement);

    // The written form shares the END through the body's first slot, and its labels through the
    // select's own label slot.
    EXPECT_EQ(form->End, select->GetBody()->First());
    EXPECT_EQ(form->GetstopID(), select->GetstopID());
    EXPECT_EQ(form->Labels, &select->LabelMarks);
}

// A constant selector stays with the written form; every comparison holds a
// copy of it.
TEST_F(PliParseSelectCall, ConstantSelectorIsCopiedIntoEveryComparison) {
    // Unlike a name, the constant is held by the written form itself, so two clauses need three
    // separate nodes: one as written and one for each comparison.
    const std::vector<CNode*> body = Body("SELECT (5);\nWHEN (A) X = 1;\nWHEN (B) X = 2;\nEND;");
    EXPECT_EQ(Raised(), std::vector<std::string>{});
    ASSERT_EQ(body.size(), 1u);
    auto* select = As<CpliSelect>(body[0]);
    ASSERT_NE(select, nullptr);
    auto* form = As<CpliSelectProsynthesis>(select->GetProsynthesis());
    ASSERT_NE(form, nullptr);
    const CpliExpr* asWritten = form->GetExpression();
    EXPECT_EQ(Text(asWritten), "5");
    std::vector<const CNode*> lefts;
    for (CSeqIterator it(select->GetWhens()); it; ++it) {
        auto* comparison = As<CpliBinaryOp>(As<CpliWhen>(*it)->GetConditions()->First()->Get());
        ASSERT_NE(comparison, nullptr);
        EXPECT_EQ(Text(comparison->GetLeft()), "5");
        lefts.push_back(comparison->GetLeft());
    }
    ASSERT_EQ(lefts.size(), 2u);
    // Distinct addresses show that no node hangs in two places of the tree.
    EXPECT_NE(lefts[0], asWritten);
    EXPECT_NE(lefts[1], asWritten);
    EXPECT_NE(lefts[0], lefts[1]);
}

// Any other selector is evaluated once into a generated temporary in front
// of the select; the statement's labels go to the temporary's DECLARE.
TEST_F(PliParseSelectCall, ExpressionSelectorGoesThroughATemporary) {
    // Repeating F(X) in the comparisons would call F again for the second WHEN. The assignment
    // therefore stores its result first, and the clauses compare the temporary with 1 and 2.
    Parse("P: PROC;\nL: SELECT (F(X));\nWHEN (1) Y = 1;\nWHEN (2) Y = 2;\nEND;\nEND P;");
    EXPECT_EQ(Raised(), std::vector<std::string>{});
    std::vector<CNode*> statements;
    for (CSeqIterator it(Statements()); it; ++it)
        if (!As<CpliEntry>(*it)) statements.push_back(*it);
    // One written SELECT yields three statements: the DECLARE, the assignment and the select, in
    // this order, because the temporary must have its value before the clauses compare it. The
    // fourth is P's END.
    ASSERT_EQ(statements.size(), 4u);
    auto* declare = As<CpliDeclareStatement>(statements[0]);
    auto* assignment = As<CpliAssignment>(statements[1]);
    auto* select = As<CpliSelect>(statements[2]);
    ASSERT_NE(declare, nullptr);
    ASSERT_NE(assignment, nullptr);
    ASSERT_NE(select, nullptr);
    for (const CNode* made : {static_cast<CNode*>(declare), static_cast<CNode*>(assignment)}) {
        EXPECT_TRUE(made->GetAttribute(4));
        EXPECT_TRUE(made->GetAttribute(6));
    }
    auto* form = As<CpliSelectProsynthesis>(select->GetProsynthesis());
    ASSERT_NE(form, nullptr);
    // The three generated or rebuilt statements refer to one and the same written form, which ties
    // them together as a single SELECT.
    EXPECT_EQ(declare->Prosynthesis, select->Prosynthesis);
    EXPECT_EQ(assignment->Prosynthesis, select->Prosynthesis);
    ASSERT_NE(declare->GetLabelMarks(), nullptr);
    // The label L has to move to the first of the three statements; left on the select, a jump to
    // L would skip the assignment.
    EXPECT_EQ(select->GetLabelMarks(), nullptr);
    EXPECT_EQ(form->Labels, &declare->LabelMarks);
    // The selector as written now lives as the source of the assignment, so the written form
    // points there and not into a comparison as with a name.
    EXPECT_EQ(form->Expression, &assignment->Src);
    EXPECT_EQ(Text(assignment->GetSrc()), "call");

    // Only the leading underscore of the generated name is fixed here; the full name is then taken
    // from the tree and expected in the comparisons.
    const std::string temporary = Text(assignment->GetDest());
    EXPECT_EQ(temporary.front(), '_');
    std::vector<const CNode*> lefts;
    for (CSeqIterator it(select->GetWhens()); it; ++it) {
        auto* comparison = As<CpliBinaryOp>(As<CpliWhen>(*it)->GetConditions()->First()->Get());
        ASSERT_NE(comparison, nullptr);
        EXPECT_EQ(Text(comparison->GetLeft()), temporary);
        lefts.push_back(comparison->GetLeft());
    }
    ASSERT_EQ(lefts.size(), 2u);
    EXPECT_NE(lefts[0], lefts[1]);
}

// Clause messages: misplaced clauses are kept; a malformed clause ends the
// group there and parsing goes on after the offending token.
TEST_F(PliParseSelectCall, ClauseMessages) {
    const struct {
        const char* lines;
        std::vector<std::string> messages;
        int clauses;
        // For a malformed clause the count depends on where reading resumes. After "IF;" the
        // offending token is IF, so the remaining ";" counts as a statement and B = 1 as another,
        // which makes 2. In "WHEN (1;" the offending token is the ";" itself, so just B = 1 is
        // left.
        int statementsAfter;  // written statements after the select
    } table[] = {
        {"SELECT;\nOTHERWISE;\nWHEN (1) A = 0;\nEND;", {"5754 4:2"}, 2, 0},
        {"SELECT;\nOTHERWISE;\nOTHERWISE A = 0;\nEND;", {"5755 4:2"}, 2, 0},
        {"SELECT;\nWHEN (1) A = 0;\nIF;\nB = 1;", {"5756 4:2"}, 1, 2},
        {"SELECT;\nWHEN (1) A = 0;\nWHEN 1;\nB = 1;", {"5752 4:7"}, 1, 2},
        {"SELECT;\nWHEN (1;\nB = 1;", {"5753 3:9"}, 0, 1},
        // An END as a unit, or a malformed END, still ends the group.
        {"SELECT;\nWHEN (1) END;\nB = 1;", {"5806 3:11"}, 1, 1},
        {"SELECT;\nWHEN (1) A = 0;\nEND X Y;\nB = 1;", {"5706 4:8"}, 1, 2},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.lines);
        const std::vector<CNode*> body = Body(c.lines);
        EXPECT_EQ(Raised(), c.messages);
        ASSERT_EQ(body.size(), std::size_t(1 + c.statementsAfter));
        auto* select = As<CpliSelect>(body[0]);
        ASSERT_NE(select, nullptr);
        // Misplaced clauses still count, which gives 2 for the first two rows; in "WHEN (1;" the
        // clause never became complete, so its count is 0.
        EXPECT_EQ(select->GetWhens()->Count(), c.clauses);
        if (c.statementsAfter) {
            // The last statement must be B = 1, which shows that parsing got back in step after
            // the fault.
            EXPECT_NE(As<CpliAssignment>(body.back()), nullptr);
        }
    }
}

// A malformed SELECT statement fails as a whole.
TEST_F(PliParseSelectCall, MalformedSelectStatementFails) {
    const struct {
        const char* line;
        const char* message;
    } table[] = {
        {"SELECT (X) WHEN (1) A = 0;", "5751 2:13"},
        {"SELECT (X Y);", "5750 2:12"},
        {"SELECT X;", "5751 2:9"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.line);
        const std::vector<CNode*> body = Body(c.line);
        // The other readings of the statement may add messages of their own.
        const std::vector<std::string> raised = Raised();
        EXPECT_NE(std::find(raised.begin(), raised.end(), c.message), raised.end());
        for (CNode* node : body) EXPECT_EQ(As<CpliSelect>(node), nullptr);
    }
}

// ---------------------------------------------------------------------------
// CALL

TEST_F(PliParseSelectCall, CallForms) {
    const struct {
        const char* line;
        std::vector<std::string> messages;
        // The order is fixed by the check below, not by the source, so TASK, EVENT and PRIORITY
        // give the same text in either written order. A "-" stands for a part that is absent, as
        // with a TASK that names no variable.
        const char* sons;  // Call Event Task Priority; "" when the statement fails
    } table[] = {
        {"CALL P;", {}, "P - - -"},
        {"CALL P(1, 2);", {}, "call - - -"},
        {"CALL 5;", {"5812 2:7"}, "5 - - -"},
        {"CALL P TASK(T) EVENT(E) PRIORITY(2);", {}, "P E T 2"},
        {"CALL P PRIORITY(2) EVENT(E) TASK(T);", {}, "P E T 2"},
        {"CALL P TASK;", {}, "P - - -"},
        {"CALL P EVENT(E) EVENT(F);", {"5768 2:18"}, ""},
        {"CALL P TASK(T) TASK(U);", {"5768 2:17", "5771 2:21"}, ""},
        {"CALL P PRIORITY 2;", {"5738 2:18"}, ""},
        {"CALL P EVENT(E;", {"5739 2:16"}, ""},
        {"CALL P, X;", {"5771 2:8"}, ""},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.line);
        const std::vector<CNode*> body = Body(c.line);
        EXPECT_EQ(Raised(), c.messages);
        // A failed CALL may leave no statement at all, so the body is tested before its first item
        // is taken.
        auto* call = body.empty() ? nullptr : As<CpliCallStatement>(body[0]);
        // An empty text marks the rows that must fail. CALL 5 is not among them: it is reported
        // with 5812 and the call is still built.
        if (!*c.sons) {
            EXPECT_EQ(call, nullptr);
            continue;
        }
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(Text(call->GetCall()) + " " + Text(call->GetEvent()) + " " + Text(call->GetTask()) + " " +
                      Text(call->GetPriority()),
                  c.sons);
        // The callee's extent reaches to the statement's semicolon.
        EXPECT_EQ(call->GetCall()->GetstopID(), call->GetstopID());
        // The call, its callee and the semicolon mark must agree on the same last token.
        EXPECT_EQ(call->Semicolon.Id(), call->GetstopID());
        EXPECT_TRUE(call->Key.Present());
    }
}

// A constant where the callee stands is named as the program wrote it: the
// parser keeps a binary constant's digits without their B.
TEST_F(PliParseSelectCall, ACalledConstantIsNamedAsWritten) {
    Body("CALL 101B;");
    // Must stop on a mismatch, because the next check reads message 0.
    ASSERT_EQ(Raised(), std::vector<std::string>{"5812 2:7"});
    // Position 0 means the message text begins with the constant, B included; a find elsewhere in
    // the text or none at all fails.
    EXPECT_EQ(ErrorTable->Messages()[0].text.ToConstChar().find("101B stands where a name is expected"), 0u)
        << ErrorTable->Messages()[0].text.ToConstChar();
}

// The callee, the event and the task variable are declared from their use;
// the attributes of an undeclared callee depend on the dialect.
TEST_F(PliParseSelectCall, CallDeclaresTheNamesItUses) {
    const struct {
        const char* dialect;
        std::vector<std::string> callee;
    } table[] = {
        {"IBM_VISUAL_AGE_20", {"ENTRY", "EXTERNAL"}},
        {"IBM_OS_DOS_60", {"BUILTIN", "INTERNAL"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.dialect);
        // Set before Body, because the dialect decides during parsing how the undeclared Q is
        // declared: ENTRY and EXTERNAL in the first row, BUILTIN and INTERNAL in the second.
        PLICfg->SetDialect(String(c.dialect));
        Body("CALL Q TASK(T) EVENT(E);");
        // name -> the attributes it was declared with
        std::map<std::string, std::string> declared;
        // Message 5934 carries the attributes as argument 0 and the name as argument 1, so the two
        // are swapped to make the name the key.
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == 5934) declared[m.args.at(1).ToConstChar()] = m.args.at(0).ToConstChar();
        // Indexing the map with a name that was not reported creates an empty entry, in which no
        // attribute is found, so a missing declaration fails the check.
        for (const std::string& attribute : c.callee) EXPECT_NE(declared["Q"].find(attribute), std::string::npos);
        EXPECT_NE(declared["T"].find("TASK"), std::string::npos);
        EXPECT_NE(declared["E"].find("EVENT"), std::string::npos);
    }
}

}  // namespace
