#pragma once
// StringPList: a persistent list of texts (names kept by the rules library
// between runs, such as the dead-code list).
#include "baselib/Export.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <vector>

class BASELIB_API StringPList : public Persistent {
public:
    StringPList() = default;
    ~StringPList() override;

    static const int SerialTag;  // persistent name "StringPList"
    int GetSerialTag() const override { return SerialTag; }
    // The count, then each text. Restoring replaces the content.
    void Serialize(ObjectStore& store) override;

    void Add(const String& text) { items_.push_back(text); }
    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    const String& operator[](int index) const { return items_[std::size_t(index)]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<String> items_;
};
