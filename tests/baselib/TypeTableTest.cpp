/*
 * Pins down how a type table interns types. Registering a type gives a reference to the slot that
 * holds it, and a later type that is equal by value gets the earlier slot back. The tests register
 * or look up small nodes and check both the slot and the node in it. They go on to lookup without
 * registering, slots supplied by the caller, nodes changed after registration, and growth of the
 * table.
 */
#include "TestNodes.h"

#include <gtest/gtest.h>

namespace {

CType* SizedType(unsigned long size) {
    auto* t = new CType;
    t->SetSize(size);
    return t;
}

}  // namespace

TEST(BaselibTypeTable, EqualTypesInternToTheFirstRegistered) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    struct Case {
        const char* what;
        CType* first;
        CType* second;
        bool same;
    } cases[] = {
        {"equal by value", new TIntType(5), new TIntType(5), true},
        {"different value", new TIntType(5), new TIntType(6), false},
        {"base type, same size", SizedType(4), SizedType(4), true},
        {"base type, other size", SizedType(4), SizedType(8), false},
        {"never equal", new TAnyType, new TAnyType, false},
        {"other class", new TIntType(0), SizedType(0), false},
    };
    for (const Case& c : cases) {
        // A table per case, so that no type of an earlier case can match: SizedType(4) occurs in
        // two of them.
        CTypeTable table;
        TypeRef a = table.Register(c.first);
        TypeRef b = table.Register(c.second);
        EXPECT_EQ(a.Get(), c.first) << c.what;
        EXPECT_EQ(a == b, c.same) << c.what;
        EXPECT_EQ(b.Get(), c.same ? c.first : c.second) << c.what;
    }
}

TEST(BaselibTypeTable, RegisteringOneNodeTwiceGivesOneReference) {
    CTypeTable table;
    auto* any = new TAnyType;
    // A TAnyType equals no other node, as the test above shows, so only the node's own identity
    // can make the second call return the same slot.
    EXPECT_EQ(table.Register(any), table.Register(any));
    EXPECT_EQ(table.Count(), 1);
    EXPECT_TRUE(table.Register(nullptr).IsEmpty());
}

TEST(BaselibTypeTable, FindGivesTheSlotRegistrationWouldAndRegistersNothing) {
    CTypeTable table;
    auto* five = new TIntType(5);
    EXPECT_TRUE(table.Find(five).IsEmpty());
    EXPECT_EQ(table.Count(), 0);
    const TypeRef registered = table.Register(five);
    EXPECT_EQ(table.Find(five), registered);
    // A fresh equal node finds the slot too, so the lookup does not depend on the address.
    EXPECT_EQ(table.Find(new TIntType(5)), registered);
    EXPECT_TRUE(table.Find(new TIntType(6)).IsEmpty());
    EXPECT_TRUE(table.Find(new TAnyType).IsEmpty());
    EXPECT_TRUE(table.Find(nullptr).IsEmpty());
    EXPECT_EQ(table.Count(), 1);
}

TEST(BaselibTypeTable, AGivenSlotHoldsANewTypeButNotAnInternedOne) {
    CTypeTable table;
    NodeRef slot, other;
    auto* five = new TIntType(5);
    // The table refers to the caller's slot itself, as GetRef() shows, so the slot has to stay
    // alive while the table may still hand it out.
    TypeRef first = table.Register(five, &slot);
    EXPECT_EQ(first.GetRef(), &slot);
    EXPECT_EQ(slot.Get(), five);
    TypeRef again = table.Register(new TIntType(5), &other);
    EXPECT_EQ(again.GetRef(), &slot);
    EXPECT_EQ(other.Get(), nullptr);
}

TEST(BaselibTypeTable, TypeReferencesCompareByTheirSlot) {
    NodeRef slot(new TIntType(1));
    TypeRef a(&slot), b(&slot), none;
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.NotMatches(b));
    EXPECT_TRUE(a.NotMatches(none));
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_TRUE(TypeRef(new NodeRef).IsEmpty());
}

// A type registered before is found again by its address only while it is
// what it was: a type whose hash changed, or whose slot now holds another
// type, is looked up in its bucket as a new one would be.
TEST(BaselibTypeTable, ATypeChangedSinceItWasRegisteredIsLookedUpAgain) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    CTypeTable table;
    CType* type = SizedType(4);
    const TypeRef first = table.Register(type);
    EXPECT_EQ(table.Register(type), first);

    // Resizing in place leaves the node in the slot of `first`, so a lookup by address alone would
    // return that outdated slot.
    type->SetSize(8);
    const TypeRef resized = table.Register(type);
    EXPECT_NE(resized, first);
    EXPECT_EQ(resized.Get(), type);
    EXPECT_EQ(table.Register(type), resized);

    // Now the slot found last holds another node. Registering `type` must not return it, or the
    // reference would lead to the type of size 16.
    resized.GetRef()->Set(SizedType(16));
    const TypeRef again = table.Register(type);
    EXPECT_EQ(again.Get(), type);
    EXPECT_NE(again, resized);
}

// Enough types for the table to grow several times: each equal registration
// still finds the first, and types of one hash that are never equal all stay.
TEST(BaselibTypeTable, ManyTypesKeepTheirFirstRegistrationAcrossGrowth) {
    NodeArena arena;
    NodeArena::Scope scope(arena);
    CTypeTable table;
    std::vector<TypeRef> firsts;
    for (int i = 0; i < 300; ++i) firsts.push_back(table.Register(new TIntType(i)));
    std::vector<TypeRef> anys;
    for (int i = 0; i < 100; ++i) anys.push_back(table.Register(new TAnyType));
    EXPECT_EQ(table.Count(), 400);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(table.Register(new TIntType(i)), firsts[std::size_t(i)]) << i;
    for (int i = 1; i < 100; ++i) EXPECT_NE(anys[std::size_t(i)], anys[std::size_t(i - 1)]);
    EXPECT_TRUE(table.Find(new TAnyType).IsEmpty());
    // Still 400: neither the 300 repeated registrations nor the failed Find added an entry.
    EXPECT_EQ(table.Count(), 400);
}
