// The two sinks of the generator frame and the whole generators that every
// node's GenText and GenHeader run.
#include "VAZ/Generation/GenShared.h"
#include "VAZ/Generation/GenSink.h"

#include "VAZ/Generation/GenTrace.h"
#include "VAZ/Generation/GenUntouched.h"
#include "VAZ/Generation/MacroGen.h"
#include "VAZ/Nodes/ConditionNames.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"

#include <algorithm>
#include <vector>

namespace {

// Every plain text a generator writes goes to the trace hook first.
void Put(OutText& out, SinkText text) {
    String room;
    const String& written = text.AsString(room);
    TraceGenText(written);
    out.Out(written);
}

// A condition prefix of several conditions, "( SIZE , NOFIXEDOVERFLOW ):",
// held as one list among the statement's label marks.
void ConditionPrefix(GenSink& g, CSequence* conditions) {
    g.Text(u"(");
    g.List(conditions, ListItems::Nodes);
    g.Text(u"):");
}


bool IsPliNode(const CNode& node) { return node.Family() == CpliNode::iFamily; }

const GenClassInfo* ClassOf(const CNode& node) {
    if (!IsPliNode(node)) return nullptr;
    const int index = node.LocalMark();
    return index >= 0 && index < kNodeClassCount ? &GenClasses()[index] : nullptr;
}

// A son of open family: a PL/I node of any of the three roots, else nothing
// this frame can write.
bool HasPliFamily(const CNode& node) {
    return IsNodeKind(&node, CpliNode::ClassMark()) || IsNodeKind(&node, CpliExpr::ClassMark()) ||
           IsNodeKind(&node, CpliType::ClassMark());
}

// The checked cast a list entry passes (it reports a node of the wrong
// family); the entry is then written through its own class either way.
void CheckListEntry(NodeRef* entry, ListItems items) {
    const bool node = items == ListItems::Nodes ||
                      (items == ListItems::ByFamily && entry->Get()->IsKindOf(CpliNode::ClassMark()));
    if (node)
        RefToCpliNode(entry);
    else
        RefToCpliExpr(entry);
}

// The items a list writes, in order (omitted ones left out when asked), each
// past its checked cast; `separate` runs before every item but the first.
template <class Separate, class Write>
void ForEachListItem(CSequence* list, ListItems items, Omitted omitted, Separate separate, Write write) {
    if (!list) return;
    bool first = true;
    for (NodeRef* entry = list->First(); entry; entry = entry->Next()) {
        CNode* item = entry->Get();
        if (!item || (omitted == Omitted::Skipped && IsOmittedNode(item))) continue;
        if (!first) separate();
        first = false;
        CheckListEntry(entry, items);
        write(*item);
    }
}

CNode* ProsynthesisTarget(CpliStatement& statement) {
    CNode* target = statement.Prosynthesis ? statement.Prosynthesis->Get() : nullptr;
    return target && IsNodeKind(target, CpliProsynthesis::ClassMark()) ? target : nullptr;
}

// The labels a prosynthesis keeps (null when none).
CSequence* LabelsOf(const CpliProsynthesis& prosynthesis) {
    return AsSequence(prosynthesis.Labels ? prosynthesis.Labels->Get() : nullptr);
}

// ---------------------------------------------------------------------------
class TextSink final : public GenSink {
public:
    explicit TextSink(OutText& out) : out_(out) {}

    void Keyword(SinkText text, const KeyLex& key) override {
        if (!key.Present()) return Put(out_, text);
        String room;
        const String& keyword = text.AsString(room);
        lex token = MakeKeywordLex(key, keyword);
        if (key.Changed())
            out_.Out(keyword, token);
        else
            out_.Out(token);
    }
    void Text(SinkText text) override { Put(out_, text); }
    void TextOnly(SinkText text) override { Put(out_, text); }
    void Son(CNode* son) override {
        if (!son) return;
        if (HasPliFamily(*son))
            GenerateText(*son, out_);
        else
            Put(out_, PlaceholderComment());
    }
    void Direct(CpliNode* son) override { DirectSon(son); }
    void Direct(CpliExpr* son) override { DirectSon(son); }
    void Direct(CpliType* son) override { DirectSon(son); }
    void List(CSequence* list, ListItems items, Omitted omitted, SinkText separator) override {
        ForEachListItem(list, items, omitted, [&] { Put(out_, separator); },
                        [&](CNode& item) { GenerateText(item, out_); });
    }
    void Placeholder() override { Put(out_, PlaceholderComment()); }

    // A statement begins at its first label or its condition prefix: the
    // comments between them and the statement's word stay behind them
    // (`(SIZE): /* c */ P: PROC;`).
    void Begin(ConstrLevel level, const CNode& node) override {
        FileCoordinate start = node.NodeStart();
        const auto earlier = [&start](const CNode* mark) {
            const FileCoordinate at = mark ? mark->NodeStart() : FileCoordinate::None();
            if (!IsUndefinedPosition(at) && at.File() == start.File() && at < start) start = at;
        };
        CSequence* labels = nullptr;
        if (auto* statement = NodeIf<CpliStatement>(&node)) {
            labels = statement->GetLabelMarks();
            earlier(FirstCondition(labels));
        } else if (auto* prosynthesis = NodeIf<CpliProsynthesis>(&node)) {
            labels = LabelsOf(*prosynthesis);
        }
        for (CSeqIterator it(labels); it; ++it)
            if (NodeIf<CpliLabel>(*it)) earlier(*it);
        out_.Begin(level, start, node.NodeEnd());
    }
    void End() override { out_.End(); }
    void Drop() override { out_.Drop(); }
    void Back() override { out_.Back(); }
    void ForceNewLine() override { out_.ForceNewLine(); }

    bool Prosynthesis(CpliStatement& statement) override {
        CNode* target = ProsynthesisTarget(statement);
        if (target) GenerateText(*target, out_);
        return target != nullptr;
    }
    void StatementPrefix(CpliStatement& statement) override {
        CSequence* marks = AsSequence(statement.LabelMarks.Get());
        if (!IsEmptySequence(marks) && out_.Type() != OutText::Plain) out_.SetCurrentOffset(DominantColumn(marks));
        if (!marks) return;
        for (NodeRef* entry = marks->First(); entry; entry = entry->Next()) {
            CNode* mark = entry->Get();
            if (!mark) continue;
            if (CSequence* prefix = AsSequence(mark)) {
                ConditionPrefix(*this, prefix);
            } else if (IsNodeKind(mark, CpliCondition::ClassMark())) {
                Put(out_, u"(");
                GenerateText(*mark, out_);
                Put(out_, u"):");
            } else {
                GenerateText(*mark, out_);
            }
        }
    }
    void ProsynthesisLabels(CpliProsynthesis& prosynthesis) override {
        CSequence* labels = LabelsOf(prosynthesis);
        if (!labels) return;
        for (NodeRef* entry = labels->First(); entry; entry = entry->Next())
            if (CpliNode* label = NodeIf<CpliNode>(entry->Get())) GenerateText(*label, out_);
    }

    void Semicolon(const KeyLex& key) override { Keyword(u";", key); }
    bool TextOmits(bool omitted) override { return omitted; }

protected:
    OutText* Writer() override { return &out_; }

private:
    void DirectSon(CNode* son) {
        if (son) GenerateText(*son, out_);
    }

    OutText& out_;
};

// ---------------------------------------------------------------------------
using WritingChain = std::vector<const CNode*>;
void AppendHeader(CNode& node, std::u16string& header, WritingChain& chain);

// Appends to the header being built: a node's sons append to their
// father's text, no text of their own is made and copied in.
class HeaderSink final : public GenSink {
public:
    // `chain`: the nodes being written, found once for the whole header.
    HeaderSink(std::u16string& header, WritingChain& chain) : header_(header), chain_(chain) {}

    void AppendHeaderOf(CNode& node) {
        header_ += u' ';
        if (HasPliFamily(node))
            AppendHeader(node, header_, chain_);
        else
            header_ += PlaceholderComment().view();
    }

    void Keyword(SinkText text, const KeyLex&) override { Text(text); }
    void Text(SinkText text) override {
        header_ += u' ';
        text.AppendTo(header_);
    }
    void Son(CNode* son) override {
        if (son) AppendHeaderOf(*son);
    }
    void Direct(CpliNode* son) override { DirectSon(son); }
    void Direct(CpliExpr* son) override { DirectSon(son); }
    void Direct(CpliType* son) override { DirectSon(son); }
    void List(CSequence* list, ListItems items, Omitted omitted, SinkText separator) override {
        ForEachListItem(list, items, omitted, [&] { Text(separator); },
                        [&](CNode& item) { AppendHeaderOf(item); });
    }
    void Placeholder() override { Text(PlaceholderComment()); }

    void Begin(ConstrLevel, const CNode&) override {}
    void End() override {}
    void Drop() override {}
    void Back() override {}
    void ForceNewLine() override {}

    bool Prosynthesis(CpliStatement& statement) override {
        CNode* target = ProsynthesisTarget(statement);
        if (target) {
            header_ += u' ';
            AppendHeader(*target, header_, chain_);
        }
        return target != nullptr;
    }
    void StatementPrefix(CpliStatement& statement) override {
        CSequence* marks = AsSequence(statement.LabelMarks.Get());
        if (!marks) return;
        for (NodeRef* entry = marks->First(); entry; entry = entry->Next()) {
            CNode* mark = entry->Get();
            if (!mark) continue;
            if (CSequence* prefix = AsSequence(mark)) {
                ConditionPrefix(*this, prefix);
                continue;
            }
            const bool condition = IsNodeKind(mark, CpliCondition::ClassMark());
            if (condition) Text(u"(");
            header_ += u' ';
            AppendHeader(*mark, header_, chain_);
            if (condition) Text(u"):");
        }
    }
    void ProsynthesisLabels(CpliProsynthesis& prosynthesis) override {
        CSequence* labels = LabelsOf(prosynthesis);
        if (!labels) return;
        for (NodeRef* entry = labels->First(); entry; entry = entry->Next()) {
            if (CpliNode* label = NodeIf<CpliNode>(entry->Get())) {
                header_ += u' ';
                AppendHeader(*label, header_, chain_);
            }
        }
    }

    void Semicolon(const KeyLex&) override {}
    bool TextOmits(bool) override { return false; }

protected:
    std::u16string* HeaderText() override { return &header_; }

private:
    void DirectSon(CNode* son) {
        if (son) AppendHeader(*son, header_, chain_);
    }

    std::u16string& header_;
    WritingChain& chain_;
};

}  // namespace

void WriteComments(const CNode& node, OutText& out) {
    for (const CComment* comment = node.Comments(); comment; comment = comment->next) {
        if (!comment->output) continue;
        out.OutString(u"/*" + comment->text + u"*/");
        out.ForceNewLine();
    }
}

namespace {

// The chain of nodes being written, outermost first. A node reached again
// through its own sons (a stored tree whose link leads back to an enclosing
// node) would be written for ever: it is a failed check, and the placeholder
// stands for it. The chain is as deep as the tree, so a search is cheap.
class WritingScope {
public:
    // The chain is a thread's own variable, a call away in a shared library:
    // a header finds it once and hands it down.
    static WritingChain& Chain() {
        thread_local WritingChain chain;
        return chain;
    }

    explicit WritingScope(const CNode& node) : WritingScope(node, Chain()) {}
    WritingScope(const CNode& node, WritingChain& chain)
        : chain_(chain), entered_(std::find(chain_.begin(), chain_.end(), &node) == chain_.end()) {
        if (entered_)
            chain_.push_back(&node);
        else if (!DoDebug())
            _Zv_ASSERT("VAZ\\Generation\\GenText", 1);
    }
    ~WritingScope() {
        if (entered_) chain_.pop_back();
    }
    WritingScope(const WritingScope&) = delete;
    WritingScope& operator=(const WritingScope&) = delete;
    bool ReachedAgain() const { return !entered_; }

private:
    WritingChain& chain_;
    bool entered_;
};

// A statement nobody touched, or a part of a statement written anew that
// nobody touched, under a writer that keeps the source: its source text, as
// the writer copies it.
bool CopiedAsItStands(CNode& node, OutText& out) {
    if (out.Type() == OutText::Plain) return false;
    auto* statement = NodeIf<CpliStatement>(&node);
    if (!statement) {
        const std::optional<StatementSource> part = SourceOfUntouchedPart(node);
        return part && out.CopySourcePart(part->start, part->stop);
    }
    if (!IsUntouchedSimpleStatement(*statement) && !IsUntouchedMadeGroup(*statement) &&
        !IsUntouchedDecision(*statement))
        return false;
    // The value of a %-variable is written, not the name the source holds:
    // this writer writes what the preprocessor made; likewise the members of
    // an EXEC SQL INCLUDE stand in its place (both would declare twice).
    if (HoldsPreprocessorText(*statement)) return false;
    if (auto* exec = NodeIf<CpliExec>(statement); exec && IsExecInclude(*exec)) return false;
    const std::optional<StatementSource> source = SourceOfStatement(*statement);
    return source && out.CopySource(source->start, source->stop);
}

// An OPEN or CLOSE naming several files is read as one statement per file;
// while a program is written plainly, the first of them writes the statement
// as the source had it and the others nothing (written one by one, the files
// would read back as statements of their own). A statement written alone,
// outside a program's pass, writes its own file only. A layout-keeping writer
// copies an untouched group whole; a touched one is written per file, as
// its copied words do not wrap at the margin. The multi-file writer writes
// an untouched group's words where they stood, so it writes the group too.
bool WrittenWithItsGroup(CNode& node, OutText& out) {
    if (out.Type() != OutText::Plain && out.Type() != OutText::MultiFile) return false;
    if (!DominantColumnPass::Running()) return false;
    auto* statement = NodeIf<CpliStatement>(&node);
    auto* group = statement ? NodeIf<CpliMultiStatProsynthesis>(ProsynthesisTarget(*statement)) : nullptr;
    if (!group || (group->Type != CpliMultiStatProsynthesis::tOpen && group->Type != CpliMultiStatProsynthesis::tClose))
        return false;
    if (out.Type() == OutText::MultiFile && !IsUntouchedSimpleStatement(*statement)) return false;
    if (!WrittenInThisPass(*group)) {
        MarkWrittenInThisPass(*group);
        GenerateText(*group, out);
    }
    return true;
}

}  // namespace

void DescriptorText(GenSink& g, CNode* descriptor) {
    if (!descriptor) return;
    bool copied = false;
    g.OnText([&](OutText& out) {
        if (out.Type() == OutText::Plain) return;
        const std::optional<StatementSource> source = SourceOfUntouchedDescriptor(*descriptor);
        copied = source && out.CopySourcePart(source->start, source->stop);
    });
    if (!copied) g.Son(descriptor);
}

String WrittenConditionName(GenSink& g, const CpliCondition& condition) {
    const String name = condition.GetName();
    const String shortName = ConditionShortName(condition);
    bool shortForm = false;
    if (shortName != name && !IsUndefinedPosition(condition.NodeStart()))
        g.OnText([&](OutText& out) { shortForm = out.SpellsAt(condition.NodeStart(), shortName.u16()); });
    return shortForm ? shortName : name;
}

void GenerateText(CNode& node, OutText& out) {
    const GenClassInfo* info = ClassOf(node);
    if (!info) return Put(out, PlaceholderComment());
    const WritingScope writing(node);
    if (writing.ReachedAgain()) return Put(out, PlaceholderComment());
    GenTraceScope trace(node);
    WriteComments(node, out);
    if (CopiedAsItStands(node, out) || WrittenWithItsGroup(node, out)) return;
    TextSink sink(out);
    info->description(sink, node);
}

namespace {

// The node's header appended to `header`.
void AppendHeader(CNode& node, std::u16string& header, WritingChain& chain) {
    const auto placeholder = [&header] {
        header += u' ';
        header += PlaceholderComment().view();
    };
    const GenClassInfo* info = ClassOf(node);
    if (!info) return placeholder();
    const WritingScope writing(node, chain);
    if (writing.ReachedAgain()) return placeholder();
    GenTraceScope trace(node);
    HeaderSink sink(header, chain);
    info->description(sink, node);
}

}  // namespace

// Room a header starts with: most statements' headers fit, so the text grows
// without copying itself over again.
constexpr std::size_t kHeaderRoom = 128;

String GenerateHeader(CNode& node) {
    std::u16string header;
    header.reserve(kHeaderRoom);
    AppendGeneratedHeader(node, header);
    return String(std::move(header));
}

void AppendGeneratedHeader(CNode& node, std::u16string& header) { AppendHeader(node, header, WritingScope::Chain()); }

void DescribePlaceholder(GenSink& sink, CNode&) { sink.Placeholder(); }

void WithTextSink(OutText& out, const std::function<void(GenSink&)>& walk) {
    TextSink sink(out);
    walk(sink);
}

String WithHeaderSink(const std::function<void(GenSink&)>& walk) {
    std::u16string header;
    HeaderSink sink(header, WritingScope::Chain());
    walk(sink);
    return String(std::move(header));
}

// The virtual generators of the three roots: every class runs the frame's.
void CpliNode::GenText(OutText& out) { GenerateText(*this, out); }
String CpliNode::GenHeader() { return GenerateHeader(*this); }
void CpliExpr::GenText(OutText& out) { GenerateText(*this, out); }
String CpliExpr::GenHeader() { return GenerateHeader(*this); }
void CpliType::GenText(OutText& out) { GenerateText(*this, out); }
String CpliType::GenHeader() { return GenerateHeader(*this); }
