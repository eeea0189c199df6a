/*
 * Holds back output commands while an unordered section is open and issues them in source order
 * once it closes. Each command becomes a node under current_; Begin, GroupBegin and nested
 * sections descend into the node they add, and End climbs back to its parent. FCComparator turns
 * the source pool into a list of ranges once, and the index in that list decides between positions
 * of different files. Closing the outermost section sorts the tree, dumps it and replays it
 * through the same virtual calls that recorded it, so the section must already count as closed by
 * then.
 */
#include "VAZ/Generation/GenTree.h"

#include "VAZ/Layout/ProjectDump.h"
#include "VAZ/Layout/SourceItem.h"
#include "baselib/Check.h"
#include "baselib/Files.h"

namespace {

constexpr int kUndefinedFile = (1 << 18) - 1;

int gGenTreeDumps = 0;

// The file number an item stands for: 0 for the main source, an include's
// number - 1.
int ItemFile(const SourcePoolItem& item) {
    if (const auto* include = dynamic_cast<const IncludeDescr*>(item.item.descr)) return include->file - 1;
    return 0;
}

bool Undefined(const FileCoordinate& at) { return IsUndefinedPosition(at); }

class UnorderedNode final : public GenNode {
public:
    UnorderedNode() : GenNode(Unordered) {}
    void Generate(OutText& out) override { GenerateChildren(out); }

protected:
    const char* ClassName() const override { return "UnorderedNode"; }
};

// The group is placed by its own token and not by its children, so the token and all that was
// recorded under it move together when siblings are sorted.
class GroupNode final : public GenNode {
public:
    explicit GroupNode(const lex& token) : GenNode(Group), token_(token) {}
    FileCoordinate GetPosition() const override { return token_.start.ToFC(); }
    void Generate(OutText& out) override {
        out.Out(token_);
        GenerateChildren(out);
    }

protected:
    const char* ClassName() const override { return "GroupNode"; }

private:
    lex token_;
};

// GetPosition is not overridden: the node is ordered by the position Sort takes from its children,
// and start_ and stop_ only go to Begin at replay.
class BeginEndNode final : public GenNode {
public:
    BeginEndNode(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop)
        : GenNode(BeginEnd), level_(level), start_(start), stop_(stop) {}
    void Generate(OutText& out) override {
        out.Begin(level_, start_, stop_);
        GenerateChildren(out);
        out.End();
    }

protected:
    const char* ClassName() const override { return "BeginEndNode"; }

private:
    ConstrLevel level_;
    FileCoordinate start_, stop_;
};

// The token is kept as a copy, since Out receives a reference and the replay happens only after
// the section has closed.
class OutLexNode : public GenNode {
public:
    explicit OutLexNode(const lex& token, Kind kind = OutLex) : GenNode(kind), token_(token) {}
    FileCoordinate GetPosition() const override { return token_.start.ToFC(); }
    void Generate(OutText& out) override { out.Out(token_); }
    void Dump(TextFile& file, int indent) const override {
        const String blanks(indent, u' ');
        const FileCoordinate at = token_.start.ToFC();
        file.Print("%s %s ", blanks, ClassName());
        file.Print("%s %d %d %d\n", blanks, at.File(), at.Line(), at.Column());
    }

protected:
    const char* ClassName() const override { return "OutLexNode"; }
    lex token_;
};

class OutChangedLexNode final : public OutLexNode {
public:
    OutChangedLexNode(const String& text, const lex& token) : OutLexNode(token, OutChangedLex), text_(text) {}
    void Generate(OutText& out) override { out.Out(text_, token_); }

protected:
    const char* ClassName() const override { return "OutChangedLexNode"; }

private:
    String text_;
};

// Plain text has no source position, so sorting leaves it in the slot where it was recorded while
// its siblings may move around it.
class StringNode final : public GenNode {
public:
    explicit StringNode(const String& text) : GenNode(Text), text_(text) {}
    void Generate(OutText& out) override { out.Out(text_); }
    void Dump(TextFile& file, int indent) const override {
        const String blanks(indent, u' ');
        file.Print("%s %s ", blanks, "StringNode");
        file.Print("%s %s\n", blanks, text_);
    }

protected:
    const char* ClassName() const override { return "StringNode"; }

private:
    String text_;
};

}  // namespace

// ------------------------------------------------------------ FCComparator

FCComparator::FCComparator(const SourcePoolItem& root) {
    ranges_.reserve(64);
    Fill(root);
}

// The stretches of the item's file between its %INCLUDE statements, each
// followed by the ranges of the include it leads to.
void FCComparator::Fill(const SourcePoolItem& item) {
    const int file = ItemFile(item);
    const FileCoordinate begin(file, 0, 0);
    const FileCoordinate end(file, -1, -1);
    const SourcePool* pool = item.subPool;
    if (!pool) {
        // One range covers the whole file: for file 2 it runs from (2, 0, 0) to (2, -1, -1), and
        // Contains reads that undefined stop as the end of the file.
        ranges_.push_back({begin, end, true, true});
        return;
    }
    FileCoordinate cursor = begin;
    for (int i = 0; i < pool->Count(); ++i) {
        const SourcePoolItem& nested = (*pool)[unsigned(i)];
        if (!nested.item.descr || nested.item.descr->tag != ItemDescr::tgInclude) continue;
        const FileCoordinate stop = i == pool->Count() - 1 ? end : nested.item.start;
        ranges_.push_back({cursor, stop, true, true});
        // The next stretch of this file starts behind the include statement. The include's own
        // ranges are pushed before that stretch, which gives them the lower indexes.
        cursor = nested.item.stop;
        Fill(nested);
    }
}

bool FCComparator::Contains(const SourceTextRange& r, const FileCoordinate& p) {
    if (r.start.File() != p.File()) return false;
    if (p == r.start && r.includeStart) return true;
    if (p == r.stop && r.includeStop) return true;
    if (r.start < p && p < r.stop) return true;
    // An undefined stop of -1, -1 cannot serve as an upper bound in the comparison above, so a
    // range open to the end of its file is matched by its start alone.
    return r.start < p && Undefined(r.stop);
}

int FCComparator::IndexOf(const FileCoordinate& p) const {
    for (std::size_t i = 0; i < ranges_.size(); ++i)
        if (ranges_[i].start.File() == p.File() && Contains(ranges_[i], p)) return int(i);
    if (!DoDebug()) _Zv_ASSERT("VAZ\\Generation\\GenStruct", 116);
    return -1;
}

int FCComparator::Compare(const FileCoordinate& a, const FileCoordinate& b) const {
    if (a.File() == b.File()) {
        if (a.Line() != b.Line()) return a.Line() < b.Line() ? -1 : 1;
        if (a.Column() == b.Column()) return 0;
        return a.Column() > b.Column() ? 1 : -1;
    }
    // Line numbers of different files say nothing about reading order, so the range indexes
    // decide. With ranges for the main file up to an include, the include, and the main file after
    // it, a position in the include has index 1 and one after it index 2, giving -1 whatever their
    // lines are.
    return IndexOf(a) >= IndexOf(b) ? 1 : -1;
}

// ------------------------------------------------------------ GenNode

GenNode* GenNode::Add(std::unique_ptr<GenNode> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

void GenNode::GenerateChildren(OutText& out) {
    for (const auto& child : children_) child->Generate(out);
}

void GenNode::Dump(TextFile& file, int indent) const {
    file.Print("%s %s\n", String(indent, u' '), ClassName());
    DumpChildren(file, indent);
}

void GenNode::DumpChildren(TextFile& file, int indent) const {
    for (const auto& child : children_) child->Dump(file, indent + 2);
}

// Exchange sort: entries without a position keep their slots, the others
// end up in ascending order in the remaining ones. Quadratic in the number
// of children of one container, as the recorded sections are short.
void GenNode::Sort(const FCComparator& order) {
    if (!IsContainer() || children_.empty()) return;
    // Children go first because a container without a token gets its position from its own sorted
    // children, and the comparisons below need that position.
    for (const auto& child : children_) child->Sort(order);
    const std::size_t count = children_.size();
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            const FileCoordinate a = children_[i]->GetPosition();
            const FileCoordinate b = children_[j]->GetPosition();
            if (!Undefined(a) && !Undefined(b) && order.Compare(a, b) > 0) std::swap(children_[i], children_[j]);
        }
    }
    // After the sort the first defined position is also the lowest. A container in which no child
    // has one stays undefined and keeps its slot in its parent.
    for (const auto& child : children_) {
        if (const FileCoordinate at = child->GetPosition(); !Undefined(at)) {
            position_ = at;
            break;
        }
    }
}

void DumpGenTree(const GenNode& root) {
    TextFile file;
    const String name = u"gentree" + Whole(gGenTreeDumps);
    if (OpenProjectDump(file, name)) {
        root.Dump(file, 0);
        file.Close();
    }
    // The number advances even when the dump could not be opened, so it counts the trees and not
    // the files written.
    ++gGenTreeDumps;
}

// ------------------------------------------------------------ SmartOut

SmartOut::~SmartOut() = default;

// Recording needs an open section; a command outside one is dropped.
GenNode* SmartOut::Record(std::unique_ptr<GenNode> node) { return current_ ? current_->Add(std::move(node)) : nullptr; }

void SmartOut::Out(const String& text, lex& token) { Record(std::make_unique<OutChangedLexNode>(text, token)); }
void SmartOut::Out(const String& text) { Record(std::make_unique<StringNode>(text)); }
void SmartOut::Out(lex& token) { Record(std::make_unique<OutLexNode>(token)); }

void SmartOut::Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) {
    // Later commands land inside this node until End. When no section is open Record returns null
    // and current_ stays null.
    if (GenNode* node = Record(std::make_unique<BeginEndNode>(level, start, stop))) current_ = node;
}

void SmartOut::GroupBegin(const lex& token) {
    if (GenNode* node = Record(std::make_unique<GroupNode>(token))) current_ = node;
}

void SmartOut::End() {
    // The root has no parent, so a surplus End stays at the root and later commands are still
    // recorded.
    if (current_ && current_->Parent()) current_ = current_->Parent();
}

void SmartOut::SetUnordered() {
    if (++depth_ == 1) {
        root_ = std::make_unique<UnorderedNode>();
        current_ = root_.get();
    } else {
        // A nested section becomes a child of the current node, so it is sorted within itself and
        // then moves as one piece among its siblings.
        current_ = Record(std::make_unique<UnorderedNode>());
    }
}

void SmartOut::ResetUnordered() {
    if (depth_ <= 0) return;  // no section open: nothing to close
    if (--depth_ > 0) {
        End();
        return;
    }
    // By now depth_ is 0, and root_ and current_ are cleared before the replay, so the commands
    // issued by Generate are not recorded into the tree being replayed. The local pointer keeps
    // the tree alive until the replay ends.
    std::unique_ptr<GenNode> root = std::move(root_);
    current_ = nullptr;
    // Without a comparator the commands are replayed in the order they were recorded.
    if (comparator_) root->Sort(*comparator_);
    DumpGenTree(*root);
    root->Generate(*this);
}
