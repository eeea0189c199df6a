// Keyword marks held in one word (PackedKey): every mark reads back exactly,
// in the word or held beside it, and the node members that use them store,
// copy and visit as KeyLex members do.
#include "NodeTestSupport.h"

#include "baselib/NodeCopier.h"

#include <climits>
#include <functional>

namespace {

// Both flags are written after construction, so a mark from here is present and unchanged unless
// the caller says otherwise. A plain KeyLex() reads the other way round: absent and changed.
KeyLex Mark(FileCoordinate start, FileCoordinate stop, int id, bool present = true, bool changed = false) {
    KeyLex key(start, stop, id);
    key.SetPresent(present);
    key.SetChanged(changed);
    return key;
}

// Each accessor is compared on its own, so a failure names the field that was lost. The last line
// then covers the mixed comparison of a PackedKey with a KeyLex.
void ExpectSameKey(const PackedKey& actual, const KeyLex& expected) {
    EXPECT_EQ(actual.Start(), expected.Start());
    EXPECT_EQ(actual.Stop(), expected.Stop());
    EXPECT_EQ(actual.Id(), expected.Id());
    EXPECT_EQ(actual.Present(), expected.Present());
    EXPECT_EQ(actual.Changed(), expected.Changed());
    EXPECT_EQ(actual.IsPatched(), expected.IsPatched());
    EXPECT_TRUE(actual == expected);
}

class VAZPackedKey : public NodeTest {};

// Each field at the last value the word holds, and one past it.
TEST_F(VAZPackedKey, EveryMarkReadsBackInTheWordOrHeld) {
    // The extent cases count from column 7. Stop minus start may run from -1 to 126 in the word:
    // 12 - 7 = 5 fits, 6 - 7 = -1 is the empty extent, 5 - 7 = -2 must be held, and so must 127. A
    // stop on another line or in another file has no such distance and is held too.
    const FileCoordinate at(3, 40, 7);
    struct Case {
        const char* name;
        KeyLex key;
        // True when the value does not fit the word, so that a full KeyLex has to be kept beside
        // it.
        bool held;
    };
    const Case cases[] = {
        {"never set", KeyLex(), false},
        {"a name", Mark(at, FileCoordinate(3, 40, 12), 0), false},
        {"expanded", Mark(at, FileCoordinate(3, 40, 12), 5, true, true), false},
        {"un-trapped", Mark(at, FileCoordinate(3, 40, 12), -1, false, true), false},
        {"empty extent", Mark(at, FileCoordinate(3, 40, 6), 1), false},
        {"stop before the start", Mark(at, FileCoordinate(3, 40, 5), 1), true},
        {"widest", Mark(at, FileCoordinate(3, 40, 7 + 126), 1), false},
        {"one wider", Mark(at, FileCoordinate(3, 40, 7 + 127), 1), true},
        {"stop on the next line", Mark(at, FileCoordinate(3, 41, 1), 1), true},
        {"stop in another file", Mark(at, FileCoordinate(4, 40, 9), 1), true},
        {"highest id", Mark(at, at, 1022), false},
        {"id past it", Mark(at, at, 1023), true},
        {"id below -1", Mark(at, at, INT_MIN), true},
        {"highest file", Mark(FileCoordinate(4095, 1, 1), FileCoordinate(4095, 1, 2), 0), false},
        {"file past it", Mark(FileCoordinate(4096, 1, 1), FileCoordinate(4096, 1, 2), 0), true},
        {"highest line", Mark(FileCoordinate(1, (1 << 22) - 1, 1), FileCoordinate(1, (1 << 22) - 1, 1), 0), false},
        {"line past it", Mark(FileCoordinate(1, 1 << 22, 1), FileCoordinate(1, 1 << 22, 1), 0), true},
        {"no position", Mark(FileCoordinate::None(), FileCoordinate::None(), 0, false), true},
        {"column -1", Mark(FileCoordinate(1, 2, -1), FileCoordinate(1, 2, 3), 0), false},
        {"highest column", Mark(FileCoordinate(1, 2, 1022), FileCoordinate(1, 2, 1030), 0), false},
        {"column past it", Mark(FileCoordinate(1, 2, 1023), FileCoordinate(1, 2, 1030), 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedKey packed(c.key);
        // Reading back correctly is not enough here: a PackedKey that held every mark would pass
        // all the other checks. This line pins the limits themselves.
        EXPECT_EQ(packed.Held() != nullptr, c.held);
        ExpectSameKey(packed, c.key);
        EXPECT_EQ(packed.ToString(), c.key.ToString());
        const PackedKey copy = packed;
        ExpectSameKey(copy, c.key);
        // Two word marks both give null, which is fine. Two held marks must have different
        // addresses, or a change through one would show in the other.
        EXPECT_TRUE(copy.Held() == nullptr || copy.Held() != packed.Held());
    }
    // This one is default-constructed, while the first row of the table converts a KeyLex; both
    // must read as never set.
    EXPECT_TRUE(PackedKey() == KeyLex());
}

// Changes land in the word or in the held mark; a mark handed out by Edit
// stays the member's own, and a copy never shares it.
TEST_F(VAZPackedKey, ChangesWriteThroughAndEditKeepsTheMark) {
    // Fits the word: one line, 9 - 2 = 7 columns apart, id 0. The changes below therefore start
    // from the word form.
    const KeyLex name = Mark(FileCoordinate(1, 5, 2), FileCoordinate(1, 5, 9), 0);
    struct Case {
        const char* name;
        // The same call is made on both types. KeyLex supplies the expected result, so no row has
        // to spell it out.
        std::function<void(PackedKey&)> change;
        std::function<void(KeyLex&)> same;
    };
    const Case cases[] = {
        {"un-trap", [](PackedKey& k) { k.UnTrap(); }, [](KeyLex& k) { k.UnTrap(); }},
        {"touch", [](PackedKey& k) { k.Touch(); }, [](KeyLex& k) { k.Touch(); }},
        {"trap", [](PackedKey& k) { k.Trap(77); }, [](KeyLex& k) { k.Trap(77); }},
        {"absent", [](PackedKey& k) { k.SetPresent(false); }, [](KeyLex& k) { k.SetPresent(false); }},
        {"new start", [](PackedKey& k) { k.SetStart(FileCoordinate(1, 4, 1)); },
         [](KeyLex& k) { k.SetStart(FileCoordinate(1, 4, 1)); }},
        {"stop far below", [](PackedKey& k) { k.SetStop(FileCoordinate(1, 90, 1)); },
         [](KeyLex& k) { k.SetStop(FileCoordinate(1, 90, 1)); }},
        {"new extent", [](PackedKey& k) { k.SetExtent(FileCoordinate(2, 1, 1), FileCoordinate(2, 1, 3)); },
         [](KeyLex& k) { k.SetExtent(FileCoordinate(2, 1, 1), FileCoordinate(2, 1, 3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyLex expected = name;
        c.same(expected);
        PackedKey inWord(name);
        c.change(inWord);
        ExpectSameKey(inWord, expected);

        PackedKey held(name);
        // Edit must hand out a KeyLex, so the mark becomes held although its value would fit the
        // word.
        KeyLex& mark = held.Edit();
        c.change(held);
        // The address has to survive each change, even one whose result fits the word. Going back
        // to the word would cut the caller's reference off from the member.
        EXPECT_EQ(held.Held(), &mark);
        EXPECT_EQ(mark, expected);
        PackedKey copy = held;
        copy.SetId(5);
        EXPECT_EQ(mark, expected);
        held = name;  // an assignment writes into the held mark
        EXPECT_EQ(held.Held(), &mark);
        EXPECT_EQ(mark, name);
    }
}

// A node stores, restores, copies and dumps the same whether its mark is in
// the word or held; IterText hands out the held mark itself, or a copy whose
// changes are kept.
TEST_F(VAZPackedKey, NodeMembersBehaveAsKeyLexMembers) {
    const KeyLex name = Mark(FileCoordinate(1, 5, 2), FileCoordinate(1, 5, 9), 3, true, true);
    // Ends two lines below its start, so it is held in either node. In that round the node called
    // inWord has a held mark as well.
    const KeyLex wide = Mark(FileCoordinate(1, 5, 2), FileCoordinate(1, 7, 4), 3);
    for (const KeyLex& key : {name, wide}) {
        SCOPED_TRACE(key.ToString().ToConstChar());
        auto* inWord = new CpliIdentifier(u"X");
        inWord->Key = key;
        auto* held = new CpliIdentifier(u"X");
        held->Key.Edit() = key;
        // The bytes are compared next, so the two nodes may differ in nothing but where the mark
        // is kept; the second takes over the ID of the first.
        held->SetID(inWord->ID());
        ASSERT_NE(held->Key.Held(), nullptr);
        const std::vector<std::uint8_t> bytes = Store(inWord);
        EXPECT_EQ(Store(held), bytes);

        ObjectStore restore(ObjectStore::Restoring);
        ASSERT_TRUE(restore.Load(bytes)) << restore.Error();
        auto* back = restore.GetRootAs<CpliIdentifier>(u"Tree");
        ASSERT_NE(back, nullptr);
        ExpectSameKey(back->Key, key);

        // A copy un-traps its own mark only.
        auto* copy = static_cast<CpliIdentifier*>(NodeCopier().Copy(held));
        EXPECT_TRUE(copy->Key.IsPatched());
        EXPECT_EQ(held->Key.Id(), 3);

        struct Untrap final : Iter {
            // For a mark in the word the visitor may get a passing copy, so these addresses are
            // only compared, never read through.
            std::vector<KeyLex*> seen;
            void Visit(KeyLex& k) override {
                seen.push_back(&k);
                k.UnTrap();
            }
        };
        Untrap visitor;
        inWord->IterText(visitor);
        held->IterText(visitor);
        EXPECT_TRUE(inWord->Key.IsPatched());
        EXPECT_TRUE(held->Key.IsPatched());
        // The held node is visited second, so the last address seen is that of its own mark. An
        // equal address shows that the visitor worked on the mark itself and not on a copy.
        EXPECT_EQ(visitor.seen.back(), held->Key.Held());
    }
}

}  // namespace
