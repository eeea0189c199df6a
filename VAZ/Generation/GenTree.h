#pragma once
// The generation tree and the position order of the layout-keeping writers.
//
// SmartOut is the base of the writers that keep the source's layout. Between
// SetUnordered and the matching ResetUnordered every output command is
// recorded as a node of a generation tree instead of being executed; when the
// outermost section closes, the tree is sorted by the source positions of its
// pieces, dumped ("gentree<n>"), replayed into the writer and released.
// Outside a section the concrete writer executes every command itself.
//
// FCComparator orders source positions across the main file and its include
// files: the stretches of each file between its %INCLUDE statements follow
// each other in reading order.
#include "VAZ/Common/Lex.h"
#include "VAZ/Generation/OutText.h"

#include <memory>
#include <vector>

class SourcePoolItem;
class TextFile;

// A stretch of source text. An undefined stop (for ordering) runs to the end
// of its file.
struct SourceTextRange {
    FileCoordinate start;
    FileCoordinate stop;
    bool includeStart = true;
    bool includeStop = true;
};

class VAZ_API FCComparator {
public:
    // The range list of the item's file and, in reading order, its includes.
    explicit FCComparator(const SourcePoolItem& root);
    FCComparator(const FCComparator&) = default;
    FCComparator& operator=(const FCComparator&) = default;

    // -1, 0 or 1. Positions of one file compare by line and column; of two
    // files by the index of the range holding each (never 0).
    int Compare(const FileCoordinate& a, const FileCoordinate& b) const;
    // The first range of p's file that holds p, or -1 (a failed check).
    int IndexOf(const FileCoordinate& p) const;
    const std::vector<SourceTextRange>& Ranges() const { return ranges_; }

    static bool Contains(const SourceTextRange& range, const FileCoordinate& p);

private:
    void Fill(const SourcePoolItem& item);
    std::vector<SourceTextRange> ranges_;
};

// A node of the generation tree.
class VAZ_API GenNode {
public:
    enum Kind : int { Container = 0, Unordered = 1, Group = 2, OutLex = 3, OutChangedLex = 4, Text = 5, BeginEnd = 6 };

    explicit GenNode(Kind kind) : kind_(kind) {}
    GenNode(const GenNode&) = delete;
    GenNode& operator=(const GenNode&) = delete;
    virtual ~GenNode() = default;

    Kind GetKind() const { return kind_; }
    bool IsKind(int kind) const { return kind_ == kind; }
    bool IsContainer() const { return kind_ == Container || kind_ == Unordered || kind_ == Group || kind_ == BeginEnd; }
    // The position that orders the node among its siblings.
    virtual FileCoordinate GetPosition() const { return position_; }
    // Issues the recorded commands on `out`.
    virtual void Generate(OutText& out) = 0;
    // One line at `indent` blanks, then the children two blanks deeper.
    virtual void Dump(TextFile& file, int indent) const;

    GenNode* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<GenNode>>& Children() const { return children_; }
    GenNode* Add(std::unique_ptr<GenNode> child);
    // Sorts the children of every container below (children first), then
    // this one's, by `order`; the node takes its first defined child position.
    void Sort(const FCComparator& order);

protected:
    virtual const char* ClassName() const = 0;
    void GenerateChildren(OutText& out);
    void DumpChildren(TextFile& file, int indent) const;

    FileCoordinate position_ = FileCoordinate::None();

private:
    Kind kind_;
    GenNode* parent_ = nullptr;
    std::vector<std::unique_ptr<GenNode>> children_;
};

class VAZ_API SmartOut : public OutText {
public:
    explicit SmartOut(FCComparator* comparator) : comparator_(comparator) {}
    SmartOut(const SmartOut&) = delete;
    SmartOut& operator=(const SmartOut&) = delete;

    // Recording operations (while a section is open).
    void Out(const String& text, lex& token) override;
    void Out(const String& text) override;
    void Out(lex& token) override;
    void Begin(ConstrLevel level, const FileCoordinate& start, const FileCoordinate& stop) override;
    void End() override;
    void Back() override {}
    void SetUnordered() override;
    void ResetUnordered() override;
    void GroupBegin(const lex& token) override;
    void GroupEnd() override { End(); }

    int Depth() const { return depth_; }
    // The tree of the open section (null when none is open).
    const GenNode* Root() const { return root_.get(); }

protected:
    ~SmartOut();
    explicit SmartOut(FCComparator* comparator, GeneratorType type) : OutText(type), comparator_(comparator) {}
    bool NeedBufferizeCommand() const { return depth_ > 0; }
    FCComparator* Comparator() const { return comparator_; }

private:
    GenNode* Record(std::unique_ptr<GenNode> node);

    int depth_ = 0;
    std::unique_ptr<GenNode> root_;
    GenNode* current_ = nullptr;
    FCComparator* comparator_;
};

// Writes the tree into "gentree<n>" in the project folder (n counts the
// dumps of the process from 0).
VAZ_API void DumpGenTree(const GenNode& root);
