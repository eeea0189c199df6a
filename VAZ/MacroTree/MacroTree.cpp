#include "VAZ/MacroTree/MacroTree.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/ProjectDump.h"
#include "baselib/Check.h"
#include "baselib/FileTable.h"
#include "baselib/HugeBlocks.h"
#include "baselib/ObjectStore.h"

#include <algorithm>

namespace {

// Fixed-size slots for MacroTreeNode, carved from huge blocks; freed slots
// are reused. Blocks stay for the process (traces come and go with each
// parse). Preprocessor and parser take turns on one thread.
class NodePool {
public:
    void* Take() {
        if (!free_) Grow();
        Slot* slot = free_;
        free_ = slot->next;
        return slot;
    }
    void Give(void* p) {
        auto* slot = static_cast<Slot*>(p);
        slot->next = free_;
        free_ = slot;
    }

private:
    struct Slot {
        Slot* next;
    };
    static constexpr std::size_t kBlock = kHugeBlockSize;
    static constexpr std::size_t kSlot = (sizeof(MacroTreeNode) + alignof(MacroTreeNode) - 1) &
                                         ~(alignof(MacroTreeNode) - 1);

    void Grow() {
        std::size_t mapped = 0;
        char* base = static_cast<char*>(MapHugeBlock(kBlock, mapped));
        for (std::size_t at = (kBlock / kSlot - 1) * kSlot;; at -= kSlot) {
            Give(base + at);
            if (at == 0) break;
        }
    }

    Slot* free_ = nullptr;
};

NodePool& Pool() {
    static NodePool* pool = new NodePool;  // outlives every trace, also at exit
    return *pool;
}

}  // namespace

void* MacroTreeNode::operator new(std::size_t size) {
    if (size != sizeof(MacroTreeNode)) return ::operator new(size);
    return Pool().Take();
}

void MacroTreeNode::operator delete(void* p) noexcept {
    if (p) Pool().Give(p);
}

namespace {
constexpr const char* kAssertPath = "VAZ\\MacroTree\\MacroTree";

// Deeper nesting than the preprocessor's own limits allow marks a damaged
// container; the cap also bounds the recursion of reading and dumping.
constexpr int kMaxTraceDepth = 4096;
// Bytes a stored token and a stored node take at the least (one per value).
constexpr std::size_t kMinTokenBytes = 7;
constexpr std::size_t kMinNodeBytes = 1 + kMinTokenBytes + 2;

const char* LabelOf(int kind) {
    static constexpr const char* kLabels[] = {"proc_subst: ", "proc_call: ", "var_subst: ", "include: ",
                                              "produced: ",   "lexem: ",     "",           ""};
    return kind >= 0 && kind < int(std::size(kLabels)) ? kLabels[kind] : "";
}

void PrintPosition(TextFile& out, const TracePos& p) { out.Print("%d:%u:%u", p.file, p.line, p.column); }

// "kind(k) start(f:l:c) stop(f:l:c) repr(text)"; blanks have no text.
void PrintToken(TextFile& out, const TraceToken& token) {
    out.Print("kind(%d) start(", int(token.kind));
    PrintPosition(out, token.start);
    out.Print(") stop(");
    PrintPosition(out, token.stop);
    out.Print(") repr(%s)", token.kind == ltBlank ? String() : token.text.Get());
}

// Kind and the two positions; the text is not kept.
void StreamToken(ObjectStore& store, TraceToken& token) {
    int kind = int(token.kind);
    store << kind << token.start.file << token.start.line << token.start.column << token.stop.file << token.stop.line
          << token.stop.column;
    if (store.IsRestoring()) token.kind = lextype(kind);
}

// A count of items that follow: written as it stands, checked when read.
int StreamCount(ObjectStore& store, std::size_t size, std::size_t minItemBytes) {
    int n = int(size);
    if (store.IsStoring())
        store << n;
    else if (store.IsRestoring())
        store.StreamCount(n, minItemBytes);
    return n;
}
}  // namespace

// ---------------------------------------------------------------- MacroTreeNode

void MacroTreeNode::Dump(TextFile& out, int indent) const {
    PrintIndent(out, indent);
    out.Print("%s", LabelOf(kind));
    PrintToken(out, lexeme);
    out.Print("\n");
    for (const TraceToken& token : produced.tokens) {
        if (token.text.isBlank()) continue;
        PrintIndent(out, indent + 2);
        out.Print("produced: ");
        PrintToken(out, token);
        out.Print("\n");
    }
    for (const auto& child : children) child->Dump(out, indent + 2);
    if (!retVal.isEmpty()) {
        PrintIndent(out, indent);
        out.Print("ret_val: %s\n", retVal.Get());
    }
}

void MacroTreeNode::Serialize(ObjectStore& store, int depthLeft) {
    if (depthLeft <= 0) store.Fail("macro trace nested too deeply");
    store << kind;
    StreamToken(store, lexeme);
    const int producedCount = StreamCount(store, produced.size(), kMinTokenBytes);
    if (store.IsRestoring()) {
        produced.tokens.clear();
        if (producedCount > 0) produced.tokens.resize(std::size_t(producedCount));
    }
    for (TraceToken& token : produced.tokens) StreamToken(store, token);
    const int childCount = StreamCount(store, children.size(), kMinNodeBytes);
    if (store.IsRestoring()) {
        children.clear();
        if (childCount > 0) children.reserve(std::size_t(childCount));
        for (int i = 0; i < childCount; ++i) children.push_back(std::make_unique<MacroTreeNode>());
    }
    for (auto& child : children) child->Serialize(store, depthLeft - 1);
}

// ---------------------------------------------------------------- TraceText

const String& TraceText::Get() const {
    static const String* const empty = new String;
    return text_ ? *text_ : *empty;
}

// ---------------------------------------------------------------- MacroTreeInfo

TraceText MacroTreeInfo::KeepText(const String& text) {
    if (text.isEmpty()) return TraceText();
    return TraceText(&*texts.insert(text).first);
}

TraceToken MacroTreeInfo::Keep(const lex& token) { return TraceToken(token, KeepText(token.text)); }

MacroTreeNode* MacroTreeInfo::Attach(std::unique_ptr<MacroTreeNode> node) {
    MacroTreeNode* raw = node.get();
    if (MacroTreeNode* parent = Current()) {
        raw->parent = parent;
        parent->children.push_back(std::move(node));
    } else {
        topNodes.push_back(std::move(node));
    }
    return raw;
}

void MacroTreeInfo::Start(int kind, const lex& token) {
    if (!recording) return;
    open.push_back(Attach(std::make_unique<MacroTreeNode>(kind, Keep(token))));
}

void MacroTreeInfo::End() {
    if (!recording) return;
    if (open.empty()) {
        if (!DoDebug()) _Zv_ASSERT(kAssertPath, 176);
        return;
    }
    open.pop_back();
}

void MacroTreeInfo::AddProduced(const lex& token) {
    if (!recording) return;
    if (MacroTreeNode* node = Current())
        node->produced.tokens.push_back(Keep(token));
    else
        topNodes.push_back(std::make_unique<MacroTreeNode>(MacroTreeNode::mkLexem, Keep(token)));
}

void MacroTreeInfo::AddRetVal(const String& text) {
    if (!recording) return;
    if (MacroTreeNode* node = Current()) {
        node->retVal = KeepText(text);
    } else if (!DoDebug()) {
        _Zv_ASSERT(kAssertPath, 106);
    }
}

void MacroTreeInfo::AddMacroStmt(const lex& token) {
    if (!recording) return;
    Attach(std::make_unique<MacroTreeNode>(MacroTreeNode::mkMacroStmt, Keep(token)));
}

void MacroTreeInfo::AddProcess(unsigned line, int file, const String& text) {
    const Pos at(file, Coord(0, line, 1, 0));
    topNodes.push_back(std::make_unique<MacroTreeNode>(MacroTreeNode::mkProcess, Keep(lex(ltString, text, at, at))));
}

unsigned MacroTreeInfo::SubstLvl() const {
    return unsigned(std::count_if(open.begin(), open.end(), [](const MacroTreeNode* node) {
        return node->kind >= MacroTreeNode::mkProcSubst && node->kind <= MacroTreeNode::mkVarSubst;
    }));
}

void MacroTreeInfo::Dump() const {
    if (!recording || !PLICfg || !PLICfg->GetDumpMacroTree()) return;
    TextFile out;
    if (!OpenProjectDump(out, "dump._MacroTree.txt")) return;
    out.Print("FileTable:\n");
    for (const FileDescr& file : *FileTable) out.Print("%s\n", file.GetName());
    out.Print("\n");
    for (const auto& node : topNodes) node->Dump(out, 0);
    out.Close();
}

void MacroTreeInfo::Serialize(ObjectStore& store) {
    const int n = StreamCount(store, topNodes.size(), kMinNodeBytes);
    if (store.IsRestoring()) {
        recording = false;
        open.clear();
        topNodes.clear();
        topNodes.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) topNodes.push_back(std::make_unique<MacroTreeNode>());
    }
    for (auto& node : topNodes) node->Serialize(store, kMaxTraceDepth);
}
