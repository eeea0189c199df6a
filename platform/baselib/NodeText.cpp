#include "baselib/NodeText.h"

#include "baselib/ArenaTables.h"
#include "baselib/LockUnlessAlone.h"
#include "baselib/NodeArena.h"
#include "baselib/UnitHash.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

// The texts of one arena are placed once each: most node texts are names
// that recur (every use of an identifier), and no text changes in place, so
// handles of equal texts share one body. The default arena, which any thread
// uses, keeps no table: its texts are placed as they come. Texts restored by
// the store (Reserve) are not shared either.

namespace {

// Longer texts (comments, long constants) seldom recur: they get a body each.
constexpr std::size_t kSharedTextUnits = 32;

constexpr std::size_t kFirstSlots = 256;

// The bodies of one arena's shared texts: open addressing, at most half full.
// While the table has its first size, the slots taken are listed, so that it
// is emptied slot by slot for another arena.
struct TextTable {
    std::vector<const std::uint32_t*> slots = std::vector<const std::uint32_t*>(kFirstSlots);
    std::size_t count = 0;
    std::uint8_t taken[kFirstSlots / 2 + 1];  // up to the text that makes it grow
    static_assert(kFirstSlots <= 256, "a slot number fits a byte");
    // The arena the table serves, null while it is spare: what a thread's
    // last-table cache checks.
    std::atomic<const NodeArena*> owner{nullptr};
};

// The spare tables. An arena's table (TextTableSlot) is made on its first
// shared text and given back when the arena goes. Never destroyed: arenas may
// go during the process's exit. Nor is any table: a thread may still hold a
// given-back one in its cache. A table given back is kept empty for the next
// arenas (a process that parses many small programs makes several arenas for
// each), with slots of the first size for a few, without slots past those.
struct TextTables {
    std::mutex mutex;
    std::vector<TextTable*> spare;
    static constexpr std::size_t kSpareTables = 8;

    TextTable* Take(const NodeArena& arena) {
        TextTable* table;
        if (spare.empty()) {
            table = new TextTable;
        } else {
            table = spare.back();
            spare.pop_back();
            if (table->slots.empty()) table->slots.resize(kFirstSlots);
        }
        table->owner.store(&arena, std::memory_order_release);
        return table;
    }
    // Empties the table and keeps it.
    void Give(TextTable* table) {
        table->owner.store(nullptr, std::memory_order_release);
        if (spare.size() >= kSpareTables)
            std::vector<const std::uint32_t*>().swap(table->slots);
        else if (table->slots.size() != kFirstSlots)
            std::vector<const std::uint32_t*>(kFirstSlots).swap(table->slots);
        else
            for (std::size_t k = 0; k < table->count; ++k) table->slots[table->taken[k]] = nullptr;
        table->count = 0;
        spare.push_back(table);
    }
};

TextTables& TheTextTables() {
    static TextTables* tables = new TextTables;
    return *tables;
}

// A thread's last two tables (a program's arena and a working arena take
// turns), each good while it still serves that arena (an arena at the same
// address may have another table, or none yet).
struct LastTables {
    const NodeArena* arena[2] = {};
    TextTable* table[2] = {};

    bool Holds(int k, const NodeArena& a) const {
        return arena[k] == &a && table[k]->owner.load(std::memory_order_acquire) == &a;
    }
    void Put(const NodeArena& a, TextTable* t) {
        arena[1] = arena[0];
        table[1] = table[0];
        arena[0] = &a;
        table[0] = t;
    }
};
// Read for every shared text: the initial-exec model reads it at a fixed
// offset instead of calling the dynamic loader for its address.
thread_local LastTables tLast __attribute__((tls_model("initial-exec")));

// The slow ways stay out of line: the way of a text met before keeps few
// registers to save.
[[gnu::noinline]] TextTable& LookUpTable(const NodeArena& arena) {
    // The slot read and made under the lock: threads share the default arena.
    TextTable* table;
    {
        TextTables& all = TheTextTables();
        const auto lock = LockUnlessAlone(all.mutex);
        void*& slot = arena.TextTableSlot();
        if (!slot) slot = all.Take(arena);
        table = static_cast<TextTable*>(slot);
    }
    WatchNodeArenas();
    tLast.Put(arena, table);
    return *table;
}

TextTable& TableOf(const NodeArena& arena) {
    if (tLast.Holds(0, arena)) return *tLast.table[0];
    if (tLast.Holds(1, arena)) {
        TextTable* table = tLast.table[1];
        tLast.Put(arena, table);
        return *table;
    }
    return LookUpTable(arena);
}

std::u16string_view BodyText(const std::uint32_t* body) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(body + 1), *body);
}

std::uint32_t* NewBody(NodeArena& arena, std::size_t length) {
    void* memory = arena.Allocate(sizeof(std::uint32_t) + length * sizeof(char16_t), alignof(std::uint32_t));
    auto* body = static_cast<std::uint32_t*>(memory);
    *body = std::uint32_t(length);
    return body;
}

const std::uint32_t* PlaceBody(NodeArena& arena, std::u16string_view text) {
    std::uint32_t* body = NewBody(arena, text.size());
    std::memcpy(body + 1, text.data(), text.size() * sizeof(char16_t));
    return body;
}

void Grow(TextTable& table) {
    std::vector<const std::uint32_t*> slots(table.slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint32_t* body : table.slots) {
        if (!body) continue;
        std::size_t i = HashUnits(BodyText(body)) & mask;
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = body;
    }
    table.slots.swap(slots);
}

// Places `text` in the empty slot `i` of the arena's table.
[[gnu::noinline]] const std::uint32_t* AddSharedBody(NodeArena& arena, TextTable& table, std::size_t i,
                                                     std::u16string_view text) {
    const std::uint32_t* body = PlaceBody(arena, text);
    table.slots[i] = body;
    if (table.slots.size() == kFirstSlots) table.taken[table.count] = std::uint8_t(i);
    if (++table.count * 2 > table.slots.size()) Grow(table);
    return body;
}

// The arena's body of `text`, placed on its first use.
const std::uint32_t* SharedBody(NodeArena& arena, std::u16string_view text) {
    TextTable& table = TableOf(arena);
    const std::size_t mask = table.slots.size() - 1;
    std::size_t i = HashUnits(text) & mask;
    while (const std::uint32_t* body = table.slots[i]) {
        if (SameUnits(BodyText(body), text)) return body;
        i = (i + 1) & mask;
    }
    return AddSharedBody(arena, table, i, text);
}

}  // namespace

void DropTextsOfArena(const NodeArena& arena) {
    TextTables& all = TheTextTables();
    const auto lock = LockUnlessAlone(all.mutex);
    if (void*& slot = arena.TextTableSlot()) all.Give(static_cast<TextTable*>(std::exchange(slot, nullptr)));
}

char16_t* NodeText::Reserve(std::size_t length) {
    if (length == 0) {
        body_ = nullptr;
        return nullptr;
    }
    std::uint32_t* body = NewBody(NodeArena::For(this), length);
    body_ = body;
    return reinterpret_cast<char16_t*>(body + 1);
}

void NodeText::Place(std::u16string_view text) {
    if (text.empty()) {
        body_ = nullptr;
        return;
    }
    static NodeArena* const unshared = &NodeArena::Default();
    NodeArena& arena = NodeArena::For(this);
    const bool shared = text.size() <= kSharedTextUnits && &arena != unshared;
    body_ = shared ? SharedBody(arena, text) : PlaceBody(arena, text);
}

bool operator==(const NodeText& a, const char* utf8) {
    if (!utf8) return a.isEmpty();
    const std::u16string_view text = a.view();
    std::size_t i = 0;
    for (; utf8[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) return String(text) == utf8;  // not ASCII: as String decodes it
        if (i >= text.size() || text[i] != c) return false;
    }
    return i == text.size();
}
