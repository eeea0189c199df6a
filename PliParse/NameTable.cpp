#include "PliParse/NameTable.h"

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

NameHashTable::~NameHashTable() { Clear(); }

int NameHashTable::Bucket(const String& name) { return HashUtf8(name.c_str()); }

void NameHashTable::CloseLevel() {
    if (level_ >= 0 && std::size_t(level_) < levels_.size()) {
        // Entries of the innermost level head their chains, oldest first.
        for (Entry* entry : levels_[std::size_t(level_)]) {
            auto chain = chains_.find(entry->name);
            if (chain == chains_.end() || chain->second != entry) continue;
            if (entry->next)
                chain->second = entry->next;
            else
                chains_.erase(chain);
            delete entry;
        }
        levels_[std::size_t(level_)].clear();
    }
    --level_;
}

NameHashTable::Entry& NameHashTable::InsertAtLevel(String name, void* value, int level) {
    Entry*& head = chains_[name];
    Entry** link = &head;
    while (*link && (*link)->level >= level) link = &(*link)->next;
    *link = new Entry{std::move(name), value, level, *link};
    if (level >= 0) {
        if (levels_.size() <= std::size_t(level)) levels_.resize(std::size_t(level) + 1);
        levels_[std::size_t(level)].push_back(*link);
    }
    return **link;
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

void NameHashTable::Clear() {
    for (auto& chain : chains_) {
        while (Entry* e = chain.second) {
            chain.second = e->next;
            delete e;
        }
    }
    chains_.clear();
    levels_.clear();
    level_ = 0;
}
