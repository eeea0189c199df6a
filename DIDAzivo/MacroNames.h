#pragma once
// The name table of the macro language: a hash table of 256 chains with
// nesting levels. An inner definition hides an outer one of the same key
// until its level is left. MacroSymbols (the run's table, see MacroState.h)
// binds names to labels and to variable or procedure objects.
#include "DIDAzivo/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <cstdint>
#include <deque>
#include <initializer_list>

template <class V>
class MacroNameTable {
public:
    struct Entry {
        String key;
        V value{};
        unsigned level = 0;
        Entry* next = nullptr;
    };

    // Bytes of the key (low, then a non-zero high byte of each unit) added
    // and rotated left by 3 within 8 bits.
    static int Hash(const String& key) {
        return HashOf(key.view(), [](char16_t c) { return c; });
    }
    // The hash of the key whose units `unit` makes of those of `name`.
    template <class Unit>
    static int HashOf(std::u16string_view name, Unit unit) {
        unsigned h = 0;
        auto add = [&h](unsigned byte) {
            h = (h + byte) & 255u;
            h = ((h << 3) | (h >> 5)) & 255u;
        };
        for (char16_t n : name) {
            const char16_t c = unit(n);
            add(c & 0xFFu);
            if (c >> 8) add(unsigned(c >> 8));
        }
        return int(h);
    }

    // No entry can have the key that `unit` makes of `name`: its chain is
    // empty. Asked before the key is built, for names that are mostly absent.
    template <class Unit>
    bool Lacks(std::u16string_view name, Unit unit) const {
        if (!name.empty() && !MayHold(unit(name.front()), name.size())) return true;
        return heads_[HashOf(name, unit)] == nullptr;
    }

    // The first entry of the key's chain with that key (and, unless
    // anyLevel, made at the current level): the innermost definition.
    Entry* Find(const String& key, bool anyLevel = true) const {
        for (Entry* e = heads_[Hash(key)]; e; e = e->next)
            if (e->key == key && (anyLevel || e->level == level)) return e;
        return nullptr;
    }

    // Chains stay ordered by level, highest first.
    Entry* Insert(const String& key, const V& value, unsigned entryLevel) {
        Entry& entry = NewEntry(key, value, entryLevel);
        if (entryLevel > deepestEntry_) deepestEntry_ = entryLevel;
        if (!key.isEmpty()) shapes_[key[0] & 0xFFu] |= LengthBit(std::size_t(key.len()));
        Entry*& head = heads_[Hash(key)];
        if (!head || head->level < entryLevel) {
            entry.next = head;
            head = &entry;
            return &entry;
        }
        Entry* at = head;
        while (at->next && at->next->level > entryLevel) at = at->next;
        entry.next = at->next;
        at->next = &entry;
        return &entry;
    }

    bool IsEmpty() const { return entries_.empty(); }
    // Entries made since the last Clear, in use or free.
    std::size_t Allocated() const { return entries_.size(); }
    void EnterLevel() { ++level; }
    // Unlinks the entries of the current level, then lowers it. They are
    // kept for the next inserts (a loop pass defines its labels again), never
    // given back before Clear: nothing holds an entry across a level's end.
    void LeaveLevel() {
        // A level that got no entry (most loop passes) needs no walk.
        if (deepestEntry_ >= level) {
            for (Entry*& head : heads_) {
                while (head && head->level == level) {
                    Entry* left = head;
                    head = left->next;
                    left->next = free_;
                    free_ = left;
                }
            }
            deepestEntry_ = level > 0 ? level - 1 : 0;
        }
        if (level > 0) --level;
    }
    void Clear() {
        // Chains and shapes are set only by Insert, which leaves an entry.
        if (!entries_.empty()) {
            for (Entry*& head : heads_) head = nullptr;
            for (std::uint32_t& shape : shapes_) shape = 0;
            entries_.clear();
        }
        free_ = nullptr;
        level = 0;
        deepestEntry_ = 0;
    }

    unsigned level = 0;

private:
    // A free entry if there is one, else a new one.
    Entry& NewEntry(const String& key, const V& value, unsigned entryLevel) {
        if (!free_) return entries_.emplace_back(Entry{key, value, entryLevel, nullptr});
        Entry& entry = *free_;
        free_ = entry.next;
        entry.key = key;  // keeps the key's buffer when it is large enough
        entry.value = value;
        entry.level = entryLevel;
        entry.next = nullptr;
        return entry;
    }

    // The shapes of the keys inserted since the last Clear, one bit each: the
    // low byte of the first unit picks the word, the length (31 for any longer)
    // the bit. A name of no such shape needs no hash. Keys unlinked by
    // LeaveLevel keep their bits: the test only ever says "may hold".
    static std::uint32_t LengthBit(std::size_t length) { return std::uint32_t(1) << (length < 31 ? length : 31); }
    bool MayHold(char16_t first, std::size_t length) const { return shapes_[first & 0xFFu] & LengthBit(length); }

    Entry* heads_[256] = {};
    unsigned deepestEntry_ = 0;  // no chain holds an entry of a deeper level
    std::uint32_t shapes_[256] = {};
    std::deque<Entry> entries_;
    Entry* free_ = nullptr;  // entries unlinked by LeaveLevel, chained by `next`
};

struct Label;  // a statement label, loop label or generated exit label
class MacroVariable;

struct MacroSymbol {
    Label* label = nullptr;
    MacroVariable* object = nullptr;
};

// Upper-cased, then full width: the key of every symbol operation.
DIDAZIVO_API String NormalizeMacroName(const String& name);
// True when the token is a name equal to one of `words` under that key.
DIDAZIVO_API bool IsMacroWord(const lex& token, std::initializer_list<const char16_t*> words);
DIDAZIVO_API Label* FindLabel(const String& name);
DIDAZIVO_API MacroVariable* FindMacroObject(const String& name);
DIDAZIVO_API bool IsLabelDefinedHere(const String& name);
DIDAZIVO_API bool IsObjectDefinedHere(const String& name);
// False when the name already has one at the current level (the caller reports).
DIDAZIVO_API bool DefineLabel(const String& name, Label* label);
DIDAZIVO_API bool DefineObject(MacroVariable* object);
// As DefineObject, but a new entry goes to level 0 and outlives inner levels.
DIDAZIVO_API bool DefineGlobalObject(MacroVariable* object);
DIDAZIVO_API void EnterNameLevel();
DIDAZIVO_API void LeaveNameLevel();
DIDAZIVO_API unsigned CurrentNameLevel();
