/*
 * The current block, DO group, node and program are tracked by paired Enter and Leave calls or a
 * setter, and look-ups search from the most recent entry. This state is shared by the whole
 * process, so the tests leave what they entered. Blocks, procedures and programs are fakes reached
 * by pointer casts: the context code learns about them through a table of link functions, which
 * the fixture installs and later replaces with the previous one. The queue and stack classes are
 * tested on their own with real nodes.
 */
#include "VAZ/Common/ContextStacks.h"

#include "baselib/Node.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// A node of its own class, with a mark outside every real family.
template <int Index>
class MarkedNode : public CNode {
public:
    static int ClassMark() { return 90000 + Index; }
    // Falling back to the base class makes a node match CNode's mark as well as its own, which the
    // searches for any node depend on.
    bool IsKindOf(int mark) const override { return mark == ClassMark() || CNode::IsKindOf(mark); }
};
using StatementNode = MarkedNode<1>;
using AllocateNode = MarkedNode<2>;
using FreeNode = MarkedNode<3>;

// Blocks as the block walk sees them: a parent and whether it is a procedure.
struct FakeBlock {
    // The pointers are cast to CpliBlock but must never be used as one: the memory holds just
    // these two members. The link functions cast back before reading them.
    FakeBlock* parent;
    bool procedure;
};

CpliBlock* AsBlock(FakeBlock* b) { return reinterpret_cast<CpliBlock*>(b); }
FakeBlock* AsFake(CpliBlock* b) { return reinterpret_cast<FakeBlock*>(b); }
CpliProcedure* AsProc(FakeBlock* b) { return reinterpret_cast<CpliProcedure*>(b); }

// The order is fixed by the struct: parent block, block as procedure, type table of a program. The
// last returns the program's address plus one byte, a value that is compared but never
// dereferenced and shows that the link was really called.
const ContextNodeLinks kFakeLinks{
    [](CpliBlock* b) { return AsBlock(AsFake(b)->parent); },
    [](CpliBlock* b) { return AsFake(b)->procedure ? reinterpret_cast<CpliProcedure*>(b) : nullptr; },
    [](CpliProgram* p) { return reinterpret_cast<CTypeTable*>(reinterpret_cast<char*>(p) + 1); },
};

class VAZContextStacks : public testing::Test {
protected:
    void SetUp() override { previous_ = SetContextNodeLinks(kFakeLinks); }
    void TearDown() override { SetContextNodeLinks(previous_); }

    NodeArena arena_;
    // The scope refers to the arena, so it is declared after it: members are built in this order
    // and destroyed in reverse.
    NodeArena::Scope scope_{arena_};

private:
    ContextNodeLinks previous_;
};

TEST_F(VAZContextStacks, ProceduresAroundTheCurrentBlock) {
    FakeBlock outer{nullptr, true};
    FakeBlock inner{&outer, true};
    FakeBlock begin{&inner, false};
    FakeBlock plain{nullptr, false};
    struct Case {
        const char* name;
        std::vector<FakeBlock*> entered;
        FakeBlock* innermost;
        FakeBlock* outermost;
    };
    // The innermost procedure is the first one met going from the current block through its
    // parents, the outermost the last one met. From begin, which is no procedure, the walk reaches
    // inner and then outer. A block with no procedure around it gives null for both.
    const Case cases[] = {
        {"none entered", {}, nullptr, nullptr},
        {"outer procedure", {&outer}, &outer, &outer},
        {"nested procedure", {&outer, &inner}, &inner, &outer},
        {"BEGIN in the nested procedure", {&outer, &inner, &begin}, &inner, &outer},
        {"block outside any procedure", {&plain}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        for (FakeBlock* b : c.entered) EnterBlock(AsBlock(b));
        EXPECT_EQ(GetCurrentBlock(), c.entered.empty() ? nullptr : AsBlock(c.entered.back())) << c.name;
        EXPECT_EQ(GetCurrentProcedure(), AsProc(c.innermost)) << c.name;
        EXPECT_EQ(GetCurrentTopProcedure(), AsProc(c.outermost)) << c.name;
        for (std::size_t i = 0; i < c.entered.size(); ++i) LeaveBlock();
        EXPECT_EQ(GetCurrentBlock(), nullptr) << c.name;
    }
    LeaveBlock();  // unmatched: nothing happens
    EXPECT_EQ(GetCurrentBlock(), nullptr);
}

TEST_F(VAZContextStacks, MissingLinksFindNothing) {
    // With an empty table the look-ups must return null and not call through a null function
    // pointer.
    SetContextNodeLinks({});
    FakeBlock procedure{nullptr, true};
    EnterBlock(AsBlock(&procedure));
    EXPECT_EQ(GetCurrentProcedure(), nullptr);
    LeaveBlock();

    auto* program = reinterpret_cast<CpliProgram*>(&procedure);
    SetProgram(program);
    EXPECT_EQ(GetTypeTable(), nullptr);
    // The program stays set while the links change, so the same query now succeeds: the table is
    // fetched through the link on demand.
    SetContextNodeLinks(kFakeLinks);
    EXPECT_EQ(GetTypeTable(), reinterpret_cast<CTypeTable*>(reinterpret_cast<char*>(program) + 1));
    SetProgram(nullptr);
    // A null program must be caught before the link is called, since kFakeLinks would turn it into
    // the non-null address 1.
    EXPECT_EQ(GetTypeTable(), nullptr);
}

TEST_F(VAZContextStacks, DoGroupsNest) {
    EXPECT_EQ(GetCurrentDo(), nullptr);
    int first = 0, second = 0;
    // The integers just supply two distinct addresses; nothing reads them as DO groups.
    EnterDo(reinterpret_cast<CpliDo*>(&first));
    EnterDo(reinterpret_cast<CpliDo*>(&second));
    EXPECT_EQ(GetCurrentDo(), reinterpret_cast<CpliDo*>(&second));
    LeaveDo();
    EXPECT_EQ(GetCurrentDo(), reinterpret_cast<CpliDo*>(&first));
    LeaveDo();
    // This is one Leave more than was entered, and on an empty stack it has no effect.
    LeaveDo();
    EXPECT_EQ(GetCurrentDo(), nullptr);
}

TEST_F(VAZContextStacks, NearestEnteredNodeOfAClass) {
    EXPECT_EQ(GetCurrentNode(AllocateNode::ClassMark()), nullptr);
    auto* allocate = new AllocateNode;
    auto* statement = new StatementNode;
    auto* innerStatement = new StatementNode;
    // The list type is spelled out because the three pointers have different classes. The last one
    // entered is the newest.
    for (CNode* n : std::initializer_list<CNode*>{allocate, statement, innerStatement}) EnterNode(n);

    struct Case {
        int mark;
        CNode* found;
    };
    for (const Case& c : {Case{AllocateNode::ClassMark(), allocate},     // only the oldest matches
                          Case{StatementNode::ClassMark(), innerStatement},  // the newest match
                          Case{FreeNode::ClassMark(), nullptr},
                          Case{CNode::ClassMark(), innerStatement}}) {
        EXPECT_EQ(GetCurrentNode(c.mark), c.found) << c.mark;
    }

    // A null node keeps its pair: leaving it does not take the statement away.
    EnterNode(nullptr);
    // The search passes over the null entry and finds the statement beneath it.
    EXPECT_EQ(GetCurrentNode(CNode::ClassMark()), innerStatement);
    LeaveNode();
    EXPECT_EQ(GetCurrentNode(StatementNode::ClassMark()), innerStatement);

    for (int i = 0; i < 3; ++i) LeaveNode();
    EXPECT_EQ(GetCurrentNode(CNode::ClassMark()), nullptr);
    LeaveNode();  // on an empty stack: nothing happens
    EnterNode(nullptr);
    LeaveNode();
    EXPECT_EQ(GetCurrentNode(CNode::ClassMark()), nullptr);
}

TEST_F(VAZContextStacks, NodesQueueAndStackOrder) {
    CNode* nodes[] = {new StatementNode, new AllocateNode, new FreeNode};

    NodesQueue queue;
    NodesStack stack;
    for (CNode* n : nodes) {
        queue.Push(n);
        stack.Push(n);
    }
    EXPECT_EQ(queue.Top(), nodes[0]);
    EXPECT_EQ(stack.Top(), nodes[2]);
    ASSERT_NE(stack.EntryTop(), nullptr);
    // Differs compares the node held by the entry with its argument, so it is false for the node
    // just pushed.
    EXPECT_FALSE(stack.EntryTop()->Differs(nodes[2]));
    EXPECT_TRUE(stack.EntryTop()->Differs(nodes[0]));

    // Copies hold entries of their own: popping one leaves the other whole.
    NodesQueue queueCopy = queue;
    NodesStack stackCopy;
    // The queue is copied by construction and the stack by assignment, so both ways are covered
    // before the originals are emptied.
    stackCopy = stack;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(queue.Pop(), nodes[i]);
        // The queue gives nodes 0, 1, 2 in order of arrival, and the stack gives 2, 1, 0.
        EXPECT_EQ(stack.Pop(), nodes[2 - i]);
    }
    // Popping or reading an empty container gives null, while the copies still hold their first
    // and last nodes.
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(queue.Top(), nullptr);
    EXPECT_EQ(stack.EntryTop(), nullptr);
    EXPECT_EQ(queueCopy.Top(), nodes[0]);
    EXPECT_EQ(stackCopy.Top(), nodes[2]);

    // After running empty a push makes a queue of one.
    queue.Push(nodes[1]);
    EXPECT_EQ(queue.Pop(), nodes[1]);
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
