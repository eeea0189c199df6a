#include "PliParse/NameTable.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// One step of the bucket hash: add the byte, taken signed, and rotate the
// low 8 bits of the sum left by 3.
int HashStep(int h, unsigned char byte) {
    const int t = h + static_cast<signed char>(byte);
    return ((t & 0xE0) >> 5) | ((t & 0x1F) << 3);
}

// Hashes the UTF-8 form of the name without building it: names are hashed
// for every identifier of a program.
int HashUtf8(const char16_t* text) {
    int h = 0;
    for (const char16_t* p = text; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            h = HashStep(h, static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            h = HashStep(h, static_cast<unsigned char>(0xC0 | (c >> 6)));
            h = HashStep(h, static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            h = HashStep(h, static_cast<unsigned char>(0xE0 | (c >> 12)));
            h = HashStep(h, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            h = HashStep(h, static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else {
            h = HashStep(h, static_cast<unsigned char>(0xF0 | (c >> 18)));
            h = HashStep(h, static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            h = HashStep(h, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            h = HashStep(h, static_cast<unsigned char>(0x80 | (c & 0x3F)));
        }
    }
    return h & 0xFF;
}

}  // namespace

NameHashTable::~NameHashTable() = default;

int NameHashTable::Bucket(const String& name) { return HashUtf8(name.c_str()); }

std::size_t NameHashTable::NameHash::operator()(std::u16string_view units) const noexcept {
    // Four units at a time: every identifier use of a program is hashed.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = units.size();
    const char16_t* at = units.data();
    std::size_t left = units.size();
    for (; left >= 4; at += 4, left -= 4) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        h = (std::rotl(h, 5) ^ word) * kMultiplier;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, left * sizeof(char16_t));
        h = (std::rotl(h, 5) ^ word) * kMultiplier;
    }
    return std::size_t(h ^ (h >> 29));
}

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
            entry->next = free_;
            free_ = entry;
        }
        levels_[std::size_t(level_)].clear();
    }
    --level_;
}

NameHashTable::Entry& NameHashTable::InsertView(std::u16string_view name, void* value, int level) {
    auto found = chains_.find(name);
    if (found == chains_.end()) found = chains_.emplace(String(name), nullptr).first;
    auto& chain = *found;
    Entry** link = &chain.second;
    while (*link && (*link)->level >= level) link = &(*link)->next;
    Entry* entry = NewEntry();
    *entry = Entry{&chain.first, value, level, *link, &chain.second};
    *link = entry;
    if (level >= 0) {
        if (levels_.size() <= std::size_t(level)) levels_.resize(std::size_t(level) + 1);
        levels_[std::size_t(level)].push_back(entry);
    }
    return *entry;
}

NameHashTable::Entry* NameHashTable::FindView(std::u16string_view name, bool anyLevel) const {
    const auto chain = chains_.find(name);
    if (chain == chains_.end()) return nullptr;
    for (Entry* e = chain->second; e; e = e->next) {
        if (anyLevel || e->level == level_) return e;
        if (e->level < level_) break;
    }
    return nullptr;
}

// A program's names are mostly those of the previous one: up to this many
// keys stay, their chains emptied, and entry storage stays within it too.
constexpr std::size_t kKeptNames = 4096;

void NameHashTable::Clear() {
    if (chains_.size() <= kKeptNames) {
        for (auto& chain : chains_) chain.second = nullptr;
    } else {
        chains_.clear();
    }
    if (used_ > kKeptNames) {
        chunks_.clear();
        levels_.clear();
    }
    for (auto& level : levels_) level.clear();
    used_ = 0;
    free_ = nullptr;
    level_ = 0;
}
