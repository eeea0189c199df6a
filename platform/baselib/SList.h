#pragma once
// The chain behind the model's persistent lists (link lists, node-id lists,
// type lists): entries owned by the list, linked through one member of the
// entry, with head, tail and count kept so that appending costs the same at
// either end. Header-only; each list holds one (or derives from it) and keeps
// its own interface and stored form.
//
//   SList<NodeRefPEntry, &NodeRefPEntry::next_> chain;  // held, or a public base
//   chain.AddToTail(new NodeRefPEntry(ref));
//   for (NodeRefPEntry* e = chain.First(); e; e = e->Next()) ...
template <class Entry, Entry* Entry::*Next>
class SList {
public:
    SList() = default;
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
    ~SList() { Reset(); }

    Entry* First() const { return head; }
    Entry* Last() const { return tail; }
    int Count() const { return count; }
    bool IsEmpty() const { return head == nullptr; }

    // Takes ownership of an entry that belongs to no list.
    Entry* AddToTail(Entry* entry) {
        if (tail)
            tail->*Next = entry;
        else
            head = entry;
        tail = entry;
        ++count;
        return entry;
    }
    Entry* AddToHead(Entry* entry) {
        entry->*Next = head;
        head = entry;
        if (!tail) tail = entry;
        ++count;
        return entry;
    }

    // Unlinks and frees the first entry for which `match` holds; false when
    // there is none.
    template <class Match>
    bool RemoveIf(Match match) {
        Entry* prev = nullptr;
        for (Entry* e = head; e; prev = e, e = e->*Next) {
            if (!match(*e)) continue;
            (prev ? prev->*Next : head) = e->*Next;
            if (tail == e) tail = prev;
            --count;
            delete e;
            return true;
        }
        return false;
    }

    template <class Match>
    Entry* FindIf(Match match) const {
        for (Entry* e = head; e; e = e->*Next)
            if (match(*e)) return e;
        return nullptr;
    }

    // Entries counted along the chain (what a container stores).
    int ChainLength() const {
        int n = 0;
        for (Entry* e = head; e; e = e->*Next) ++n;
        return n;
    }

    // Frees every entry; the list stays, empty.
    void Reset() {
        while (Entry* e = head) {
            head = e->*Next;
            delete e;
        }
        tail = nullptr;
        count = 0;
    }

    // Open, like the lists this serves had them: a container restores its
    // chain in place (the object store clears what it set when a load fails)
    // and may store tail and count as they are.
    Entry* head = nullptr;
    Entry* tail = nullptr;
    int count = 0;  // entries added since the list was made or emptied
};
