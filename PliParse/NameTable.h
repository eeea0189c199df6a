#pragma once
// The scoped name table of the end-of-parse declaration pass and of the
// block code's label tables. Each name has its own chain of entries, kept
// ordered by level, innermost first (entries of one level in insertion
// order), so that the innermost visible name is the head of its chain; each
// level lists its entries, so that closing it touches only those. Inserting,
// finding and closing cost the same however many names a level holds.
#include "PliParse/Export.h"
#include "baselib/NodeText.h"
#include "baselib/String.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class PLIPARSE_API NameHashTable {
public:
    struct Entry {
        String name;
        void* value;
        int level;
        Entry* next;  // the next entry of the same name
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
    // The name is taken by value: a node's text becomes one String, moved into the entry.
    Entry& InsertAtLevel(String name, void* value, int level);
    Entry& Insert(String name, void* value) { return InsertAtLevel(std::move(name), value, level_); }
    Entry& InsertAtZero(String name, void* value) { return InsertAtLevel(std::move(name), value, 0); }

    // The first entry with that name and, unless `anyLevel`, at the current
    // level; null when there is none.
    Entry* Find(const String& name, bool anyLevel) const { return FindView(name.view(), anyLevel); }
    Entry* Find(const NodeText& name, bool anyLevel) const { return FindView(name.view(), anyLevel); }

    // Empties every bucket and returns to level 0.
    void Clear();

    // The bucket of a name among 256: the bytes of its UTF-8 text, each taken
    // signed, added and rotated left by 3 within 8 bits.
    static int Bucket(const String& name);

private:
    // Names are looked up as views (the hash of a String is its view's).
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>()(name); }
        std::size_t operator()(const String& name) const { return (*this)(name.view()); }
    };
    struct ViewEqual {
        using is_transparent = void;
        static std::u16string_view View(std::u16string_view name) { return name; }
        static std::u16string_view View(const String& name) { return name.view(); }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const { return View(a) == View(b); }
    };
    Entry* FindView(std::u16string_view name, bool anyLevel) const;

    std::unordered_map<String, Entry*, ViewHash, ViewEqual> chains_;  // name -> its innermost entry
    std::vector<std::vector<Entry*>> levels_;    // level -> its entries, oldest first
    int level_ = 0;
};
