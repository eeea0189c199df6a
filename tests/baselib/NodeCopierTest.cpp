/*
 * Copies small node trees with NodeCopier, directly or through a node's Copy, and checks which
 * pointers lead into the copy. A link to something copied along must be redirected, and one that
 * leads elsewhere must stay. The copy gets its own son chains, lists and comments, while
 * registered types stay shared. The last test drives RefFixList alone through filling, Rewind and
 * refilling.
 */
#include "TestNodes.h"

#include <gtest/gtest.h>

namespace {

// The tests never delete the nodes they make with new, because these go to the arena that scope
// makes current. The scope is declared after the arena so that it ends first, while the arena
// still exists.
class BaselibNodeCopier : public ::testing::Test {
protected:
    NodeArena arena;
    NodeArena::Scope scope{arena};
};

}  // namespace

// root (TPair)
//   Left:  a (TPair)  Left: shared   Partner -> root.Right   Refs: [root holder, outside]
//   Right: shared (TLeaf)
TEST_F(BaselibNodeCopier, SharedSonIsCopiedOnceAndLinksLeadIntoTheCopy) {
    auto* shared = new TLeaf(7, "shared");
    auto* a = new TPair(shared, nullptr);
    auto* root = new TPair(a, shared);
    // Partner holds the address of a slot, not of a node, so the copier has to find the matching
    // slot inside the copied root.
    a->Partner = &root->Right;
    auto* rootHolder = new NodeRef(root);
    NodeRef outside(new TLeaf(9));
    a->Refs->AddToTail(rootHolder);
    a->Refs->AddToTail(&outside);
    CTypeTable types;
    a->Type = types.Register(new TIntType(3));

    NodeCopier copier;
    auto* copy = static_cast<TPair*>(copier.Copy(root));
    ASSERT_NE(copy, root);
    auto* copyA = static_cast<TPair*>(copy->Left.Get());
    auto* copyShared = static_cast<TLeaf*>(copy->Right.Get());
    ASSERT_NE(copyA, a);
    ASSERT_NE(copyShared, shared);
    EXPECT_EQ(copyShared->name, String("shared"));
    EXPECT_EQ(copyA->Left.Get(), copyShared) << "a shared son is copied once";

    ASSERT_NE(copyA->Partner, nullptr);
    EXPECT_EQ(copyA->Partner->Get(), copyShared) << "the link leads into the copy";
    // rootHolder is not a slot of the tree, so no particular slot can be expected here; only the
    // node it yields is compared.
    EXPECT_EQ(copyA->Refs->First()->GetItem()->Get(), copy) << "a link to the root leads to the copied root";
    EXPECT_EQ(copyA->Refs->Last()->GetItem(), &outside) << "a link out of the copy stays";
    EXPECT_NE(copyA->Refs, a->Refs);
    EXPECT_EQ(copyA->Type.Get(), a->Type.Get()) << "types are not copied";

    // A member-wise copy of a node has no son chain, so the copier has to build one from the
    // copy's own slots.
    EXPECT_EQ(Chain(copy), (std::vector<NodeRef*>{&copy->Left, &copy->Right}));
    EXPECT_EQ(Chain(copyA), (std::vector<NodeRef*>{&copyA->Left, &copyA->Right}));
    EXPECT_EQ(copy->ID(), root->ID()) << "a copy shares the identity";
    EXPECT_EQ(a->Partner, &root->Right) << "the source is unchanged";
}

// A copier's map goes on to the next copier: what one copy met must not
// re-map the links of a later one.
TEST_F(BaselibNodeCopier, ALaterCopyKeepsItsLinksOutOfTheCopy) {
    auto* target = new TLeaf(1, "target");
    auto* first = new TPair(target, nullptr);
    {
        NodeCopier copier;
        ASSERT_NE(copier.Copy(first), nullptr);
    }
    auto* second = new TPair(new TLeaf(2), nullptr);
    // The earlier copier copied first->Left, but second does not contain it. A mapping left over
    // from that copy would send Partner into the first copy.
    second->Partner = &first->Left;
    NodeRef outside(target);
    second->Refs->AddToTail(&outside);
    NodeCopier copier;
    auto* copy = static_cast<TPair*>(copier.Copy(second));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Partner, &first->Left);
    EXPECT_EQ(copy->Refs->First()->GetItem(), &outside);
    EXPECT_EQ(copy->Refs->First()->GetItem()->Get(), target);
}

TEST_F(BaselibNodeCopier, SequenceElementsAreCopiedThroughTheSameCopier) {
    auto* leaf = new TLeaf(1);
    auto* seq = new CSequence(leaf);
    seq->AddNext(nullptr);
    seq->AddNext(new CSequence(new TLeaf(2)));
    auto* pair = new TPair(seq, leaf);
    pair->Partner = seq->First();

    auto* copy = static_cast<TPair*>(pair->Copy());
    auto* copySeq = ToCSequence(copy->Left.Get());
    ASSERT_NE(copySeq, seq);
    ASSERT_EQ(copySeq->Count(), 3);
    EXPECT_EQ(copySeq->First()->Get(), copy->Right.Get());
    // The null element counts as one of the three and keeps its place, so the nested sequence is
    // still at index 2.
    EXPECT_EQ(copySeq->At(1)->Get(), nullptr);
    auto* nested = ToCSequence(copySeq->At(2)->Get());
    EXPECT_EQ(static_cast<TLeaf*>(nested->First()->Get())->value, 2);
    EXPECT_EQ(copy->Partner, copySeq->First());
}

TEST_F(BaselibNodeCopier, ExpressionCopyKeepsTheTypeAndChainsItsSon) {
    CTypeTable types;
    auto* expr = new TExpr;
    expr->ExprType = types.Register(new TIntType(1));
    expr->Operand.Set(new TLeaf(4));
    expr->SetAttribute(6);
    expr->NodeStart() = FileCoordinate(2, 10, 5);
    expr->AddComment(new CComment("note", FileCoordinate::None(), FileCoordinate::None()));

    auto* copy = static_cast<TExpr*>(expr->Copy());
    EXPECT_EQ(copy->ExprType, expr->ExprType);
    EXPECT_EQ(Chain(copy), (std::vector<NodeRef*>{&copy->Operand}));
    EXPECT_NE(copy->Operand.Get(), expr->Operand.Get());
    EXPECT_TRUE(copy->GetAttribute(6));
    EXPECT_EQ(copy->NodeStart(), expr->NodeStart());
    ASSERT_NE(copy->Comments(), nullptr);
    EXPECT_NE(copy->Comments(), expr->Comments());
    EXPECT_EQ(copy->Comments()->text, String("note"));
}

TEST_F(BaselibNodeCopier, AbsentListsStayAbsentAndFilteredNodesAreLeftOut) {
    auto* pair = new TPair(new TLeaf(1), new TPair);
    pair->Refs = nullptr;
    // The filter refuses leaves, so Left becomes an empty slot, while the TPair in Right passes
    // and is copied.
    auto* copy = static_cast<TPair*>(pair->Copy([](CNode* n, void*) { return !n->IsKindOf(TLeaf::ClassMark()); },
                                                nullptr));
    EXPECT_EQ(copy->Refs, nullptr);
    EXPECT_EQ(copy->Left.Get(), nullptr);
    ASSERT_NE(copy->Right.Get(), nullptr);
    EXPECT_NE(static_cast<TPair*>(copy->Right.Get())->Refs, nullptr) << "an empty list gives an empty list";
    EXPECT_EQ(NodeCopier().Copy(nullptr), nullptr);
}

TEST(BaselibRefFixList, GrowsByBlocksAndReusesThemAfterRewind) {
    RefFixList list;
    // The list records the addresses of these pointers, so the vector must not grow while the list
    // is in use.
    std::vector<NodeRef*> refs(70);
    for (int i = 0; i < 33; ++i) list.Add(&refs[std::size_t(i)]);
    EXPECT_EQ(list.Count(), 33);
    // Blocks hold 32 entries: the 33rd opens a second block, giving 64, and after Rewind the 65th
    // opens a third, giving 96.
    EXPECT_EQ(list.Capacity(), 64);
    list.Rewind();
    for (int i = 0; i < 64; ++i) list.Add(&refs[std::size_t(i)]);
    EXPECT_EQ(list.Capacity(), 64) << "linked blocks are reused";
    list.Add(&refs[64]);
    EXPECT_EQ(list.Capacity(), 96);
    std::vector<NodeRef**> seen;
    list.ForEach([&](NodeRef** p) { seen.push_back(p); });
    // Only the 65 entries added since Rewind are visited, not the 33 before it.
    ASSERT_EQ(seen.size(), 65u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], &refs[i]);
}
