// The item forms of the node summary text.
#include "VAZ/Nodes/SummaryItems.h"

#include "VAZ/Common/PLIConfiguration.h"

#include <algorithm>
#include <array>

namespace {

// The nodes whose summaries nested and bracketed items are writing, outermost
// first. Summaries are built on one thread at a time per thread.
struct NestingStack {
    std::array<const CNode*, kSummaryNestingLimit> nodes{};
    int depth = 0;
};
thread_local NestingStack nesting;

// Keeps `node` on the stack while its summary is written; refuses a node that
// is already there, and any node past the limit.
class Nesting {
public:
    explicit Nesting(const CNode* node) {
        const auto end = nesting.nodes.begin() + nesting.depth;
        entered_ = nesting.depth < kSummaryNestingLimit && std::find(nesting.nodes.begin(), end, node) == end;
        if (entered_) nesting.nodes[nesting.depth++] = node;
    }
    ~Nesting() {
        if (entered_) --nesting.depth;
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

    bool Entered() const { return entered_; }

private:
    bool entered_ = false;
};

String SummaryOf(CNode* node) {
    Nesting nested(node);
    return nested.Entered() ? node->Info() : String(u"...");
}

}  // namespace

void AppendNumberItem(String& text, const char16_t* label, int value) {
    text += u' ';
    text += String(label);
    text += u':';
    text += Whole(value, 0);
    text += String(u"; ");
}

void AppendNumberItem(String& text, const char16_t* label, unsigned value) {
    text += u' ';
    text += String(label);
    text += u':';
    text += Whole(value, 0);
    text += String(u"; ");
}

void AppendTextItem(String& text, const char16_t* label, const String& value) {
    text += String(label);
    text += u':';
    text += value;
    text += String(u"; ");
}

void AppendEnumItem(String& text, const char16_t* label, int value, const char16_t* const* names,
                    std::size_t count) {
    text += String(label);
    if (value >= 0 && std::size_t(value) < count) {
        text += u':';
        text += String(names[value]);
        text += String(u"; ");
    } else {
        text += String(u": ???; ");
    }
}

void AppendNestedItem(String& text, const char16_t* label, const NodeRef* link) {
    CNode* node = link ? link->Get() : nullptr;
    if (!node) return;
    text += String(label);
    text += u':';
    text += SummaryOf(node);
    text += String(u"; ");
}

void AppendBracketedItem(String& text, const char16_t* label, const TypeRef& type) {
    text += String(label);
    text += u'(';
    CType* node = type.Get();
    text += node ? SummaryOf(node) : String(u"null");
    text += String(u") ");
}

void AppendTokenItem(String& text, const char16_t* label, const KeyLex& key) {
    if (!PLICfg || !PLICfg->GetDumpGenerationInfo()) return;
    text += u' ';
    text += String(label);
    text += u' ';
    text += key.ToString();
    text += String(u"\n ");
}
