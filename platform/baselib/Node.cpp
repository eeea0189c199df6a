#include "baselib/Node.h"

#include "baselib/ArenaTables.h"
#include "baselib/Check.h"
#include "baselib/NodeCopier.h"
#include "baselib/PointerMap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <ext/stdio_sync_filebuf.h>
#include <iomanip>
#include <mutex>
#include <ostream>
#include <string_view>
#include <sys/single_threaded.h>
#include <unordered_map>
#include <utility>
#include <vector>

int CNode::iFamily = 1;  // the registry registers the base family first (ObjectStore.cpp)
std::atomic<unsigned> CNode::nextId_{1};

namespace {

std::ostream* gDumpStream = nullptr;

// Standard error as a stream, made on first use: a library that includes
// <iostream> sets up all the standard streams and the locale when it loads.
std::ostream& StandardError() {
    static __gnu_cxx::stdio_sync_filebuf<char> buffer(stderr);
    static std::ostream stream(&buffer);
    return stream;
}

constexpr int kMaxDumpDepth = 1000;

// The comments of nodes, by node. Nodes without comments (nearly all) cost
// nothing: while no node has any, nothing looks into the table.
std::atomic<std::size_t> gCommentedNodes{0};

struct CommentTable {
    std::mutex mutex;
    std::unordered_map<const CNode*, CComment*> heads;
};

// Never destroyed: nodes may go during the process's exit.
CommentTable& TheCommentTable() {
    static CommentTable* table = new CommentTable;
    return *table;
}

void DeleteChain(CComment* c) {
    while (c) delete std::exchange(c, c->next);
}

// Drops the comments of the nodes in an arena that goes: nodes made without
// a destructor record never run ~CNode. The arena has run the destructors of
// the others, so what is left in it is theirs.
void DropCommentsOfArena(const NodeArena& arena) {
    if (gCommentedNodes.load(std::memory_order_acquire) == 0) return;
    CComment* dropped = nullptr;
    {
        CommentTable& table = TheCommentTable();
        std::lock_guard lock(table.mutex);
        for (auto it = table.heads.begin(); it != table.heads.end();) {
            if (!arena.Contains(it->first)) {
                ++it;
                continue;
            }
            // Chains joined by their tails, freed outside the lock.
            CComment* last = it->second;
            while (last && last->next) last = last->next;
            if (last) {
                last->next = dropped;
                dropped = it->second;
            }
            it = table.heads.erase(it);
            gCommentedNodes.fetch_sub(1, std::memory_order_release);
        }
    }
    DeleteChain(dropped);
}

// The words of BesideWords members that were set, by the member's address.
std::atomic<std::size_t> gBesideEntries{0};

struct BesideEntry {
    std::array<std::uint32_t, BesideWords::kCount> words{};
    const NodeArena* arena = nullptr;  // that held the member when it was first set
};

struct BesideTable {
    std::mutex mutex;
    // Nodes from include members set their words nearly all: the entries live
    // in chunks that never move (a word Edit hands out stays put), found by
    // the member's address through an open-addressing index, with no
    // allocation per entry.
    std::deque<BesideEntry> entries;
    std::vector<std::uint32_t> freeEntries;
    PointerMap<std::uint32_t> index;
    // Entries by their arena: an arena that goes without any (every short
    // working arena of a parse) costs one look-up, not a walk over the table.
    std::unordered_map<const NodeArena*, std::size_t> counts;

    // Locks the table unless the process has one thread (a parse sets the
    // words of every node read from an include member).
    std::unique_lock<std::mutex> Lock() {
        std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
        if (!__libc_single_threaded) lock.lock();
        return lock;
    }

    BesideEntry* Find(const void* member) {
        const std::uint32_t* at = index.Find(member);
        return at ? &entries[*at] : nullptr;
    }

    // The entry of `member`, made when it has none.
    BesideEntry& Take(const void* member, bool& added) {
        added = false;
        if (BesideEntry* entry = Find(member)) return *entry;
        added = true;
        std::uint32_t at;
        if (freeEntries.empty()) {
            at = std::uint32_t(entries.size());
            entries.emplace_back();
        } else {
            at = freeEntries.back();
            freeEntries.pop_back();
            entries[at] = BesideEntry{};
        }
        index.Insert(member, at);
        return entries[at];
    }

    void Count(const NodeArena* arena, std::ptrdiff_t delta) {
        if (!arena) return;
        auto at = counts.try_emplace(arena, 0).first;
        at->second += std::size_t(delta);
        if (at->second == 0) counts.erase(at);
    }
};

// Never destroyed, as the comment table.
BesideTable& TheBesideTable() {
    static BesideTable* table = new BesideTable;
    return *table;
}

// An entry whose member lies elsewhere (set while another arena was the
// current one) loses its arena, as a wide node's entry does.
void DropBesideWordsOfArena(const NodeArena& arena) {
    if (gBesideEntries.load(std::memory_order_acquire) == 0) return;
    BesideTable& table = TheBesideTable();
    const auto lock = table.Lock();
    if (!table.counts.erase(&arena)) return;
    table.index.Retain([&](const void* member, std::uint32_t at) {
        BesideEntry& entry = table.entries[at];
        if (!arena.Contains(member)) {
            if (entry.arena == &arena) entry.arena = nullptr;
            return true;
        }
        if (entry.arena != &arena) table.Count(entry.arena, -1);
        table.freeEntries.push_back(at);
        gBesideEntries.fetch_sub(1, std::memory_order_release);
        return false;
    });
}

// The end and attributes of wide nodes (see CNode::Repack), by node, with
// the arena that held the node when it became wide.
struct WideRange {
    FileCoordinate end;
    unsigned attributes = 0;
    const NodeArena* arena = nullptr;
};

struct WideTable {
    std::mutex mutex;
    std::unordered_map<const CNode*, WideRange> ranges;
    // Entries by their arena: an arena that goes without any (the many short
    // working arenas) costs one look-up, not a walk over the table.
    std::unordered_map<const NodeArena*, std::size_t> counts;

    // Locks the table unless the process has one thread (a wide node's end is
    // set once per item of a long statement).
    std::unique_lock<std::mutex> Lock() {
        std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
        if (!__libc_single_threaded) lock.lock();
        return lock;
    }

    // The node made wide last, kept out of the map: most wide nodes are new
    // nodes whose end is set before their start, packed again a moment later.
    const CNode* pendingNode = nullptr;
    WideRange pending;

    void Count(const NodeArena* arena, std::ptrdiff_t delta) {
        if (!arena) return;
        auto at = counts.try_emplace(arena, 0).first;
        at->second += std::size_t(delta);
        if (at->second == 0) counts.erase(at);
    }

    WideRange* Find(const CNode* node) {
        if (node == pendingNode) return &pending;
        auto found = ranges.find(node);
        return found == ranges.end() ? nullptr : &found->second;
    }

    // Moves the pending entry into the map (over an entry left at its
    // address), with the arena that holds its node.
    void Settle() {
        if (!pendingNode) return;
        auto [at, added] = ranges.try_emplace(pendingNode);
        if (!added) Count(at->second.arena, -1);
        at->second = pending;
        at->second.arena = &NodeArena::For(pendingNode);
        Count(at->second.arena, 1);
        pendingNode = nullptr;
    }

    void MakePending(const CNode* node, const WideRange& range) {
        Settle();
        pendingNode = node;
        pending = range;
    }

    void Erase(const CNode* node) {
        if (node == pendingNode) {
            pendingNode = nullptr;
            return;
        }
        auto found = ranges.find(node);
        if (found == ranges.end()) return;
        Count(found->second.arena, -1);
        ranges.erase(found);
    }
};

// Never destroyed, as the comment table.
WideTable& TheWideTable() {
    static WideTable* table = new WideTable;
    return *table;
}

WideRange FindWide(const CNode* node) {
    WideTable& table = TheWideTable();
    const auto lock = table.Lock();
    const WideRange* range = table.Find(node);
    return range ? *range : WideRange{};
}

// An entry whose node lies elsewhere (made wide while another arena was the
// current one) loses its arena: the node is still alive, or gone with memory
// no node will read as wide before making it wide anew.
void DropWideOfArena(const NodeArena& arena) {
    WideTable& table = TheWideTable();
    const auto lock = table.Lock();
    if (table.pendingNode && arena.Contains(table.pendingNode)) table.pendingNode = nullptr;
    if (!table.counts.erase(&arena)) return;
    for (auto it = table.ranges.begin(); it != table.ranges.end();) {
        WideRange& range = it->second;
        if (!arena.Contains(it->first)) {
            if (range.arena == &arena) range.arena = nullptr;
            ++it;
            continue;
        }
        if (range.arena != &arena) table.Count(range.arena, -1);
        it = table.ranges.erase(it);
    }
}

void DropTablesOfArena(const NodeArena& arena) {
    DropCommentsOfArena(arena);
    DropBesideWordsOfArena(arena);
    DropWideOfArena(arena);
    DropTextsOfArena(arena);
}

void WatchArenas() { WatchNodeArenas(); }

}  // namespace

void WatchNodeArenas() {
    static const bool watching = (NodeArena::SetReleaseHook(&DropTablesOfArena), true);
    (void)watching;
}

// ---------------------------------------------------------------------------
// BesideWords

std::uint32_t& BesideWords::Edit(int k) {
    BesideTable& table = TheBesideTable();
    const auto lock = table.Lock();
    bool added = false;
    BesideEntry& entry = table.Take(this, added);
    if (added) {
        WatchArenas();
        gBesideEntries.fetch_add(1, std::memory_order_release);
        entry.arena = &NodeArena::For(this);
        table.Count(entry.arena, 1);
    }
    // A pair left by an object that was here before (on the stack) starts anew.
    if (!IsPresent()) entry.words = {};
    bits_ |= kPresent;
    return entry.words[std::size_t(k)];
}

std::uint32_t BesideWords::Lookup(int k) const {
    BesideTable& table = TheBesideTable();
    const auto lock = table.Lock();
    const BesideEntry* entry = table.Find(this);
    return entry ? entry->words[std::size_t(k)] : 0;
}

void BesideWords::CopyFrom(const BesideWords& other) {
    for (int k = 0; k < kCount; ++k) {
        const std::uint32_t value = other.Get(k);
        Set(k, value);
    }
}

void DestroyPersistent(void* object) { static_cast<Persistent*>(object)->~Persistent(); }

std::ostream& NodeDumpStream() { return gDumpStream ? *gDumpStream : StandardError(); }
void SetNodeDumpStream(std::ostream* out) { gDumpStream = out; }

// ---------------------------------------------------------------------------
// CNode

CNode::CNode(const CNode& other) : Persistent(other), start_(other.start_), id_(other.id_) { TakeRange(other); }

CNode& CNode::operator=(const CNode& other) {
    // The son chain and the comments stay this node's own.
    start_ = other.start_;
    TakeRange(other);
    id_ = other.id_;
    return *this;
}

CNode::~CNode() {
    if (packed_ == kWide) DropWide();
    ClearComments();
}

void CNode::TakeRange(const CNode& other) {
    if (packed_ != kWide && other.packed_ != kWide)
        packed_ = other.packed_;
    else
        Repack(other.NodeEnd(), other.GetAttributes());
}

void CNode::Repack(const FileCoordinate& end, unsigned attributes) {
    const std::uint32_t code = EndCode(end, start_);
    if (code != kNoCode && attributes <= kAttributeMask) {
        if (packed_ == kWide) DropWide();
        packed_ = code << kAttributeBits | attributes;
        return;
    }
    WideTable& table = TheWideTable();
    const auto lock = table.Lock();
    if (packed_ == kWide) {
        if (WideRange* range = table.Find(this)) {
            range->end = end;
            range->attributes = attributes;
            return;
        }
    }
    // An entry left at this address by a node that was here before (on the
    // stack) is overwritten when this one settles.
    WatchArenas();
    table.MakePending(this, WideRange{end, attributes});
    packed_ = kWide;
}

// A wide node whose end was set before its start may fit once the start is there.
void CNode::MoveStart(const FileCoordinate& start) {
    const WideRange range = packed_ == kWide ? FindWide(this)
                                             : WideRange{std::as_const(*this).NodeEnd(), packed_ & kAttributeMask};
    start_ = start;
    Repack(range.end, range.attributes);
}

FileCoordinate CNode::WideEnd() const { return FindWide(this).end; }

unsigned CNode::WideAttributes() const { return FindWide(this).attributes; }

void CNode::DropWide() {
    WideTable& table = TheWideTable();
    const auto lock = table.Lock();
    table.Erase(this);
}

NodeRef* CNode::AppendSon(NodeRef& slot) {
    NodeLink* link = &sons_;
    while (!link->IsEmpty()) link = &link->Get()->NextLink();
    slot.SetNext(nullptr);
    *link = &slot;
    return &slot;
}

void CNode::AppendSons(std::initializer_list<NodeRef*> slots) {
    NodeLink* link = &sons_;
    while (!link->IsEmpty()) link = &link->Get()->NextLink();
    for (NodeRef* slot : slots) {
        slot->SetNext(nullptr);
        *link = slot;
        link = &slot->NextLink();
    }
}

int CNode::SonCount() const {
    int n = 0;
    for (NodeRef* r = sons_; r; r = r->Next()) ++n;
    return n;
}

namespace {

// A node's comments from the table, which is only searched once some node
// has one.
CComment* FindComments(const CNode* node) {
    CommentTable& table = TheCommentTable();
    std::lock_guard lock(table.mutex);
    auto found = table.heads.find(node);
    return found == table.heads.end() ? nullptr : found->second;
}

// Inline where a save asks every node: most models have no comments.
inline CComment* CommentsOf(const CNode* node) {
    return gCommentedNodes.load(std::memory_order_acquire) == 0 ? nullptr : FindComments(node);
}

}  // namespace

CComment* CNode::Comments() const { return CommentsOf(this); }

namespace {

// The head of a node's comment chain in the table, made empty on first use.
// The caller holds the table's lock.
CComment*& CommentHead(CommentTable& table, const CNode* node) {
    auto [at, added] = table.heads.try_emplace(node, nullptr);
    if (added) {
        WatchArenas();
        gCommentedNodes.fetch_add(1, std::memory_order_release);
    }
    return at->second;
}

}  // namespace

void CNode::AddComment(CComment* comment) {
    if (!comment) return;
    comment->next = nullptr;
    CommentTable& table = TheCommentTable();
    std::lock_guard lock(table.mutex);
    CComment** link = &CommentHead(table, this);
    while (*link) link = &(*link)->next;
    *link = comment;
}

void CNode::InsertComment(CComment* comment) {
    if (!comment) return;
    CommentTable& table = TheCommentTable();
    std::lock_guard lock(table.mutex);
    CComment*& head = CommentHead(table, this);
    comment->next = head;
    head = comment;
}

void CNode::ClearComments() {
    if (gCommentedNodes.load(std::memory_order_acquire) == 0) return;
    CComment* chain = nullptr;
    {
        CommentTable& table = TheCommentTable();
        std::lock_guard lock(table.mutex);
        auto found = table.heads.find(this);
        if (found == table.heads.end()) return;
        chain = found->second;
        table.heads.erase(found);
        gCommentedNodes.fetch_sub(1, std::memory_order_release);
    }
    DeleteChain(chain);
}

void CNode::Serialize(ObjectStore& store) {
    // (Persistent's part stores nothing.)
    if (store.IsStoringCompact()) {
        // Every node's: its numbers behind one room check.
        CComment* const comments = CommentsOf(this);
        int count = 0;
        for (CComment* c = comments; c; c = c->next) ++count;
        std::uint8_t* at = store.CompactRoom(2 * ObjectStore::kMaxCoordinateBytes + 3 * ObjectStore::kMaxNumberBytes);
        at = store.PutCoordinates(at, start_, std::as_const(*this).NodeEnd());
        at = ObjectStore::PutCompact(at, GetAttributes());
        at = ObjectStore::PutCompact(at, id_);
        store.Written(ObjectStore::PutCompact(at, count));
        for (CComment* c = comments; c; c = c->next) store << c->text << c->start << c->end << c->output;
        return;
    }
    FileCoordinate end = std::as_const(*this).NodeEnd();
    unsigned attributes = GetAttributes();
    store << start_ << end << attributes << id_;
    if (store.IsRestoring()) {
        Repack(end, attributes);
        // Restored ids must not be handed out again to nodes made later.
        if (id_ != ~0u) {  // would wrap the counter
            unsigned next = nextId_.load(std::memory_order_relaxed);
            while (next <= id_ && !nextId_.compare_exchange_weak(next, id_ + 1, std::memory_order_relaxed)) {
            }
        }
    }

    int count = 0;
    CComment* const comments = store.IsStoring() ? Comments() : nullptr;
    for (CComment* c = comments; c; c = c->next) ++count;
    store.StreamCount(count, 4 + 8 + 8 + 1);
    if (store.IsStoring()) {
        for (CComment* c = comments; c; c = c->next) store << c->text << c->start << c->end << c->output;
    } else if (store.IsRestoring()) {
        ClearComments();
        for (int i = 0; i < count; ++i) {
            auto* c = new CComment(String(), FileCoordinate(), FileCoordinate());
            AddComment(c);
            store << c->text << c->start << c->end << c->output;
        }
    }
}

const char* CNode::Name() const {
    const SerialInfo* info = FindSerialInfo(GetSerialTag());
    return info && info->name ? info->name : "Node";
}

String CNode::Info() { return String(Name()); }

void CNode::Dump() const { DumpTree(NodeDumpStream(), this); }

CNode* CNode::Copy(NodeCopier* copier) { return CopyAs(this, copier); }

CNode* CNode::Copy(bool (*filter)(CNode*, void*), void* data) {
    NodeCopier copier;
    return copier.Copy(this, true, filter, data);
}

CNode* CNode::Copy() { return Copy(nullptr, nullptr); }

void CNode::Assign(CNode* source, NodeCopier*) {
    start_ = source->start_;
    TakeRange(*source);
    id_ = source->id_;
    sons_ = nullptr;
    ClearComments();
    for (CComment* c = source->Comments(); c; c = c->next)
        AddComment(new CComment(c->text, c->start, c->end, c->output));
}

namespace {

// The dump is formatted into one buffer handed down the walk and written in
// pieces of about 64 KiB: the tree of a large program has millions of
// numbers, which the stream's locale-aware insertion would format one call
// chain each, and a buffer of the thread looked up per node cost more than
// the formatting. Each line is written through a cursor into room reserved
// for the whole line, so its pieces are not appended one capacity check each.
class DumpText {
public:
    explicit DumpText(std::ostream& out) : out_(out), text_(kFlushAt + kLineRoom) {}
    DumpText(const DumpText&) = delete;
    DumpText& operator=(const DumpText&) = delete;
    ~DumpText() { Flush(); }

    // A cursor with room for `extra` characters past the fixed parts of a line.
    char* StartLine(std::size_t extra) {
        if (used_ + extra + kLineRoom > text_.size()) text_.resize(used_ + extra + kLineRoom);
        return text_.data() + used_;
    }
    void EndLine(char* end) {
        *end++ = '\n';
        used_ = std::size_t(end - text_.data());
        if (used_ >= kFlushAt) Flush();
    }

    // A class's name is a function of its serial tag (CNode::Name looks it
    // up under the registry's lock): it is asked once per tag of the dump.
    const char* NameOf(const CNode& node) {
        const int tag = node.GetSerialTag();
        NameEntry& entry = names_[unsigned(tag) % kNameSlots];
        if (!entry.name || entry.tag != tag) entry = {tag, node.Name()};
        return entry.name;
    }

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    // The fixed parts of a line: seven numbers, their separators and "...".
    static constexpr std::size_t kLineRoom = 256;
    static constexpr std::size_t kNameSlots = 256;
    struct NameEntry {
        int tag = 0;
        const char* name = nullptr;
    };

    void Flush() {
        out_.write(text_.data(), std::streamsize(used_));
        used_ = 0;
    }

    std::ostream& out_;
    std::vector<char> text_;
    std::size_t used_ = 0;
    std::array<NameEntry, kNameSlots> names_{};
};

char* PutText(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// Most numbers of a dump are file numbers, columns and short lines: those
// below 100 are written without the general conversion.
char* PutNumber(char* at, long long value) {
    if (value >= 0 && value < 100) {
        if (value >= 10) *at++ = char('0' + value / 10);
        *at++ = char('0' + value % 10);
        return at;
    }
    return std::to_chars(at, at + 24, value).ptr;
}

char* PutPosition(char* at, const FileCoordinate& position) {
    at = PutNumber(at, position.File());
    *at++ = ':';
    at = PutNumber(at, position.Line());
    *at++ = ':';
    return PutNumber(at, position.Column());
}

void DumpNode(DumpText& text, const CNode* node, int indent) {
    const std::size_t blanks = std::size_t(indent) * 2;
    if (!node) {
        char* at = text.StartLine(blanks);
        at = PutText(std::fill_n(at, blanks, ' '), "<null>");
        return text.EndLine(at);
    }
    const std::string_view name = text.NameOf(*node);
    char* at = text.StartLine(blanks + name.size());
    at = PutText(PutText(std::fill_n(at, blanks, ' '), name), " id=");
    at = PutText(PutNumber(at, node->ID()), " [");
    at = PutPosition(at, node->NodeStart());
    *at++ = '-';
    at = PutPosition(at, node->NodeEnd());
    *at++ = ']';
    if (const unsigned attributes = node->GetAttributes()) {
        at = PutText(at, " attributes=0x");
        at = std::to_chars(at, at + 24, attributes, 16).ptr;
    }
    text.EndLine(at);
    if (indent >= kMaxDumpDepth) {
        at = text.StartLine(blanks + 2);
        return text.EndLine(PutText(std::fill_n(at, blanks + 2, ' '), "..."));
    }
    for (NodeRef* r = node->FirstSon(); r; r = r->Next()) DumpNode(text, r->Get(), indent + 1);
}

}  // namespace

void CNode::DumpTree(std::ostream& out, const CNode* node, int indent) {
    DumpText text(out);
    DumpNode(text, node, indent);
}

// ---------------------------------------------------------------------------
// NodeRef

void NodeRef::Dump() const { Dump(NodeDumpStream()); }
void NodeRef::Dump(std::ostream& out) const { CNode::DumpTree(out, Get()); }

// ---------------------------------------------------------------------------
// TypeRef

void TypeRef::Serialize(ObjectStore& store) {
    store.StreamLink(ref_, [](const CNode* node) { return dynamic_cast<const CType*>(node) != nullptr; });
}

// ---------------------------------------------------------------------------
// CSequence

CSequence::CSequence(CNode* first) { AddNext(first); }

CSequence::CSequence(const CSequence& other) : CNode(other) {
    for (NodeRef* r = other.First(); r; r = r->Next()) AddNext(r->Get());
}

NodeRef* CSequence::Last() const {
    NodeRef* r = last_ ? last_ : First();
    if (r)
        while (r->Next()) r = r->Next();
    return r;
}

NodeRef* CSequence::AddNext(CNode* node) {
    auto* slot = new NodeRef(node);
    NodeLink* link = last_ ? &last_->NextLink() : SonChainHead();
    while (!link->IsEmpty()) link = &link->Get()->NextLink();
    *link = slot;
    last_ = slot;
    ++count_;
    return slot;
}

NodeRef* CSequence::InsertAfter(NodeRef* after, CNode* node) {
    auto* slot = new NodeRef(node);
    NodeLink& link = after ? after->NextLink() : *SonChainHead();
    slot->SetNext(link);
    link = slot;
    if (!slot->Next()) last_ = slot;
    ++count_;
    return slot;
}

NodeRef* CSequence::Inject(CNode* node, CNode* before) {
    NodeRef* prev = nullptr;
    if (before) {
        for (NodeRef* r = First(); r; prev = r, r = r->Next())
            if (r->Get() == before) return InsertAfter(prev, node);
    }
    return InsertAfter(nullptr, node);
}

void CSequence::Insert(const CSequence* other) {
    if (!other || other == this) {
        if (other == this) {
            std::vector<CNode*> nodes;
            for (NodeRef* r = First(); r; r = r->Next()) nodes.push_back(r->Get());
            for (CNode* n : nodes) AddNext(n);
        }
        return;
    }
    for (NodeRef* r = other->First(); r; r = r->Next()) AddNext(r->Get());
}

bool CSequence::Remove(NodeRef* slot) {
    NodeRef* prev = nullptr;
    for (NodeLink* link = SonChainHead(); *link; prev = *link, link = &(*link)->NextLink()) {
        if (*link != slot) continue;
        *link = slot->Next();
        slot->SetNext(nullptr);
        if (last_ == slot) last_ = prev;
        --count_;
        return true;
    }
    return false;
}

bool CSequence::RemoveNode(CNode* node) {
    for (NodeRef* r = First(); r; r = r->Next())
        if (r->Get() == node) return Remove(r);
    return false;
}

void CSequence::Compact() {
    NodeLink* link = SonChainHead();
    while (*link) {
        if ((*link)->Get()) {
            link = &(*link)->NextLink();
        } else {
            *link = (*link)->Next();
            --count_;
        }
    }
    last_ = nullptr;
}

void CSequence::Reset() {
    ClearSons();
    last_ = nullptr;
    count_ = 0;
}

NodeRef* CSequence::At(int index) const {
    if (index < 0) return nullptr;
    NodeRef* r = First();
    while (r && index-- > 0) r = r->Next();
    return r;
}

void CSequence::Recount() {
    count_ = 0;
    last_ = nullptr;
    for (NodeRef* r = First(); r; r = r->Next()) {
        ++count_;
        last_ = r;
    }
}

void CSequence::Serialize(ObjectStore& store) {
    CNode::Serialize(store);
    if (store.IsStoring()) {
        int n = SonCount();
        store << n;
        for (NodeRef* r = First(); r; r = r->Next()) store << *r;
    } else if (store.IsRestoring()) {
        Reset();
        int n = 0;
        store.StreamCount(n, sizeof(std::uint32_t) + 1);
        // The store chains each slot as it reads it.
        for (int i = 0; i < n; ++i) store << *new NodeRef;
        Recount();
    }
}

void CSequence::Assign(CNode* source, NodeCopier* copier) {
    CNode::Assign(source, copier);
    last_ = nullptr;
    count_ = 0;
    auto* from = ToCSequence(source);
    for (NodeRef* r = from->First(); r; r = r->Next()) {
        NodeRef* slot = AddNext(nullptr);
        slot->Set(copier->CopySon(nullptr, *slot, r->Get()));
    }
}

String CSequence::Info() { return String("Sequence(") + Whole(count_) + ")"; }

CNode* CheckCSequence(CNode* node) {
    if (node && !DoDebug() && !node->IsKindOf(CSequence::ClassMark())) _Zv_ASSERT("baselib\\Node", __LINE__);
    return node;
}

// ---------------------------------------------------------------------------
// CExpr, CType

void CExpr::Serialize(ObjectStore& store) {
    CNode::Serialize(store);
    store << ExprType;
}

void CExpr::Assign(CNode* source, NodeCopier* copier) {
    CNode::Assign(source, copier);
    ExprType = static_cast<CExpr*>(source)->ExprType;
}

String CExpr::Info() {
    String info = CNode::Info();
    if (CType* t = ExprType.Get()) info += String(" : ") + t->Info();
    return info;
}

bool CType::IsEqualTo(CType* other) { return other && other->Mark() == Mark() && other->Size() == Size(); }

int CType::Hash() const { return Mark() * 31 + int(Size() & 0x7fffffff); }

void CType::Serialize(ObjectStore& store) {
    CNode::Serialize(store);
    store << size_;
}

void CType::Assign(CNode* source, NodeCopier* copier) {
    CNode::Assign(source, copier);
    size_ = static_cast<CType*>(source)->size_;
}

// ---------------------------------------------------------------------------
// NodeRefPList

NodeRefPList::~NodeRefPList() = default;

NodeRefPEntry* NodeRefPList::NewEntry(NodeRef* item) {
    void* at = arena_->Allocate(sizeof(NodeRefPEntry), alignof(NodeRefPEntry));
    return ::new (at) NodeRefPEntry(item);
}

NodeRefPEntry* NodeRefPList::AddToTail(NodeRef* item) { return chain_.AddToTail(NewEntry(item)); }

NodeRefPEntry* NodeRefPList::Add(NodeRef* item) { return chain_.AddToHead(NewEntry(item)); }

bool NodeRefPList::Remove(NodeRef* item) {
    return chain_.RemoveIf([item](const NodeRefPEntry& e) { return e.item_ == item; });
}

void NodeRefPList::Reset() { chain_.Reset(); }

void NodeRefPList::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    if (store.IsStoring()) {
        int n = chain_.ChainLength();
        store << n;
        for (NodeRefPEntry* e = First(); e; e = e->next_) store << e->item_;
    } else if (store.IsRestoring()) {
        Reset();
        int n = 0;
        store.StreamCount(n, sizeof(std::uint32_t));
        for (int i = 0; i < n; ++i) store << AddToTail(nullptr)->item_;
    }
}

// ---------------------------------------------------------------------------
// LNodeIDPList

LNodeIDPList::~LNodeIDPList() = default;

LNodeIDPEntry* LNodeIDPList::Add(CNode* node, unsigned id) { return chain_.AddToHead(new LNodeIDPEntry(node, id)); }

LNodeIDPEntry* LNodeIDPList::AddToTail(CNode* node, unsigned id) {
    return chain_.AddToTail(new LNodeIDPEntry(node, id));
}

LNodeIDPEntry* LNodeIDPList::Find(const CNode* node) const {
    return chain_.FindIf([node](const LNodeIDPEntry& e) { return e.node == node; });
}

LNodeIDPEntry* LNodeIDPList::FindID(unsigned id) const {
    return chain_.FindIf([id](const LNodeIDPEntry& e) { return e.id == id; });
}

void LNodeIDPList::Reset() { chain_.Reset(); }

void LNodeIDPList::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    int n = chain_.ChainLength();
    store.StreamCount(n, 1 + sizeof(unsigned));
    if (store.IsStoring()) {
        for (LNodeIDPEntry* e = First(); e; e = e->next) store << e->node << e->id;
    } else if (store.IsRestoring()) {
        Reset();
        // Read into the entries themselves: the store may clear what it set.
        for (int i = 0; i < n; ++i) {
            LNodeIDPEntry* e = AddToTail(nullptr, 0);
            store << e->node << e->id;
        }
    }
}

// ---------------------------------------------------------------------------
// CTypeTable

struct CTypeTable::Impl {
    // The holders registered, in their order, each with its type's hash then.
    struct Entry {
        NodeRef* holder;
        int hash;
    };
    std::vector<Entry> entries;
    // Open addressing over `entries` by hash, without removal: the entries of
    // one hash lie along its probe run in the order they were registered (a
    // rehash puts them back in that order), so the first equal type found is
    // the first registered. A slot holds an entry's index plus one (0: free).
    std::vector<std::uint32_t> slots;
    std::size_t mask = 0;
    // Each type registered as itself: its entry. An interned type is shared by
    // every equal registration and so never changes; registering it again (a
    // declaration's type for each of its references) finds its holder without
    // a walk of its hash's run.
    PointerMap<std::uint32_t> own;

    static std::size_t Home(int hash) {
        return std::size_t((std::uint64_t(std::uint32_t(hash)) * 0x9E3779B97F4A7C15ull) >> 32);
    }

    // The holder of `type` when it was registered as itself and is unchanged.
    NodeRef* OwnHolder(const CType* type, int hash) const {
        const std::uint32_t* index = own.Find(type);
        if (!index) return nullptr;
        const Entry& e = entries[*index];
        return e.hash == hash && e.holder->Get() == type ? e.holder : nullptr;
    }

    // The holder of `type` or of the first equal type registered with its
    // hash; null when there is none.
    NodeRef* EqualIn(CType* type, int hash) const {
        if (slots.empty()) return nullptr;
        const int mark = type->Mark();
        for (std::size_t i = Home(hash) & mask; slots[i]; i = (i + 1) & mask) {
            const Entry& e = entries[slots[i] - 1];
            if (e.hash != hash) continue;
            auto* known = static_cast<CType*>(e.holder->Get());
            if (known == type || (known->Mark() == mark && type->IsEqualTo(known))) return e.holder;
        }
        return nullptr;
    }

    NodeRef* Lookup(CType* type, int hash) const {
        if (NodeRef* holder = OwnHolder(type, hash)) return holder;
        return EqualIn(type, hash);
    }

    void Place(std::uint32_t index) {
        std::size_t i = Home(entries[index].hash) & mask;
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = index + 1;
    }

    void Add(CType* type, NodeRef* holder, int hash) {
        const auto index = std::uint32_t(entries.size());
        entries.push_back({holder, hash});
        if (entries.size() * 2 > slots.size()) {
            slots.assign(slots.empty() ? 64 : slots.size() * 2, 0);
            mask = slots.size() - 1;
            for (std::uint32_t k = 0; k <= index; ++k) Place(k);
        } else {
            Place(index);
        }
        own.Insert(type, index) = index;
    }
};

CTypeTable::CTypeTable() : impl_(new Impl) {}
CTypeTable::~CTypeTable() { delete impl_; }

TypeRef CTypeTable::Register(CType* type, NodeRef* ref) {
    if (!type) return TypeRef(ref);
    const int hash = type->Hash();
    if (NodeRef* known = impl_->Lookup(type, hash)) return TypeRef(known);
    // The holders live in the arena with the nodes, so type references stay
    // valid however long the table lives.
    NodeRef* holder = ref ? ref : new NodeRef;
    holder->Set(type);
    impl_->Add(type, holder, hash);
    return TypeRef(holder);
}

TypeRef CTypeTable::Find(CType* type) const {
    return TypeRef(type ? impl_->Lookup(type, type->Hash()) : nullptr);
}

int CTypeTable::Count() const { return int(impl_->entries.size()); }

// ---------------------------------------------------------------------------
// Registration of the base library's classes, in their fixed tag order.

namespace {

template <class T>
Persistent* Create(ObjectStore&) {
    return new T;
}

}  // namespace

const SerialInfo* BaselibSerialTable(int& count) {
    static const SerialInfo table[] = {
        {"CNode", &Create<CNode>, 0, 0},               // iFamily + 0
        {"CSequence", &Create<CSequence>, 0, 0},       // + 1
        {"CExpr", &Create<CExpr>, 0, 0},               // + 2
        {"CEmpty", &Create<CEmpty>, 0, 0},             // + 3
        {"CType", &Create<CType>, 0, 0},               // + 4
        {"NodeRefPList", &Create<NodeRefPList>, 0, 0},  // NodeRefPList::kSerialTag
        {"LNodeIDPList", &Create<LNodeIDPList>, 0, 0},  // LNodeIDPList::kSerialTag
    };
    count = int(std::size(table));
    return table;
}
