#pragma once
// Shared by the tests of attribute sets and the nodes built from them: sets
// with written or implied attributes, and the messages they report.
#include "../VAZ/NodeTestSupport.h"

#include "PliParse/Declarations/AttributeSets.h"
#include "baselib/ErrorTable.h"

#include <initializer_list>
#include <string>
#include <vector>

inline std::string Text(const String& s) { return s.ToConstChar(); }

// The keyword token of the k-th written attribute: line 1, column 10k + 1.
inline KeyLex WrittenKey(int k) {
    return KeyLex(FileCoordinate(0, 0, 10 * k), FileCoordinate(0, 0, 10 * k + 4), 100 + k);
}

struct Message {
    int number;
    std::vector<std::string> args;
    bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m) {
    out << m.number;
    for (const auto& a : m.args) out << " '" << a << "'";
    return out;
}

class AttributeSetTest : public NodeTest {
protected:
    void SetUp() override { ErrorTable->Reset(); }
    void TearDown() override { ErrorTable->Reset(); }

    // A set whose attributes were written in this order, each with its keyword.
    static PliAttr* Written(const std::vector<Attr>& attrs) {
        auto* set = new PliAttr();
        int k = 0;
        for (Attr a : attrs) {
            set->Set(a);
            set->PushItem(WrittenKey(k++), a);
        }
        set->ReverseItems();
        return set;
    }
    // Attributes that came without a keyword (built-in defaults, implied ones).
    static PliAttr* Implied(const std::vector<Attr>& attrs) {
        auto* set = new PliAttr();
        for (Attr a : attrs) set->Set(a);
        return set;
    }

    static std::vector<Message> Messages() {
        std::vector<Message> out;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            Message message{m.number, {}};
            for (const String& a : m.args) message.args.push_back(Text(a));
            out.push_back(message);
        }
        return out;
    }

    static std::vector<Attr> ItemAttrs(const CpliAttribute& set) {
        std::vector<Attr> attrs;
        for (const AttrItem& item : set.GetItems()) attrs.push_back(item.attr);
        return attrs;
    }

    template <class T>
    static bool IsExactly(const CNode* node) {
        return node && node->Mark() == T::ClassMark();
    }

    const Pos at_{FileCoordinate(0, 4, 2)};
};
