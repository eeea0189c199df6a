// The hand-written members of CpliAttribute: its mask and keyword list are
// stored, copied and visited here; the generated code does the rest.
#include "VAZ/Nodes/Nodes.h"

String CpliAttribute::Info() { return String("AttrList") + ":" + AttrList(mask) + "; "; }

void CpliAttribute::Serialize(ObjectStore& store) {
    CpliNode::Serialize(store);
    std::uint32_t* words = mask.I();
    for (int i = 0; i < _int256_::kWords; ++i) store << words[i];
    if (store.IsStoring()) {
        int count = items.Count();
        store << count;
        for (const AttrItem& item : items) {
            int attr = item.attr;
            store << attr;
            store << const_cast<KeyLex&>(item.key);  // storing reads it only
        }
        return;
    }
    int count = 0;
    store.StreamCount(count, sizeof(int));
    items.Clear();
    for (int i = 0; i < count; ++i) {
        int attr = aNONE;
        store << attr;
        // Only the enumeration's own values make an Attr (anything else is
        // undefined behaviour, and would index the attribute tables).
        if (attr < 0 || attr > aNONE) store.Fail("attribute number out of range");
        AttrItem item;
        item.attr = Attr(attr);
        store << item.key;
        items.Push(std::move(item));
    }
    items.Reverse();
}

void CpliAttribute::Assign(CNode* source, NodeCopier* copier) {
    CpliNode::Assign(source, copier);
    const CpliAttribute* from = static_cast<CpliAttribute*>(source);
    mask = from->mask;
    // The copy shares the keyword block: pushing onto either list leaves the
    // other as it was, and the one place that changes keywords in place
    // (IterText) first takes a block of its own.
    items = from->items;
}

void CpliAttribute::IterText(Iter& iter) {
    // The iterator may change keywords, which must not show through a copy.
    items.Unshare();
    for (const AttrItem& item : items) iter.Visit(const_cast<KeyLex&>(item.key));
}
