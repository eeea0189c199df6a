// DECLARE statements through whole parses: structures assembled by level,
// factored names, the written form, the block's declarations, dimensions
// and the statement's messages.
#include "DeclarationTestSupport.h"
#include "ParseTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace declaration_test;

namespace {

class DeclareStatement : public ParseTest {
protected:
    // Parses `declarations` inside a procedure.
    void ParseInProcedure(const std::string& declarations) { Parse("P: PROC;\n" + declarations + "\nEND P;"); }

    // The DECLARE statements of the procedure body.
    std::vector<CpliDeclareStatement*> Declares() const {
        std::vector<CpliDeclareStatement*> out;
        for (CSeqIterator it(Statements()); it; ++it)
            if (auto* statement = As<CpliDeclareStatement>(*it)) out.push_back(statement);
        return out;
    }

    CpliDeclareStatement* OnlyDeclare() const {
        const auto all = Declares();
        return all.size() == 1 ? all[0] : nullptr;
    }

    // The messages without the implicit declarations of undeclared names.
    std::vector<std::string> Raised() const {
        std::vector<std::string> out;
        for (const std::string& m : messages)
            if (m.rfind("5822 ", 0) != 0 && m.rfind("5934 ", 0) != 0) out.push_back(m);
        return out;
    }
};

TEST_F(DeclareStatement, AssemblesStructuresByLevel) {
    const struct {
        const char* source;
        const char* tree;
        std::vector<std::string> messages;  // "number line:col"; line 2 holds the DECLARE
    } cases[] = {
        {"DCL 1 A, 2 B, 3 C, 2 D;", "A{B{C},D}", {}},
        {"DCL 1 A FIXED, 1 B FIXED;", "A B", {}},
        {"DCL (X, Y) FIXED;", "X Y", {}},
        {"DCL 1 S(10), 2 X FIXED;", "S(){X}", {}},
        {"DCL 1 A, 3 B, 2 C;", "A{B,C}", {}},
        {"DCL 1 A, 2 B, C, 2 D;", "A{B} C", {"5796 2:21"}},
        {"DCL 1 A, 2 (B, C) FIXED, 2 D(2), 3 E;", "A{B,C,D(){E}}", {}},
        {"DCL 2 X;", "", {"5796 2:8"}},
        {"DCL 1 A, 2 B, 2 B;", "A{B,B}", {"5941 2:16"}},
        {"DCL 1 A, 2 *, 2 *;", "A{*,*}", {}},
        {"DCL 1 A, 2 B, 3 C, 1 D, 2 C;", "A{B{C}} D{C}", {}},
    };
    for (const auto& c : cases) {
        ParseInProcedure(c.source);
        CpliDeclareStatement* statement = OnlyDeclare();
        ASSERT_NE(statement, nullptr) << c.source;
        EXPECT_EQ(Trees(statement->GetVariables()), c.tree) << c.source;
        EXPECT_EQ(Raised(), c.messages) << c.source;
    }
}

// A structure ends where its last member ends; members link to their
// structure, and each written item to the declaration it made.
TEST_F(DeclareStatement, LinksMembersAndWrittenItems) {
    ParseInProcedure("DCL 1 A, 2 B, 2 C FIXED BIN;");
    CpliDeclareStatement* statement = OnlyDeclare();
    ASSERT_NE(statement, nullptr);
    auto* a = As<CpliDeclare>(statement->GetVariables()->First()->Get());
    auto* fields = As<CpliStructureConstructor>(a->GetTypeConstructor())->GetFields();
    ASSERT_EQ(fields->Count(), 2);
    auto* b = As<CpliDeclare>(fields->At(0)->Get());
    auto* c = As<CpliDeclare>(fields->At(1)->Get());
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(c->GetParent(), a);
    EXPECT_EQ(a->NodeEnd(), c->NodeEnd());
    EXPECT_EQ(a->GetstopID(), c->GetstopID());
    EXPECT_EQ(c->NodeEnd().Column(), 27);  // through BIN
    EXPECT_EQ(a->LevelValue, 1u);
    EXPECT_EQ(c->LevelValue, 2u);
    EXPECT_TRUE(c->Level.Present());
    EXPECT_EQ(Str(c->Repr), "C");
    EXPECT_EQ(c->Ident.Start().Column(), 17);

    auto* form = As<CpliDeclareProsynthesis>(statement->GetProsynthesis());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetSubDeclares()->Count(), 3);
    EXPECT_EQ(As<CpliFactorisedDeclare>(form->GetSubDeclares()->At(0)->Get())->GetDeclare(), a);
    EXPECT_EQ(As<CpliFactorisedDeclare>(form->GetSubDeclares()->At(2)->Get())->GetDeclare(), c);
    EXPECT_TRUE(form->KeyDcl.Present());
    EXPECT_TRUE(form->Semicolon.Present());
}

// Factored names each end where their own inner item ends.
TEST_F(DeclareStatement, EndsFactoredNamesAtTheirItems) {
    ParseInProcedure("DCL (X CHAR(2), Y) FIXED;");
    CpliDeclareStatement* statement = OnlyDeclare();
    ASSERT_NE(statement, nullptr);
    auto* x = As<CpliDeclare>(statement->GetVariables()->At(0)->Get());
    auto* y = As<CpliDeclare>(statement->GetVariables()->At(1)->Get());
    EXPECT_EQ(x->NodeStart().Column(), 6);
    EXPECT_EQ(x->NodeEnd().Column(), 14);  // the ")" of CHAR(2)
    EXPECT_EQ(y->NodeStart().Column(), 17);
    EXPECT_EQ(y->NodeEnd().Column(), 17);
    auto* form = As<CpliDeclareProsynthesis>(statement->GetProsynthesis());
    auto* inner = As<CpliFactorisedDeclare>(form->GetSubDeclares()->First()->Get())->GetSubDeclares();
    EXPECT_EQ(As<CpliFactorisedDeclare>(inner->At(1)->Get())->GetDeclare(), y);
}

// The statement's marks span DECLARE through ";", and its top-level
// declarations join the enclosing block's declarations.
TEST_F(DeclareStatement, RegistersTopLevelDeclarationsInTheBlock) {
    ParseInProcedure("DCL 1 S, 2 M, T;");
    CpliDeclareStatement* statement = OnlyDeclare();
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(statement->Key.Present());
    EXPECT_TRUE(statement->Semicolon.Present());
    EXPECT_EQ(statement->NodeStart().Column(), 1);
    EXPECT_EQ(statement->NodeEnd().Column(), 16);

    CpliProcedure* procedure = nullptr;
    for (CSeqIterator it(program_->GetProgramBlock()->GetBody()); it && !procedure; ++it)
        procedure = As<CpliProcedure>(*it);
    ASSERT_NE(procedure, nullptr);
    std::vector<std::string> declared;
    for (NodeRefPEntry* e = procedure->GetSubDeclarations()->First(); e; e = e->Next())
        if (auto* d = As<CpliDeclare>(e->GetItem()->Get()); d && !As<CpliControlDeclare>(d))
            declared.push_back(Str(d->Repr));
    EXPECT_EQ(declared, (std::vector<std::string>{"S", "T"}));
}

// A parameter of the procedure declared at level 1 (or without a level) is
// a parameter; a structure member of the same name is not.
TEST_F(DeclareStatement, MarksDeclaredParameters) {
    Parse("P: PROC(A, B);\nDCL A FIXED, 1 B, 2 A CHAR(1);\nEND P;");
    CpliDeclareStatement* statement = OnlyDeclare();
    ASSERT_NE(statement, nullptr);
    ASSERT_EQ(Trees(statement->GetVariables()), "A B{A}");
    auto* a = As<CpliDeclare>(statement->GetVariables()->At(0)->Get());
    auto* b = As<CpliDeclare>(statement->GetVariables()->At(1)->Get());
    auto* member = As<CpliDeclare>(As<CpliStructureConstructor>(b->GetTypeConstructor())->GetFields()->First()->Get());
    EXPECT_TRUE(a->parameter);
    EXPECT_TRUE(b->parameter);
    EXPECT_FALSE(member->parameter);
}

// A DECLARE whose items do not end at ";" is dropped.
TEST_F(DeclareStatement, DropsAStatementNotEndedBySemicolon) {
    ParseInProcedure("DCL X FIXED, Y, = 1;\nDCL Z;");
    const auto all = Declares();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(Trees(all[0]->GetVariables()), "Z");
    const std::vector<std::string> raised = Raised();
    for (const char* expected : {"5695 2:18", "5700 2:20"})
        EXPECT_NE(std::find(raised.begin(), raised.end(), expected), raised.end()) << expected;
}

// A single bound is the upper one over a generated lower bound 1.
TEST_F(DeclareStatement, ReadsDimensionBounds) {
    ParseInProcedure("DCL A(10, -5:5, *);");
    CpliDeclareStatement* statement = OnlyDeclare();
    ASSERT_NE(statement, nullptr);
    auto* a = As<CpliDeclare>(statement->GetVariables()->First()->Get());
    auto* array = As<CpliArrayConstructor>(a->GetTypeConstructor());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(Dimensions(array->GetDimensions()), "1:10,-5:5,1:*");
    auto* first = As<CpliDimension>(array->GetDimensions()->First()->Get());
    EXPECT_TRUE(first->GetLowerBound()->GetAttribute(6));
    EXPECT_FALSE(first->GetUpperBound()->GetAttribute(6));
    EXPECT_FALSE(first->Colon.Present());
    auto* second = As<CpliDimension>(array->GetDimensions()->At(1)->Get());
    EXPECT_TRUE(second->Colon.Present());
    EXPECT_EQ(second->NodeStart().Column(), 11);
    EXPECT_EQ(second->NodeEnd().Column(), 14);
}

}  // namespace
