#include "baselib/NodeArena.h"
#include "baselib/NodeText.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// A text handle in the memory of `arena`, as a node member is.
NodeText* HandleIn(NodeArena& arena) { return new (arena.Allocate(sizeof(NodeText))) NodeText(); }

}  // namespace

// A written text goes with the handle's node: into the node's arena when that
// is the current or the default arena, never into a shorter-lived one; a
// handle outside every arena (a local value) uses the current arena.
TEST(BaselibNodeText, TextGoesToTheArenaOfItsHolder) {
    NodeArena program;
    NodeArena::Scope scope(program);
    NodeText* inProgram = HandleIn(program);
    NodeText* inDefault = HandleIn(NodeArena::Default());
    NodeText local;

    *inProgram = u"COUNTER_OF_LINES";
    *inDefault = String("BUILTIN_NAME");
    local = std::u16string_view(u"LOCAL_VALUE");

    EXPECT_TRUE(program.Contains(inProgram->view().data()));
    EXPECT_FALSE(program.Contains(inDefault->view().data()));
    EXPECT_TRUE(NodeArena::Default().Contains(inDefault->view().data()));
    EXPECT_TRUE(program.Contains(local.view().data()));
}

// Reading, comparing and rewriting; the empty text takes no memory.
TEST(BaselibNodeText, ReadsComparesAndRewrites) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    NodeText* text = HandleIn(arena);
    const std::size_t before = arena.BytesAllocated();
    *text = u"";
    EXPECT_TRUE(text->isEmpty());
    EXPECT_EQ(text->len(), 0);
    EXPECT_EQ(arena.BytesAllocated(), before);
    EXPECT_TRUE(*text == "");

    *text = String("ABC\u00e9");
    EXPECT_EQ(text->len(), 4);
    EXPECT_EQ((*text)[3], u'\u00e9');
    EXPECT_TRUE(*text == "ABC\u00e9");   // UTF-8 text, decoded as String does
    EXPECT_FALSE(*text == "ABC");
    EXPECT_TRUE(*text == String("ABC\u00e9"));
    EXPECT_EQ(text->ToString(), String("ABC\u00e9"));

    // A copy shares the text; rewriting one leaves the other as it was.
    NodeText copy = *text;
    EXPECT_EQ(copy.view().data(), text->view().data());
    *text = text->view().substr(1);
    EXPECT_EQ(text->ToString(), String("BC\u00e9"));
    EXPECT_EQ(copy.ToString(), String("ABC\u00e9"));
    EXPECT_TRUE(copy == NodeText(u"ABC\u00e9"));
}

// Equal short texts written in one arena share one body; another arena, the
// default arena and a long text get bodies of their own. An arena that takes
// the memory of one that went (its blocks, even its address) places its texts
// anew, in its own memory.
TEST(BaselibNodeText, EqualTextsShareABodyWithinAnArena) {
    const std::u16string_view name = u"COUNTER_OF_LINES";
    const std::u16string longText(40, u'X');
    {
        NodeArena program;
        NodeArena::Scope scope(program);
        NodeText* first = HandleIn(program);
        NodeText* second = HandleIn(program);
        *first = name;
        *second = String(name);
        EXPECT_EQ(first->view().data(), second->view().data());
        *second = u"COUNTER_OF_PAGES";
        EXPECT_NE(first->view().data(), second->view().data());
        EXPECT_EQ(second->view(), u"COUNTER_OF_PAGES");
        EXPECT_EQ(first->view(), name);

        *first = std::u16string_view(longText);
        *second = std::u16string_view(longText);
        EXPECT_NE(first->view().data(), second->view().data());

        NodeText* inDefault = HandleIn(NodeArena::Default());
        NodeText* alsoInDefault = HandleIn(NodeArena::Default());
        *inDefault = name;
        *alsoInDefault = name;
        EXPECT_NE(inDefault->view().data(), alsoInDefault->view().data());

        NodeArena other;
        NodeArena::Scope inner(other);
        NodeText* elsewhere = HandleIn(other);
        *elsewhere = name;
        EXPECT_TRUE(other.Contains(elsewhere->view().data()));
    }
    for (int round = 0; round < 3; ++round) {
        NodeArena again;
        NodeArena::Scope scope(again);
        NodeText* text = HandleIn(again);
        *text = name;
        EXPECT_TRUE(again.Contains(text->view().data())) << round;
        EXPECT_EQ(text->view(), name);
    }
}

// Many distinct texts (the table grows) each keep their own units.
TEST(BaselibNodeText, ManyDistinctTextsKeepTheirUnits) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    std::vector<NodeText*> texts;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(HandleIn(arena));
        *texts.back() = String("N" + std::to_string(i % 1000));
    }
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(texts[i]->ToConstChar(), "N" + std::to_string(i % 1000)) << i;
        EXPECT_EQ(texts[i]->view().data(), texts[i % 1000]->view().data()) << i;
    }
}

// Texts that differ in one unit only, at any place and for any length up to
// past one word of units, are kept apart; equal ones share.
TEST(BaselibNodeText, TextsDifferingInOneUnitAreKeptApart) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    for (std::size_t length = 1; length <= 9; ++length) {
        const std::u16string base(length, u'A');
        NodeText* first = HandleIn(arena);
        *first = std::u16string_view(base);
        for (std::size_t at = 0; at < length; ++at) {
            std::u16string variant = base;
            variant[at] = u'B';
            NodeText* other = HandleIn(arena);
            *other = std::u16string_view(variant);
            EXPECT_EQ(other->view(), variant) << length << ' ' << at;
            EXPECT_NE(other->view().data(), first->view().data()) << length << ' ' << at;
        }
        NodeText* same = HandleIn(arena);
        *same = std::u16string_view(base);
        EXPECT_EQ(same->view().data(), first->view().data()) << length;
        EXPECT_EQ(first->view(), base) << length;
    }
}

// The tables of arenas that went serve later ones: whether an earlier arena
// placed a few texts or made its table grow, a later arena finds none of
// them and shares its own equal texts.
TEST(BaselibNodeText, LaterArenasFindNoneOfAnEarlierArenasTexts) {
    for (const int count : {3, 100, 128, 129, 300}) {
        for (int round = 0; round < 12; ++round) {
            NodeArena arena;
            NodeArena::Scope scope(arena);
            arena.Allocate(std::size_t(24 * round));  // an earlier arena's bodies lie elsewhere
            std::vector<NodeText*> texts;
            for (int i = 0; i < count; ++i) {
                texts.push_back(HandleIn(arena));
                *texts.back() = String("T" + std::to_string(i));
            }
            NodeText* again = HandleIn(arena);
            *again = u"T0";
            EXPECT_EQ(again->view().data(), texts[0]->view().data()) << count;
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(arena.Contains(texts[i]->view().data())) << count << ", round " << round << ", text " << i;
                EXPECT_EQ(texts[i]->ToConstChar(), "T" + std::to_string(i));
            }
        }
    }
}

// Arenas that take turns each keep their own texts, while working arenas
// beside a long-lived one come and go (each new one at the address of the one
// before): every text lands in the arena of its holder and shares only with
// that arena's equal texts.
TEST(BaselibNodeText, ArenasTakingTurnsKeepTheirOwnTexts) {
    NodeArena program;
    NodeText* first = HandleIn(program);
    {
        NodeArena::Scope scope(program);
        *first = u"NAME";
    }
    for (int round = 0; round < 20; ++round) {
        NodeArena working;
        for (int turn = 0; turn < 3; ++turn) {
            NodeText* inWorking = HandleIn(working);
            {
                NodeArena::Scope scope(working);
                *inWorking = u"NAME";
            }
            NodeText* inProgram = HandleIn(program);
            {
                NodeArena::Scope scope(program);
                *inProgram = u"NAME";
            }
            ASSERT_TRUE(working.Contains(inWorking->view().data())) << round << ' ' << turn;
            EXPECT_EQ(inProgram->view().data(), first->view().data()) << round << ' ' << turn;
            EXPECT_EQ(inWorking->view(), u"NAME");
        }
    }
}
