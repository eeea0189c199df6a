/*
 * Checks a byte buffer that grows by a fixed step: its capacity after puts, wide characters and
 * strings, puts from its own storage, and dropping, cutting, copying and assigning. The growth
 * table and the odd-length case hold the rule that the length stays below the capacity after a
 * put. Lengths and capacities count bytes, so three UTF-16 characters have a length of 6.
 */
#include "VAZ/Common/FlexBuffer.h"

#include "baselib/Check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(VAZFlexBuffer, PutsGrowInSteps) {
    struct Case {
        unsigned step;
        unsigned already;  // bytes put first
        unsigned put;
        unsigned capacity;  // afterwards
    };
    const Case cases[] = {
        {4, 0, 3, 4},     // fits: one byte stays free
        {4, 0, 4, 8},     // exactly the capacity: grows first
        {4, 3, 1, 8},
        {4, 0, 13, 16},   // several steps at once
        {256, 200, 100, 512},
        {0, 0, 256, 512},  // a zero step takes the default
    };
    const std::string bytes(64 * 1024, 'x');
    for (const auto& c : cases) {
        FlexBuffer b(c.step);
        b.put(bytes.data(), c.already);
        b.put(bytes.data(), c.put);
        // Capacity is the next multiple of the step above the total: 200 + 100 with step 256 gives
        // 300 bytes, so 512.
        EXPECT_EQ(b.Capacity(), c.capacity) << c.step << "+" << c.already << "+" << c.put;
        EXPECT_EQ(b.len(), c.already + c.put);
        EXPECT_LT(b.len(), b.Capacity());
    }
}

TEST(VAZFlexBuffer, WideCharactersAndStrings) {
    FlexBuffer b(4);
    b.put("ab", 2);
    b.put(u'X');
    EXPECT_EQ(b.len(), 4u);
    EXPECT_EQ(b.ToString(), String(std::u16string(1, char16_t('a' | 'b' << 8)) + u"X"));

    // After an odd byte count the character overwrites the last byte.
    FlexBuffer odd(2);
    odd.put("abc", 3);
    odd.put(u'Z');
    EXPECT_EQ(odd.len(), 5u);
    EXPECT_EQ(odd.wbuf()[1], u'Z');
    EXPECT_LT(odd.len(), odd.Capacity());

    FlexBuffer text;
    text.put(u"PL/I");
    text.put(u"");
    EXPECT_EQ(text.ToString(), "PL/I");

    FlexBuffer s;
    s.FromString(String("ABC"));
    EXPECT_EQ(s.len(), 6u);
    EXPECT_EQ(s.wlen(), 3u);
    // FromString sizes the buffer exactly, without the free byte that put leaves.
    EXPECT_EQ(s.Capacity(), 6u);
    EXPECT_EQ(s.ToString(), "ABC");
    EXPECT_EQ(FlexBuffer(String("xyz")).ToString(), "xyz");
}

TEST(VAZFlexBuffer, PutFromItsOwnContentsSurvivesGrowth) {
    FlexBuffer b(4);
    b.put("abc", 3);
    // Each put doubles the contents, 3 * 2^6 = 192 bytes at the end, while its source lies in the
    // storage that growth may replace.
    for (int i = 0; i < 6; ++i) b.put(b.buf(), b.len());
    EXPECT_EQ(b.len(), 3u * 64);
    EXPECT_EQ(std::string(b.buf(), 6), "abcabc");
    EXPECT_EQ(std::string(b.buf() + b.len() - 3, 3), "abc");
}

TEST(VAZFlexBuffer, DropCutCopyAndAssign) {
    FlexBuffer b(8);
    b.put("hello", 5);
    b.drop(2);
    EXPECT_EQ(std::string(b.buf(), b.len()), "he");

    SetAssertSink([](const char*, int) {});
    const long before = AssertCount();
    b.drop(9);
    // A drop of 9 from 2 bytes is refused whole: one assertion is counted and the length stays 2.
    EXPECT_EQ(AssertCount(), before + 1);
    EXPECT_EQ(b.len(), 2u);
    SetAssertSink(nullptr);

    void* raw = b.copy();
    EXPECT_EQ(std::memcmp(raw, "he", 2), 0);
    std::free(raw);

    FlexBuffer other(16);
    other = b;
    EXPECT_EQ(other.Capacity(), 8u);
    EXPECT_EQ(other.Step(), 8u);
    EXPECT_EQ(std::string(other.buf(), other.len()), "he");
    FlexBuffer copied(other);
    copied.put("y", 1);
    EXPECT_EQ(std::string(other.buf(), other.len()), "he");

    b.drop();
    b.cut();
    EXPECT_EQ(b.Capacity(), 0u);
    b.put("z", 1);
    // cut() gave up the storage but kept the step.
    EXPECT_EQ(b.Capacity(), 8u);
    EXPECT_EQ(b.buf()[0], 'z');
}

}  // namespace
