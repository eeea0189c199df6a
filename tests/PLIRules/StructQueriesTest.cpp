// The structure and parameter queries the repository export imports, and the
// shared tree walks.
#include "RulesTestSupport.h"

#include "PLIRules/Driver.h"
#include "PLIRules/Util/SliceContext.h"
#include "PLIRules/Util/TreeWalks.h"

namespace {

// Names repeat on purpose: X occurs under A, A.Q, B and B.Q, and Y under A.Q and B.Z, so a lookup
// needs the enclosing name. Z(3) is an array of structures, and E has one descriptor with BYVALUE
// and one without.
const char* const kStructures = R"(P: PROC OPTIONS(MAIN);
  DCL 1 A, 2 X FIXED BIN(31), 2 Q, 3 X CHAR(2), 3 Y CHAR(1),
          2 Z(3), 3 W CHAR(1);
  DCL 1 B, 2 X FIXED BIN(31), 2 Z, 3 Y CHAR(1),
          2 Q, 3 X CHAR(2);
  DCL (S1, S2) FIXED BIN(31);
  DCL E ENTRY(FIXED BIN(31) BYVALUE, FIXED BIN(31));
END P;)";

TEST_F(RulesTest, FieldsAreGatheredDepthFirst) {
    Analyse(kStructures);
    CpliDeclare* a = Declaration("A");
    ASSERT_NE(a, nullptr);
    CpliStructureConstructor* structure = SliceContext::GetStructureConstructor(a);
    ASSERT_NE(structure, nullptr);
    // A null head gathers just the fields; a given head is put in front of them. The names are
    // joined by blanks so that order and duplicates show in one comparison.
    auto gathered = [&](CpliDeclare* head) {
        CSequence out;
        GatherStructLeafsAndSubstucts(structure, &out, head);
        std::string names;
        for (CSeqIterator it(&out); it; ++it)
            names += (names.empty() ? "" : " ") + String(NodeAs<CpliDeclare>(*it)->Repr).ToConstChar();
        return names;
    };
    // An array of structures contributes the field, then its members.
    EXPECT_EQ(gathered(nullptr), "X Q X Y Z W");
    EXPECT_EQ(gathered(a), "A X Q X Y Z W");
}

TEST_F(RulesTest, SameFieldComparesThePathBelowTheOutermostName) {
    Analyse(kStructures);
    // The outermost name is ignored: A.X and B.X both leave X, while A.Q.Y and B.Z.Y leave Q.Y and
    // Z.Y and differ. Two scalars leave nothing to compare and so count as the same.
    const struct {
        CNode *first, *second;
        bool same;
        const char* what;
    } cases[] = {
        {nullptr, nullptr, true, "null and null"},
        {Declaration("S1"), nullptr, false, "one null"},
        {nullptr, Declaration("S1"), false, "the other null"},
        {Declaration("X", "A"), Declaration("X", "B"), true, "A.X and B.X"},
        {Declaration("Y", "Q"), Declaration("Y", "Z"), false, "A.Q.Y and B.Z.Y"},
        {Declaration("X", "A"), Declaration("X", "Q"), false, "A.X and A.Q.X"},
        {Declaration("S1"), Declaration("S2"), true, "two scalars"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSameStructField(c.first, c.second), c.same) << c.what;
}

TEST_F(RulesTest, ByValueReadsTheKeywordOfTheDescriptor) {
    Analyse(kStructures);
    CpliDeclare* entry = Declaration("E");
    // Needed because a null entry also yields false, which would let the negative checks below
    // pass for the wrong reason.
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(IsByValue(entry, 0));
    EXPECT_FALSE(IsByValue(entry, 1));
    // Positions count from 0, so 2 lies past the two descriptors and gives false.
    EXPECT_FALSE(IsByValue(entry, 2));
    EXPECT_FALSE(IsByValue(nullptr, 0));
    EXPECT_FALSE(IsByValue(Declaration("S1"), 0));
}

TEST_F(RulesTest, WalksSkipEmptySlotsAndNestSequencesByTheTree) {
    CpliProgram* program = Analyse("P: PROC OPTIONS(MAIN);\nEND P;");
    CSequence sequence;
    EXPECT_TRUE(IsEmptyNode(&sequence));
    sequence.AddNext(nullptr);
    EXPECT_TRUE(IsEmptyNode(&sequence));
    CSequence a, b;
    NodeRef* first = sequence.AddNext(&a);
    sequence.AddNext(nullptr);
    sequence.AddNext(&b);
    EXPECT_FALSE(IsEmptyNode(&sequence));
    // The empty slot between the two nodes is passed over, so the predecessor of b is the slot
    // holding a.
    EXPECT_EQ(PreviousRef(&sequence, &b), first);
    EXPECT_EQ(PreviousRef(&sequence, &a), nullptr);
    EXPECT_EQ(PreviousRef(nullptr, &a), nullptr);

    // One sequence per visited node; the procedure found once.
    CSequence* found = CollectByKind(program, CpliProcedure::ClassMark());
    int procedures = 0;
    // The result nests sequences, so the matches are counted by walking it; its own count would
    // not give their number.
    VisitNodesPostOrder(found, [&](CNode* n) {
        if (n && n->IsKindOf(CpliProcedure::ClassMark())) ++procedures;
    });
    EXPECT_EQ(procedures, 1);
    CpliEnd leaf;
    CSequence* none = CollectByKind(&leaf, CpliProcedure::ClassMark());
    // No match yields an empty sequence, not null.
    EXPECT_EQ(none->Count(), 0);

    int visited = 0;
    NodeRef root(program);
    // Returning false keeps the walk from descending, so the root is the one slot visited.
    VisitRefsPreOrder(&root, [&](NodeRef*) {
        ++visited;
        return false;
    });
    EXPECT_EQ(visited, 1);
}

}  // namespace
