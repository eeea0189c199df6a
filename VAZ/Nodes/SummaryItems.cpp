// The item forms of the node summary text.
#include "VAZ/Nodes/SummaryItems.h"

#include "VAZ/Common/PLIConfiguration.h"

#include <algorithm>

namespace {

// Keeps `node` among the nodes whose summaries nested and bracketed items
// are writing on this thread while its summary is written; refuses a node
// that is already there, and any node past the limit. The nodes are the
// Nesting objects on the call stack, each linked to the one outside it: the
// thread keeps only the innermost (this library's thread-local block must
// fit what the loader keeps for a library opened later, build-and-host.md).
class Nesting {
public:
    explicit Nesting(const CNode* node);
    ~Nesting();
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

    bool Entered() const { return entered_; }

private:
    const CNode* node_;
    const Nesting* outer_;
    int depth_;
    bool entered_ = false;
};

thread_local const Nesting* innermost = nullptr;

Nesting::Nesting(const CNode* node) : node_(node), outer_(innermost), depth_(outer_ ? outer_->depth_ + 1 : 1) {
    bool onStack = false;
    for (const Nesting* n = outer_; n && !onStack; n = n->outer_) onStack = n->node_ == node;
    entered_ = depth_ <= kSummaryNestingLimit && !onStack;
    if (entered_) innermost = this;
}

Nesting::~Nesting() {
    if (entered_) innermost = outer_;
}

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
