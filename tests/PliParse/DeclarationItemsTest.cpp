// Declaration items and descriptor lists read straight from a parser: the
// flat list of declared names with their merged attributes, the items as
// written, the messages and the token left unread.
#include "AttributeReadTestSupport.h"
#include "DeclarationTestSupport.h"
#include "PliParse/StatementParsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace attribute_test;
using declaration_test::As;
using declaration_test::Str;

namespace {

// "name:level[attributes]" per declared name; "_" for no name.
std::string Flat(const CSequence& flat) {
    std::vector<std::string> names;
    for (CSeqIterator it(&flat); it; ++it) {
        auto* declared = As<CpliElementaryDeclare>(*it);
        const std::string name = declared->Repr.len() ? Str(declared->Repr) : "_";
        names.push_back(name + ":" + std::to_string(declared->LevelValue) + "[" +
                        (declared->GetAttrs() ? Mask(*declared->GetAttrs()) : "-") + "]");
    }
    return Join(names);
}

// Items as written: names, "(...)" for factored lists, "?" for generated
// ones (which show no name of their own).
std::string Written(const CSequence* items) {
    std::vector<std::string> parts;
    for (CSeqIterator it(items); it; ++it) {
        auto* item = As<CpliFactorisedDeclare>(*it);
        std::string part = item->level ? std::to_string(item->level) + " " : "";
        if (item->GetAttribute(6))
            part += "?";
        else if (item->GetLp().Present())
            part += "(" + Written(item->GetSubDeclares()) + ")";
        else
            part += "n";
        parts.push_back(part);
    }
    return Join(parts, ",");
}

using Reader = CSequence* (*)(PliParser&, CSequence&);

CSequence* OrdinaryItems(PliParser& parser, CSequence& flat) { return EatDescriptor(parser, false, flat); }
CSequence* DescriptorItems(PliParser& parser, CSequence& flat) { return EatDescriptor(parser, true, flat); }

struct ItemCase {
    const char* source;
    Reader read;
    const char* flat;
    const char* written;
    std::vector<std::string> messages;
    const char* rest;
};

class DeclarationItems : public AttributeReadTest {
protected:
    void Check(const ItemCase& c) {
        PliParser& parser = Feed(c.source);
        auto* flat = new CSequence();
        CSequence* written = c.read(parser, *flat);
        ASSERT_NE(written, nullptr) << c.source;
        EXPECT_EQ(Flat(*flat), c.flat) << c.source;
        EXPECT_EQ(Written(written), c.written) << c.source;
        EXPECT_EQ(Messages(), c.messages) << c.source;
        EXPECT_EQ(Rest(), c.rest) << c.source;
    }
};

// Factored lists hand their attributes and level to every name inside;
// the innermost attributes win a conflict.
TEST_F(DeclarationItems, ReadsNamesFactoredListsAndLevels) {
    const ItemCase cases[] = {
        {"A, B FIXED;", OrdinaryItems, "A:0[] B:0[FIXED]", "n,n", {}, ";"},
        {"(A, B) FIXED BINARY;", OrdinaryItems, "A:0[BINARY FIXED] B:0[BINARY FIXED]", "(n,n)", {}, ";"},
        {"1 S, 2 (X, Y) FIXED;", OrdinaryItems, "S:1[] X:2[FIXED] Y:2[FIXED]", "1 n,2 (n,n)", {}, ";"},
        {"1 (2 X, Y) FIXED;", OrdinaryItems, "X:2[FIXED] Y:1[FIXED]", "1 (2 n,n)", {"5816 )"}, ";"},
        {"(A DECIMAL, B) FIXED;", OrdinaryItems, "A:0[DECIMAL FIXED] B:0[FIXED]", "(n,n)", {}, ";"},
        {"(A DECIMAL, B) BINARY;", OrdinaryItems, "A:0[DECIMAL] B:0[BINARY]", "(n,n)", {}, ";"},
        {"((A, B) FIXED, C) BINARY;", OrdinaryItems, "A:0[BINARY FIXED] B:0[BINARY FIXED] C:0[BINARY]",
         "((n,n),n)", {}, ";"},
        {"*, 1 * FIXED;", OrdinaryItems, "*:0[] *:1[FIXED]", "n,1 n", {}, ";"},
        {"A, ;", OrdinaryItems, "A:0[]", "n", {}, ";"},
        {"A, B = 1", OrdinaryItems, "A:0[] B:0[]", "n,n", {}, "="},
        // A failed item ends the list; the items before it stay.
        {"A, 0 X FIXED;", OrdinaryItems, "A:0[]", "n", {"5794 0"}, "X"},
        {"A, 1.5 X;", OrdinaryItems, "A:0[]", "n", {"5683 1.5", "5794 1.5"}, "X"},
        {"(A, B FIXED;", OrdinaryItems, "", "", {"5694 ;"}, ""},
        {"A, + X;", OrdinaryItems, "A:0[]", "n", {"5695 +"}, "X"},
        // Descriptors: no name, or "*"; a "(" is a dimension.
        {"FIXED)", DescriptorItems, "_:0[FIXED]", "n", {}, ")"},
        {"* FIXED)", DescriptorItems, "*:0[3 FIXED]", "n", {}, ")"},
        {"1, 2 FIXED)", DescriptorItems, "_:1[] _:2[FIXED]", "1 n,2 n", {}, ")"},
        {"(10) FIXED)", DescriptorItems, "_:0[35 FIXED]", "n", {}, ")"},
    };
    for (const ItemCase& c : cases) Check(c);
}

// Inside ENTRY( ) an empty position stands for "*"; GENERIC and WHEN lists
// start with an item.
TEST_F(DeclarationItems, ReadsDescriptorListsWithEmptyPositions) {
    const ItemCase cases[] = {
        {"FIXED, , CHAR(3))", EatEntryDescriptors, "_:0[FIXED] *:0[3] _:0[11 CHARACTER]", "n,?,n", {}, ")"},
        {", FIXED)", EatEntryDescriptors, "*:0[3] _:0[FIXED]", "?,n", {}, ")"},
        {"FIXED,)", EatEntryDescriptors, "_:0[FIXED] *:0[3]", "n,?", {}, ")"},
        {",)", EatEntryDescriptors, "*:0[3] *:0[3]", "?,?", {}, ")"},
        {")", EatEntryDescriptors, "", "", {}, ")"},
        {"*)", EatEntryDescriptors, "*:0[3]", "n", {}, ")"},
        {"1, 2 FIXED, 2 *)", EatEntryDescriptors, "_:1[] _:2[FIXED] *:2[3]", "1 n,2 n,2 n", {}, ")"},
        {"FIXED, *)", EatWhenDescriptors, "_:0[FIXED] *:0[3]", "n,n", {}, ")"},
        {"A, B)", EatGenericDescriptors, "A:0[] B:0[]", "n,n", {}, ")"},
        {"A, 0 B)", EatGenericDescriptors, "A:0[]", "n", {"5794 0"}, "B"},
    };
    for (const ItemCase& c : cases) Check(c);
}

// A generated descriptor stands in front of the token after the empty
// position and is marked as made by the parser; a written one spans its
// attributes.
TEST_F(DeclarationItems, PlacesGeneratedAndWrittenDescriptors) {
    PliParser& parser = Feed("FIXED BIN, )");
    auto* flat = new CSequence();
    CSequence* items = EatEntryDescriptors(parser, *flat);
    ASSERT_EQ(items->Count(), 2);
    auto* written = As<CpliFactorisedDeclare>(items->At(0)->Get());
    auto* generated = As<CpliFactorisedDeclare>(items->At(1)->Get());
    EXPECT_EQ(written->NodeStart().Column(), 1);
    EXPECT_EQ(written->NodeEnd().Column(), 9);  // through BIN
    EXPECT_FALSE(written->GetAttribute(6));
    EXPECT_TRUE(generated->GetAttribute(6));
    // An empty extent in front of the ")": no source text.
    EXPECT_EQ(generated->NodeStart().Column(), 12);
    EXPECT_EQ(generated->NodeEnd().Column(), 11);
    auto* star = As<CpliElementaryDeclare>(flat->At(1)->Get());
    EXPECT_EQ(Str(star->Repr), "*");
    EXPECT_FALSE(star->Ident.Present());  // new text wherever it is written
    EXPECT_EQ(star->Ident.Start().Column(), 12);
    EXPECT_EQ(star->Item, generated);
}

// Each name gets its own attribute set; the INITIAL values of a factored
// list are shared rather than copied.
TEST_F(DeclarationItems, CopiesFactoredAttributesButSharesInitialValues) {
    PliParser& parser = Feed("(A, B) FIXED INIT(0);");
    auto* flat = new CSequence();
    CSequence* items = EatDescriptor(parser, false, *flat);
    ASSERT_EQ(flat->Count(), 2);
    auto* a = As<CpliElementaryDeclare>(flat->At(0)->Get());
    auto* b = As<CpliElementaryDeclare>(flat->At(1)->Get());
    auto* itemSet = As<CpliFactorisedDeclare>(items->First()->Get())->GetAttrs();
    ASSERT_NE(a->GetAttrs(), nullptr);
    EXPECT_NE(a->GetAttrs(), b->GetAttrs());
    EXPECT_NE(a->GetAttrs(), itemSet);
    ASSERT_NE(itemSet->GetInitial(), nullptr);
    EXPECT_EQ(a->GetAttrs()->GetInitial(), itemSet->GetInitial());
    EXPECT_EQ(b->GetAttrs()->GetInitial(), itemSet->GetInitial());
    // The names link to the inner items that declared them.
    auto* inner = As<CpliFactorisedDeclare>(items->First()->Get())->GetSubDeclares();
    EXPECT_EQ(a->Item, inner->At(0)->Get());
    EXPECT_EQ(b->Item, inner->At(1)->Get());
}

// Every node of `node`'s subtree (son chains) that `arena` holds.
int NodesIn(const NodeArena& arena, const CNode* node) {
    if (!node) return 0;
    int count = arena.Contains(node) ? 1 : 0;
    for (NodeRef* slot = node->FirstSon(); slot; slot = slot->Next()) count += NodesIn(arena, slot->Get());
    return count;
}

// While a names arena lives, the flat list, its names and their working
// sets are made there and nothing the declarations keep is: the items as
// written and the completed declarations (descriptors of ENTRY and RETURNS
// included) stay valid after the arena goes.
TEST_F(DeclarationItems, MakesOnlyWorkingObjectsInTheNamesArena) {
    PliParser& parser = Feed("1 S, 2 (A, B) FIXED, 2 E ENTRY(CHAR(*), (2)PTR) RETURNS(BIT);");
    CSequence* items = nullptr;
    CSequence* declarations = nullptr;
    {
        const DeclaredNamesArena names;
        CSequence* flat = NewNameList();
        EXPECT_TRUE(names.Arena().Contains(flat));
        items = EatDescriptor(parser, false, *flat);
        ASSERT_EQ(flat->Count(), 4);
        for (NodeRef* slot = flat->First(); slot; slot = slot->Next()) {
            EXPECT_TRUE(names.Arena().Contains(slot));
            EXPECT_TRUE(names.Arena().Contains(slot->Get()));
            EXPECT_TRUE(names.Arena().Contains(As<CpliElementaryDeclare>(slot->Get())->GetAttrs()));
        }
        declarations = EatDeclareItems(flat);
        EXPECT_EQ(NodesIn(names.Arena(), items), 0);
        EXPECT_EQ(NodesIn(names.Arena(), declarations), 0);
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    ASSERT_EQ(declarations->Count(), 1);
    auto* s = As<CpliDeclare>(declarations->First()->Get());
    EXPECT_EQ(Str(s->Repr), "S");
    EXPECT_GT(s->SonCount(), 0);

    // Without one, the names go where the other nodes go.
    auto* flat = NewNameList();
    EXPECT_TRUE(NodeArena::Current().Contains(flat));
}

}  // namespace
