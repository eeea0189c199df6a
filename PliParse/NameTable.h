#pragma once
// The scoped name table of the end-of-parse declaration pass and of the
// block code's label tables: 256 hashed buckets whose entries are kept
// ordered by level, innermost first, so that closing a level only looks at
// the head of each bucket and the innermost visible name is the first equal
// name of one bucket.
#include "PliParse/Export.h"
#include "baselib/String.h"

#include <array>

class PLIPARSE_API NameHashTable {
public:
    struct Entry {
        String name;
        void* value;
        int level;
        Entry* next;
    };

    static constexpr int kBuckets = 256;

    NameHashTable() = default;
    NameHashTable(const NameHashTable&) = delete;
    NameHashTable& operator=(const NameHashTable&) = delete;
    ~NameHashTable();

    void OpenLevel() { ++level_; }
    int Level() const { return level_; }
    // Drops the entries inserted at the current level, then steps one out.
    void CloseLevel();

    // The new entry goes before the first entry of a lower level of its
    // bucket, so entries of one level stay in insertion order.
    Entry& InsertAtLevel(const String& name, void* value, int level);
    Entry& Insert(const String& name, void* value) { return InsertAtLevel(name, value, level_); }
    Entry& InsertAtZero(const String& name, void* value) { return InsertAtLevel(name, value, 0); }

    // The first entry of the name's bucket with that name and, unless
    // `anyLevel`, at the current level; null when there is none.
    Entry* Find(const String& name, bool anyLevel) const;

    // Empties every bucket and returns to level 0.
    void Clear();

    // The bucket of a name: the bytes of its UTF-8 text, each taken signed,
    // added and rotated left by 3 within 8 bits.
    static int Bucket(const String& name);

private:
    std::array<Entry*, kBuckets> buckets_{};
    int level_ = 0;
};
