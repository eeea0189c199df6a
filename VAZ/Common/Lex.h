#pragma once
// Tokens and positions shared by the lexers, the parser, the preprocessor and
// regeneration:
//  - Coord / Pos: a one-based source position as the lexers count;
//  - lex: one token (kind, text, extent, id);
//  - KeyLex: the persistent record of a keyword token's extent inside a node;
//  - AbsLexer: the token source interface, with Skip / SkipToEnd for recovery;
//  - VAZ::array: a fixed array with a shared count (the kind sets of Skip).
//
// Positions cross into the base library as the packed, zero-based
// FileCoordinate: Pos::ToFC and Pos(const FileCoordinate&) are inverses.
#include "VAZ/Common/Export.h"
#include "VAZ/Common/List.h"
#include "baselib/Check.h"
#include "baselib/FileCoordinate.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

// ---------------------------------------------------------------------------
// Token kinds. The lexers own the full list; the values below are the ones the
// module's code tests by number.
enum lextype : int {
    ltPointer = 0,        // "->"
    ltHandle = 1,         // "=>"
    ltPower = 2,          // "**"
    ltStar = 3,           // "*"
    ltSlash = 4,          // "/"
    ltPlus = 5,           // "+"
    ltMinus = 6,          // "-"
    ltConcat = 7,         // two OR signs
    ltLess = 8,
    ltNotLess = 9,
    ltLessEqual = 10,
    ltEqual = 11,
    ltNotEqual = 12,
    ltGreaterEqual = 13,
    ltGreater = 14,
    ltNotGreater = 15,
    ltAnd = 16,           // "&"
    ltOr = 17,            // one OR sign
    ltIdent = 18,         // identifier or keyword
    ltString = 19,        // character string constant
    ltNumber = 20,        // bare digit string
    ltGraphic = 21,
    ltRadixString = 22,
    ltWideString = 23,
    ltDecFixed = 24,
    ltDecFloat = 25,
    ltBinFixed = 26,
    ltBinFloat = 27,
    ltDecFixedImag = 28,
    ltDecFloatImag = 29,
    ltBinFixedImag = 30,
    ltBinFloatImag = 31,
    ltComment = 32,
    ltBlank = 33,
    ltDot = 34,           // "."
    ltLParen = 35,        // "("
    ltRParen = 36,        // ")"
    ltComma = 37,         // ","
    ltPercent = 39,       // "%"
    ltSemicolon = 40,     // ";"
    ltColon = 41,         // ":"
    ltNot = 42,           // NOT sign alone
    ltQuestion = 43,      // "?"
    ltExecStatement = 44, // a whole EXEC statement, collected by the gate for the EXEC fiber
    ltEndOfStream = 45,   // end of the stream handed between the preprocessor's threads
    ltExecStart = 46,     // the embedded text of an EXEC statement (after the language word)
    ltHostStart = 47,     // start of a host-variable reference inside an EXEC statement
    ltHostEnd = 48,       // end of a host-variable reference
    ltEOF = 49,           // end of input ("EOF" when made at end of input)
    ltPreludeStart = 50,
    ltPreludeEnd = 51,
    ltAutoIncludeStart = 52,
    ltAutoIncludeEnd = 53,
};

// ---------------------------------------------------------------------------
struct VAZ_API Coord {
    std::int32_t offset = 0;     // where the macro source buffer continues (not read here)
    std::uint32_t line = 0;      // one-based
    std::uint32_t column = 0;    // one-based
    std::uint32_t margin = 0;    // second column (equal to column when built from a FileCoordinate)

    Coord() = default;
    Coord(long offset, unsigned line, unsigned column, unsigned margin)
        : offset(std::int32_t(offset)), line(line), column(column), margin(margin) {}

    // Only line and column take part.
    friend bool operator==(const Coord& a, const Coord& b) {
        return a.line == b.line && a.column == b.column;
    }
};

class VAZ_API Pos {
public:
    int file = -1;  // one-based; -1 for no position
    Coord coord;

    Pos() = default;
    Pos(int file, const Coord& coord) : file(file), coord(coord) {}
    // The inverse of ToFC: file, line and column each one more.
    Pos(const FileCoordinate& fc);

    int Filenum() const { return file; }
    unsigned Line() const { return coord.line; }
    unsigned Column() const { return coord.column; }
    // The name of this file's entry in the base library's file table.
    String Filename() const;

    // Zero-based packed form: file, line and column each one less.
    FileCoordinate ToFC() const { return FileCoordinate(file - 1, int(coord.line) - 1, int(coord.column) - 1); }
    // File one less, but line and column as they stand (one-based); used
    // where the callers keep their own convention (message positions of
    // ErrDescr). Only ToFC is the inverse of Pos(const FileCoordinate&).
    operator FileCoordinate() const;
};

// ---------------------------------------------------------------------------
class VAZ_API lex {
public:
    lextype kind = lextype(0);
    String text;
    Pos start;
    Pos stop;
    bool expanded = false;   // produced by macro expansion
    int id = 0;
    bool lineBreak = false;  // a blank run that ends at a line change (set by the macro scanner)

    lex() = default;
    explicit lex(lextype k) : kind(k), id(-1) {}
    lex(lextype k, const Pos& start, const Pos& stop) : kind(k), start(start), stop(stop), id(-1) {}
    lex(lextype k, const String& text, const Pos& start, const Pos& stop)
        : kind(k), text(text), start(start), stop(stop), id(-1) {}
    lex(lextype k, String&& text, const Pos& start, const Pos& stop)
        : kind(k), text(std::move(text)), start(start), stop(stop), id(-1) {}

    // Copies copy all seven members; moves leave the source's text empty.
    lex(const lex&) = default;
    lex(lex&&) noexcept = default;
    lex& operator=(const lex&) = default;
    lex& operator=(lex&&) noexcept = default;

    void SetID(int i) { id = i; }
    int GetID() const { return id; }
    bool Expanded() const { return expanded; }

    // Makes the token empty: stop becomes start with the column one less.
    void MakeFictive();
    // Same file and line, and the start column is the stop column + 1.
    bool IsFictive() const;

    // "Coords:(f,l,c)-(f,l,c),Repr:text,Id:n" with zero-based coordinates.
    String ToString() const;
};

// ---------------------------------------------------------------------------
// A keyword mark: the extent and token id of a keyword inside a node. A plain
// value of 16 bytes without a virtual table, since every node holds several;
// `store << key` streams it in place (ObjectStore::Embed) as nine 32-bit
// integers: start file, line, column, stop file, line, column, id, present,
// changed.
//
// In memory the stop shares one word with the two flags. A stop in the
// start's file, on the start's line or at most kMaxLineSpan lines below it,
// keeps its column and line distance there (every keyword the parser marks);
// any other stop (another file, a line above the start or far below it, as a
// restored tree may hold) is kept once in a process-wide table and the word
// holds its index. Each stop has one form only, so marks with equal fields
// have equal words and `==` compares the words.
class VAZ_API KeyLex {
public:
    KeyLex() = default;
    KeyLex(const FileCoordinate& start, const FileCoordinate& stop, int id)
        : start_(start), id_(id), word_(kPresent | PackStop(start, stop)) {}

    const FileCoordinate& Start() const { return start_; }
    const FileCoordinate Stop() const { return (word_ & kFar) ? FarStop(word_ & kPayload) : NearStop(); }
    int Id() const { return id_; }
    bool Present() const { return (word_ & kPresent) != 0; }
    bool Changed() const { return (word_ & kChanged) != 0; }

    // The stop is kept relative to the start: a new start packs it anew.
    void SetStart(const FileCoordinate& start) { SetExtent(start, Stop()); }
    void SetStop(const FileCoordinate& stop) { word_ = (word_ & kFlags) | PackStop(start_, stop); }
    void SetExtent(const FileCoordinate& start, const FileCoordinate& stop) {
        start_ = start;
        SetStop(stop);
    }
    void SetId(int id) { id_ = id; }
    void SetPresent(bool present) { SetFlag(kPresent, present); }
    void SetChanged(bool changed) { SetFlag(kChanged, changed); }

    void Serialize(ObjectStore& store);
    // Storing a compact container: the bytes Serialize writes, at `at` (room
    // for kMaxStoredBytes); the end. Inline: a model writes a mark in nearly
    // every node, most of them keywords absent from their statement (one
    // byte, no extent and no id).
    std::uint8_t* PutCompact(ObjectStore& store, std::uint8_t* at) const {
        // The extent is all zero when the start is and the stop is near at no
        // distance (a far stop is never the zero coordinate after a zero start).
        const bool extent = (start_.Word() | std::uint32_t(start_.Line()) | (word_ & (kFar | kPayload))) != 0;
        *at++ = std::uint8_t((Present() ? kStoredPresent : 0) | (Changed() ? kStoredChanged : 0) |
                             (extent ? kStoredExtent : 0) | (id_ ? kStoredId : 0));
        if (extent) at = store.PutCoordinates(at, start_, Stop());
        return id_ ? ObjectStore::PutCompact(at, id_) : at;
    }
    static constexpr std::size_t kMaxStoredBytes = 1 + 2 * ObjectStore::kMaxCoordinateBytes + ObjectStore::kMaxNumberBytes;
    // Storing a compact container: a mark with no extent and no token id
    // (most are keywords absent from their statement) written inline as
    // its one byte; false when it takes Store's way.
    bool StoreBare(ObjectStore& store) const {
        if ((start_.Word() | std::uint32_t(start_.Line()) | (word_ & (kFar | kPayload)) | std::uint32_t(id_)) != 0)
            return false;
        return store.PutEmbeddedByte(std::uint8_t((Present() ? kStoredPresent : 0) | (Changed() ? kStoredChanged : 0)));
    }
    // Any mark in any store (what `<<` does past StoreBare).
    ObjectStore& Store(ObjectStore& store);

    // Every field alike: the stored form of the two marks is the same.
    friend bool operator==(const KeyLex&, const KeyLex&) = default;

    void Trap(int tokenId) { id_ = tokenId; }
    // Forgets the token: regeneration writes the keyword anew.
    void UnTrap() { id_ = -1; }
    bool IsPatched() const { return id_ == -1; }
    void Touch() { word_ |= kChanged; }

    // "Coords:(f,l,c)-(f,l,c),id:n,present:0|1,changed:0|1" as stored.
    String ToString() const;

    // The farthest line distance of a stop kept in the mark itself.
    static constexpr std::uint32_t kMaxLineSpan = ((1u << 29) - 1) >> FileCoordinate::kColumnBits;

private:
    friend class PackedKey;  // packs a mark from these fields

    // The compact form's first number: which parts differ from an empty
    // mark (the extent as two positions and the id follow when they do).
    static constexpr unsigned kStoredPresent = 1, kStoredChanged = 2, kStoredExtent = 4, kStoredId = 8;

    static constexpr std::uint32_t kPresent = 1u << 31;
    static constexpr std::uint32_t kChanged = 1u << 30;
    static constexpr std::uint32_t kFar = 1u << 29;  // the payload is an index into the far stops
    static constexpr std::uint32_t kFlags = kPresent | kChanged;
    static constexpr std::uint32_t kPayload = kFar - 1;
    // A near stop's payload: the line distance, then the column's raw 14 bits.
    static constexpr int kColumnShift = FileCoordinate::kFileBits;
    static constexpr std::uint32_t kColumnMask = (1u << FileCoordinate::kColumnBits) - 1;

    static std::uint32_t PackStop(const FileCoordinate& start, const FileCoordinate& stop) {
        const bool sameFile = ((start.Word() ^ stop.Word()) & FileCoordinate::kFileMask) == 0;
        const std::uint32_t span = std::uint32_t(stop.Line()) - std::uint32_t(start.Line());
        if (sameFile && stop.Line() >= start.Line() && span <= kMaxLineSpan)
            return span << FileCoordinate::kColumnBits | stop.Word() >> kColumnShift;
        return kFar | FarIndex(stop);
    }
    FileCoordinate NearStop() const {
        FileCoordinate stop;
        stop.SetWord((start_.Word() & FileCoordinate::kFileMask) | (word_ & kColumnMask) << kColumnShift);
        stop.SetLine(int(std::uint32_t(start_.Line()) + ((word_ & kPayload) >> FileCoordinate::kColumnBits)));
        return stop;
    }
    void SetFlag(std::uint32_t flag, bool on) { word_ = on ? word_ | flag : word_ & ~flag; }

    // The far stops' table: one index per distinct stop, never released.
    static std::uint32_t FarIndex(const FileCoordinate& stop);
    static FileCoordinate FarStop(std::uint32_t index);

    FileCoordinate start_;
    int id_ = 0;
    std::uint32_t word_ = kChanged;  // present, changed, far, then the stop's payload
};

static_assert(sizeof(KeyLex) == 16, "a keyword mark is two 8-byte words");

inline ObjectStore& operator<<(ObjectStore& store, KeyLex& key) { return key.StoreBare(store) ? store : key.Store(store); }

// A keyword mark in one 8-byte word, for the member that nearly every node of
// a class sets (the token of a name or a constant). The word holds the mark
// itself when it fits: start file below 4096 and line below 2^22, columns
// -1..1022, stop on the start's line at most 126 columns on, id -1..1022 (what
// the parser makes). Otherwise, or once Edit has handed out the mark itself,
// the word points to a KeyLex in the node arena, which then holds the mark.
// Reads and writes as a KeyLex; copies get a mark of their own.
class VAZ_API PackedKey {
public:
    PackedKey() = default;
    explicit PackedKey(const KeyLex& key) { *this = key; }
    PackedKey(const PackedKey& other) { *this = other.Get(); }
    PackedKey& operator=(const PackedKey& other) {
        if (this != &other) *this = other.Get();
        return *this;
    }
    PackedKey& operator=(const KeyLex& key) {
        if (KeyLex* held = Held())
            *held = key;
        else if (const std::uint64_t word = Pack(key))
            word_ = word;
        else
            Hold(key);
        return *this;
    }

    KeyLex Get() const { return Held() ? *Held() : Unpack(word_); }
    operator KeyLex() const { return Get(); }
    // The mark itself, moved out of the word first: for callers that keep or
    // change it through a reference.
    KeyLex& Edit() {
        if (!Held()) Hold(Unpack(word_));
        return *Held();
    }
    // The mark when it is held outside the word, else null.
    KeyLex* Held() const { return (word_ & kPacked) ? nullptr : reinterpret_cast<KeyLex*>(word_); }

    FileCoordinate Start() const { return Get().Start(); }
    FileCoordinate Stop() const { return Get().Stop(); }
    int Id() const { return Get().Id(); }
    bool Present() const { return Held() ? Held()->Present() : (word_ & kPresent) != 0; }
    bool Changed() const { return Held() ? Held()->Changed() : (word_ & kChanged) != 0; }
    bool IsPatched() const { return Id() == -1; }
    String ToString() const { return Get().ToString(); }

    void SetStart(const FileCoordinate& start) { Change([&](KeyLex& k) { k.SetStart(start); }); }
    void SetStop(const FileCoordinate& stop) { Change([&](KeyLex& k) { k.SetStop(stop); }); }
    void SetExtent(const FileCoordinate& start, const FileCoordinate& stop) {
        Change([&](KeyLex& k) { k.SetExtent(start, stop); });
    }
    void SetId(int id) { Change([&](KeyLex& k) { k.SetId(id); }); }
    void SetPresent(bool present) { Change([&](KeyLex& k) { k.SetPresent(present); }); }
    void SetChanged(bool changed) { Change([&](KeyLex& k) { k.SetChanged(changed); }); }
    void Trap(int tokenId) { SetId(tokenId); }
    void UnTrap() { SetId(-1); }
    void Touch() { SetChanged(true); }

    // Stored as the KeyLex it reads as.
    void Serialize(ObjectStore& store);

    friend bool operator==(const PackedKey& a, const PackedKey& b) { return a.Get() == b.Get(); }
    friend bool operator==(const PackedKey& a, const KeyLex& b) { return a.Get() == b; }

private:
    static constexpr std::uint64_t kPacked = 1;
    static constexpr std::uint64_t kPresent = 1u << 1;
    static constexpr std::uint64_t kChanged = 1u << 2;
    static constexpr int kIdShift = 3, kIdBits = 10;
    static constexpr int kFileShift = 13, kFileBits = 12;
    static constexpr int kLineShift = 25, kLineBits = 22;
    static constexpr int kColumnShift = 47, kColumnBits = 10;
    static constexpr int kWidthShift = 57, kWidthBits = 7;
    // What KeyLex() reads as: not present, changed, everything else 0.
    static constexpr std::uint64_t kDefault = kPacked | kChanged | std::uint64_t(1) << kIdShift |
                                              std::uint64_t(1) << kColumnShift | std::uint64_t(1) << kWidthShift;

    static constexpr std::uint64_t Field(std::uint64_t word, int shift, int bits) {
        return (word >> shift) & ((std::uint64_t(1) << bits) - 1);
    }
    // The word of a mark that fits, else 0. Every field is biased to start at
    // 0 and checked against its width, so a packed mark reads back equal.
    // Read from the mark's own fields: a stop on the start's line is a near
    // stop without a line distance, whose column is the payload's low bits.
    static std::uint64_t Pack(const KeyLex& key) {
        constexpr std::uint32_t kLineSpan = KeyLex::kPayload & ~KeyLex::kColumnMask;
        if (key.word_ & (KeyLex::kFar | kLineSpan)) return 0;
        constexpr int kColumnUp = 32 - FileCoordinate::kColumnBits;
        const std::int64_t startColumn = key.start_.Column();
        const std::int64_t stopColumn = std::int32_t(key.word_ << kColumnUp) >> kColumnUp;
        const std::uint64_t id = std::uint64_t(std::int64_t(key.id_) + 1);
        const std::uint64_t file = std::uint64_t(key.start_.File());
        const std::uint64_t line = std::uint64_t(std::int64_t(key.start_.Line()));
        const std::uint64_t column = std::uint64_t(startColumn + 1);
        const std::uint64_t width = std::uint64_t(stopColumn - startColumn + 1);
        if ((id >> kIdBits) | (file >> kFileBits) | (line >> kLineBits) | (column >> kColumnBits) |
            (width >> kWidthBits))
            return 0;
        return kPacked | (key.Present() ? kPresent : 0) | (key.Changed() ? kChanged : 0) | id << kIdShift |
               file << kFileShift | line << kLineShift | column << kColumnShift | width << kWidthShift;
    }
    static KeyLex Unpack(std::uint64_t word) {
        const int column = int(Field(word, kColumnShift, kColumnBits)) - 1;
        const FileCoordinate start(int(Field(word, kFileShift, kFileBits)), int(Field(word, kLineShift, kLineBits)),
                                   column);
        FileCoordinate stop = start;
        stop.SetColumn(column + int(Field(word, kWidthShift, kWidthBits)) - 1);
        KeyLex key(start, stop, int(Field(word, kIdShift, kIdBits)) - 1);
        key.SetPresent((word & kPresent) != 0);
        key.SetChanged((word & kChanged) != 0);
        return key;
    }
    // Moves the mark into the node arena of this word's node.
    void Hold(const KeyLex& key);
    template <class F>
    void Change(F change) {
        if (KeyLex* held = Held()) {
            change(*held);
            return;
        }
        KeyLex key = Unpack(word_);
        change(key);
        *this = key;
    }

    std::uint64_t word_ = kDefault;
};

static_assert(sizeof(PackedKey) == 8, "a packed keyword mark is one word");

inline ObjectStore& operator<<(ObjectStore& store, PackedKey& key) {
    if (!store.IsStoringCompact()) return store.Embed(key);
    KeyLex mark = key.Get();  // the same bytes and nesting as the mark itself
    return store << mark;
}

// A keyword mark as an object of its own, registered as "KeyLex": containers
// that hold one by reference still read. Its body is the mark's nine integers.
class VAZ_API KeyLexRecord : public Persistent {
public:
    static int SerialTag;  // set when the class is registered at load

    KeyLex key;

    KeyLexRecord() = default;
    explicit KeyLexRecord(const KeyLex& key) : key(key) {}

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override { key.Serialize(store); }
};

VAZ_API Persistent* CreateKeyLex(ObjectStore& store);

// ---------------------------------------------------------------------------
class VAZ_API AbsLexer {
public:
    AbsLexer() = default;
    AbsLexer(const AbsLexer&) = default;
    AbsLexer& operator=(const AbsLexer&) = default;
    virtual ~AbsLexer() = default;

    virtual lex Next() = 0;
    // Pushes the token back: the following Next returns it.
    virtual void Unget(lex& token) = 0;
};

// ---------------------------------------------------------------------------
namespace VAZ {

// A fixed array with a shared count: copies share the elements, the last one
// frees them. Index checks report "VAZ\Common\list" line 378.
template <class T>
class array {
public:
    array() = default;
    array(int count, const T* values) { Allocate(count, values); }
    array(std::initializer_list<T> values) { Allocate(int(values.size()), values.begin()); }
    array(const array& o) : count_(o.count_), data_(o.data_), shared_(o.shared_) {
        if (shared_) ++*shared_;
    }
    array(array&& o) noexcept
        : count_(std::exchange(o.count_, 0)), data_(std::exchange(o.data_, nullptr)),
          shared_(std::exchange(o.shared_, nullptr)) {}
    array& operator=(array o) noexcept {
        std::swap(count_, o.count_);
        std::swap(data_, o.data_);
        std::swap(shared_, o.shared_);
        return *this;
    }
    ~array() {
        if (shared_ && --*shared_ == 0) {
            delete[] data_;
            delete shared_;
        }
    }

    int Count() const { return count_; }
    int size() const { return count_; }

    const T& operator[](int i) const {
        if (i < 0 || i >= count_) return OutOfRange();
        return data_[i];
    }
    T& operator[](int i) {
        if (i < 0 || i >= count_) return OutOfRange();
        return data_[i];
    }

    bool Contains(const T& v) const { return std::find(data_, data_ + count_, v) != data_ + count_; }

    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

private:
    void Allocate(int count, const T* values) {
        if (count <= 0) return;
        data_ = new T[std::size_t(count)];
        std::copy(values, values + count, data_);
        count_ = count;
        shared_ = new int(1);
    }
    static T& OutOfRange() {
        detail::CheckFailed("VAZ\\Common\\list", 378);
        return detail::Scratch<T>();
    }

    int count_ = 0;
    T* data_ = nullptr;
    int* shared_ = nullptr;
};

}  // namespace VAZ

// ---------------------------------------------------------------------------
// Error recovery over a token source.
// Reads tokens until one whose kind is in `stopAfter` (consumed) or in
// `stopBefore` or end of input (put back). A kind in both sets counts as in
// `stopBefore`; end of input is never consumed.
VAZ_API void Skip(AbsLexer& lexer, const VAZ::array<lextype>& stopBefore,
                  const VAZ::array<lextype>& stopAfter);
// Skips whole statements (through "%" kind 39) until one begins with "END",
// then through the ";" after it; consumes end of input when no END comes.
VAZ_API void SkipToEnd(AbsLexer& lexer);
