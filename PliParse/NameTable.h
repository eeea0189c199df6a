#pragma once
// The scoped name table of the end-of-parse declaration pass and of the
// block code's label tables. Each name has its own chain of entries, kept
// ordered by level, innermost first (entries of one level in insertion
// order), so that the innermost visible name is the head of its chain; each
// level lists its entries, so that closing it touches only those. Inserting,
// finding and closing cost the same however many names a level holds.
// A name's text is kept once, as the key of its chain, with its hash; the
// chains are found through an open-addressing index, hashing a name once per
// call. Entries are reused, so that a walk that enters and leaves many blocks
// allocates only for the names it has not met before. Clearing keeps the keys
// and entries of a table of moderate size for the next program of the process.
#include "PliParse/Export.h"
#include "baselib/NodeText.h"
#include "baselib/String.h"

#include <cstddef>
#include <memory>
#include <string_view>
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
    // Names are taken as views (a String or a node's text): a String is made
    // only for a name the table has not met.
    template <class Name>
    Entry& InsertAtLevel(const Name& name, void* value, int level) { return InsertView(ViewOf(name), value, level); }
    template <class Name>
    Entry& Insert(const Name& name, void* value) { return InsertView(ViewOf(name), value, level_); }
    template <class Name>
    Entry& InsertAtZero(const Name& name, void* value) { return InsertView(ViewOf(name), value, 0); }

    // The first entry with that name and, unless `anyLevel`, at the current
    // level; null when there is none.
    template <class Name>
    Entry* Find(const Name& name, bool anyLevel) const { return FindView(ViewOf(name), anyLevel); }

    // Drops every entry and returns to level 0.
    void Clear();

private:
    static std::u16string_view ViewOf(std::u16string_view name) { return name; }
    static std::u16string_view ViewOf(const String& name) { return name.view(); }
    static std::u16string_view ViewOf(const NodeText& name) { return name.view(); }

    // A name's chain: its key and the head, its innermost entry (null when
    // none). Chains stay where they are made: entries point at their key and
    // head.
    struct Chain {
        std::size_t hash;
        String name;
        Entry* head;
    };
    static constexpr std::size_t kChunkEntries = 64;
    static constexpr std::size_t kChunkChains = 64;

    Entry& InsertView(std::u16string_view name, void* value, int level);
    Entry* FindView(std::u16string_view name, bool anyLevel) const;
    Entry* NewEntry();
    // The slot of the index where the name's chain is, or the empty slot
    // where it would go.
    Chain** Slot(std::u16string_view name, std::size_t hash) const;
    Chain& AddChain(Chain** slot, std::u16string_view name, std::size_t hash);
    void Rehash(std::size_t size);

    std::vector<Chain*> index_;                         // open addressing, at most half full; empty until a name comes
    std::vector<std::unique_ptr<Chain[]>> chainChunks_;  // chain storage, handed out in order
    std::size_t chains_ = 0;                            // chains handed out of the chunks
    std::vector<std::vector<Entry*>> levels_;           // level -> its entries, oldest first
    std::vector<std::unique_ptr<Entry[]>> chunks_;      // entry storage, handed out in order
    std::size_t used_ = 0;                              // entries handed out of the chunks
    Entry* free_ = nullptr;                             // closed entries, linked by next
    int level_ = 0;
};
