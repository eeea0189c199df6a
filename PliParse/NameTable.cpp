/*
 * Finds a name's entries through a linear-probing index of chain pointers, while chains and
 * entries sit in chunks whose addresses hold as more chunks are added. Inserting and finding both
 * hash the name and probe with Slot; inserting also lists the entry under its level. Closing a
 * level follows that list and hands unlinked entries back for NewEntry to take first, so pointers
 * to them go stale then, as they do on Clear.
 */
#include "PliParse/NameTable.h"

#include "baselib/UnitHash.h"

namespace {

constexpr std::size_t kFirstIndexSlots = 64;

}  // namespace

NameHashTable::~NameHashTable() = default;

NameHashTable::Entry* NameHashTable::NewEntry() {
    if (Entry* reused = free_) {
        free_ = reused->next;
        return reused;
    }
    if (used_ == chunks_.size() * kChunkEntries) chunks_.push_back(std::make_unique<Entry[]>(kChunkEntries));
    Entry* entry = &chunks_[used_ / kChunkEntries][used_ % kChunkEntries];
    ++used_;
    return entry;
}

void NameHashTable::CloseLevel() {
    if (level_ >= 0 && std::size_t(level_) < levels_.size()) {
        // Entries of the innermost level head their chains, oldest first. A
        // chain that empties keeps its key for the name's next entry.
        for (Entry* entry : levels_[std::size_t(level_)]) {
            if (*entry->head != entry) continue;
            *entry->head = entry->next;
            // The link now serves the free list, so the chain must have taken its old value first.
            entry->next = free_;
            free_ = entry;
        }
        levels_[std::size_t(level_)].clear();
    }
    --level_;
}

NameHashTable::Chain** NameHashTable::Slot(std::u16string_view name, std::size_t hash) const {
    const std::size_t mask = index_.size() - 1;
    // Ends because the index is at most half full. The mask needs a power-of-two size: in 64
    // slots, hash 130 starts at 2, and slot 63 wraps to 0.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Chain* const chain = index_[i];
        if (!chain || (chain->hash == hash && SameUnits(chain->name.view(), name)))
            return const_cast<Chain**>(&index_[i]);
    }
}

NameHashTable::Chain& NameHashTable::AddChain(Chain** slot, std::u16string_view name, std::size_t hash) {
    if (chains_ == chainChunks_.size() * kChunkChains) chainChunks_.push_back(std::make_unique<Chain[]>(kChunkChains));
    Chain& chain = chainChunks_[chains_ / kChunkChains][chains_ % kChunkChains];
    ++chains_;
    chain.hash = hash;
    chain.name = String(name);
    chain.head = nullptr;
    *slot = &chain;
    // The 33rd chain in 64 slots gives 66 > 64 and doubles the index. `slot` then dangles, so the
    // chain is returned instead.
    if (chains_ * 2 > index_.size()) Rehash(index_.size() * 2);
    return chain;
}

void NameHashTable::Rehash(std::size_t size) {
    std::vector<Chain*> index(size);
    const std::size_t mask = size - 1;
    for (Chain* chain : index_) {
        if (!chain) continue;
        std::size_t i = chain->hash & mask;
        while (index[i]) i = (i + 1) & mask;
        index[i] = chain;
    }
    index_.swap(index);
}

NameHashTable::Entry& NameHashTable::InsertView(std::u16string_view name, void* value, int level) {
    if (index_.empty()) index_.resize(kFirstIndexSlots);
    const std::size_t hash = HashUnits(name);
    Chain** slot = Slot(name, hash);
    Chain& chain = *slot ? **slot : AddChain(slot, name, hash);
    // Levels fall along the chain: inserting level 2 into 3, 1 gives 3, 2, 1.
    Entry** link = &chain.head;
    while (*link && (*link)->level >= level) link = &(*link)->next;
    Entry* entry = NewEntry();
    *entry = Entry{&chain.name, value, level, *link, &chain.head};
    *link = entry;
    // Negative levels get no list, so closing never drops their entries; Clear does.
    if (level >= 0) {
        if (levels_.size() <= std::size_t(level)) levels_.resize(std::size_t(level) + 1);
        levels_[std::size_t(level)].push_back(entry);
    }
    return *entry;
}

NameHashTable::Entry* NameHashTable::FindView(std::u16string_view name, bool anyLevel) const {
    if (index_.empty()) return nullptr;
    const Chain* chain = *Slot(name, HashUnits(name));
    if (!chain) return nullptr;
    // A lower level ends the search: at level 2, a chain of 3, 1 passes 3 and stops at 1.
    for (Entry* e = chain->head; e; e = e->next) {
        if (anyLevel || e->level == level_) return e;
        if (e->level < level_) break;
    }
    return nullptr;
}

// A program's names are mostly those of the previous one: up to this many
// keys stay, their chains emptied, and entry storage stays within it too.
constexpr std::size_t kKeptNames = 4096;

void NameHashTable::Clear() {
    if (chains_ <= kKeptNames) {
        for (std::size_t k = 0; k < chains_; ++k) chainChunks_[k / kChunkChains][k % kChunkChains].head = nullptr;
    } else {
        index_.clear();
        chainChunks_.clear();
        chains_ = 0;
    }
    if (used_ > kKeptNames) {
        chunks_.clear();
        levels_.clear();
    }
    for (auto& level : levels_) level.clear();
    // Kept chunks are handed out again from the start, so a leftover free list would give the same
    // entry out twice.
    used_ = 0;
    free_ = nullptr;
    level_ = 0;
}
