/*
 * Saves and restores a list of texts through a single routine, which the store's direction makes
 * either the writer or the reader of a count and its texts.
 */
#include "baselib/StringPList.h"

#include <algorithm>

namespace {
Persistent* CreateStringPList(ObjectStore&) { return new StringPList(); }
// A damaged count must not make the reader reserve memory it never fills.
constexpr int kMaxReservedTexts = 1 << 16;
}  // namespace

const int StringPList::SerialTag = RegisterPersistent("baselib", SerialInfo{"StringPList", CreateStringPList, 0, 0});

StringPList::~StringPList() = default;

void StringPList::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    int count = Count();
    store << count;
    if (!store.IsRestoring()) {
        for (String& text : items_) store << text;
        return;
    }
    if (count < 0) throw StoreError("StringPList: negative count");
    items_.clear();
    // The cap limits only the reservation: a count of 70000 reserves 65536, and the loop still
    // reads all 70000.
    items_.reserve(std::size_t(std::min(count, kMaxReservedTexts)));
    for (int i = 0; i < count; ++i) {
        String text;
        store << text;
        items_.push_back(std::move(text));
    }
}
