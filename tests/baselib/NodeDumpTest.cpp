// The indented tree dump: written in pieces, it must still give every node
// its own line at its depth, and stop at the depth limit with one "..." line.
#include "baselib/Node.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// getline takes a newline as the end of a line, so a text that ends in one gives no extra empty
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(NodeDump, ADeepChainKeepsEachLineAtItsDepthUpToTheLimit) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    constexpr int kLimit = 1000;  // the dump's depth limit
    auto* root = new CSequence();
    CSequence* last = root;
    for (int depth = 1; depth <= kLimit + 5; ++depth) {
        auto* next = new CSequence();
        last->AddNext(next);
        last = next;
    }
    // This empty slot is at depth 1006, past the limit, so it must not show up in the dump.
    last->AddNext(nullptr);

    std::ostringstream out;
    CNode::DumpTree(out, root);
    const std::string text = out.str();
    // The indentation alone, two spaces a level, comes to 1001000 bytes.
    ASSERT_GT(text.size(), 2u * 64 * 1024);  // written in several pieces
    ASSERT_EQ(text.back(), '\n');

    const std::vector<std::string> lines = Lines(text);
    // Depths 0 to 1000 give 1001 lines, and the one line for what is cut off makes 1002.
    ASSERT_EQ(lines.size(), std::size_t(kLimit) + 2);
    for (int depth = 0; depth <= kLimit; ++depth) {
        const std::string& line = lines[std::size_t(depth)];
        ASSERT_EQ(line.find_first_not_of(' '), std::size_t(depth) * 2) << "depth " << depth;
        EXPECT_NE(line.find(" id="), std::string::npos) << "depth " << depth;
    }
    // The mark stands where the first node cut off would, at depth 1001 behind 2002 spaces.
    EXPECT_EQ(lines.back(), std::string(std::size_t(kLimit + 1) * 2, ' ') + "...");
}

TEST(NodeDump, AnEmptySlotAndANullTreeReadAsNull) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    auto* list = new CSequence();
    list->AddNext(nullptr);
    std::ostringstream out;
    CNode::DumpTree(out, list);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "  <null>");

    std::ostringstream none;
    // The last argument is the depth to start at: 2 gives four spaces.
    CNode::DumpTree(none, nullptr, 2);
    EXPECT_EQ(none.str(), "    <null>\n");
}

}  // namespace
