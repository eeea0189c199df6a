#include "VAZ/MacroTree/MacroTree.h"

#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Layout/ProjectDump.h"
#include "baselib/Check.h"
#include "baselib/FileTable.h"
#include "baselib/HugeBlocks.h"
#include "baselib/ObjectStore.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

template <class Pool>
Pool& Shared() {
    static Pool* pool = new Pool;  // outlives every trace, also at exit
    return *pool;
}

// Fixed-size slots carved, as they are taken, from blocks that stay for the
// process (traces come and go with each parse); freed slots are reused.
// Chunks of kChunkBytes (the loose tokens' blocks) come from huge blocks
// (faulted in 2 MiB at a time); smaller slots from such chunks, so the
// trace's nodes and tokens share the huge pages. Preprocessor and parser
// take turns on one thread.
constexpr std::size_t kChunkBytes = TraceLexemes::kBlockBytes;

template <std::size_t kSlot>
class SlotPool {
public:
    static_assert(kSlot >= sizeof(void*) && kSlot % alignof(std::max_align_t) == 0);

    void* Take() {
        if (free_) {
            Slot* slot = free_;
            free_ = slot->next;
            return slot;
        }
        if (next_ == end_) Grow();
        void* slot = next_;
        next_ += kSlot;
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
    static constexpr std::size_t kBlock = kSlot >= kChunkBytes ? kHugeBlockSize : kChunkBytes;

    void Grow() {
        if constexpr (kBlock == kHugeBlockSize) {
            std::size_t mapped = 0;
            next_ = static_cast<char*>(MapHugeBlock(kBlock, mapped));
        } else {
            next_ = static_cast<char*>(Shared<SlotPool<kChunkBytes>>().Take());
        }
        end_ = next_ + kBlock / kSlot * kSlot;
    }

    Slot* free_ = nullptr;
    char* next_ = nullptr;  // the current block's first slot never taken
    char* end_ = nullptr;
};

constexpr std::size_t RoundUp(std::size_t size) {
    return (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}
using NodePool = SlotPool<RoundUp(sizeof(MacroTreeNode))>;

}  // namespace

void* MacroTreeNode::operator new(std::size_t size) {
    if (size != sizeof(MacroTreeNode)) return ::operator new(size);
    return Shared<NodePool>().Take();
}

void MacroTreeNode::operator delete(void* p) noexcept {
    if (p) Shared<NodePool>().Give(p);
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

// The position streamed last in a compact container, which the next one is
// written against; set back whenever a trace starts to be streamed.
thread_local TracePos lastPosition;

// A position; in a compact container as differences from the last one (the
// column from the last one's when on its line), in wrapping 32-bit
// arithmetic, so every position comes back as it was.
void StreamPosition(ObjectStore& store, TracePos& pos) {
    if (!store.IsCompact()) {
        store << pos.file << pos.line << pos.column;
        return;
    }
    const bool sameLine = pos.file == lastPosition.file && pos.line == lastPosition.line;
    std::int32_t file = std::int32_t(std::uint32_t(pos.file) - std::uint32_t(lastPosition.file));
    std::int32_t line = std::int32_t(pos.line - lastPosition.line);
    std::int32_t column = std::int32_t(pos.column - (sameLine ? lastPosition.column : 0));
    store << file << line << column;
    if (store.IsRestoring()) {
        pos.file = std::int32_t(std::uint32_t(lastPosition.file) + std::uint32_t(file));
        pos.line = lastPosition.line + std::uint32_t(line);
        const bool restoredSameLine = pos.file == lastPosition.file && pos.line == lastPosition.line;
        pos.column = std::uint32_t(column) + (restoredSameLine ? lastPosition.column : 0);
    }
    lastPosition = pos;
}

// Storing a compact container: the numbers StreamPosition writes for `pos`,
// against `last`, which then becomes `pos`.
void PositionNumbers(const TracePos& pos, TracePos& last, std::int32_t* numbers) {
    const bool sameLine = pos.file == last.file && pos.line == last.line;
    numbers[0] = std::int32_t(std::uint32_t(pos.file) - std::uint32_t(last.file));
    numbers[1] = std::int32_t(pos.line - last.line);
    numbers[2] = std::int32_t(pos.column - (sameLine ? last.column : 0));
    last = pos;
}

// The numbers StreamToken writes: the kind and the two positions.
constexpr std::size_t kTokenNumbers = 7;
// Against `last`, which then becomes the token's stop.
void TokenNumbers(const TraceToken& token, TracePos& last, std::int32_t* numbers) {
    numbers[0] = std::int32_t(token.kind);
    PositionNumbers(token.start, last, numbers + 1);
    PositionNumbers(token.stop, last, numbers + 4);
}

void TokenNumbers(const TraceToken& token, std::int32_t* numbers) { TokenNumbers(token, lastPosition, numbers); }

bool StoringCompact(const ObjectStore& store) { return store.IsStoring() && store.IsCompact(); }

// Kind and the two positions; the text is not kept.
void StreamToken(ObjectStore& store, TraceToken& token) {
    if (StoringCompact(store)) {
        std::int32_t numbers[kTokenNumbers];
        TokenNumbers(token, numbers);
        store.StoreInts(numbers, kTokenNumbers);
        return;
    }
    int kind = int(token.kind);
    store << kind;
    StreamPosition(store, token.start);
    StreamPosition(store, token.stop);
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

namespace {
void DumpHead(TextFile& out, int indent, int kind, const TraceToken& token) {
    PrintIndent(out, indent);
    out.Print("%s", LabelOf(kind));
    PrintToken(out, token);
    out.Print("\n");
}

// Restoring reads into both.
void StreamHead(ObjectStore& store, int& kind, TraceToken& token) {
    store << kind;
    StreamToken(store, token);
}
}  // namespace

void MacroTreeNode::Dump(TextFile& out, int indent) const {
    DumpHead(out, indent, kind, Lexeme());
    for (std::size_t i = 0; i < produced.size(); ++i) {
        const TraceToken token = produced.Token(i);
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

void MacroTreeNode::DumpLexeme(TextFile& out, const TraceToken& token) { DumpHead(out, 0, mkLexem, token); }

namespace {
// Most of a trace, a plain lexeme node as StreamHead and the two counts write
// it: its kind, the token, no produced tokens and no children.
constexpr std::size_t kLexemeNumbers = 1 + kTokenNumbers + 2;
void LexemeNumbers(const TraceToken& token, TracePos& last, std::int32_t* numbers) {
    numbers[0] = MacroTreeNode::mkLexem;
    TokenNumbers(token, last, numbers + 1);
    numbers[1 + kTokenNumbers] = 0;
    numbers[2 + kTokenNumbers] = 0;
}
}  // namespace

void MacroTreeNode::StoreLexeme(ObjectStore& store, TraceToken token) {
    if (StoringCompact(store)) {
        std::int32_t numbers[kLexemeNumbers];
        LexemeNumbers(token, lastPosition, numbers);
        store.StoreInts(numbers, kLexemeNumbers);
        return;
    }
    int kind = mkLexem;
    StreamHead(store, kind, token);
    StreamCount(store, 0, kMinTokenBytes);
    StreamCount(store, 0, kMinNodeBytes);
}

void MacroTreeNode::Serialize(ObjectStore& store, int depthLeft) {
    if (depthLeft <= 0) store.Fail("macro trace nested too deeply");
    TraceToken lexeme = Lexeme();
    StreamHead(store, kind, lexeme);
    if (store.IsRestoring()) lexeme_ = produced.table->Pack(lexeme);
    const int producedCount = StreamCount(store, produced.size(), kMinTokenBytes);
    if (store.IsRestoring()) {
        produced.tokens.clear();
        if (producedCount > 0) produced.tokens.reserve(std::size_t(producedCount));
        for (int i = 0; i < producedCount; ++i) {
            TraceToken token;
            StreamToken(store, token);
            produced.tokens.push_back(produced.table->Pack(token));
        }
    } else {
        for (std::size_t i = 0; i < produced.size(); ++i) {
            TraceToken token = produced.Token(i);
            StreamToken(store, token);
        }
    }
    const int childCount = StreamCount(store, children.size(), kMinNodeBytes);
    if (store.IsRestoring()) {
        children.clear();
        if (childCount > 0) children.reserve(std::size_t(childCount));
        for (int i = 0; i < childCount; ++i) children.push_back(std::make_unique<MacroTreeNode>(produced.table));
    }
    for (auto& child : children) child->Serialize(store, depthLeft - 1);
}

// ---------------------------------------------------------------- TraceTable

namespace {
// The last `count` (< 4) code units of a text as one word, the first lowest.
std::uint64_t TailWord(const char16_t* units, std::size_t count) {
    std::uint64_t word = 0;
    switch (count) {
    case 3:
        word |= std::uint64_t(units[2]) << 32;
        [[fallthrough]];
    case 2:
        word |= std::uint64_t(units[1]) << 16;
        [[fallthrough]];
    case 1:
        word |= units[0];
    }
    return word;
}

std::uint64_t FirstWord(const char16_t* units) {
    std::uint64_t word;
    std::memcpy(&word, units, sizeof word);
    return word;
}

// A fast hash of the code units, eight bytes at a time; `head` (see HeadOf)
// is the whole of a text shorter than four units, which then needs no more.
std::uint64_t HashUnits(const char16_t* units, std::size_t count, std::uint64_t head) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::uint64_t h;
    if (count < 4) {
        h = head * 0xFF51AFD7ED558CCDull;
    } else if (count <= 8) {
        // Most names and keywords: two overlapping words hold the whole text.
        h = (FirstWord(units) + count) * kMul;
        h = (h ^ (h >> 32) ^ FirstWord(units + count - 4)) * 0xFF51AFD7ED558CCDull;
    } else {
        h = count * kMul;
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            h = (h ^ FirstWord(units + i)) * kMul;
            h ^= h >> 32;
        }
        h = (h ^ TailWord(units + i, count - i)) * 0xFF51AFD7ED558CCDull;
    }
    return h ^ (h >> 29);
}

// The first three units and the length (capped) of a text: equal heads of
// texts shorter than four units mean equal texts, so most spellings are
// matched without reading the kept text.
std::uint64_t HeadOf(std::u16string_view units) {
    const std::uint64_t first = units.size() >= 4 ? FirstWord(units.data()) & 0xFFFF'FFFF'FFFFull
                                                  : TailWord(units.data(), units.size());
    return first | std::uint64_t(std::min<std::size_t>(units.size(), 0xFFFF)) << 48;
}

// Texts of four to eight units (most names and keywords) are compared as two
// overlapping words.
bool SameUnits(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 4 && n <= 8)
        return FirstWord(a.data()) == FirstWord(b.data()) && FirstWord(a.data() + n - 4) == FirstWord(b.data() + n - 4);
    return std::memcmp(a.data(), b.data(), n * sizeof(char16_t)) == 0;
}
}  // namespace

std::size_t TraceTable::SlotOf(std::u16string_view units, std::uint32_t hash, std::uint64_t head) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.number == 0) return i;
        if (slot.hash == hash && slot.head == head && (units.size() < 4 || SameUnits(Units(slot.number), units)))
            return i;
    }
}

std::uint32_t TraceTable::Find(std::u16string_view units) {
    if (slots_.empty()) GrowSlots();
    const std::uint64_t head = HeadOf(units);
    const auto hash = std::uint32_t(HashUnits(units.data(), units.size(), head));
    Slot& slot = slots_[SlotOf(units, hash, head)];
    return slot.number ? slot.number : Add(slot, hash, head, units);
}

std::uint32_t TraceTable::KeepBlanks(std::u16string_view units) {
    if (units.find_first_not_of(u' ') != units.npos) return Find(units);
    std::uint32_t& number = blanks_[units.size()];
    if (number == 0) number = Find(units);
    return number;
}

std::uint32_t TraceTable::Lookup(std::u16string_view units) const {
    if (units.empty() || slots_.empty()) return 0;
    const std::uint64_t head = HeadOf(units);
    return slots_[SlotOf(units, std::uint32_t(HashUnits(units.data(), units.size(), head)), head)].number;
}

std::uint32_t TraceTable::Add(Slot& slot, std::uint32_t hash, std::uint64_t head, std::u16string_view units) {
    numbered_.push_back(Keep(units));
    slot = Slot{hash, std::uint32_t(numbered_.size()), head};
    const std::uint32_t number = slot.number;
    // Room for the next text: the slots stay at most half full.
    if ((numbered_.size() + 1) * 2 > slots_.size()) GrowSlots();
    return number;
}

namespace {
// A kept text: its length, then its units.
void PutText(char16_t* at, std::u16string_view units) {
    const auto length = std::uint32_t(units.size());
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + TraceText::kLengthUnits, units.data(), units.size() * sizeof(char16_t));
}
}  // namespace

const char16_t* TraceTable::Keep(std::u16string_view units) {
    // Blocks double from a small first one (a short program keeps a few
    // dozen texts) up to a fixed size.
    constexpr std::size_t kFirstBlockUnits = 1024, kLastBlockUnits = 64 * 1024;
    const std::size_t need = TraceText::kLengthUnits + units.size();
    if (need > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    if (need > room_) {
        const std::size_t size = std::min(kLastBlockUnits, std::max(kFirstBlockUnits, 2 * blockUnits_));
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(std::max<std::size_t>(16, 2 * blocks_.size()));
        // A long text gets a block of its own; the room left in the last one stays.
        if (need > size / 4) {
            blocks_.emplace_back(new char16_t[need]);
            PutText(blocks_.back().get(), units);
            return blocks_.back().get();
        }
        blocks_.emplace_back(new char16_t[size]);
        free_ = blocks_.back().get();
        room_ = size;
        blockUnits_ = size;
    }
    char16_t* at = free_;
    PutText(at, units);
    free_ += need;
    room_ -= need;
    return at;
}

void TraceTable::GrowSlots() {
    // A small first size: a short program keeps a few dozen texts, and zeroing a
    // large table would cost more than its whole trace; doubling amortises.
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    numbered_.reserve(slots_.size() / 2);  // the most the slots take: no growth in between
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.number == 0) continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].number != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void TraceTable::clear() {
    blocks_.clear();
    free_ = nullptr;
    room_ = blockUnits_ = 0;
    numbered_.clear();
    wide_.clear();
    if (!slots_.empty()) {
        slots_.clear();
        std::fill(std::begin(single_), std::end(single_), 0u);
        std::fill(std::begin(blanks_), std::end(blanks_), 0u);
    }
}

namespace {
std::uint32_t LineOf(const Pos& p) { return p.coord.line; }
std::uint32_t LineOf(const TracePos& p) { return p.line; }
std::uint32_t ColumnOf(const Pos& p) { return p.coord.column; }
std::uint32_t ColumnOf(const TracePos& p) { return p.column; }
}  // namespace

template <class Token>
PackedToken TraceTable::PackAny(std::uint32_t text, const Token& token) {
    const std::uint32_t line = LineOf(token.start);
    const std::uint32_t lines = LineOf(token.stop) - line;  // wraps when the stop is before the start
    // The file is kept plus one (-1 is no file).
    const std::int64_t file = std::int64_t(token.start.file) + 1;
    const bool packs = file >= 0 && file < (std::int64_t(1) << PackedToken::kFileBits) &&
                       std::uint32_t(token.kind) < (1u << PackedToken::kKindBits) &&
                       token.stop.file == token.start.file && lines < PackedToken::kWide &&
                       ColumnOf(token.start) <= 0xFFFF && ColumnOf(token.stop) <= 0xFFFF;
    if (packs)
        return PackedToken{text,
                           line,
                           std::uint32_t(file),
                           std::uint32_t(token.kind),
                           lines,
                           std::uint16_t(ColumnOf(token.start)),
                           std::uint16_t(ColumnOf(token.stop))};
    return PackWide(text, token);
}

template <class Token>
[[gnu::noinline]] PackedToken TraceTable::PackWide(std::uint32_t text, const Token& token) {
    TraceToken whole;
    whole.kind = token.kind;
    whole.start = token.start;
    whole.stop = token.stop;
    wide_.push_back(whole);
    return PackedToken{text, std::uint32_t(wide_.size() - 1), 0, 0, PackedToken::kWide, 0, 0};
}

PackedToken TraceTable::PackExtent(std::uint32_t text, const lex& token) { return PackAny(text, token); }
PackedToken TraceTable::PackExtent(std::uint32_t text, const TraceToken& token) { return PackAny(text, token); }

TraceToken TraceTable::Unpack(const PackedToken& packed) const {
    TraceToken token;
    if (packed.lines == PackedToken::kWide) {
        token = wide_[packed.line];
    } else {
        token.kind = lextype(packed.kind);
        token.start.file = std::int32_t(packed.file) - 1;
        token.start.line = packed.line;
        token.start.column = packed.startColumn;
        token.stop.file = token.start.file;
        token.stop.line = packed.line + packed.lines;
        token.stop.column = packed.stopColumn;
    }
    token.text = Text(packed.text);
    return token;
}

// ---------------------------------------------------------------- the loose tokens

namespace {
// Each token starts with a byte: its form (below) in the top two bits and its
// kind in the rest (kEscapedKind: the kind follows). Then the text's number
// and what the form needs, each a variable-length unsigned number.
enum Form : std::uint8_t {
    kNext = 0,      // starts one column after the stop before it
    kNewLine = 1,   // starts a line delta and a column further in the same file
    kStart = 2,     // starts anywhere (file, line, column)
    kExtent = 3,    // start and stop anywhere (file, line, column each)
};
// kNext, kNewLine and kStart tokens stop where their text does: on their
// start line, length - 1 columns after their start.
constexpr std::uint8_t kEscapedKind = 0x3F;
// A replacement entry: the node's kind in the top two bits, then its opening
// token as a loose one (lead byte and all), the count of its produced tokens,
// each as kind, text (a number: bit 0 set, the rest is the text's number in
// the table; clear, the rest is the length and the units follow; bit 1: the
// extent is the opening token's) and, unless bit 1, start and stop; last its
// value: 0 when it is the produced texts one after the other, else its
// length + 1 and its units.
constexpr std::uint8_t kReplacement = 0x3E;
constexpr std::uint8_t kKindBits = 0x3F;
static_assert(kNext == 0, "the inline encoder writes a kNext token's lead byte as its kind");
constexpr std::size_t kMaxTokenBytes = 1 + 8 * 5;

std::uint8_t* PutNumber(std::uint8_t* at, std::uint32_t value) {
    while (value >= 0x80) {
        *at++ = std::uint8_t(value | 0x80);
        value >>= 7;
    }
    *at++ = std::uint8_t(value);
    return at;
}

std::uint32_t GetNumber(const std::uint8_t*& at) {
    std::uint32_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        value |= std::uint32_t(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
}

// Files are signed (-1: none).
std::uint8_t* PutFile(std::uint8_t* at, std::int32_t file) {
    return PutNumber(at, (std::uint32_t(file) << 1) ^ std::uint32_t(file >> 31));
}
std::int32_t GetFile(const std::uint8_t*& at) {
    const std::uint32_t value = GetNumber(at);
    return std::int32_t((value >> 1) ^ (0u - (value & 1)));
}

std::uint8_t* PutPos(std::uint8_t* at, const TracePos& p) {
    return PutNumber(PutNumber(PutFile(at, p.file), p.line), p.column);
}
TracePos GetPos(const std::uint8_t*& at) {
    TracePos p;
    p.file = GetFile(at);
    p.line = GetNumber(at);
    p.column = GetNumber(at);
    return p;
}

// Column arithmetic wraps as the unsigned columns do.
std::uint32_t StopColumn(std::uint32_t startColumn, std::size_t length) {
    return startColumn + std::uint32_t(length) - 1;
}

Form FormOf(const TracePos& last, const TracePos& start, const TracePos& stop, std::size_t length) {
    if (stop.file != start.file || stop.line != start.line || stop.column != StopColumn(start.column, length))
        return kExtent;
    if (start.file != last.file) return kStart;
    if (start.line != last.line) return kNewLine;
    return start.column == last.column + 1 ? kNext : kStart;
}
}  // namespace

TraceLexemes::~TraceLexemes() { clear(); }

void TraceLexemes::clear() {
    for (const Block& block : blocks_) Shared<SlotPool<kChunkBytes>>().Give(block.bytes);
    blocks_.clear();
    restarts_.clear();
    at_ = room_ = nullptr;
    size_ = 0;
    last_ = TracePos();
}

void TraceLexemes::NewBlock() {
    if (!blocks_.empty()) blocks_.back().used = std::size_t(at_ - blocks_.back().bytes);
    // Room first, so a failed growth cannot lose a block taken from the pool.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(std::max<std::size_t>(16, 2 * blocks_.size()));
    if (restarts_.empty()) restarts_.reserve(kBlockBytes / 8 / kRestart);  // a block of short tokens
    blocks_.push_back(Block{static_cast<std::uint8_t*>(Shared<SlotPool<kChunkBytes>>().Take()), 0});
    at_ = blocks_.back().bytes;
    room_ = at_ + kBlockBytes - kMaxTokenBytes;
}

std::size_t TraceLexemes::Used(std::size_t block) const {
    return block + 1 == blocks_.size() ? std::size_t(at_ - blocks_[block].bytes) : blocks_[block].used;
}

namespace {
// What a token of `form` keeps beyond its kind and text.
[[gnu::noinline]] std::uint8_t* PutPlace(std::uint8_t* at, Form form, const TracePos& last, const TracePos& start,
                                         const TracePos& stop) {
    switch (form) {
    case kNext:
        break;
    case kNewLine:
        at = PutNumber(PutNumber(at, start.line - last.line), start.column);
        break;
    case kStart:
        at = PutPos(at, start);
        break;
    case kExtent:
        at = PutPos(PutPos(at, start), stop);
        break;
    }
    return at;
}

// A loose token after the one whose stop is `last`, which becomes its stop.
std::uint8_t* PutToken(std::uint8_t* at, TracePos& last, lextype kind, std::uint32_t text, std::size_t length,
                       const TracePos& start, const TracePos& stop) {
    const Form form = FormOf(last, start, stop, length);
    if (std::uint32_t(kind) < kReplacement) {
        *at++ = std::uint8_t(form << 6 | kind);
    } else {
        *at++ = std::uint8_t(form << 6 | kEscapedKind);
        at = PutNumber(at, std::uint32_t(kind));
    }
    at = PutNumber(at, text);
    if (form != kNext) at = PutPlace(at, form, last, start, stop);
    last = stop;
    return at;
}

// Units written out, each a variable-length number (one byte for ASCII).
constexpr std::size_t kMaxUnitBytes = 3;
std::uint8_t* PutUnits(std::uint8_t* at, std::u16string_view units) {
    for (char16_t unit : units) at = PutNumber(at, unit);
    return at;
}
void GetUnits(const std::uint8_t*& at, std::size_t count, std::u16string& into) {
    for (std::size_t i = 0; i < count; ++i) into.push_back(char16_t(GetNumber(at)));
}
void SkipUnits(const std::uint8_t*& at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) GetNumber(at);
}

}  // namespace

void TraceLexemes::StartEntry(std::size_t bytes) {
    if (!at_ || at_ + bytes > room_ + kMaxTokenBytes) NewBlock();
    if (size_ % kRestart == 0) {
        restarts_.push_back(Restart{std::uint32_t(blocks_.size() - 1), std::uint32_t(at_ - blocks_.back().bytes)});
        last_ = TracePos();
    }
}

void TraceLexemes::AppendAny(lextype kind, std::uint32_t text, std::size_t length, const TracePos& start,
                          const TracePos& stop) {
    static_assert(kSmallKinds == kReplacement);
    StartEntry(kMaxTokenBytes);
    at_ = PutToken(at_, last_, kind, text, length, start, stop);
    ++size_;
}

namespace {
// The entry kind of a procedure replacement that holds its call.
constexpr int kProcSubstWithCall = 3;

// The entry kind of a replacement node, or -1 for a node of another shape.
int EntryKindOf(const MacroTreeNode& node) {
    switch (node.kind) {
    case MacroTreeNode::mkVarSubst:
    case MacroTreeNode::mkProcCall:
        return node.children.empty() ? node.kind : -1;
    case MacroTreeNode::mkProcSubst: {
        if (node.children.empty()) return node.kind;
        const MacroTreeNode& call = *node.children[0];
        const bool plainCall = node.children.size() == 1 && call.kind == MacroTreeNode::mkProcCall &&
                               call.children.empty() && call.produced.empty();
        return plainCall ? kProcSubstWithCall : -1;
    }
    default:
        return -1;
    }
}

bool SameExtent(const TraceToken& a, const TraceToken& b) {
    return a.start.file == b.start.file && a.start.line == b.start.line && a.start.column == b.start.column &&
           a.stop.file == b.stop.file && a.stop.line == b.stop.line && a.stop.column == b.stop.column;
}

// A value: 0 when it is `usual`, else its length + 1 and its units.
std::uint8_t* PutValue(std::uint8_t* at, std::u16string_view value, std::u16string_view usual) {
    if (value == usual) return PutNumber(at, 0);
    return PutUnits(PutNumber(at, std::uint32_t(value.size() + 1)), value);
}
}  // namespace

bool TraceLexemes::AppendReplacement(TraceTable& table, const MacroTreeNode& node, const lex* produced,
                                     std::size_t count, std::u16string_view value, std::u16string_view callValue) {
    const int kind = EntryKindOf(node);
    // The most the entry can take; one too large for a quarter of a block
    // stays a node.
    constexpr std::size_t kNumberBytes = 5, kPosBytes = 3 * kNumberBytes;
    std::size_t bytes = 1 + kMaxTokenBytes + 2 * kNumberBytes + kMaxUnitBytes * value.size();
    for (std::size_t i = 0; i < count; ++i)
        bytes += 2 * kNumberBytes + 2 * kPosBytes + kMaxUnitBytes * std::size_t(produced[i].text.len());
    bytes += 3 * kNumberBytes + 2 * kPosBytes + kMaxUnitBytes * callValue.size();
    if (kind < 0 || bytes > kBlockBytes / 4) return false;

    StartEntry(bytes);
    const TraceToken open = table.Unpack(node.PackedLexeme());
    std::uint8_t* at = at_;
    *at++ = std::uint8_t(kind << 6 | kReplacement);
    at = PutToken(at, last_, open.kind, node.PackedLexeme().text, open.text.View().size(), open.start, open.stop);
    at = PutNumber(at, std::uint32_t(count));
    joined_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const TraceToken token(produced[i], TraceText());
        const std::u16string_view units = produced[i].text.view();
        const bool same = SameExtent(token, open);
        // A text of the table by its number (blanks are few and come again),
        // any other written out: a loop's values are new at every pass.
        std::uint32_t number = table.Lookup(units);
        if (number == 0 && units.find_first_not_of(u' ') == units.npos) number = table.KeepText(produced[i].text);
        const std::size_t text = number ? number : units.size();
        at = PutNumber(at, std::uint32_t(token.kind));
        at = PutNumber(at, std::uint32_t(text << 2 | std::size_t(same) << 1 | (number != 0)));
        if (number == 0) at = PutUnits(at, units);
        if (!same) at = PutPos(PutPos(at, token.start), token.stop);
        joined_ += units;
    }
    // Usually the value is the produced texts one after the other.
    at = PutValue(at, value, joined_);
    if (kind == kProcSubstWithCall) {
        // The call: its opening token (mostly where the replacement's is) and
        // its value (mostly the replacement's).
        const PackedToken& packed = node.children[0]->PackedLexeme();
        const TraceToken call = table.Unpack(packed);
        const bool same = SameExtent(call, open);
        at = PutNumber(at, std::uint32_t(call.kind));
        at = PutNumber(at, packed.text << 1 | std::uint32_t(same));
        if (!same) at = PutPos(PutPos(at, call.start), call.stop);
        at = PutValue(at, callValue, value);
    }
    at_ = at;
    ++size_;
    return true;
}

TraceLexemes::Cursor TraceLexemes::At(const TraceTable& table, std::size_t index) const {
    Cursor cursor;
    if (index >= size_) {
        cursor.index = size_;
        return cursor;
    }
    const Restart& restart = restarts_[index / kRestart];
    cursor.index = index - index % kRestart;
    cursor.block = restart.block;
    cursor.offset = restart.offset;
    while (cursor.index < index) Read(table, cursor);
    return cursor;
}

namespace {
// A loose token as it is kept: kind, text number and extent.
struct LooseToken {
    std::uint32_t kind;
    std::uint32_t text;
    TracePos start;
    TracePos stop;
};

// The loose token at `at`, after the one whose stop is `last`, which becomes
// its stop.
[[gnu::always_inline]] inline LooseToken GetLoose(const TraceTable& table, const std::uint8_t*& at, TracePos& last) {
    const auto form = Form(*at >> 6);
    LooseToken token;
    token.kind = *at++ & kKindBits;
    if (token.kind == kEscapedKind) token.kind = GetNumber(at);
    token.text = GetNumber(at);
    switch (form) {
    case kNext:
        token.start = last;
        ++token.start.column;
        break;
    case kNewLine:
        token.start.file = last.file;
        token.start.line = last.line + GetNumber(at);
        token.start.column = GetNumber(at);
        break;
    case kStart:
        token.start = GetPos(at);
        break;
    case kExtent:
        token.start = GetPos(at);
        token.stop = GetPos(at);
        break;
    }
    if (form != kExtent) {
        token.stop = token.start;
        token.stop.column = StopColumn(token.start.column, table.Text(token.text).View().size());
    }
    last = token.stop;
    return token;
}

TraceToken GetToken(const TraceTable& table, const std::uint8_t*& at, TracePos& last) {
    const LooseToken loose = GetLoose(table, at, last);
    TraceToken token;
    token.kind = lextype(loose.kind);
    token.text = table.Text(loose.text);
    token.start = loose.start;
    token.stop = loose.stop;
    return token;
}

// A value written by PutValue against `usual`: into `into` when reading,
// else passed over.
void GetValue(const std::uint8_t*& at, std::u16string_view usual, std::u16string* into) {
    const std::uint32_t value = GetNumber(at);
    if (!into) return SkipUnits(at, value ? value - 1 : 0);
    into->clear();
    if (value)
        GetUnits(at, value - 1, *into);
    else
        into->assign(usual);
}

// A replacement's produced tokens, value and call after its opening token
// (of entry kind `kind`), into `held` when given.
void GetReplacementBody(const TraceTable& table, const std::uint8_t*& at, int kind, const TraceToken& opening,
                        HeldReplacement* held) {
    if (held) {
        held->Reset(kind == kProcSubstWithCall ? MacroTreeNode::mkProcSubst : kind, kind == kProcSubstWithCall);
        held->node.SetPackedLexeme(held->table.Pack(opening, held->table.Number(opening.text.View())));
    }
    std::u16string units, joined, value;
    const std::uint32_t count = GetNumber(at);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto tokenKind = lextype(GetNumber(at));
        const std::uint32_t text = GetNumber(at);
        units.clear();
        if (text & 1)
            units = table.Units(text >> 2);
        else if (held)
            GetUnits(at, text >> 2, units);
        else
            SkipUnits(at, text >> 2);
        TraceToken token = opening;
        if (!(text & 2)) {
            token.start = GetPos(at);
            token.stop = GetPos(at);
        }
        if (!held) continue;
        joined += units;
        token.kind = tokenKind;
        held->node.produced.tokens.push_back(held->table.Pack(token, held->table.Number(units)));
    }
    GetValue(at, joined, held ? &value : nullptr);
    if (held) held->node.retVal = held->table.KeepOnce(std::u16string_view(value));
    if (kind != kProcSubstWithCall) return;
    TraceToken call = opening;
    call.kind = lextype(GetNumber(at));
    const std::uint32_t text = GetNumber(at);
    if (!(text & 1)) {
        call.start = GetPos(at);
        call.stop = GetPos(at);
    }
    GetValue(at, value, held ? &units : nullptr);
    if (!held) return;
    MacroTreeNode& node = *held->node.children[0];
    node.SetPackedLexeme(held->table.Pack(call, held->table.Number(table.Units(text >> 1))));
    node.retVal = held->table.KeepOnce(std::u16string_view(units));
}
}  // namespace

void HeldReplacement::Reset(int kind, bool withCall) {
    table.clear();
    node.kind = kind;
    node.produced.tokens.clear();
    node.retVal = TraceText();
    if (!withCall) return node.children.clear();
    if (node.children.empty()) node.children.push_back(std::make_unique<MacroTreeNode>(&table));
    MacroTreeNode& call = *node.children[0];
    call.kind = MacroTreeNode::mkProcCall;
    call.parent = &node;
    call.retVal = TraceText();
}

const std::uint8_t* TraceLexemes::EntryAt(Cursor& cursor) const {
    if (cursor.offset == Used(cursor.block)) {
        ++cursor.block;
        cursor.offset = 0;
    }
    return blocks_[cursor.block].bytes + cursor.offset;
}

bool TraceLexemes::AtReplacement(Cursor& cursor) const {
    return cursor.index < size_ && (*EntryAt(cursor) & kKindBits) == kReplacement;
}

template <class Take>
std::size_t TraceLexemes::ForPlain(const TraceTable& table, Cursor& cursor, std::size_t count, Take take) const {
    std::size_t n = 0;
    while (n < count && cursor.index < size_) {
        // The tokens up to the block's end, without a look at the block each.
        const std::uint8_t* const begin = EntryAt(cursor);
        const std::uint8_t* const end = blocks_[cursor.block].bytes + Used(cursor.block);
        const std::uint8_t* at = begin;
        // The cursor's fields in locals: the bytes `take` writes may alias
        // them, which would have them stored and read again every token.
        const std::size_t first = cursor.index;
        const std::size_t stop = first + std::min(count - n, size_ - first);
        std::size_t index = first;
        TracePos last = cursor.last;
        for (; index != stop && at != end && (*at & kKindBits) != kReplacement; ++index) {
            if (index % kRestart == 0) last = TracePos();
            const LooseToken token = GetLoose(table, at, last);
            take(lextype(token.kind), token.start, token.stop);
        }
        n += index - first;
        cursor.index = index;
        cursor.last = last;
        cursor.offset += std::size_t(at - begin);
        if (at != end) break;  // a replacement, or as many as asked for
    }
    return n;
}

TraceEntry TraceLexemes::Read(const TraceTable& table, Cursor& cursor, HeldReplacement* held) const {
    if (cursor.index % kRestart == 0) cursor.last = TracePos();
    const std::uint8_t* const begin = EntryAt(cursor);
    const std::uint8_t* at = begin;
    TraceEntry entry;
    if ((*at & kKindBits) == kReplacement) {
        const int kind = *at++ >> 6;
        entry.kind = kind == kProcSubstWithCall ? MacroTreeNode::mkProcSubst : kind;
        entry.lexeme = GetToken(table, at, cursor.last);
        GetReplacementBody(table, at, kind, entry.lexeme, held);
        if (held) entry.node = &held->node;
    } else {
        entry.kind = MacroTreeNode::mkLexem;
        entry.lexeme = GetToken(table, at, cursor.last);
    }
    cursor.offset += std::size_t(at - begin);
    ++cursor.index;
    return entry;
}

// ---------------------------------------------------------------- the top level

MacroTreeInfo::TopLevel::Iterator::Iterator(const MacroTreeInfo* trace, std::size_t lexeme, std::size_t node, bool seek)
    : trace_(trace), lexeme_(lexeme), node_(node) {
    if (!seek) return;
    cursor_ = trace_->lexemes_.At(trace_->table_, lexeme_);
    ReadLexeme();
}

void MacroTreeInfo::TopLevel::Iterator::ReadLexeme() {
    const TraceLexemes& lexemes = trace_->lexemes_;
    if (lexeme_ >= lexemes.size()) return;
    // The node read last is reused unless an entry handed out still holds it.
    std::shared_ptr<HeldReplacement> held = entry_.held ? std::move(entry_.held) : std::move(spare_);
    entry_ = TraceEntry();
    if (!lexemes.AtReplacement(cursor_)) {
        spare_ = std::move(held);
        entry_ = lexemes.Read(trace_->table_, cursor_);
        return;
    }
    if (!held || held.use_count() > 1) held = std::make_shared<HeldReplacement>();
    entry_ = lexemes.Read(trace_->table_, cursor_, held.get());
    entry_.held = std::move(held);
}

bool MacroTreeInfo::TopLevel::Iterator::AtNode() const {
    const auto& nodes = trace_->topNodes_;
    return node_ < nodes.size() && nodes[node_].at == lexeme_ + node_;
}

TraceEntry MacroTreeInfo::TopLevel::Iterator::operator*() const {
    if (AtNode()) {
        MacroTreeNode* node = trace_->topNodes_[node_].node.get();
        return TraceEntry{node->kind, node->Lexeme(), node, nullptr};
    }
    return entry_;
}

MacroTreeInfo::TopLevel::Iterator& MacroTreeInfo::TopLevel::Iterator::operator++() {
    if (AtNode()) {
        ++node_;
    } else {
        ++lexeme_;
        ReadLexeme();
    }
    return *this;
}

TraceEntry MacroTreeInfo::TopLevel::operator[](std::size_t i) const {
    const auto& nodes = trace_->topNodes_;
    const auto after = std::lower_bound(nodes.begin(), nodes.end(), i,
                                        [](const TopNode& node, std::size_t at) { return node.at < at; });
    const auto nodesBefore = std::size_t(after - nodes.begin());
    return *Iterator(trace_, i - nodesBefore, nodesBefore);
}

// ---------------------------------------------------------------- MacroTreeInfo

std::unique_ptr<MacroTreeNode> MacroTreeInfo::NewNode(int kind, const lex& token) {
    return std::make_unique<MacroTreeNode>(kind, token, &table_);
}

void MacroTreeInfo::AddTop(std::unique_ptr<MacroTreeNode> node) {
    topNodes_.push_back(TopNode{Top().size(), std::move(node)});
}

MacroTreeNode* MacroTreeInfo::Attach(std::unique_ptr<MacroTreeNode> node) {
    MacroTreeNode* raw = node.get();
    if (MacroTreeNode* parent = Current()) {
        raw->parent = parent;
        parent->children.push_back(std::move(node));
    } else {
        AddTop(std::move(node));
    }
    return raw;
}

void MacroTreeInfo::Start(int kind, const lex& token) {
    if (!recording) return;
    // A pending procedure replacement may hold its one call and stay pending.
    const bool callOfPending = pendingOpen_ && !pending_.hasCall && open.size() == 1 &&
                               open.front()->kind == MacroTreeNode::mkProcSubst && kind == MacroTreeNode::mkProcCall;
    if (pendingOpen_ && !callOfPending) KeepPendingInNode();
    MacroTreeNode* node = Attach(NewNode(kind, token));
    if (callOfPending) {
        pending_.hasCall = pending_.callOpen = true;
        pending_.hasCallRetVal = false;
    } else if (open.empty() && MayBeLoose(kind)) {
        pendingOpen_ = true;
        pending_.count = 0;
        pending_.hasRetVal = pending_.hasCall = pending_.callOpen = false;
    }
    open.push_back(node);
}

bool MacroTreeInfo::MayBeLoose(int kind) {
    return kind == MacroTreeNode::mkProcSubst || kind == MacroTreeNode::mkProcCall || kind == MacroTreeNode::mkVarSubst;
}

void MacroTreeInfo::KeepPendingInNode() {
    pendingOpen_ = false;
    MacroTreeNode* node = open.front();
    node->produced.tokens.reserve(pending_.count);
    for (std::size_t i = 0; i < pending_.count; ++i) node->produced.tokens.push_back(table_.Pack(pending_.tokens[i]));
    if (pending_.hasRetVal) node->retVal = table_.KeepOnce(pending_.retVal);
    if (pending_.hasCall && pending_.hasCallRetVal) node->children[0]->retVal = table_.KeepOnce(pending_.callRetVal);
}

bool MacroTreeInfo::MovePendingToStream() {
    const MacroTreeNode* node = open.front();
    // A *PROCESS line recorded meanwhile came after it among the top-level nodes.
    if (topNodes_.empty() || topNodes_.back().node.get() != node) return false;
    const std::u16string_view value = pending_.hasRetVal ? pending_.retVal.view() : std::u16string_view();
    const std::u16string_view callValue = pending_.hasCallRetVal ? pending_.callRetVal.view() : std::u16string_view();
    if (!lexemes_.AppendReplacement(table_, *node, pending_.tokens.data(), pending_.count, value, callValue))
        return false;
    pendingOpen_ = false;
    topNodes_.pop_back();  // its place is the stream entry's
    return true;
}

void MacroTreeInfo::End() {
    if (!recording) return;
    if (open.empty()) {
        if (!DoDebug()) _Zv_ASSERT(kAssertPath, 176);
        return;
    }
    if (pendingOpen_ && pending_.callOpen) {
        pending_.callOpen = false;  // the replacement stays pending
        open.pop_back();
        return;
    }
    if (pendingOpen_ && MovePendingToStream()) {
        open.pop_back();
        return;
    }
    if (pendingOpen_) KeepPendingInNode();
    // A closed node gets no more tokens: the list keeps no growth room (an
    // include's tokens would otherwise carry up to half again as much).
    open.back()->produced.tokens.shrink_to_fit();
    open.pop_back();
}

void MacroTreeInfo::AddToInnermost(const lex& token) {
    // A replacement that produces more than a few tokens stays a node.
    constexpr std::size_t kMaxLooseTokens = 8;
    if (pendingOpen_ && (pending_.callOpen || pending_.count == kMaxLooseTokens)) KeepPendingInNode();
    if (!pendingOpen_) return open.back()->produced.tokens.push_back(table_.Pack(token));
    // Slots are assigned, not made anew: their texts keep their room.
    if (pending_.count < pending_.tokens.size())
        pending_.tokens[pending_.count] = token;
    else
        pending_.tokens.push_back(token);
    ++pending_.count;
}

void MacroTreeInfo::AddRetVal(const String& text) {
    if (!recording) return;
    if (pendingOpen_ && pending_.callOpen) {
        pending_.callRetVal = text;
        pending_.hasCallRetVal = true;
    } else if (pendingOpen_) {
        pending_.retVal = text;
        pending_.hasRetVal = true;
    } else if (MacroTreeNode* node = Current()) {
        node->retVal = table_.KeepOnce(text);
    } else if (!DoDebug()) {
        _Zv_ASSERT(kAssertPath, 106);
    }
}

void MacroTreeInfo::AddMacroStmt(const lex& token) {
    if (!recording) return;
    const Pos& a = token.start;
    const Pos& b = token.stop;
    const StatementPlace place{std::uint32_t(a.file), a.coord.line, a.coord.column,
                               std::uint32_t(b.file), b.coord.line, b.coord.column};
    if (!statementPlaces_.insert(place).second) return;
    // A statement nested in a pending replacement: it stays a node.
    if (pendingOpen_) KeepPendingInNode();
    Attach(NewNode(MacroTreeNode::mkMacroStmt, token));
}

std::size_t MacroTreeInfo::StatementPlaceHash::operator()(const StatementPlace& place) const {
    std::size_t hash = 0;
    for (std::uint32_t part : place) hash = hash * 0x9E3779B97F4A7C15ull + part;
    return hash;
}

void MacroTreeInfo::AddProcess(unsigned line, int file, const String& text) {
    const Pos at(file, Coord(0, line, 1, 0));
    AddTop(NewNode(MacroTreeNode::mkProcess, lex(ltString, text, at, at)));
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
    for (const TraceEntry& entry : Top()) {
        if (entry.node)
            entry.node->Dump(out, 0);
        else
            MacroTreeNode::DumpLexeme(out, entry.lexeme);
    }
    out.Close();
}

namespace {
// What a top-level lexeme entry stands for: a childless lexeme node.
bool IsPlainLexeme(const MacroTreeNode& node) {
    return node.kind == MacroTreeNode::mkLexem && node.produced.empty() && node.children.empty() &&
           node.retVal.isEmpty();
}
}  // namespace

// What the top level's iterator gives, without its entries' copies: most of a
// saved model's trace is plain tokens of the stream, each written as read.
void MacroTreeInfo::StoreTop(ObjectStore& store) {
    TraceLexemes::Cursor cursor = lexemes_.At(table_, 0);
    HeldReplacement held;  // a replacement of the stream, read into it one after another
    const bool compact = StoringCompact(store);
    std::size_t node = 0;
    for (std::size_t lexeme = 0; lexeme < lexemes_.size() || node < topNodes_.size();) {
        // The stream's entries before the next node kept aside.
        const std::size_t streamEnd =
            node < topNodes_.size() ? std::min(topNodes_[node].at - node, lexemes_.size()) : lexemes_.size();
        if (lexeme >= streamEnd && node < topNodes_.size()) {
            topNodes_[node++].node->Serialize(store, kMaxTraceDepth);
        } else if (lexemes_.AtReplacement(cursor)) {
            lexemes_.Read(table_, cursor, &held);
            held.node.Serialize(store, kMaxTraceDepth);
            ++lexeme;
        } else if (compact) {
            lexeme += StorePlainRun(store, cursor, streamEnd - lexeme);
        } else {
            MacroTreeNode::StoreLexeme(store, lexemes_.Read(table_, cursor).lexeme);
            ++lexeme;
        }
    }
}

namespace {
// A position as PositionNumbers gives it, written straight at `at`.
// The file and the line in one word: one comparison a position, not two.
inline std::uint64_t FileAndLine(const TracePos& pos) {
    static_assert(offsetof(TracePos, line) == offsetof(TracePos, file) + 4);
    std::uint64_t word;
    std::memcpy(&word, &pos.file, sizeof word);
    return word;
}

inline std::uint8_t* PutPositionNumbers(std::uint8_t* at, const TracePos& pos, const TracePos& last) {
    const bool sameLine = FileAndLine(pos) == FileAndLine(last);
    if (sameLine) {  // most: no file or line difference
        at[0] = 0;
        at[1] = 0;
        return ObjectStore::PutCompact(at + 2, std::int32_t(pos.column - last.column));
    }
    at = ObjectStore::PutCompact(at, std::int32_t(std::uint32_t(pos.file) - std::uint32_t(last.file)));
    at = ObjectStore::PutCompact(at, std::int32_t(pos.line - last.line));
    return ObjectStore::PutCompact(at, std::int32_t(pos.column));
}
}  // namespace

// A run of loose tokens, each written as it is read with the numbers
// LexemeNumbers gives: most of a saved model's trace.
std::size_t MacroTreeInfo::StorePlainRun(ObjectStore& store, TraceLexemes::Cursor& cursor, std::size_t count) const {
    constexpr std::size_t kRun = 64;
    constexpr std::size_t kMaxNumberBytes = 5;  // a 32-bit number's
    const std::size_t run = std::min(count, kRun);
    std::uint8_t* out = store.CompactRoom(run * kLexemeNumbers * kMaxNumberBytes);
    TracePos last = lastPosition;  // a thread's own, so read once a run
    const std::size_t n =
        lexemes_.ForPlain(table_, cursor, run, [&](lextype kind, const TracePos& start, const TracePos& stop) {
            out = ObjectStore::PutCompact(out, std::int32_t(MacroTreeNode::mkLexem));
            out = ObjectStore::PutCompact(out, std::int32_t(kind));
            out = PutPositionNumbers(out, start, last);
            out = PutPositionNumbers(out, stop, start);
            out[0] = 0;  // no produced tokens
            out[1] = 0;  // no children
            out += 2;
            last = stop;
        });
    lastPosition = last;
    store.Written(out);
    return n;
}

void MacroTreeInfo::Serialize(ObjectStore& store) {
    lastPosition = TracePos();
    if (store.IsStoring()) {
        StreamCount(store, Top().size(), kMinNodeBytes);
        StoreTop(store);
        return;
    }
    if (!store.IsRestoring()) return;
    const int n = StreamCount(store, 0, kMinNodeBytes);
    recording = false;
    open.clear();
    pendingOpen_ = false;
    topNodes_.clear();
    lexemes_.clear();
    std::vector<lex> produced;
    for (int i = 0; i < n; ++i) {
        auto node = std::make_unique<MacroTreeNode>(&table_);
        node->Serialize(store, kMaxTraceDepth);
        if (IsPlainLexeme(*node)) {
            lexemes_.Append(node->Lexeme().kind, 0, 0, node->Lexeme().start, node->Lexeme().stop);
            continue;
        }
        if (MayBeLoose(node->kind)) {
            produced.clear();
            for (const lex& token : node->produced) produced.push_back(token);
            if (lexemes_.AppendReplacement(table_, *node, produced.data(), produced.size(), {}, {})) continue;
        }
        AddTop(std::move(node));
    }
}
