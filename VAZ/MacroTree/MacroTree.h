#pragma once
// The macro trace: what the %-preprocessor did, as a tree. Each procedure or
// variable substitution, procedure call and include is a node whose children
// are what happened while it was open; each node keeps the token that opened
// it and the tokens it produced. A token produced with nothing open is a
// top-level entry of its own, kept packed (most of a program's tokens are).
// *PROCESS lines and preprocessor statements are recorded too.
// Macro-preserving regeneration walks the top-level nodes; the trace is stored
// with the program's text layout.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/Lex.h"
#include "baselib/String.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

class ObjectStore;
class TextFile;

// A text of the trace: the trace keeps each distinct token text once, its
// length and then its units in blocks of its own, and its tokens point at it.
// Null is the empty text.
class VAZ_API TraceText {
public:
    TraceText() = default;
    // `kept` is where the trace keeps the text (see TraceTable).
    explicit TraceText(const char16_t* kept) : kept_(kept) {}

    std::u16string_view View() const {
        if (!kept_) return {};
        std::uint32_t length;
        std::memcpy(&length, kept_, sizeof length);
        return {kept_ + kLengthUnits, length};
    }
    String Get() const { return String(View()); }
    operator String() const { return Get(); }
    bool isEmpty() const { return View().empty(); }
    bool isBlank() const { return Get().isBlank(); }
    // The same text of one trace is kept once: equal texts, equal places.
    const char16_t* Kept() const { return kept_; }
    friend bool operator==(const TraceText& a, const String& b) { return a.View() == b.view(); }
    friend bool operator==(const TraceText& a, const char* utf8) { return a.View() == String(utf8).view(); }

    // The units that hold a kept text's length.
    static constexpr std::size_t kLengthUnits = sizeof(std::uint32_t) / sizeof(char16_t);

private:
    const char16_t* kept_ = nullptr;
};

// A position as the trace keeps it: file, line and column.
struct VAZ_API TracePos {
    std::int32_t file = -1;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    TracePos() = default;
    TracePos(const Pos& p) : file(p.file), line(p.coord.line), column(p.coord.column) {}
    operator Pos() const { return Pos(file, Coord(0, line, column, 0)); }
};

// A token as the trace keeps it: kind, extent and text, without the
// scanner's bookkeeping.
struct VAZ_API TraceToken {
    TraceText text;
    lextype kind = lextype(0);
    TracePos start;
    TracePos stop;

    TraceToken() = default;
    TraceToken(const lex& token, TraceText text) : text(text), kind(token.kind), start(token.start), stop(token.stop) {}
    lex ToLex() const { return lex(kind, text.Get(), start, stop); }
};

// A list that costs one pointer while it is empty (most trace nodes have no
// children and no produced tokens).
template <class T>
class TraceList {
public:
    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    T& operator[](std::size_t i) { return (*items_)[i]; }
    const T* begin() const { return items_ ? items_->data() : nullptr; }
    const T* end() const { return items_ ? items_->data() + items_->size() : nullptr; }
    T* begin() { return items_ ? items_->data() : nullptr; }
    T* end() { return items_ ? items_->data() + items_->size() : nullptr; }
    void push_back(T item) { Items().push_back(std::move(item)); }
    void resize(std::size_t n) { Items().resize(n); }
    void reserve(std::size_t n) { Items().reserve(n); }
    void shrink_to_fit() {
        if (items_) items_->shrink_to_fit();
    }
    void clear() { items_.reset(); }

private:
    std::vector<T>& Items() {
        if (!items_) items_ = std::make_unique<std::vector<T>>();
        return *items_;
    }
    std::unique_ptr<std::vector<T>> items_;
};

// A list of plain items that holds its first item in place: most nodes
// produce one token (a variable replaced by one word), and a list of one
// then costs no heap block.
template <class T>
class InlineFirstList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    InlineFirstList() = default;
    InlineFirstList(const InlineFirstList&) = delete;
    InlineFirstList& operator=(const InlineFirstList&) = delete;
    ~InlineFirstList() { Free(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return OnHeap() ? many_ : &one_; }
    T* data() { return OnHeap() ? many_ : &one_; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    void push_back(const T& item) {
        if (size_ == capacity_) Move(2 * std::size_t(capacity_));
        data()[size_++] = item;
    }
    void reserve(std::size_t n) {
        if (n > capacity_) Move(n);
    }
    // No room beyond the items held.
    void shrink_to_fit() {
        if (OnHeap() && size_ < capacity_) Move(size_);
    }
    void clear() {
        Free();
        size_ = 0;
    }

private:
    bool OnHeap() const { return capacity_ > 1; }
    // The items to a place for `capacity` of them (in place for one at most).
    void Move(std::size_t capacity) {
        if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
        if (capacity <= 1) {
            const T first = size_ ? data()[0] : T{};
            Free();
            one_ = first;
            return;
        }
        T* items = new T[capacity];
        std::memcpy(static_cast<void*>(items), data(), size_ * sizeof(T));
        Free();
        many_ = items;
        capacity_ = std::uint32_t(capacity);
    }
    void Free() {
        if (OnHeap()) delete[] many_;
        capacity_ = 1;
    }

    union {
        T one_{};
        T* many_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;  // 1: the item is held in place
};

// A token as the trace stores it, in 16 bytes: its text by number in the
// trace's text table and its extent packed. An extent that does not fit
// (across files or many lines, wide columns, odd kinds: restored containers
// may hold anything) is kept whole in the table and `line` is its number.
// Files have room for a million includes: a program of 100,000 members packs
// as one of ten does.
struct PackedToken {
    static constexpr std::uint32_t kFileBits = 20, kKindBits = 6, kLinesBits = 6;
    static constexpr std::uint32_t kWide = (1u << kLinesBits) - 1;  // in `lines`

    std::uint32_t text;                 // 0: the empty text
    std::uint32_t line;                 // start line, or the number of the whole extent
    std::uint32_t file : kFileBits;     // the file + 1 (0: none)
    std::uint32_t kind : kKindBits;
    std::uint32_t lines : kLinesBits;   // stop line - start line, or kWide
    std::uint16_t startColumn;
    std::uint16_t stopColumn;
};
static_assert(sizeof(PackedToken) == 16);

// What packed tokens refer to: every distinct text of a trace once (looked up
// by an open-addressing hash, so a repeated spelling costs no allocation) and
// the extents too wide to pack. Texts never move once kept.
class VAZ_API TraceTable {
public:
    TraceTable() = default;
    TraceTable(const TraceTable&) = delete;
    TraceTable& operator=(const TraceTable&) = delete;

    PackedToken Pack(const lex& token) { return PackExtent(KeepText(token.text), token); }
    // A restored token: no text.
    PackedToken Pack(const TraceToken& token) { return PackExtent(0, token); }
    // A token with text number `text`.
    PackedToken Pack(const TraceToken& token, std::uint32_t text) { return PackExtent(text, token); }
    TraceToken Unpack(const PackedToken& token) const;

    // The text's number; a one-unit ASCII text or a short blank run (the
    // indentation of nearly every line) kept before is found without a
    // look-up.
    std::uint32_t KeepText(const String& text) {
        const std::u16string& units = text.u16();
        if (units.size() != 1) {
            if (units.empty()) return 0;
            return units[0] == u' ' && units.size() < std::size(blanks_) ? KeepBlanks(units) : Find(units);
        }
        if (units[0] >= std::size(single_)) return Find(units);
        std::uint32_t& number = single_[units[0]];
        if (number == 0) number = Find(units);
        return number;
    }
    // The text's number, 0 when it is not kept.
    std::uint32_t Lookup(std::u16string_view units) const;
    TraceText Text(std::uint32_t number) const { return number ? TraceText(numbered_[number - 1]) : TraceText(); }
    // A text kept as it is, not looked up: a value returned by a procedure
    // (" 17" for 17) is seldom a token's spelling, and a loop makes a new
    // one at every pass.
    TraceText KeepOnce(const String& text) { return KeepOnce(text.view()); }
    TraceText KeepOnce(std::u16string_view units) { return units.empty() ? TraceText() : TraceText(Keep(units)); }
    // A new number for the text, not looked up (for a table of a few texts
    // read back and dropped soon, as `clear` drops them all).
    std::uint32_t Number(std::u16string_view units) {
        if (units.empty()) return 0;
        numbered_.push_back(Keep(units));
        return std::uint32_t(numbered_.size());
    }
    // Drops every text and extent; the table is as new.
    void clear();
    std::u16string_view Units(std::uint32_t number) const { return Text(number).View(); }
    // Extents kept whole, 40 bytes each instead of none.
    std::size_t WideCount() const { return wide_.size(); }

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t number;  // 0: a free slot
        std::uint64_t head;    // see HeadOf
    };
    PackedToken PackExtent(std::uint32_t text, const lex& token);
    PackedToken PackExtent(std::uint32_t text, const TraceToken& token);
    template <class Token>
    PackedToken PackAny(std::uint32_t text, const Token& token);
    // An extent too wide to pack, kept whole (out of the packing's way).
    template <class Token>
    PackedToken PackWide(std::uint32_t text, const Token& token);
    std::uint32_t Find(std::u16string_view units);
    // KeepText of a text shorter than blanks_ that starts with a blank.
    std::uint32_t KeepBlanks(std::u16string_view units);
    // The slot that holds the text, or the free one where it would go.
    std::size_t SlotOf(std::u16string_view units, std::uint32_t hash, std::uint64_t head) const;
    // Keeps a new text in the free `slot`; out of line, off the look-up's path.
    [[gnu::noinline]] std::uint32_t Add(Slot& slot, std::uint32_t hash, std::uint64_t head, std::u16string_view units);
    // A copy of the units, after their length, in the text blocks.
    const char16_t* Keep(std::u16string_view units);
    void GrowSlots();

    // The texts, one after the other in blocks that never move (a text too
    // long for the blocks gets one of its own): no heap block per text.
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* free_ = nullptr;      // the room left in the last block
    std::size_t room_ = 0;          // in units
    std::size_t blockUnits_ = 0;    // the size of the last block of texts
    std::vector<const char16_t*> numbered_;  // text n is kept at numbered_[n - 1]
    std::vector<Slot> slots_;       // a power of two, at most half full
    std::vector<TraceToken> wide_;  // extents that do not pack, without their text
    std::uint32_t single_[128] = {};  // the numbers of the one-unit ASCII texts, once kept
    std::uint32_t blanks_[64] = {};   // the numbers of the runs of n blanks, once kept
};

// The tokens a node produced; read as tokens (a copy each).
class VAZ_API TraceTokens {
public:
    class Iterator {
    public:
        Iterator(const PackedToken* at, const TraceTable* table) : at_(at), table_(table) {}
        lex operator*() const { return table_->Unpack(*at_).ToLex(); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        const PackedToken* at_;
        const TraceTable* table_;
    };

    explicit TraceTokens(TraceTable* table = nullptr) : table(table) {}

    std::size_t size() const { return tokens.size(); }
    bool empty() const { return tokens.empty(); }
    lex operator[](std::size_t i) const { return Token(i).ToLex(); }
    TraceToken Token(std::size_t i) const { return table->Unpack(tokens[i]); }
    Iterator begin() const { return Iterator(tokens.begin(), table); }
    Iterator end() const { return Iterator(tokens.end(), table); }

    InlineFirstList<PackedToken> tokens;
    TraceTable* table;  // the trace's; set whenever tokens are
};

class VAZ_API MacroTreeNode {
public:
    enum Kind : int {
        mkNone = -1,
        mkProcSubst = 0,  // substitution of a preprocessor procedure
        mkProcCall = 1,   // call of a preprocessor procedure
        mkVarSubst = 2,   // substitution of a preprocessor variable
        mkInclude = 3,    // an include
        mkProduced = 4,   // not made by the preprocessor
        mkLexem = 5,      // a token produced with nothing open
        mkProcess = 6,    // a *PROCESS line
        mkMacroStmt = 7,  // a preprocessor statement
    };

    int kind = mkNone;
    TraceTokens produced;           // tokens produced while this was the innermost open node
    TraceText retVal;               // value returned by a preprocessor procedure
    MacroTreeNode* parent = nullptr;
    TraceList<std::unique_ptr<MacroTreeNode>> children;

    MacroTreeNode() = default;
    // `table` is the trace's, which the node's tokens refer to.
    explicit MacroTreeNode(TraceTable* table) : produced(table) {}
    MacroTreeNode(int kind, const lex& token, TraceTable* table)
        : kind(kind), produced(table), lexeme_(table->Pack(token)) {}

    // The token that opened the node.
    TraceToken Lexeme() const { return produced.table ? produced.table->Unpack(lexeme_) : TraceToken(); }
    // The same, packed in the node's table.
    const PackedToken& PackedLexeme() const { return lexeme_; }
    void SetPackedLexeme(const PackedToken& lexeme) { lexeme_ = lexeme; }

    // Nodes come from a pool of large blocks instead of one heap allocation
    // each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    // A node owns its children: not copied.
    MacroTreeNode(const MacroTreeNode&) = delete;
    MacroTreeNode& operator=(const MacroTreeNode&) = delete;

    // Label, token, produced tokens (blank ones left out) and children at
    // indent + 2, then the return value.
    void Dump(TextFile& out, int indent) const;
    // Kind, token, produced tokens and children; nesting deeper than
    // `depthLeft` rejects a container being read.
    void Serialize(ObjectStore& store, int depthLeft);
    // A token produced with nothing open, as a childless lexeme node would be
    // dumped and stored.
    static void DumpLexeme(TextFile& out, const TraceToken& token);
    static void StoreLexeme(ObjectStore& store, TraceToken token);

private:
    PackedToken lexeme_{};  // packed as the produced tokens are: nodes are many in a long loop
};

// A replacement read back from the loose token stream: a node of its own
// (a procedure replacement with its call as its child) and the table its
// texts are kept in.
struct VAZ_API HeldReplacement {
    TraceTable table;
    MacroTreeNode node{&table};

    // Empty, of `kind`, with an empty call node as its child or none.
    void Reset(int kind, bool withCall);
};

// One entry of the trace's top level: a node, or a token produced with
// nothing open (then `node` is null and `kind` mkLexem). A replacement kept
// in the loose token stream is read back as a node that `held` keeps.
struct TraceEntry {
    int kind = MacroTreeNode::mkNone;
    TraceToken lexeme;
    MacroTreeNode* node = nullptr;
    std::shared_ptr<HeldReplacement> held;
};

// What a replacement at top level produced, while it is open: kept aside,
// not yet packed, so one that ends small goes into the loose token stream.
struct PendingReplacement {
    std::vector<lex> tokens;  // the first `count` are produced; the rest keep their room
    std::size_t count = 0;
    String retVal;
    bool hasRetVal = false;
    // A procedure replacement's call, its one nested node (a node, as every
    // open one is, but its value is kept here).
    bool hasCall = false;
    bool callOpen = false;
    String callRetVal;
    bool hasCallRetVal = false;
};

// The tokens produced with nothing open (most of a program's tokens),
// encoded one after another in blocks that never move. Most tokens start
// just after the one before and end where their text does: such a token
// takes a byte for its kind and one or two for its text's number. Every
// kRestart-th token is encoded against no previous one, so a token is found
// by decoding from the nearest restart. Blocks come from a pool of huge
// pages kept for the process.
// A replacement that ended with nothing nested and a few tokens produced (a
// loop's variable, replaced by its value at every pass) is an entry of the
// stream too: its opening token as a loose one, then its produced tokens and
// its value written out, a few bytes more than its text.
class TraceLexemes {
public:
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    static constexpr std::size_t kRestart = 64;

    // A place in the stream: the token at `index` starts at `offset` of
    // block `block`, and `last` is the stop of the token before it.
    struct Cursor {
        std::size_t index = 0;
        std::size_t block = 0;
        std::size_t offset = 0;
        TracePos last;
    };

    TraceLexemes() = default;
    TraceLexemes(const TraceLexemes&) = delete;
    TraceLexemes& operator=(const TraceLexemes&) = delete;
    VAZ_API ~TraceLexemes();

    std::size_t size() const { return size_; }
    // `length` is the length of text number `text`; the positions are Pos or
    // TracePos (a Pos is read where it stands, made a TracePos only when kept).
    template <class Position>
    void Append(lextype kind, std::uint32_t text, std::size_t length, const Position& start, const Position& stop) {
        // Most tokens: just after the one before, a small kind, a text among
        // the first 128; two bytes, the lead byte being the kind itself.
        // Line and column compared as one word: a column's carry leaves the
        // word as it wraps a 32-bit column.
        const std::uint64_t place = PlaceOf(start);
        const bool next = FileOf(start) == last_.file && place == PlaceOf(last_) + (std::uint64_t(1) << 32);
        const bool textual = FileOf(stop) == FileOf(start) &&
                             PlaceOf(stop) == place + (std::uint64_t(std::uint32_t(length) - 1) << 32);
        if (next && textual && at_ < room_ && size_ % kRestart != 0 && std::uint32_t(kind) < kSmallKinds &&
            text < 0x80) {
            at_[0] = std::uint8_t(kind);
            at_[1] = std::uint8_t(text);
            at_ += 2;
            last_ = TracePos(stop);
            ++size_;
            return;
        }
        AppendAny(kind, text, length, TracePos(start), TracePos(stop));
    }
    // The cursor at token `index` (at most size()); `table` is the one the
    // tokens were appended with.
    Cursor At(const TraceTable& table, std::size_t index) const;
    // The entry at the cursor, which moves to the next one: a token, or a
    // replacement (its kind and opening token; its node is read into `held`
    // when one is given, else passed over).
    TraceEntry Read(const TraceTable& table, Cursor& cursor, HeldReplacement* held = nullptr) const;
    // Whether the entry at the cursor is a replacement.
    bool AtReplacement(Cursor& cursor) const;
    // The loose tokens from the cursor, at most `count`, up to a replacement
    // or the end, each handed to `take` (kind, start, stop) as the cursor
    // moves past it; returns how many. Defined where the model's save uses it.
    template <class Take>
    std::size_t ForPlain(const TraceTable& table, Cursor& cursor, std::size_t count, Take take) const;

    // Appends a replacement `node` of `table` (kind mkProcSubst, mkProcCall
    // or mkVarSubst; a procedure replacement may hold its call, a node with
    // nothing in it) with the tokens it produced, its value and its call's;
    // false, and nothing appended, when it is of another shape or too large
    // to be an entry of the stream.
    VAZ_API bool AppendReplacement(TraceTable& table, const MacroTreeNode& node, const lex* produced,
                                   std::size_t count, std::u16string_view value, std::u16string_view callValue);
    void clear();

private:
    struct Block {
        std::uint8_t* bytes;
        std::size_t used;  // set when the next block is taken
    };
    struct Restart {
        std::uint32_t block;
        std::uint32_t offset;
    };
    static constexpr std::uint32_t kSmallKinds = 0x3E;  // kinds kept in the lead byte
    static std::int32_t FileOf(const TracePos& p) { return p.file; }
    static std::int32_t FileOf(const Pos& p) { return p.file; }
    // The line in the low half, the column in the high half.
    static std::uint64_t PlaceOf(const TracePos& p) { return Word(&p, offsetof(TracePos, line)); }
    static std::uint64_t PlaceOf(const Pos& p) { return Word(&p, offsetof(Pos, coord) + offsetof(Coord, line)); }
    static std::uint64_t Word(const void* p, std::size_t offset) {
        static_assert(std::endian::native == std::endian::little);
        static_assert(offsetof(TracePos, column) == offsetof(TracePos, line) + 4);
        static_assert(offsetof(Coord, column) == offsetof(Coord, line) + 4);
        std::uint64_t word;
        std::memcpy(&word, static_cast<const unsigned char*>(p) + offset, sizeof word);
        return word;
    }
    VAZ_API void AppendAny(lextype kind, std::uint32_t text, std::size_t length, const TracePos& start, const TracePos& stop);
    // Room for an entry of at most `bytes` at `at_` (a new block if needed),
    // and a restart when the entry starts one.
    void StartEntry(std::size_t bytes);
    // The next entry's first byte at the cursor (moving it past a block's end).
    const std::uint8_t* EntryAt(Cursor& cursor) const;
    void NewBlock();
    std::size_t Used(std::size_t block) const;

    std::vector<Block> blocks_;
    std::vector<Restart> restarts_;  // of tokens 0, kRestart, 2 * kRestart, ...
    std::uint8_t* at_ = nullptr;     // where the next token goes in the last block
    std::uint8_t* room_ = nullptr;   // a token starting before this fits its block
    std::size_t size_ = 0;
    TracePos last_;                  // the stop of the last token appended
    std::u16string joined_;          // a replacement's produced texts, compared with its value
};

class VAZ_API MacroTreeInfo {
public:
    // A top-level node and its place among the top-level entries.
    struct TopNode {
        std::size_t at;
        std::unique_ptr<MacroTreeNode> node;
    };

    // The top level in order: nodes and the tokens produced with nothing open
    // between them.
    class VAZ_API TopLevel {
    public:
        class Iterator {
        public:
            // At the entry after `lexeme` tokens and `node` nodes; an end
            // iterator does not `seek` its token.
            Iterator(const MacroTreeInfo* trace, std::size_t lexeme, std::size_t node, bool seek = true);
            TraceEntry operator*() const;
            Iterator& operator++();
            bool operator!=(const Iterator& other) const {
                return lexeme_ != other.lexeme_ || node_ != other.node_;
            }

        private:
            bool AtNode() const;
            void ReadLexeme();
            const MacroTreeInfo* trace_;
            std::size_t lexeme_;  // entries before this one that are tokens
            std::size_t node_;    // and that are nodes
            TraceLexemes::Cursor cursor_;  // at the entry after `entry_`
            TraceEntry entry_;             // stream entry number `lexeme_`, once read
            std::shared_ptr<HeldReplacement> spare_;  // a replacement's node read before, for reuse
        };

        explicit TopLevel(const MacroTreeInfo* trace) : trace_(trace) {}
        std::size_t size() const { return trace_->lexemes_.size() + trace_->topNodes_.size(); }
        bool empty() const { return size() == 0; }
        Iterator begin() const { return Iterator(trace_, 0, 0); }
        Iterator end() const { return Iterator(trace_, trace_->lexemes_.size(), trace_->topNodes_.size(), false); }
        TraceEntry front() const { return *begin(); }
        // Looks the place up among the nodes: for tests and tools, not walks.
        TraceEntry operator[](std::size_t i) const;

    private:
        const MacroTreeInfo* trace_;
    };

    // Set by the preprocessor from the StoreMacroTree setting; while false only
    // *PROCESS lines are recorded.
    bool recording = false;

    MacroTreeInfo() = default;
    MacroTreeInfo(const MacroTreeInfo&) = delete;
    MacroTreeInfo& operator=(const MacroTreeInfo&) = delete;

    TopLevel Top() const { return TopLevel(this); }

    void StartProcSubst(const lex& token) { Start(MacroTreeNode::mkProcSubst, token); }
    void StartProcCall(const lex& token) { Start(MacroTreeNode::mkProcCall, token); }
    void StartVarSubst(const lex& token) { Start(MacroTreeNode::mkVarSubst, token); }
    void StartInclude(const lex& token) { Start(MacroTreeNode::mkInclude, token); }
    // Each End closes the innermost open node; the preprocessor pairs them.
    void EndProcSubst() { End(); }
    void EndProcCall() { End(); }
    void EndVarSubst() { End(); }
    void EndInclude() { End(); }

    // Appends the token to the innermost open node, or adds a lexeme entry at
    // top level when nothing is open.
    // Inline: called for every token, most of them produced with nothing open.
    [[gnu::always_inline]] void AddProduced(const lex& token) {
        if (!recording) return;
        if (!open.empty()) return AddToInnermost(token);
        lexemes_.Append(token.kind, table_.KeepText(token.text), std::size_t(token.text.len()), token.start, token.stop);
    }
    // The innermost open node's return value (reported when nothing is open).
    void AddRetVal(const String& text);
    // A statement node under the innermost open node (top level when none);
    // a statement run again at the same place (a loop pass, a jump back) is
    // recorded the first time only.
    void AddMacroStmt(const lex& token);
    // Always records, whatever `recording` says: a top-level node holding a
    // string token of the line's text at (file, line, column 1).
    void AddProcess(unsigned line, int file, const String& text);

    // Open substitutions and calls (open includes do not count).
    unsigned SubstLvl() const;
    // The innermost open node, or null.
    MacroTreeNode* Current() const { return open.empty() ? nullptr : open.back(); }

    // Writes "dump._MacroTree.txt" in the project folder while recording and
    // while the DumpMacroTree setting is on.
    void Dump() const;
    // The top-level entries; restoring appends them (recording off, nothing open).
    void Serialize(ObjectStore& store);

private:
    // Storing: the top-level entries in order, read where they lie.
    void StoreTop(ObjectStore& store);
    // Compact storing: the loose tokens from `cursor` on, at most `count`,
    // up to the first replacement; the number written.
    std::size_t StorePlainRun(ObjectStore& store, TraceLexemes::Cursor& cursor, std::size_t count) const;
    void Start(int kind, const lex& token);
    void End();
    void AddToInnermost(const lex& token);
    // Whether a node of `kind` opened at top level is kept aside until it ends.
    static bool MayBeLoose(int kind);
    // Gives the pending replacement's tokens and value to its node.
    void KeepPendingInNode();
    // The pending replacement, ending, into the loose token stream if it fits.
    bool MovePendingToStream();
    // Adds the node under the innermost open node, or at top level.
    MacroTreeNode* Attach(std::unique_ptr<MacroTreeNode> node);
    void AddTop(std::unique_ptr<MacroTreeNode> node);
    std::unique_ptr<MacroTreeNode> NewNode(int kind, const lex& token);

    TraceTable table_;                // declared first: nodes and tokens refer to it
    TraceLexemes lexemes_;            // the tokens produced with nothing open
    std::vector<TopNode> topNodes_;   // `at` ascending
    std::vector<MacroTreeNode*> open;  // innermost on top
    // Set while open holds one top-level replacement whose tokens and value
    // are kept in `pending_` (see PendingReplacement).
    bool pendingOpen_ = false;
    PendingReplacement pending_;
    // Start and stop (file, line, column) of each statement recorded.
    using StatementPlace = std::array<std::uint32_t, 6>;
    struct StatementPlaceHash {
        std::size_t operator()(const StatementPlace& place) const;
    };
    std::unordered_set<StatementPlace, StatementPlaceHash> statementPlaces_;
};
