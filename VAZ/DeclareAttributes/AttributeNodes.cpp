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
    // Own cells, so that later changes of either node's keywords stay apart.
    VAZ::list<AttrItem> copied;
    for (const AttrItem& item : from->items) copied.Push(item);
    copied.Reverse();
    items = std::move(copied);
}

void CpliAttribute::IterText(Iter& iter) {
    // The iterator may move keywords; the cells are this node's (or shared
    // with a copy made by assignment, which then sees the same keywords).
    for (const AttrItem& item : items) iter.Visit(const_cast<KeyLex&>(item.key));
}
