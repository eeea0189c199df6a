/*
 * Allocates, copies, walks and combines the word arrays of the two bit-set classes. A BitVector
 * gets cleared words from a pool or the heap in bs_init and remembers which, so that release hands
 * back heap words alone; BitIterator reads those words to find the members. The set operations of
 * BitVectorL pass a small per-word function to Transform, its tests pass one to AllWords. A vector
 * must be initialised before its bits are read or set.
 */
#include "VAZ/Common/BitVector.h"

#include "baselib/ErrorTable.h"
#include "baselib/Pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <utility>

// While a pool is null, initIU and initGKO get heap words, because bs_init takes a null pool to
// mean the heap.
VarPool* IUBitPool = nullptr;
VarPool* GKOBitPool = nullptr;

namespace {

using Word = std::uint32_t;
constexpr int kWordBits = 32;

// Message reported when a bit vector cannot get its words.
constexpr int kMsgBitVectorNoMemory = 16196;

Word* HeapWords(int count) {
    Word* words = static_cast<Word*>(GetMem(std::size_t(count) * sizeof(Word)));
    if (!words) throw std::bad_alloc();
    return words;
}

// "(" then " n" for each set bit below `bits`, then ")"; "empty" without words.
String MembersText(const Word* words, int bits) {
    if (!words) return String("empty");
    std::string text = "(";
    for (int w = 0; w * kWordBits < bits; ++w) {
        // rest &= rest - 1 drops the lowest set bit, so each turn handles one member. With 40
        // bits, word 0 = 5 and word 1 = 2, the text is "( 0 2 33)".
        for (Word rest = words[w]; rest; rest &= rest - 1) {
            const int bit = w * kWordBits + std::countr_zero(rest);
            if (bit >= bits) break;
            text += ' ';
            text += std::to_string(bit);
        }
    }
    text += ')';
    return String(text);
}

void FreePool(VarPool*& pool) {
    if (!pool) return;
    pool->Reset();
    // The global becomes null before the pool is deleted, so InitBitVectorPools can create a new
    // one later.
    delete std::exchange(pool, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- pools

void InitBitVectorPools(int) {
    if (!IUBitPool) IUBitPool = new VarPool(String("IUBitPool"));
    if (!GKOBitPool) GKOBitPool = new VarPool(String("GKOBitPool"));
}

void FreeBitVectorPools() {
    FreePool(GKOBitPool);
    FreePool(IUBitPool);
}

// ---------------------------------------------------------------- BitVector

BitVector::BitVector(int bits, VarPool* pool) { init(pool, bits); }

BitVector::BitVector(const BitVector& other) { CopyWordsFrom(other); }

BitVector& BitVector::operator=(const BitVector& other) {
    if (this != &other) CopyWordsFrom(other);
    return *this;
}

BitVector::BitVector(BitVector&& other) noexcept
    : words(std::exchange(other.words, nullptr)),
      end(std::exchange(other.end, nullptr)),
      pooled(std::exchange(other.pooled, false)),
      pool(other.pool),
      wordCount(std::exchange(other.wordCount, 0)),
      bitCount(std::exchange(other.bitCount, 0)) {}

BitVector& BitVector::operator=(BitVector&& other) noexcept {
    if (this != &other) {
        release();
        words = std::exchange(other.words, nullptr);
        end = std::exchange(other.end, nullptr);
        // The flag must travel with the words: without it, release would pass pool words to
        // FreeMem.
        pooled = std::exchange(other.pooled, false);
        pool = other.pool;
        wordCount = std::exchange(other.wordCount, 0);
        bitCount = std::exchange(other.bitCount, 0);
    }
    return *this;
}

// Words of our own with the other's size and members, from the other's pool.
void BitVector::CopyWordsFrom(const BitVector& other) {
    // With equal word counts the present words are reused, whichever pool they came from.
    // Otherwise they are released first, because bs_init does nothing while words is set.
    if (words && wordCount == other.wordCount) {
        bitCount = other.bitCount;
    } else {
        release();
        if (!other.words) return;
        bs_init(other.pool, other.bitCount);
    }
    std::memcpy(words, other.words, std::size_t(wordCount) * sizeof(Word));
}

void BitVector::bs_init(VarPool* fromPool, int bits) {
    if (words) return;
    // 32 bits take one word, 33 take two; a size of zero or less still gets one.
    const int count = std::max((bits - 1) / kWordBits + 1, 1);
    const std::size_t bytes = std::size_t(count) * sizeof(Word);
    words = fromPool ? static_cast<Word*>(fromPool->TAlloc(bytes)) : HeapWords(count);
    ClearMem(words, bytes);
    pooled = fromPool != nullptr;
    pool = fromPool;
    wordCount = count;
    bitCount = bits;
    end = words + count;
}

void BitVector::release() {
    if (words && !pooled) FreeMem(words);
    words = end = nullptr;
    pooled = false;
    wordCount = bitCount = 0;
}

String BitVector::toString() const { return MembersText(words, bitCount); }

bool BitIterator::operator++() {
    const int bits = vector->bitCount;
    if (position >= bits) return false;
    const Word* words = vector->words;
    int next = position + 1;
    while (next < bits) {
        // The shift drops the bits below next. With members 3 and 40 of 64, the step from 3 finds
        // word 0 >> 4 zero, jumps to 32, and word 1 gives 32 + 8 = 40.
        const Word rest = words[next / kWordBits] >> (next % kWordBits);
        if (rest) {
            next += std::countr_zero(rest);
            break;
        }
        next = (next / kWordBits + 1) * kWordBits;  // on to the next word
    }
    // A set bit above the size could carry next too far; held at the size, further calls return
    // false at once.
    position = std::min(next, bits);
    return position < bits;
}

// ---------------------------------------------------------------- BitVectorL

BitVectorL::BitVectorL(const BitVectorL& other) { *this = other; }

BitVectorL& BitVectorL::operator=(const BitVectorL& other) {
    if (this == &other) return *this;
    // A source without words passes on its size alone, so Size() can be nonzero while Allocated()
    // is false.
    if (!other.words) {
        release();
        size = other.size;
        return *this;
    }
    if (wordCount != other.wordCount) {
        release();
        Init(other.size);
    }
    size = other.size;
    std::memcpy(words, other.words, std::size_t(wordCount) * sizeof(Word));
    return *this;
}

BitVectorL::BitVectorL(BitVectorL&& other) noexcept
    : words(std::exchange(other.words, nullptr)),
      end(std::exchange(other.end, nullptr)),
      size(std::exchange(other.size, 0)),
      wordCount(std::exchange(other.wordCount, 0)) {}

BitVectorL& BitVectorL::operator=(BitVectorL&& other) noexcept {
    if (this != &other) {
        release();
        words = std::exchange(other.words, nullptr);
        end = std::exchange(other.end, nullptr);
        size = std::exchange(other.size, 0);
        wordCount = std::exchange(other.wordCount, 0);
    }
    return *this;
}

void BitVectorL::Init(int bits) {
    if (words) return;
    // 31 bits take one word, 32 take two: a multiple of 32 gets one word more than in BitVector.
    const int count = std::max(bits, 0) / kWordBits + 1;
    Word* fresh = static_cast<Word*>(GetMem(std::size_t(count) * sizeof(Word)));
    if (!fresh) {
        ErrorTable->Error(FileCoordinate(), kMsgBitVectorNoMemory);
        throw std::bad_alloc();
    }
    ClearMem(fresh, std::size_t(count) * sizeof(Word));
    // The members change after the allocation has succeeded, so a failed Init leaves the vector
    // without words.
    words = fresh;
    size = bits;
    wordCount = count;
    end = words + count;
}

void BitVectorL::release() {
    if (words) FreeMem(words);
    words = end = nullptr;
    wordCount = 0;
}

// r[i] = op(x[i], y[i], z[i]) over the receiver's words. The usual case, all
// operands at least as long as the receiver, runs without per-word tests;
// otherwise an operand's missing words read as zero.
template <class Op>
void BitVectorL::Transform(const BitVectorL& x, const BitVectorL& y, const BitVectorL& z, Op op) {
    const int n = wordCount;
    if (std::min({x.wordCount, y.wordCount, z.wordCount}) >= n) {
        // Word i of each operand is read before word i is written, so an operand may be the
        // receiver itself, as in operator|=.
        for (int i = 0; i < n; ++i) words[i] = op(x.words[i], y.words[i], z.words[i]);
        return;
    }
    auto at = [](const BitVectorL& v, int i) -> Word { return i < v.wordCount ? v.words[i] : 0; };
    for (int i = 0; i < n; ++i) words[i] = op(at(x, i), at(y, i), at(z, i));
}

// True when pred(r[i], x[i]) holds for every word of the receiver.
template <class Pred>
bool BitVectorL::AllWords(const BitVectorL& x, Pred pred) const {
    const int common = std::min(wordCount, x.wordCount);
    for (int i = 0; i < common; ++i) {
        if (!pred(words[i], x.words[i])) return false;
    }
    // Words that x lacks count as zero, so a bit set here fails Compare and EmptyDif but not
    // EmptyInters. Words that x has beyond the receiver's are not looked at.
    for (int i = common; i < wordCount; ++i) {
        if (!pred(words[i], Word(0))) return false;
    }
    return true;
}

void BitVectorL::AssignJoin(const BitVectorL& x, const BitVectorL& y) {
    Transform(x, y, y, [](Word a, Word b, Word) { return a | b; });
}

BitVectorL& BitVectorL::operator|=(const BitVectorL& x) {
    Transform(*this, x, x, [](Word r, Word a, Word) { return r | a; });
    return *this;
}

void BitVectorL::AssignInters(const BitVectorL& x, const BitVectorL& y) {
    Transform(x, y, y, [](Word a, Word b, Word) { return a & b; });
}

void BitVectorL::AssignInAndNotKilled(const BitVectorL& x, const BitVectorL& y) {
    Transform(x, y, y, [](Word a, Word b, Word) { return a & ~b; });
}

void BitVectorL::AssignNewOut(const BitVectorL& gen, const BitVectorL& in, const BitVectorL& kill) {
    // With gen 0001, in 0110 and kill 0010, the result is 0101.
    Transform(gen, in, kill, [](Word g, Word i, Word k) { return g | (i & ~k); });
}

void BitVectorL::AssignComp(const BitVectorL& x) {
    // With size 40, bits 40 to 63 are set as well when x has them clear; toString hides them, but
    // the AllWords tests see them.
    Transform(x, x, x, [](Word a, Word, Word) { return ~a; });
}

void BitVectorL::Assign(const BitVectorL& x) {
    // Unlike operator=, which would release the receiver's words here, this leaves them as they
    // are. The receiver also keeps its own size and word count.
    if (!x.words) return;
    Transform(x, x, x, [](Word a, Word, Word) { return a; });
}

bool BitVectorL::EmptyInters(const BitVectorL& x) const {
    return AllWords(x, [](Word r, Word a) { return (r & a) == 0; });
}

bool BitVectorL::EmptyDif(const BitVectorL& x) const {
    return AllWords(x, [](Word r, Word a) { return (r & ~a) == 0; });
}

bool BitVectorL::Compare(const BitVectorL& x) const {
    return AllWords(x, [](Word r, Word a) { return r == a; });
}

String BitVectorL::toString() const { return MembersText(words, size); }
