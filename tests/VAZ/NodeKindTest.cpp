// Class tests by the class number a node carries: every way a node comes to
// be (default, hand-written and restoring constructors, a deep copy, a value
// copy) answers each mark as the virtual IsKindOf does.
#include "NodeTestSupport.h"

#include "baselib/NodeCopier.h"

namespace {

using VAZNodeKinds = NodeTest;

// Every family mark and the base library's, against IsKindOf.
void ExpectSameKinds(const CNode* node) {
    for (int mark = CpliNode::iFamily; mark < CpliNode::iFamily + kNodeClassCount; ++mark)
        ASSERT_EQ(IsNodeKind(node, mark), node->IsKindOf(mark)) << "mark " << mark - CpliNode::iFamily;
    for (int mark : {CNode::ClassMark(), CSequence::ClassMark(), CExpr::ClassMark(), CType::ClassMark(), 0, -1})
        EXPECT_EQ(IsNodeKind(node, mark), node->IsKindOf(mark)) << "mark " << mark;
}

TEST_F(VAZNodeKinds, EveryClassNumbersItsNodesAndAnswersAsIsKindOf) {
    const NodeClassInfo* classes = NodeClasses();
    for (int i = 0; i < kNodeClassCount; ++i) {
        SCOPED_TRACE(classes[i].name);
        CNode* node = classes[i].make();
        EXPECT_EQ(node->ClassNumber(), i + 1);
        ExpectSameKinds(node);
        NodeCopier copier;
        CNode* copy = node->Copy(&copier);
        EXPECT_EQ(copy->ClassNumber(), i + 1);
    }
}

TEST_F(VAZNodeKinds, HandWrittenAndRestoringConstructorsNumberTheMostDerivedClass) {
    auto* declare = new CpliDeclare(String(u"A"));
    auto* var = new CpliVar(declare);
    for (CNode* node : std::initializer_list<CNode*>{declare, var}) {
        EXPECT_EQ(node->ClassNumber(), node->LocalMark() + 1);
        ExpectSameKinds(node);
    }
    EXPECT_NE(NodeIf<CpliVar>(var), nullptr);
    EXPECT_EQ(NodeIf<CpliDeclare>(var), nullptr);

    auto* display = new CpliDisplay(new CpliAsterisk());
    ObjectStore restore(ObjectStore::Restoring);
    ASSERT_TRUE(restore.Load(Store(display))) << restore.Error();
    auto* back = restore.GetRootAs<CpliDisplay>(u"Tree");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClassNumber(), display->ClassNumber());
    ExpectSameKinds(back);
    ASSERT_NE(back->GetMessage(), nullptr);
    ExpectSameKinds(back->GetMessage());
}

// A node copied as a value has no number (a copy into a base could otherwise
// claim its source's class) and is answered by IsKindOf; assignment keeps a
// node's own number.
TEST_F(VAZNodeKinds, ValueCopiesAndAssignmentsNeverTakeAnotherClassNumber) {
    auto* display = new CpliDisplay(new CpliAsterisk());
    auto* copy = new CpliDisplay(*display);
    EXPECT_EQ(copy->ClassNumber(), 0);
    ExpectSameKinds(copy);
    EXPECT_NE(NodeIf<CpliDisplay>(copy), nullptr);

    CpliAsterisk asterisk;
    const CpliIdentifier identifier;
    static_cast<CpliExpr&>(asterisk) = identifier;
    EXPECT_EQ(asterisk.ClassNumber(), CpliAsterisk::ClassMark() - CpliNode::iFamily + 1);
    ExpectSameKinds(&asterisk);
}

}  // namespace
