/*
 * Implements source positions, tokens, keyword marks with their storage, and token skipping for
 * error recovery. A mark's stop that does not fit its own word goes to a process-wide table
 * guarded by a mutex, and the mark refers to it by index. Marks are stored as nine integers or in
 * a compact form that names the parts present, and both are read in the order of writing.
 */
#include "VAZ/Common/Lex.h"

#include "baselib/FileTable.h"
#include "baselib/Format.h"
#include "baselib/NodeArena.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------- Pos

Pos::Pos(const FileCoordinate& fc)
    : file(fc.File() + 1),
      coord(0, unsigned(fc.Line() + 1), unsigned(fc.Column() + 1), unsigned(fc.Column() + 1)) {}

// File numbers here are one above the file table's index, so file 1 names entry 0.
String Pos::Filename() const {
    // The file table reports an index outside its range and gives a blank entry.
    return String((*FileTable)[file - 1].GetName());
}

Pos::operator FileCoordinate() const { return FileCoordinate(file - 1, int(coord.line), int(coord.column)); }

// ---------------------------------------------------------------- lex

void lex::MakeFictive() {
    stop = start;
    // The stop lies one column before the start, so the token covers no text: start column 10
    // gives stop column 9, which IsFictive recognises by 10 == 9 + 1.
    stop.coord.column = start.coord.column - 1;
}

bool lex::IsFictive() const {
    return start.file == stop.file && start.coord.line == stop.coord.line &&
           start.coord.column == stop.coord.column + 1;
}

String lex::ToString() const {
    const FileCoordinate a = start.ToFC();
    const FileCoordinate b = stop.ToFC();
    return Format("Coords:(%d,%u,%u)-(%d,%u,%u),Repr:%s,Id:%d", a.File(), unsigned(a.Line()),
                  unsigned(a.Column()), b.File(), unsigned(b.Line()), unsigned(b.Column()), text, id);
}

// ---------------------------------------------------------------- KeyLex

int KeyLexRecord::SerialTag = 0;

namespace {
// Three words each for the start and the stop, then the id, the present flag and the changed flag.
constexpr int kKeyLexWords = 9;

void CoordinateToWords(const FileCoordinate& fc, int* words) {
    words[0] = fc.File();
    words[1] = fc.Line();
    words[2] = fc.Column();
}

FileCoordinate WordsToCoordinate(const int* words) { return FileCoordinate(words[0], words[1], words[2]); }

// Stops a mark cannot keep in its own word. Each distinct stop gets one index
// for the life of the process, so marks with the same stop hold the same word;
// the parser makes none, only marks built or restored with unusual extents do.
class FarStops {
public:
    std::uint32_t IndexOf(const FileCoordinate& stop, std::uint32_t limit) {
        const std::uint64_t key = std::uint64_t(stop.Word()) << 32 | std::uint32_t(stop.Line());
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = index_.find(key); found != index_.end()) return found->second;
        // The index about to be given equals the current size, so limit itself is still allowed.
        // The test runs before either container changes.
        if (stops_.size() > limit) throw std::length_error("too many distinct keyword stops");
        const auto index = std::uint32_t(stops_.size());
        stops_.push_back(stop);
        index_.emplace(key, index);
        return index;
    }
    FileCoordinate At(std::uint32_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returned by value: a push_back from another thread may move the vector's elements once
        // the lock is gone.
        return stops_[index];
    }

private:
    std::mutex mutex_;
    std::vector<FileCoordinate> stops_;
    std::unordered_map<std::uint64_t, std::uint32_t> index_;
};

// Never destroyed: marks in static objects may be read while the process ends.
FarStops& TheFarStops() {
    static FarStops* const stops = new FarStops;
    return *stops;
}
}  // namespace

std::uint32_t KeyLex::FarIndex(const FileCoordinate& stop) { return TheFarStops().IndexOf(stop, kPayload); }

FileCoordinate KeyLex::FarStop(std::uint32_t index) { return TheFarStops().At(index); }

// The compact form of a mark, most of which are keywords absent from their
// statement: one number telling which parts differ from an empty mark, then
// those parts (the extent as two positions, the id).

ObjectStore& KeyLex::Store(ObjectStore& store) {
    if (std::uint8_t* at = store.EmbeddedRoom(kMaxStoredBytes)) {
        store.Written(PutCompact(store, at));
        return store;
    }
    return store.Embed(*this);
}

void KeyLex::Serialize(ObjectStore& store) {
    if (store.IsStoring() && store.IsCompact()) {
        store.Written(PutCompact(store, store.CompactRoom(kMaxStoredBytes)));
        return;
    }
    int words[kKeyLexWords] = {};
    if (store.IsStoring()) {
        CoordinateToWords(start_, words);
        CoordinateToWords(Stop(), words + 3);
        words[6] = id_;
        words[7] = Present() ? 1 : 0;
        words[8] = Changed() ? 1 : 0;
    }
    if (store.IsCompact()) {
        const bool extent = std::any_of(words, words + 6, [](int w) { return w != 0; });
        // Compact storing has returned above, so the words are all zero here and parts takes its
        // value from the store.
        unsigned parts = (words[7] ? kStoredPresent : 0) | (words[8] ? kStoredChanged : 0) | (extent ? kStoredExtent : 0) |
                         (words[6] ? kStoredId : 0);
        store << parts;
        // Only the low four bits are defined; a mark with a higher bit set is rejected.
        if (parts & ~15u) store.Fail("bad keyword mark");
        if (parts & kStoredExtent) {
            // As coordinates (what the words were taken from): differences
            // from the coordinate before.
            FileCoordinate start = WordsToCoordinate(words), stop = WordsToCoordinate(words + 3);
            store << start << stop;
            CoordinateToWords(start, words);
            CoordinateToWords(stop, words + 3);
        }
        // A part that is not flagged keeps the zero from the initialiser, which is why a zero id
        // or extent need not be stored.
        if (parts & kStoredId) store << words[6];
        words[7] = parts & kStoredPresent ? 1 : 0;
        words[8] = parts & kStoredChanged ? 1 : 0;
    } else {
        for (int& w : words) store << w;
    }
    if (store.IsRestoring()) {
        SetExtent(WordsToCoordinate(words), WordsToCoordinate(words + 3));
        id_ = words[6];
        SetPresent(words[7] != 0);
        SetChanged(words[8] != 0);
    } else if (!store.IsStoring() && !DoDebug()) {
        _Zv_ASSERT("VAZ\\Common\\KeyLex", 94);
    }
}

String KeyLex::ToString() const {
    const FileCoordinate stop = Stop();
    return Format("Coords:(%d,%d,%d)-(%d,%d,%d),id:%d,present:%d,changed:%d", start_.File(), start_.Line(),
                  start_.Column(), stop.File(), stop.Line(), stop.Column(), id_, Present() ? 1 : 0,
                  Changed() ? 1 : 0);
}

Persistent* CreateKeyLex(ObjectStore&) { return new KeyLexRecord(); }

void PackedKey::Hold(const KeyLex& key) {
    // The copy lives in the arena found for this object and word_ keeps its address; nothing here
    // releases a copy held before.
    void* memory = NodeArena::For(this).Allocate(sizeof(KeyLex), alignof(std::uint64_t));
    word_ = reinterpret_cast<std::uintptr_t>(new (memory) KeyLex(key));
}

void PackedKey::Serialize(ObjectStore& store) {
    KeyLex key = Get();
    key.Serialize(store);
    // Only a restore writes back, so storing leaves the packed word as it was.
    if (store.IsRestoring()) *this = key;
}

// ---------------------------------------------------------------- recovery

void Skip(AbsLexer& lexer, const VAZ::array<lextype>& stopBefore, const VAZ::array<lextype>& stopAfter) {
    for (;;) {
        lex token = lexer.Next();
        if (token.kind == ltEOF || stopBefore.Contains(token.kind)) {
            // Putting the token back lets the caller read it again; end of input is put back too.
            // A kind in both lists counts as stopBefore because that test comes first.
            lexer.Unget(token);
            return;
        }
        if (stopAfter.Contains(token.kind)) return;
    }
}

void SkipToEnd(AbsLexer& lexer) {
    static const VAZ::array<lextype> none;
    static const VAZ::array<lextype> statementEnd{ltPercent};
    static const VAZ::array<lextype> endStatementEnd{ltSemicolon};
    for (;;) {
        Skip(lexer, none, statementEnd);
        lex token = lexer.Next();
        // Skip puts end of input back, so Next meets it here and the loop ends even when no
        // percent sign is left.
        if (token.kind == ltEOF) return;
        if (token.text == "END") {
            Skip(lexer, none, endStatementEnd);
            return;
        }
        // The token may itself be the percent sign that opens %END, so the next Skip has to see
        // it.
        lexer.Unget(token);
    }
}
