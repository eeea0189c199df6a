#pragma once
// Fixed-size sets of small integers for data-flow analysis. Bit i is bit
// (i mod 32) of word i / 32. BitVector takes its words from a named pool or
// the heap; BitVectorL from the heap and carries the set algebra.
//
// Both own their words: a copy gets words of its own. Running out of memory
// while initialising throws std::bad_alloc (BitVectorL reports message 16196
// first). Indices must lie below the vector's size; set operations read the
// operands' words in step with the receiver's, and a word an operand does not
// have reads as zero.
#include "VAZ/Common/Export.h"
#include "baselib/String.h"

#include <cstdint>

class VarPool;

// Pools of BitVector words, created by InitBitVectorPools.
extern VAZ_API VarPool* IUBitPool;
extern VAZ_API VarPool* GKOBitPool;

// Creates the pools that are not there yet (the argument is not used).
VAZ_API void InitBitVectorPools(int);
// Resets and deletes both pools and clears the globals; words of pooled
// vectors go with them, so such vectors must not be used afterwards.
VAZ_API void FreeBitVectorPools();

class VAZ_API BitVector {
public:
    BitVector() = default;
    BitVector(int bits, VarPool* pool);
    ~BitVector() { release(); }
    BitVector(const BitVector& other);
    BitVector& operator=(const BitVector& other);
    BitVector(BitVector&& other) noexcept;
    BitVector& operator=(BitVector&& other) noexcept;

    // Nothing happens when the vector already has words. Words come from
    // `pool` when it is given, else from the heap; all bits clear.
    void bs_init(VarPool* pool, int bits);
    void init(VarPool* pool, int bits) { bs_init(pool, bits); }
    void initGKO(int bits) { init(GKOBitPool, bits); }
    void initIU(int bits) { init(IUBitPool, bits); }
    // Frees heap words (pooled words go with their pool); back to empty.
    void release();

    bool Allocated() const { return words != nullptr; }
    int Size() const { return bitCount; }
    int WordCount() const { return wordCount; }
    bool get(unsigned long i) const { return (words[i >> 5] >> (i & 31)) & 1u; }
    bool operator[](unsigned long i) const { return get(i); }
    void addbit(unsigned long i) { words[i >> 5] |= 1u << (i & 31); }
    void remove(unsigned long i) { words[i >> 5] &= ~(1u << (i & 31)); }

    // "empty" without words, else "(" then " n" for each member, then ")".
    String toString() const;

private:
    friend class BitIterator;
    void CopyWordsFrom(const BitVector& other);

    std::uint32_t* words = nullptr;
    std::uint32_t* end = nullptr;
    bool pooled = false;
    VarPool* pool = nullptr;
    int wordCount = 0;  // (bitCount - 1) / 32 + 1
    int bitCount = 0;
};

// Steps through the members of a BitVector in increasing order:
//   for (BitIterator it(v); ++it;) use(*it);
class VAZ_API BitIterator {
public:
    explicit BitIterator(const BitVector& v) : vector(&v) {}
    explicit BitIterator(const BitVector* v) : vector(v) {}

    // On to the next member; false (staying at the size) when there is none.
    bool operator++();
    operator int() const { return position; }
    int operator*() const { return position; }

private:
    const BitVector* vector;
    int position = -1;
};

class VAZ_API BitVectorL {
public:
    BitVectorL() = default;
    explicit BitVectorL(int bits) { Init(bits); }
    ~BitVectorL() { release(); }
    BitVectorL(const BitVectorL& other);
    BitVectorL& operator=(const BitVectorL& other);
    BitVectorL(BitVectorL&& other) noexcept;
    BitVectorL& operator=(BitVectorL&& other) noexcept;

    // Nothing happens when the vector already has words. Otherwise size/32+1
    // cleared words from the heap.
    void Init(int bits);
    void InitGKO(int bits) { Init(bits); }
    void InitIU(int bits) { Init(bits); }
    void initGKO(int bits) { Init(bits); }
    // Frees the words; the vector may be initialised again.
    void release();

    bool Allocated() const { return words != nullptr; }
    int Size() const { return size; }
    int WordCount() const { return wordCount; }
    bool get(unsigned long i) const { return (words[i >> 5] >> (i & 31)) & 1u; }
    bool operator[](unsigned long i) const { return get(i); }
    void addbit(unsigned long i) { words[i >> 5] |= 1u << (i & 31); }
    void remove(unsigned long i) { words[i >> 5] &= ~(1u << (i & 31)); }

    // Word by word over the receiver's words; the bits above the size in the
    // last word take part like the others.
    void AssignJoin(const BitVectorL& x, const BitVectorL& y);    // x | y
    BitVectorL& operator|=(const BitVectorL& x);                  // this | x
    void AssignInters(const BitVectorL& x, const BitVectorL& y);  // x & y
    void AssignInAndNotKilled(const BitVectorL& x, const BitVectorL& y);  // x & ~y
    void AssignDif(const BitVectorL& x, const BitVectorL& y) { AssignInAndNotKilled(x, y); }
    // gen | (in & ~kill)
    void AssignNewOut(const BitVectorL& gen, const BitVectorL& in, const BitVectorL& kill);
    void AssignComp(const BitVectorL& x);  // ~x
    void Assign(const BitVectorL& x);      // x; nothing when x has no words

    bool EmptyInters(const BitVectorL& x) const;  // this & x is empty
    bool EmptyDif(const BitVectorL& x) const;     // this is a subset of x
    bool Compare(const BitVectorL& x) const;      // the receiver's words equal x's

    // As BitVector::toString, over bits 0 to size - 1.
    String toString() const;

private:
    template <class Op>
    void Transform(const BitVectorL& x, const BitVectorL& y, const BitVectorL& z, Op op);
    template <class Pred>
    bool AllWords(const BitVectorL& x, Pred pred) const;

    std::uint32_t* words = nullptr;
    std::uint32_t* end = nullptr;
    int size = 0;
    int wordCount = 0;  // size / 32 + 1
};
