// CSQLDataPort: a passive node whose pointers are borrowed and whose texts are
// its own.
#include "PLIBind/ERD/SQLDataPort.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

namespace {

TEST(SQLDataPortTest, DefaultCopyAndAssignment) {
    NodeArena arena;
    // Declared after the arena, so the scope ends before the arena is destroyed.
    NodeArena::Scope scope(arena);
    const CSQLDataPort empty;
    EXPECT_EQ(empty.node, nullptr);
    EXPECT_EQ(empty.nodes, nullptr);
    EXPECT_EQ(empty.linkedNode, nullptr);
    EXPECT_TRUE(empty.text1.isEmpty() && empty.text2.isEmpty());
    // The node has no class mark of its own; a test by mark sees a plain CNode.
    EXPECT_EQ(empty.Mark(), CNode::ClassMark());

    CNode held, linked;
    CSequence list;
    NodeRef son;
    CSQLDataPort port(&held, &list, String("ORDERS"), String("IN"), &linked);
    // Gives the source a son, without which the check that the copy has none would prove nothing.
    port.AppendSon(son);
    CSQLDataPort copy(port);
    EXPECT_EQ(copy.node, &held);
    EXPECT_EQ(copy.nodes, &list);
    EXPECT_EQ(copy.linkedNode, &linked);
    EXPECT_EQ(copy.FirstSon(), nullptr);  // no son links
    // Changed after copying, to show that the two do not share their text.
    port.text1 = String("CHANGED");
    EXPECT_EQ(copy.text1, String("ORDERS"));

    CSQLDataPort assigned;
    assigned = copy;
    EXPECT_EQ(assigned.node, &held);
    EXPECT_EQ(assigned.text2, String("IN"));
}

}  // namespace
