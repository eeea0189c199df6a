// ALLOCATE, FREE and bounds with REFER through whole parses.
#include "DeclarationTestSupport.h"
#include "ParseTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace declaration_test;

namespace {

// "R{S{T},U} V": allocated names with their nested items.
std::string Allocations(const CSequence* items) {
    std::string out;
    // Each level is joined with blanks first, and the caller then turns the blanks of a nested
    // level into commas. For ALLOCATE 1 R, 2 S, 3 T, 2 U, 1 V the call for R's items returns "S{T}
    // U", which becomes "S{T},U" inside R's braces, so a blank in the result separates top-level
    // items only.
    for (CSeqIterator it(items); it; ++it) {
        auto* item = As<CpliAllocateNode>(*it);
        out += (out.empty() ? "" : " ") + Expr(item->GetVar());
        if (!item->GetSubAllocates()->IsEmpty()) {
            std::string inner = Allocations(item->GetSubAllocates());
            for (char& ch : inner)
                if (ch == ' ') ch = ',';
            out += "{" + inner + "}";
        }
    }
    return out;
}

class StorageStatements : public ParseTest {
protected:
    void ParseInProcedure(const std::string& statements) { Parse("P: PROC;\n" + statements + "\nEND P;"); }

    template <class T>
    T* Only() const {
        // Null stands for both no match and several matches, so a non-null result also proves that
        // the statement was not parsed into two nodes of type T.
        T* found = nullptr;
        int count = 0;
        for (CSeqIterator it(Statements()); it; ++it)
            if (auto* node = As<T>(*it)) found = node, ++count;
        return count == 1 ? found : nullptr;
    }

    std::vector<std::string> Raised() const {
        std::vector<std::string> out;
        // rfind with position 0 tests only the start of the message, and the blank after the
        // number keeps a longer number from matching. 5934 reports a name declared from its use,
        // which these sources cause by leaving names undeclared.
        for (const std::string& m : messages)
            if (m.rfind("5822 ", 0) != 0 && m.rfind("5934 ", 0) != 0) out.push_back(m);
        return out;
    }

    // The first `n` of them (what a failed statement raises first; the
    // recovery may raise more).
    std::vector<std::string> FirstRaised(std::size_t n) const {
        std::vector<std::string> raised = Raised();
        // Only shortens: growing would add empty strings. If fewer than n were raised, the
        // comparison with the expected list fails. With n of 0 the result is empty, so a case that
        // lists no messages makes no statement about them.
        if (raised.size() > n) raised.resize(n);
        return raised;
    }
};

// Items nest by their level numbers alone; an item without one stands at
// top level and ends the structure in progress.
TEST_F(StorageStatements, NestsAllocationsByLevel) {
    // In the fourth case X has no level and closes S, so the following 2 U has no structure to
    // join: it is reported at its level number and left out, while the statement stays.
    const struct {
        const char* source;
        const char* tree;  // null: the statement is rejected
        std::vector<std::string> messages;
    } cases[] = {
        {"ALLOCATE X;", "X", {}},
        {"ALLOC X, Y;", "X Y", {}},
        {"ALLOCATE 1 R, 2 S, 3 T, 2 U, 1 V;", "R{S{T},U} V", {}},
        {"ALLOCATE 1 S, 2 T, X, 2 U;", "S{T} X", {"5796 2:24"}},
        {"ALLOCATE 2 X;", "", {"5796 2:11"}},
        {"ALLOCATE 0 X;", nullptr, {"5794 2:11"}},
        {"ALLOCATE X = 1;", nullptr, {"5780 2:13"}},
    };
    for (const auto& c : cases) {
        ParseInProcedure(c.source);
        auto* statement = Only<CpliAllocate>();
        // An empty tree differs from a null one: "ALLOCATE 2 X;" still yields a statement, but
        // with no items in it.
        if (c.tree) {
            ASSERT_NE(statement, nullptr) << c.source;
            EXPECT_EQ(Allocations(statement->GetAllocates()), c.tree) << c.source;
        } else {
            EXPECT_EQ(statement, nullptr) << c.source;
        }
        EXPECT_EQ(FirstRaised(c.messages.size()), c.messages) << c.source;
    }
}

TEST_F(StorageStatements, KeepsTheAttributesOfAnAllocation) {
    ParseInProcedure("ALLOCATE 1 S, 2 X(N) CHAR(5) IN(A) SET(P);");
    auto* statement = Only<CpliAllocate>();
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(statement->Key.Present());
    // The source has its semicolon, yet the node carries no mark for it.
    EXPECT_FALSE(statement->Semicolon.Present());
    auto* s = As<CpliAllocateNode>(statement->GetAllocates()->First()->Get());
    EXPECT_EQ(s->level, 1u);
    EXPECT_TRUE(s->Level.Present());
    auto* x = As<CpliAllocateNode>(s->GetSubAllocates()->First()->Get());
    EXPECT_EQ(x->GetParent(), s);
    EXPECT_EQ(Expr(x->GetArea()), "A");
    EXPECT_EQ(Expr(x->GetLocator()), "P");
    // Bounds and type combine from the outside in: the array constructor holds the string
    // constructor of CHAR(5) as its item. The single bound N gets the lower bound 1.
    auto* array = As<CpliArrayConstructor>(x->GetConstructor());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(Dimensions(array->GetDimensions()), "1:N");
    EXPECT_NE(As<CpliStringConstructor>(array->GetItem()), nullptr);
    // Node columns are zero-based, which cancels the one-column shift of the source, so these
    // numbers equal the one-based positions in the statement text.
    EXPECT_EQ(x->NodeStart().Column(), 15);  // the level number
    EXPECT_EQ(x->NodeEnd().Column(), 41);    // the ")" of SET(P)

    // An item without a level has no level mark.
    ParseInProcedure("ALLOCATE X;");
    auto* plain = As<CpliAllocateNode>(Only<CpliAllocate>()->GetAllocates()->First()->Get());
    EXPECT_EQ(plain->level, 0u);
    EXPECT_FALSE(plain->Level.Present());
    // A type constructor exists even when no attributes are written.
    EXPECT_NE(plain->GetConstructor(), nullptr);
}

TEST_F(StorageStatements, FreesReferencesWithTheirAreas) {
    ParseInProcedure("FREE P->X IN(A), Y;");
    auto* statement = Only<CpliFree>();
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(statement->Key.Present());
    EXPECT_FALSE(statement->Semicolon.Present());
    // Stops the test before At(1) is used on a shorter list.
    ASSERT_EQ(statement->GetFrees()->Count(), 2);
    auto* first = As<CpliFreeNode>(statement->GetFrees()->At(0)->Get());
    auto* second = As<CpliFreeNode>(statement->GetFrees()->At(1)->Get());
    EXPECT_NE(As<CpliLocator>(first->GetVar()), nullptr);
    EXPECT_EQ(Expr(first->GetArea()), "A");
    EXPECT_EQ(Expr(second->GetVar()), "Y");
    EXPECT_EQ(second->GetArea(), nullptr);
    EXPECT_EQ(Raised(), std::vector<std::string>{});
    // The area named by IN is declared from that use.
    std::string areaDeclared;
    // The first argument of 5934 is the attribute list and the second the name, so the search
    // picks the message for A among those for other names. Without one, areaDeclared stays empty
    // and the check below fails.
    for (const ReportedMessage& m : ErrorTable->Messages())
        if (m.number == 5934 && m.args.size() == 2 && Str(m.args[1]) == "A") areaDeclared = Str(m.args[0]);
    EXPECT_NE(areaDeclared.find("AREA"), std::string::npos) << areaDeclared;
}

TEST_F(StorageStatements, ReportsFreeItemsThatAreNotNames) {
    // A constant is reported but the statement survives, whereas a missing comma or missing
    // parentheses after IN reject it.
    const struct {
        const char* source;
        bool accepted;
        std::vector<std::string> messages;
    } cases[] = {
        {"FREE 5;", true, {"5812 2:7"}},
        {"FREE X Y;", false, {"5735 2:9"}},
        {"FREE X IN A;", false, {}},
    };
    for (const auto& c : cases) {
        ParseInProcedure(c.source);
        EXPECT_EQ(Only<CpliFree>() != nullptr, c.accepted) << c.source;
        EXPECT_EQ(FirstRaised(c.messages.size()), c.messages) << c.source;
    }
}

// REFER names the member that holds a bound; without its parentheses the
// bound stays alone.
TEST_F(StorageStatements, ReadsBoundsWithRefer) {
    // In the last case the message stands at M, where "(" was expected, and the array keeps its
    // bound 1:N.
    const struct {
        const char* source;
        const char* dimensions;
        std::vector<std::string> messages;
    } cases[] = {
        {"DCL 1 S BASED, 2 N FIXED, 2 A(N REFER(M));", "1:N REFER M", {}},
        {"DCL 1 S BASED, 2 N FIXED, 2 A(0:N REFER(M));", "0:N REFER M", {}},
        {"DCL 1 S BASED, 2 N FIXED, 2 A(N REFER M);", "1:N", {"5673 2:40"}},
    };
    for (const auto& c : cases) {
        ParseInProcedure(c.source);
        auto* statement = Only<CpliDeclareStatement>();
        ASSERT_NE(statement, nullptr) << c.source;
        auto* s = As<CpliDeclare>(statement->GetVariables()->First()->Get());
        auto* fields = As<CpliStructureConstructor>(s->GetTypeConstructor())->GetFields();
        // A is written last in each source, after N, so the last field is the array.
        auto* a = As<CpliDeclare>(fields->Last()->Get());
        auto* array = As<CpliArrayConstructor>(a->GetTypeConstructor());
        ASSERT_NE(array, nullptr) << c.source;
        EXPECT_EQ(Dimensions(array->GetDimensions()), c.dimensions) << c.source;
        EXPECT_EQ(FirstRaised(c.messages.size()), c.messages) << c.source;
    }
}

// A bound with REFER ends at the ")" that closes the REFER operand.
TEST_F(StorageStatements, EndsAReferBoundAtItsParenthesis) {
    ParseInProcedure("DCL 1 S BASED, 2 A(N REFER(M));");
    auto* statement = Only<CpliDeclareStatement>();
    ASSERT_NE(statement, nullptr);
    auto* s = As<CpliDeclare>(statement->GetVariables()->First()->Get());
    auto* a = As<CpliDeclare>(As<CpliStructureConstructor>(s->GetTypeConstructor())->GetFields()->First()->Get());
    auto* dimension = As<CpliDimension>(As<CpliArrayConstructor>(a->GetTypeConstructor())->GetDimensions()->First()->Get());
    CpliBound* upper = dimension->GetUpperBound();
    EXPECT_TRUE(upper->Refer.Present());
    EXPECT_EQ(upper->NodeStart().Column(), 20);  // N
    // The ")" in column 30, which closes the dimension list, is not part of the bound.
    EXPECT_EQ(upper->NodeEnd().Column(), 29);    // the ")" after M
}

}  // namespace
