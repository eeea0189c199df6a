#pragma once
// The scoped name table of the end-of-parse declaration pass and of the
// block code's label tables. Each name has its own chain of entries, kept
// ordered by level, innermost first (entries of one level in insertion
// order), so that the innermost visible name is the head of its chain; each
// level lists its entries, so that closing it touches only those. Inserting,
// finding and closing cost the same however many names a level holds.
// A name's text is kept once, as the key of its chain; entries are reused,
// so that a walk that enters and leaves many blocks allocates only for the
// names it has not met before. Clearing keeps the keys and entries of a
// table of moderate size for the next program of the process.
#include "PliParse/Export.h"
#include "baselib/String.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class PLIPARSE_API NameHashTable {
public:
    struct Entry {
        const String* name;  // the key of its chain
        void* value;
        int level;
        Entry* next;   // the next entry of the same name
        Entry** head;  // the head link of its chain
    };

    NameHashTable() = default;
    NameHashTable(const NameHashTable&) = delete;
    NameHashTable& operator=(const NameHashTable&) = delete;
    ~NameHashTable();

    void OpenLevel() { ++level_; }
    int Level() const { return level_; }
    // Drops the entries inserted at the current level, then steps one out.
    void CloseLevel();

    // The new entry goes before the first entry of a lower level of its
    // name, so entries of one level stay in insertion order.
    Entry& InsertAtLevel(const String& name, void* value, int level);
    Entry& Insert(const String& name, void* value) { return InsertAtLevel(name, value, level_); }
    Entry& InsertAtZero(const String& name, void* value) { return InsertAtLevel(name, value, 0); }

    // The first entry with that name and, unless `anyLevel`, at the current
    // level; null when there is none.
    Entry* Find(const String& name, bool anyLevel) const;

    // Drops every entry and returns to level 0.
    void Clear();

    // The bucket of a name among 256: the bytes of its UTF-8 text, each taken
    // signed, added and rotated left by 3 within 8 bits.
    static int Bucket(const String& name);

private:
    // Names are short: a multiplicative hash over the units beats hashing
    // their bytes.
    struct NameHash {
        std::size_t operator()(const String& name) const noexcept;
    };
    static constexpr std::size_t kChunkEntries = 64;

    Entry* NewEntry();

    std::unordered_map<String, Entry*, NameHash> chains_;  // name -> its innermost entry (null when none)
    std::vector<std::vector<Entry*>> levels_;              // level -> its entries, oldest first
    std::vector<std::unique_ptr<Entry[]>> chunks_;         // entry storage, handed out in order
    std::size_t used_ = 0;                                 // entries handed out of the chunks
    Entry* free_ = nullptr;                                // closed entries, linked by next
    int level_ = 0;
};
