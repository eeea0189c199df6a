#include "GroupTestSupport.h"

#include <string>
#include <vector>

using namespace group_test;

namespace {

// "TYPE Son=text ..." over the sons that are set; a generated son ends in "*".
std::string Describe(const CpliDoHeader* header) {
    static const char* const types[] = {"SIMPLE", "WHILE", "FOR", "INFINITE"};
    const struct {
        const char* name;
        const NodeRef& son;
    } sons[] = {
        {"Iterator", header->Iterator}, {"Init", header->Init},     {"To", header->To},
        {"By", header->By},             {"Repeat", header->Repeat}, {"Upthru", header->Upthru},
        {"Downthru", header->Downthru}, {"While", header->While},   {"Until", header->Until},
    };
    std::string text = types[header->type];
    for (const auto& s : sons) {
        if (s.son.IsEmpty()) continue;
        text += std::string(" ") + s.name + "=" + Text(s.son.Get());
        if (s.son.Get()->GetAttribute(6)) text += "*";
    }
    return text;
}

class PliParseDoGroups : public GroupParseTest {};

// Every form of the iteration part, as the first line of a group
// "<line> X = 1; END;". Message positions count the one-column shift of the
// fixture: a token at offset k of the line stands in column k + 2.
TEST_F(PliParseDoGroups, SpecificationForms) {
    const struct {
        const char* line;
        const char* header;
        int message;         // 0: none
        const char* anchor;  // the word the message stands at
    } table[] = {
        {"DO;", "SIMPLE", 0, nullptr},
        {"DO WHILE (A) UNTIL (B);", "WHILE While=A Until=B", 0, nullptr},
        {"DO UNTIL (B) WHILE (A) LOOP;", "INFINITE While=A Until=B", 0, nullptr},
        {"DO FOREVER;", "INFINITE", 0, nullptr},
        {"DO LOOP;", "INFINITE", 0, nullptr},
        // A reference not followed by "=" is read again, leaving no message.
        {"DO WHILE(X);", "WHILE While=X", 0, nullptr},
        {"DO I = 1 TO 10;", "FOR Iterator=I Init=1 To=10 By=1*", 0, nullptr},
        {"DO I = 1 BY 2;", "FOR Iterator=I Init=1 By=2", 0, nullptr},
        {"DO I = 1 REPEAT I*2;", "FOR Iterator=I Init=1 Repeat=expr", 0, nullptr},
        {"DO I = 1 WHILE (A) UNTIL (B) BY 2 TO N;", "FOR Iterator=I Init=1 To=N By=2 While=A Until=B", 0, nullptr},
        {"DO A.B(2) = 1 DOWNTHRU 0;", "FOR Iterator=call Init=1 Downthru=0", 0, nullptr},
        {"DO I = 1 TO 5 BY 1 REPEAT 7;", "FOR Iterator=I Init=1 To=5 By=1 Repeat=7", 5742, "REPEAT"},
        {"DO I = 1 TO 5 TO 6;", "FOR Iterator=I Init=1 To=6 By=1*", 5740, "TO 6"},
        {"DO I = 1 UPTHRU 9 BY 2;", "FOR Iterator=I Init=1 By=2 Upthru=9", 5711, "UPTHRU"},
        {"DO I = 1 BY 2 DOWNTHRU 0;", "FOR Iterator=I Init=1 By=2 Downthru=0", 5711, "DOWNTHRU"},
        // The operand fails; the group is still opened.
        {"DO WHILE X;", "WHILE", 5738, "X;"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.line);
        const std::vector<CNode*> body = Body(std::string(c.line) + " X = 1; END;");
        std::vector<std::string> expected;
        if (c.message)
            expected.push_back(std::to_string(c.message) + " 2:" +
                               std::to_string(std::string(c.line).find(c.anchor) + 2));
        EXPECT_EQ(Raised(), expected);
        ASSERT_EQ(body.size(), 1u);
        CpliDo* group = As<CpliDo>(body[0]);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(Describe(group->GetHeader()), c.header);
        EXPECT_EQ(Kinds(group->GetBody()), "pliAssignment pliEnd");
        EXPECT_TRUE(group->Key.Present());
        EXPECT_TRUE(group->Semicolon.Present());
    }
}

// A DO statement that does not end after its iterations fails as a
// whole: FOREVER and LOOP are no options of an iterative iteration, and
// a lone reference is no header.
TEST_F(PliParseDoGroups, SpecificationsMustEndTheStatement) {
    const struct {
        const char* line;
        const char* anchor;
    } table[] = {
        {"DO I = 1 TO 5 LOOP;", "LOOP"},
        {"DO X;", "X"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.line);
        const std::vector<CNode*> body = Body(c.line);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), "5741 2:" + std::to_string(std::string(c.line).find(c.anchor) + 2));
        for (CNode* node : body) EXPECT_EQ(As<CpliDo>(node), nullptr);
    }
}

// Several iterations: one group per iteration, the later ones with
// a temporary copy of the control variable and a copy of the body without
// its declarations, all tied to one written form.
TEST_F(PliParseDoGroups, SeveralSpecificationsSplitIntoGroups) {
    const std::vector<CNode*> body = Body("L: DO I = 1 TO 5, 10 TO 20, 30;\nDCL Y FIXED;\nX = I;\nEND;");
    EXPECT_EQ(Raised(), std::vector<std::string>{});
    ASSERT_EQ(body.size(), 3u);
    std::vector<CpliDo*> groups;
    for (CNode* node : body) groups.push_back(As<CpliDo>(node));
    for (CpliDo* group : groups) ASSERT_NE(group, nullptr);
    CpliDo* first = groups[0];

    EXPECT_EQ(Describe(first->GetHeader()), "FOR Iterator=I Init=1 To=5 By=1*");
    EXPECT_EQ(Describe(groups[1]->GetHeader()), "FOR Iterator=I Init=10 To=20 By=1*");
    EXPECT_EQ(Describe(groups[2]->GetHeader()), "FOR Iterator=I Init=30");
    EXPECT_EQ(Kinds(first->GetBody()), "pliDeclareStatement pliAssignment pliEnd");

    auto* form = dynamic_cast<CpliDoProsynthesis*>(first->GetProsynthesis());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetHeaders()->Count(), 3);
    EXPECT_EQ(form->Body, &first->Body);
    EXPECT_EQ(form->Labels, &first->LabelMarks);
    EXPECT_EQ(form->NodeStart(), first->NodeStart());
    EXPECT_EQ(form->NodeEnd(), first->NodeEnd());
    EXPECT_EQ(form->Semicolon.Start(), first->Semicolon.Start());
    ASSERT_NE(first->GetLabelMarks(), nullptr);

    NodeRefPEntry* header = form->GetHeaders()->First();
    for (std::size_t i = 0; i < groups.size(); ++i, header = header->Next()) {
        SCOPED_TRACE(i);
        CpliDo* group = groups[i];
        EXPECT_EQ(header->GetItem(), &group->Header);
        EXPECT_EQ(group->Prosynthesis, first->Prosynthesis);
        EXPECT_EQ(group->NodeStart(), first->NodeStart());
        EXPECT_EQ(group->NodeEnd(), first->NodeEnd());
        EXPECT_EQ(group->GetstopID(), first->GetstopID());
        if (i == 0) continue;
        EXPECT_EQ(group->GetLabelMarks(), nullptr);
        CpliExpr* iterator = group->GetHeader()->GetIterator();
        EXPECT_NE(iterator, first->GetHeader()->GetIterator());
        EXPECT_TRUE(iterator->GetAttribute(4));
        // The DECLARE's slot stays, empty; the copies share no node.
        EXPECT_EQ(Kinds(group->GetBody()), "null pliAssignment pliEnd");
        EXPECT_NE(group->GetBody(), first->GetBody());
        EXPECT_NE(group->GetBody()->At(1)->Get(), first->GetBody()->At(1)->Get());
        if (i == 2) {
            EXPECT_NE(group->GetBody()->At(1)->Get(), groups[1]->GetBody()->At(1)->Get());
        }
    }
}

// An END that closes an enclosing group as well: the inner group's nodes go
// in front of that END in the enclosing group, after what was there before.
TEST_F(PliParseDoGroups, EndClosingTheEnclosingGroupLeavesTheGroupBeforeIt) {
    const struct {
        const char* inner;
        const char* outerBody;
    } table[] = {
        {"DO;", "pliDo pliEnd"},
        {"A = 0; DO I = 1, 2;", "pliAssignment pliDo pliDo pliEnd"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.inner);
        const std::vector<CNode*> body = Body(std::string("L: DO;\n") + c.inner + "\nX = 1;\nEND L;\nY = 2;");
        EXPECT_EQ(Raised(), std::vector<std::string>{});
        ASSERT_EQ(body.size(), 2u);
        CpliDo* outer = As<CpliDo>(body[0]);
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(Kinds(outer->GetBody()), c.outerBody);
        EXPECT_TRUE(body[1]->IsKindOf(CpliAssignment::ClassMark()));
        CpliDo* inner = As<CpliDo>(outer->GetBody()->At(outer->GetBody()->Count() - 2)->Get());
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->GetstopID(), outer->GetstopID());
        const CNode* generatedEnd = inner->GetBody()->Last()->Get();
        EXPECT_TRUE(generatedEnd->IsKindOf(CpliEnd::ClassMark()));
        EXPECT_TRUE(generatedEnd->GetAttribute(6));
    }
}

// However an END reaches the group it closes (read by the group's own loop,
// after a label, after an inner group, as the unit of an IF or a WHEN, or
// aimed at the enclosing group by its label), the groups end where they
// should and reading goes on with the statement after them.
TEST_F(PliParseDoGroups, EveryWayAnEndReachesItsGroup) {
    const struct {
        const char* name;
        const char* group;
        const char* body;  // of the group
        std::vector<std::string> messages;
    } table[] = {
        {"read by the group's loop", "DO;\nX = 1;\nEND;", "pliAssignment pliEnd", {}},
        {"after a label", "DO;\nX = 1;\nE: END;", "pliAssignment pliEnd", {}},
        {"after an inner group", "DO;\nDO;\nX = 1;\nEND;\nEND;", "pliDo pliEnd", {}},
        {"as the unit of an IF", "DO;\nIF A THEN END;", "pliIf pliEnd", {"5806 3:12"}},
        {"closing a SELECT", "DO;\nSELECT(A);\nWHEN(1) X = 1;\nEND;\nEND;", "pliSelect pliEnd", {}},
        {"as the unit of a WHEN", "DO;\nSELECT(A);\nWHEN(1) END;\nEND;", "pliSelect pliEnd", {"5806 4:10"}},
        {"naming the enclosing group", "L: DO;\nDO;\nX = 1;\nEND L;", "pliDo pliEnd", {}},
        {"naming a SELECT", "DO;\nS: SELECT(A);\nWHEN(1) X = 1;\nEND S;\nEND;", "pliSelect pliEnd", {}},
        {"closing a SELECT and its group", "L: DO;\nSELECT(A);\nWHEN(1) X = 1;\nEND L;", "pliSelect pliEnd", {}},
        {"closing a SELECT, its label unknown", "DO;\nSELECT(A);\nWHEN(1) X = 1;\nEND Q;\nEND;", "pliSelect pliEnd",
         {"5709 5:2"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const std::vector<CNode*> body = Body(std::string(c.group) + "\nY = 2;");
        EXPECT_EQ(Raised(), c.messages);
        ASSERT_EQ(body.size(), 2u);
        CpliDo* group = As<CpliDo>(body[0]);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(Kinds(group->GetBody()), c.body);
        EXPECT_TRUE(body[1]->IsKindOf(CpliAssignment::ClassMark()));
    }
}

}  // namespace
