#include "repository/XrefStore.h"

#include "baselib/ZstdContexts.h"
#include "repository/ShortCopy.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace repository_sql {
namespace {

// The fewest bytes an entry of each list is stored in: one per number and
// per text (its length, the text empty).
constexpr std::size_t kEntityBytes = 8;    // id, container, parent, kind, text, file, line, column
constexpr std::size_t kAttributeBytes = 4; // entity, name, value, type
constexpr std::size_t kRelationBytes = 5;  // tag, two roles, two ends
constexpr std::size_t kFileBytes = 2;      // number, name

// The stored form: a mark with the form's number, then the entities, the
// attributes, the relations and the files, each list its count first, then
// the module's kind and name. Numbers are unsigned LEB128; those that may be
// negative (file, line, column, type) are zigzagged first; a text is its
// length, then its bytes.
constexpr char kMark[] = {'Z', 'X', '\x01'};

// The same form packed by zstd (level -1: about a quarter of its bytes, 5 %
// more than level 1 for a tenth less of the worker's packing; a record still
// takes the same pages), behind a mark of its own; records written before it
// was used keep reading as they are. One frame, its size and a checksum in
// it: damage is found before the form is read.
constexpr char kPackedMark[] = {'Z', 'X', 'Z'};
constexpr int kPackLevel = -1;
// The largest window a packed record may ask for (levels 1 and below pack with 2^19 at most).
constexpr int kMaxWindowLog = 24;
// No record unpacks beyond this (a damaged frame header may claim anything).
constexpr unsigned long long kLongestUnpacked = 1ull << 30;
// The room a record is unpacked into is made once, at its declared size,
// when that is at most this many bytes plus kTrustedRatio times the frame (the
// writer's level packs records to about a quarter); a frame declaring more is
// first counted out through a small buffer, so a size the data do not bear
// out is refused before any room is made for it.
constexpr std::size_t kTrustedUnpackBytes = 64 * 1024;
constexpr std::size_t kTrustedRatio = 16;

bool StartsWith(std::string_view stored, const char (&mark)[3]) {
    return stored.size() >= sizeof mark && std::equal(mark, mark + sizeof mark, stored.data());
}

// zstd's contexts, made once a thread (each holds its tables and windows).
ZstdContexts& Contexts() {
    thread_local ZstdContexts contexts(kPackLevel, true, kMaxWindowLog);
    return contexts;
}

// Writes into room made beforehand (Room gives the most a list can take):
// no capacity check per number or text.
class Packer {
public:
    // The most bytes a number takes: ten for 64 bits (a count, a text's
    // length), five for 32 (an id, a zigzagged int).
    static constexpr std::size_t kLongestNumber = 10;
    static constexpr std::size_t kLongestNumber32 = 5;

    // Writes from `at`, into room the caller made large enough.
    explicit Packer(char* at) : at_(at) {}
    char* At() const { return at_; }

    void Number(std::uint64_t value) {
        for (; value >= 0x80; value >>= 7) *at_++ = char(value | 0x80);
        *at_++ = char(value);
    }
    void Signed(long long value) { Number((std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63)); }
    void Text(std::string_view text) {
        Number(text.size());
        at_ = CopyShort(at_, text.data(), text.size());
    }

private:
    char* at_;
};

[[noreturn]] void XrefDamaged(const std::string& owner) {
    throw DbError("the cross-reference records of " + owner + " are damaged");
}

// The frame of a packed record, its structure checked without unpacking it:
// one whole zstd frame (no skippable one), nothing after it, its plain size
// declared, no shorter than the plain form's mark and no longer than any
// record nor than the frame can hold (as for saved models: zstd's densest
// block, 32768 bytes unpacked a byte). The plain size is given in `size`.
std::string_view PackedFrame(std::string_view stored, const std::string& owner, std::size_t& size) {
    static constexpr unsigned char kFrameMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
    const std::string_view frame = stored.substr(sizeof kPackedMark);
    if (frame.size() < sizeof kFrameMagic || std::memcmp(frame.data(), kFrameMagic, sizeof kFrameMagic) != 0)
        XrefDamaged(owner);
    const unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR || declared < sizeof kMark ||
        declared > kLongestUnpacked || declared > frame.size() * kZstdMaxRatio ||
        ZSTD_findFrameCompressedSize(frame.data(), frame.size()) != frame.size())
        XrefDamaged(owner);
    size = std::size_t(declared);
    return frame;
}

// The plain form of a stored record: the record itself, or what its packed
// form unpacks to (into `room`, made once at the size the frame declares,
// counted out of the frame first when that size is more than a record of its
// frame's size is trusted with; a room kept from earlier records is reused).
// Bytes that do not start the plain form are refused as they come.
std::string_view PlainForm(std::string_view stored, const std::string& owner, std::string& room) {
    if (!StartsWith(stored, kPackedMark)) return stored;
    std::size_t size = 0;
    const std::string_view frame = PackedFrame(stored, owner, size);
    const auto startsPlainForm = [](const unsigned char* data, std::size_t made) {
        return made < sizeof kMark || std::memcmp(data, kMark, sizeof kMark) == 0;
    };
    const UnpackResult unpacked =
        UnpackCounted(Contexts().unpack, frame.data(), frame.size(), size,
                      std::max(room.size(), kTrustedUnpackBytes + kTrustedRatio * frame.size()), true, room,
                      startsPlainForm);
    if (unpacked.fault != UnpackFault::None || unpacked.size != size) XrefDamaged(owner);
    return std::string_view(room).substr(0, size);
}

class Unpacker {
public:
    Unpacker(std::string_view stored, const std::string& owner)
        : at_(reinterpret_cast<const unsigned char*>(stored.data())), end_(at_ + stored.size()), owner_(owner) {}

    void Mark() {
        if (std::size_t(end_ - at_) < sizeof kMark || !std::equal(kMark, kMark + sizeof kMark, at_)) Damaged();
        at_ += sizeof kMark;
    }
    // A list's length: every entry takes `entryBytes` at least (a byte for
    // each number and each text's length), so a count beyond what the bytes
    // left can hold is damage, refused before anything is sized by it.
    std::size_t Count(std::size_t entryBytes) {
        const std::uint64_t count = Number();
        if (count > std::uint64_t(end_ - at_) / entryBytes) Damaged();
        return std::size_t(count);
    }
    unsigned Id() {
        const std::uint64_t value = Number();
        if (value > UINT_MAX) Damaged();
        return unsigned(value);
    }
    int Int() {
        const std::uint64_t raw = Number();
        const long long value = (long long)(raw >> 1) ^ -(long long)(raw & 1);
        if (value < INT_MIN || value > INT_MAX) Damaged();
        return int(value);
    }
    std::string Text() { return std::string(TextView()); }
    // A text where the stored form holds it.
    std::string_view TextView() {
        const std::uint64_t size = Number();
        if (size > std::uint64_t(end_ - at_)) Damaged();
        const std::string_view text(reinterpret_cast<const char*>(at_), std::size_t(size));
        at_ += size;
        return text;
    }
    void End() {
        if (at_ != end_) Damaged();
    }
private:
    std::uint64_t Number() {
        // Most numbers and text lengths take one byte.
        if (at_ != end_ && *at_ < 0x80) return *at_++;
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            if (at_ == end_ || shift > 63) Damaged();
            const unsigned char byte = *at_++;
            value |= std::uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return value;
        }
    }
    [[noreturn]] void Damaged() const { XrefDamaged(owner_); }

    const unsigned char* at_;
    const unsigned char* end_;
    const std::string& owner_;
};

struct AttrKey {
    unsigned entity;
    std::string_view name;
    bool operator==(const AttrKey&) const = default;
};

// Eight bytes of a name at `at`, as one number.
std::uint64_t Word(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;

// An attribute's key in the tables of NoneTwice: its entity whole in the
// high half, in the low half a print of every byte of its name, 0 taken as
// 1. Two equal keys make a form count as not canonical, which costs only
// its encoding again. Inline: it is made for every attribute of a record.
[[gnu::always_inline]] inline std::uint64_t AttrSlotKey(unsigned entity, std::string_view name) {
    const char* at = name.data();
    const std::size_t size = name.size();
    std::uint64_t print = size;
    if (size >= 8) {
        for (std::size_t word = 0; word + 8 < size; word += 8) print = (print ^ Word(at + word)) * kMultiplier;
        print = (print ^ Word(at + size - 8)) * kMultiplier;
    } else if (size >= 4) {
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, at, 4);
        std::memcpy(&tail, at + size - 4, 4);
        print = (print ^ (std::uint64_t(head) << 32 | tail)) * kMultiplier;
    } else {
        std::uint64_t bytes = 0;
        for (const char c : name) bytes = bytes << 8 | static_cast<unsigned char>(c);
        print = (print ^ bytes) * kMultiplier;
    }
    return std::max<std::uint64_t>(std::uint64_t(entity) << 32 | print >> 32, 1);
}

// Hashed by the twin check's key: a word of a name at a time (the library's
// byte-wise hash was a third of the check's walk over a record).
struct AttrKeyHash {
    std::size_t operator()(const AttrKey& key) const { return std::size_t(AttrSlotKey(key.entity, key.name)); }
};


// Each (entity, name) once: at its first place, with its last value.
std::vector<const XrefAttrRecord*> UniqueAttributes(const std::vector<XrefAttrRecord>& attributes) {
    std::vector<const XrefAttrRecord*> kept;
    kept.reserve(attributes.size());
    std::unordered_map<AttrKey, std::size_t, AttrKeyHash> at;
    at.reserve(attributes.size());
    for (const XrefAttrRecord& attr : attributes) {
        const auto [found, added] = at.try_emplace(AttrKey{attr.entity, attr.name}, kept.size());
        if (added) kept.push_back(&attr);
        else kept[found->second] = &attr;
    }
    return kept;
}

void CheckUniqueEntities(const std::vector<XrefEntityRecord>& entities) {
    std::vector<unsigned> ids;
    ids.reserve(entities.size());
    for (const XrefEntityRecord& e : entities) ids.push_back(e.id);
    std::sort(ids.begin(), ids.end());
    const auto twice = std::adjacent_find(ids.begin(), ids.end());
    if (twice != ids.end()) throw DbError("two cross-reference entities have the id " + std::to_string(*twice));
}

std::vector<const XrefFileRecord*> FilesByNumber(const std::vector<XrefFileRecord>& files) {
    std::vector<const XrefFileRecord*> sorted;
    sorted.reserve(files.size());
    for (const XrefFileRecord& f : files) sorted.push_back(&f);
    const auto byNumber = [](const XrefFileRecord* a, const XrefFileRecord* b) { return a->number < b->number; };
    std::stable_sort(sorted.begin(), sorted.end(), byNumber);
    const auto twice = std::adjacent_find(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->number == b->number;
    });
    if (twice != sorted.end())
        throw DbError("two cross-reference files have the number " + std::to_string((*twice)->number));
    return sorted;
}

}  // namespace

namespace {

// A record of a list of records or of pointers to them.
const XrefAttrRecord& Record(const XrefAttrRecord& record) { return record; }
const XrefAttrRecord& Record(const XrefAttrRecord* record) { return *record; }
const XrefFileRecord& Record(const XrefFileRecord& record) { return record; }
const XrefFileRecord& Record(const XrefFileRecord* record) { return *record; }

// The most bytes the records take packed: every number at its longest,
// every text whole. (The room is zeroed before it is written: no more than
// needed.)
template <class Attributes, class Files>
std::size_t PackedRoom(const XrefRecords& xref, const Attributes& attributes, const Files& files) {
    // Counts and text lengths; 32-bit numbers (ids, file, line, column, type, file number).
    const std::size_t numbers = 4 + 2 + 2 * xref.entities.size() + 2 * attributes.size() +
                                3 * xref.relations.size() + files.size();
    const std::size_t numbers32 = 6 * xref.entities.size() + 2 * attributes.size() + 2 * xref.relations.size() +
                                  files.size();
    std::size_t texts = xref.moduleKind.size() + xref.moduleName.size();
    for (const XrefEntityRecord& e : xref.entities) texts += e.kind.size() + e.text.size();
    for (const auto& a : attributes) texts += Record(a).name.size() + Record(a).value.size();
    for (const XrefRelationRecord& r : xref.relations) texts += r.tag.size() + r.firstRole.size() + r.secondRole.size();
    for (const auto& f : files) texts += Record(f).name.size();
    return numbers * Packer::kLongestNumber + numbers32 * Packer::kLongestNumber32 + texts;
}

// Makes `room` at least `size` bytes long. A room is only ever grown: the
// bytes past what is written into it are never read, so they are not zeroed
// again for every record.
char* RoomOf(std::string& room, std::size_t size) {
    if (room.size() < size) room.resize(size);
    return room.data();
}

// The entities and relations of `xref` with the attributes and files given,
// written into `room` (grown as needed); the form is the view returned.
// `attributes` and `files` hold the records or pointers to them: all of a
// record's are packed as they stand, without a list of pointers made first.
template <class Attributes, class Files>
std::string_view Pack(const XrefRecords& xref, const Attributes& attributes, const Files& files, std::string& room) {
    char* const start = RoomOf(room, sizeof kMark + PackedRoom(xref, attributes, files));
    std::memcpy(start, kMark, sizeof kMark);
    Packer pack(start + sizeof kMark);
    pack.Number(xref.entities.size());
    for (const XrefEntityRecord& e : xref.entities) {
        pack.Number(e.id);
        pack.Number(e.container);
        pack.Number(e.parent);
        pack.Text(e.kind);
        pack.Text(e.text);
        pack.Signed(e.file);
        pack.Signed(e.line);
        pack.Signed(e.column);
    }
    pack.Number(attributes.size());
    for (const auto& record : attributes) {
        const XrefAttrRecord& a = Record(record);
        pack.Number(a.entity);
        pack.Text(a.name);
        pack.Text(a.value);
        pack.Signed(a.type);
    }
    pack.Number(xref.relations.size());
    for (const XrefRelationRecord& r : xref.relations) {
        pack.Text(r.tag);
        pack.Text(r.firstRole);
        pack.Text(r.secondRole);
        pack.Number(r.first);
        pack.Number(r.second);
    }
    pack.Number(files.size());
    for (const auto& record : files) {
        const XrefFileRecord& f = Record(record);
        pack.Signed(f.number);
        pack.Text(f.name);
    }
    pack.Text(xref.moduleKind);
    pack.Text(xref.moduleName);
    return {start, std::size_t(pack.At() - start)};
}

}  // namespace

std::string EncodeXrefRecords(const XrefRecords& xref) {
    CheckUniqueEntities(xref.entities);
    std::string out;
    out.resize(Pack(xref, UniqueAttributes(xref.attributes), FilesByNumber(xref.files), out).size());
    return out;
}

std::string_view PackXrefRecords(const XrefRecords& xref, std::string& room) {
    return Pack(xref, xref.attributes, xref.files, room);
}

std::string_view PackedXrefRecords(std::string_view plain, std::string& room) {
    const std::size_t bound = ZSTD_compressBound(plain.size());
    char* const start = RoomOf(room, sizeof kPackedMark + bound);
    std::memcpy(start, kPackedMark, sizeof kPackedMark);
    ZSTD_CCtx* pack = Contexts().pack;
    ZSTD_CCtx_reset(pack, ZSTD_reset_session_only);
    ZSTD_CCtx_setPledgedSrcSize(pack, plain.size());
    const std::size_t size = ZSTD_compress2(pack, start + sizeof kPackedMark, bound, plain.data(), plain.size());
    if (ZSTD_isError(size)) throw DbError(std::string("the cross-reference records could not be packed: ") +
                                          ZSTD_getErrorName(size));
    return {start, sizeof kPackedMark + size};
}

namespace {

// Finds, as the entries of a list decode, one whose key an earlier entry has:
// an open-addressed table of the entries' places (4 bytes a slot, at most
// half full), the keys read from the list itself. A damaged record is then
// refused at its first twin instead of after the whole list is built.
template <class KeyOf>
class TwinCheck {
public:
    explicit TwinCheck(KeyOf keyOf) : keyOf_(keyOf) {}
    // Adds the entry at `index` (those before it added already); false when
    // an earlier entry has its key.
    bool Add(std::size_t index) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        if (!Place(index)) return false;
        ++count_;
        return true;
    }

private:
    bool Place(std::size_t index) {
        const auto key = keyOf_(index);
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = std::size_t((KeyHash(key) * kMultiplier) >> 32) & mask;
        for (; slots_[at] != 0; at = (at + 1) & mask)
            if (keyOf_(slots_[at] - 1) == key) return false;
        slots_[at] = std::uint32_t(index + 1);
        return true;
    }
    void Grow() {
        std::vector<std::uint32_t> old(std::max<std::size_t>(16, slots_.size() * 2), 0);
        old.swap(slots_);
        for (const std::uint32_t slot : old)
            if (slot != 0) Place(slot - 1);
    }
    static std::uint64_t KeyHash(std::uint64_t key) { return key; }
    static std::uint64_t KeyHash(const AttrKey& key) { return AttrSlotKey(key.entity, key.name); }

    KeyOf keyOf_;
    std::vector<std::uint32_t> slots_;
    std::size_t count_ = 0;
};

}  // namespace

XrefRecords DecodeXrefRecords(std::string_view stored, const std::string& owner, XrefOrigin origin) {
    std::string room;
    Unpacker unpack(PlainForm(stored, owner, room), owner);
    unpack.Mark();
    XrefRecords xref;
    // Every list grows as its entries decode, and an entry that no writer
    // makes is refused as it decodes: a damaged count, or a run of zero
    // bytes, costs no more than the entries read up to the first such one.
    // A hand-over comes from this system's own worker, and the writer's
    // encoding names its faults (an entity id twice) or keeps an attribute's
    // last value.
    const bool fromWorkspace = origin == XrefOrigin::Stored;
    const auto damaged = [&owner] { XrefDamaged(owner); };
    TwinCheck entityIds([&xref](std::size_t at) { return std::uint64_t(xref.entities[at].id); });
    for (std::size_t left = unpack.Count(kEntityBytes); left > 0; --left) {
        XrefEntityRecord& e = xref.entities.emplace_back();
        e.id = unpack.Id();
        e.container = unpack.Id();
        e.parent = unpack.Id();
        e.kind = unpack.Text();
        e.text = unpack.Text();
        e.file = unpack.Int();
        e.line = unpack.Int();
        e.column = unpack.Int();
        if (fromWorkspace && !entityIds.Add(xref.entities.size() - 1)) damaged();
    }
    TwinCheck attributeKeys([&xref](std::size_t at) {
        return AttrKey{xref.attributes[at].entity, xref.attributes[at].name};
    });
    for (std::size_t left = unpack.Count(kAttributeBytes); left > 0; --left) {
        XrefAttrRecord& a = xref.attributes.emplace_back();
        a.entity = unpack.Id();
        a.name = unpack.Text();
        a.value = unpack.Text();
        a.type = unpack.Int();
        if (fromWorkspace && !attributeKeys.Add(xref.attributes.size() - 1)) damaged();
    }
    for (std::size_t left = unpack.Count(kRelationBytes); left > 0; --left) {
        XrefRelationRecord& r = xref.relations.emplace_back();
        r.tag = unpack.Text();
        r.firstRole = unpack.Text();
        r.secondRole = unpack.Text();
        r.first = unpack.Id();
        r.second = unpack.Id();
        if (fromWorkspace && r.tag.empty()) damaged();
    }
    TwinCheck fileNumbers([&xref](std::size_t at) { return std::uint64_t(std::uint32_t(xref.files[at].number)); });
    for (std::size_t left = unpack.Count(kFileBytes); left > 0; --left) {
        XrefFileRecord& f = xref.files.emplace_back();
        f.number = unpack.Int();
        f.name = unpack.Text();
        if (fromWorkspace && !fileNumbers.Add(xref.files.size() - 1)) damaged();
    }
    xref.moduleKind = unpack.Text();
    xref.moduleName = unpack.Text();
    unpack.End();
    return xref;
}

namespace {

// Whether no two keys are equal (none of them 0, the empty slot): a table
// of twice their number, open-addressed by a multiplicative hash. Sorting a
// source's thousands of keys took a third of the walk over its records.
bool NoneTwice(const std::vector<std::uint64_t>& keys) {
    int bits = 4;
    while ((std::size_t(1) << bits) < 2 * keys.size()) ++bits;
    // The table is kept from record to record, all empty between calls: only
    // the slots a call fills are emptied again, not the whole table.
    thread_local std::vector<std::uint64_t> slots;
    thread_local std::vector<std::size_t> filled;
    if (slots.size() < (std::size_t(1) << bits)) slots.resize(std::size_t(1) << bits);
    if (filled.size() < keys.size()) filled.resize(keys.size());
    const std::size_t last = (std::size_t(1) << bits) - 1;
    std::size_t count = 0;
    bool none = true;
    for (const std::uint64_t key : keys) {
        auto at = std::size_t((key * kMultiplier) >> (64 - bits));
        while (slots[at] != 0 && slots[at] != key) at = (at + 1) & last;
        if (slots[at] == key) {
            none = false;
            break;
        }
        slots[at] = key;
        filled[count++] = at;
    }
    for (std::size_t i = 0; i < count; ++i) slots[filled[i]] = 0;
    return none;
}

// Whether no two ids + 1 are equal: a bit an id when they lie close
// together (a program's ids run from 1 up), else as NoneTwice finds it.
bool NoIdTwice(const std::vector<std::uint64_t>& ids) {
    std::uint64_t highest = 0;
    for (const std::uint64_t id : ids) highest = std::max(highest, id);
    if (highest / 64 > ids.size() + 64) return NoneTwice(ids);
    thread_local std::vector<std::uint64_t> seen;
    seen.assign(std::size_t(highest / 64) + 1, 0);
    for (const std::uint64_t id : ids) {
        std::uint64_t& word = seen[std::size_t(id / 64)];
        const std::uint64_t bit = std::uint64_t(1) << (id % 64);
        if (word & bit) return false;
        word |= bit;
    }
    return true;
}

}  // namespace

XrefShape CheckXrefRecords(std::string_view stored, const std::string& owner, bool checkCanonical) {
    // The room a thread unpacks into, kept from record to record.
    thread_local std::string room;
    Unpacker unpack(PlainForm(stored, owner, room), owner);
    unpack.Mark();
    XrefShape shape;
    // The keys' lists are kept from record to record (their room stays) and
    // grow as the entries decode.
    thread_local std::vector<std::uint64_t> ids, attributes;
    ids.clear();
    attributes.clear();
    // An entity by its id + 1 (never 0).
    for (std::size_t left = unpack.Count(kEntityBytes); left > 0; --left) {
        ids.push_back(std::uint64_t(unpack.Id()) + 1);
        unpack.Id();
        unpack.Id();
        unpack.TextView();
        unpack.TextView();
        unpack.Int();
        unpack.Int();
        unpack.Int();
    }
    for (std::size_t left = unpack.Count(kAttributeBytes); left > 0; --left) {
        const unsigned entity = unpack.Id();
        attributes.push_back(AttrSlotKey(entity, unpack.TextView()));
        unpack.TextView();
        unpack.Int();
    }
    const std::size_t relations = unpack.Count(kRelationBytes);
    for (std::size_t at = 0; at < relations; ++at) {
        unpack.TextView();
        unpack.TextView();
        unpack.TextView();
        unpack.Id();
        unpack.Id();
    }
    const std::size_t files = unpack.Count(kFileBytes);
    bool filesAscending = true;
    int last = 0;
    for (std::size_t at = 0; at < files; ++at) {
        const int number = unpack.Int();
        unpack.TextView();
        if (at > 0 && number <= last) filesAscending = false;
        last = number;
    }
    const bool moduleKind = !unpack.TextView().empty();
    const bool module = !unpack.TextView().empty() || moduleKind;
    unpack.End();
    shape.rows = ids.size() + attributes.size() + relations + files + (module ? 1 : 0);
    if (!checkCanonical) return shape;
    shape.canonical = filesAscending && NoIdTwice(ids) && NoneTwice(attributes);
    return shape;
}

XrefShape ShapeOfXref(const XrefRecords& xref) {
    thread_local std::vector<std::uint64_t> ids, attributes;
    ids.resize(xref.entities.size());
    for (std::size_t at = 0; at < ids.size(); ++at) ids[at] = std::uint64_t(xref.entities[at].id) + 1;
    attributes.resize(xref.attributes.size());
    for (std::size_t at = 0; at < attributes.size(); ++at)
        attributes[at] = AttrSlotKey(xref.attributes[at].entity, xref.attributes[at].name);
    const bool filesAscending =
        std::adjacent_find(xref.files.begin(), xref.files.end(),
                           [](const XrefFileRecord& a, const XrefFileRecord& b) { return b.number <= a.number; }) ==
        xref.files.end();
    return {XrefRowCount(xref), filesAscending && NoIdTwice(ids) && NoneTwice(attributes)};
}

XrefShape CheckHandedOverXref(std::string_view stored, const std::string& owner, XrefShape claimed) {
    if (!claimed.canonical || !StartsWith(stored, kPackedMark)) return CheckXrefRecords(stored, owner, true);
    std::size_t size = 0;
    PackedFrame(stored, owner, size);
    return claimed;
}

std::size_t XrefRowCount(const XrefRecords& xref) {
    const bool module = !xref.moduleKind.empty() || !xref.moduleName.empty();
    return xref.entities.size() + xref.attributes.size() + xref.relations.size() + xref.files.size() + (module ? 1 : 0);
}

bool IsListedXref(const XrefRecords& xref, bool ownRecords) {
    return !xref.entities.empty() || !xref.attributes.empty() ||
           (ownRecords && (!xref.moduleKind.empty() || !xref.moduleName.empty()));
}

namespace {

// The row tables of a workspace from before the compact records.
constexpr const char* kRowTables[] = {"ZvtXrefEntities", "ZvtXrefAttributes", "ZvtXrefRelations", "ZvtXrefFiles",
                                      "ZvtXrefModules"};

XrefRecords ReadXrefRows(sqlite3* db, const std::string& owner) {
    XrefRecords xref;
    Statement entities(db,
                       "SELECT Id, Container, Parent, Kind, Text, File, Line, Col FROM ZvtXrefEntities "
                       "WHERE Source = ?1 ORDER BY Position");
    entities.Bind(owner);
    while (entities.Step())
        xref.entities.push_back({unsigned(entities.Number(0)), unsigned(entities.Number(1)),
                                 unsigned(entities.Number(2)), entities.Text(3), entities.Text(4),
                                 int(entities.Number(5)), int(entities.Number(6)), int(entities.Number(7))});
    Statement attributes(db,
                         "SELECT Entity, Name, Value, Type FROM ZvtXrefAttributes WHERE Source = ?1 ORDER BY Position");
    attributes.Bind(owner);
    while (attributes.Step())
        xref.attributes.push_back({unsigned(attributes.Number(0)), attributes.Text(1), attributes.Text(2),
                                   int(attributes.Number(3))});
    Statement relations(db,
                        "SELECT Tag, FirstRole, SecondRole, First, Second FROM ZvtXrefRelations WHERE Source = ?1 "
                        "ORDER BY Position");
    relations.Bind(owner);
    while (relations.Step())
        xref.relations.push_back({relations.Text(0), relations.Text(1), relations.Text(2),
                                  unsigned(relations.Number(3)), unsigned(relations.Number(4))});
    Statement files(db, "SELECT Number, Name FROM ZvtXrefFiles WHERE Source = ?1 ORDER BY Number");
    files.Bind(owner);
    while (files.Step()) xref.files.push_back({int(files.Number(0)), files.Text(1)});
    Statement module(db, "SELECT Kind, Name FROM ZvtXrefModules WHERE Source = ?1");
    module.Bind(owner);
    if (module.Step()) {
        xref.moduleKind = module.Text(0);
        xref.moduleName = module.Text(1);
    }
    return xref;
}

// The source first, its rules runs after it by name.
void OwnFirst(std::vector<std::pair<std::string, XrefRecords>>& owners, const std::string& source) {
    std::stable_partition(owners.begin(), owners.end(), [&](const auto& owner) { return owner.first == source; });
}

// A parent or relation end (0: none) names an entity of the records read (a
// rules run's records add to the source's entities); one that names none is
// damage.
void CheckNamedEntities(const std::vector<std::pair<std::string, XrefRecords>>& owners) {
    std::vector<unsigned> ids;
    for (const auto& [owner, xref] : owners)
        for (const XrefEntityRecord& e : xref.entities) ids.push_back(e.id);
    std::sort(ids.begin(), ids.end());
    const auto names = [&](unsigned id) { return id == 0 || std::binary_search(ids.begin(), ids.end(), id); };
    for (const auto& [owner, xref] : owners) {
        for (const XrefEntityRecord& e : xref.entities)
            if (!names(e.parent)) XrefDamaged(owner);
        for (const XrefRelationRecord& r : xref.relations)
            if (!names(r.first) || !names(r.second)) XrefDamaged(owner);
    }
}

std::vector<std::pair<std::string, XrefRecords>> ReadXrefRowsOf(sqlite3* db, const std::string& source) {
    std::vector<std::pair<std::string, XrefRecords>> owners;
    Statement names(db,
                    "SELECT Source FROM ZvtXrefEntities WHERE Source = ?1 OR substr(Source, 1, length(?1) + 1) = ?1 || ':' "
                    "UNION SELECT Source FROM ZvtXrefAttributes WHERE Source = ?1 OR "
                    "substr(Source, 1, length(?1) + 1) = ?1 || ':' "
                    "UNION SELECT Source FROM ZvtXrefModules WHERE Source = ?1 ORDER BY 1");
    names.Bind(source);
    while (names.Step()) owners.emplace_back(names.Text(0), XrefRecords());
    for (auto& [owner, xref] : owners) xref = ReadXrefRows(db, owner);
    OwnFirst(owners, source);
    CheckNamedEntities(owners);
    return owners;
}

}  // namespace

std::vector<std::pair<std::string, XrefRecords>> ReadSourceXref(sqlite3* db, const std::string& source) {
    if (!HasTable(db, "ZvtXrefRecords")) {
        if (HasTable(db, kRowTables[0])) return ReadXrefRowsOf(db, source);
        return {};  // a workspace from before the cross-reference records
    }
    // The rules runs' owners are the names that start with "SOURCE:", those
    // below "SOURCE;" in byte order.
    Statement rows(db,
                   "SELECT Source, Records FROM ZvtXrefRecords WHERE Source = ?1 OR (Source >= ?2 AND Source < ?3) "
                   "ORDER BY Source");
    rows.Bind(source).Bind(source + ':').Bind(source + ';');
    std::vector<std::pair<std::string, XrefRecords>> owners;
    while (rows.Step()) {
        std::string owner = rows.Text(0);
        XrefRecords xref = DecodeXrefRecords(rows.Blob(1), owner);
        if (IsListedXref(xref, owner == source)) owners.emplace_back(std::move(owner), std::move(xref));
    }
    OwnFirst(owners, source);
    CheckNamedEntities(owners);
    return owners;
}

void MoveXrefRowsIntoRecords(sqlite3* db) {
    std::vector<std::string> owners;
    Statement names(db,
                    "SELECT Source FROM ZvtXrefEntities UNION SELECT Source FROM ZvtXrefAttributes "
                    "UNION SELECT Source FROM ZvtXrefRelations UNION SELECT Source FROM ZvtXrefFiles "
                    "UNION SELECT Source FROM ZvtXrefModules");
    while (names.Step()) owners.push_back(names.Text(0));
    Statement insert(db, "INSERT INTO ZvtXrefRecords(Source, Records) VALUES(?1, ?2)");
    for (const std::string& owner : owners) {
        const std::string stored = EncodeXrefRecords(ReadXrefRows(db, owner));
        insert.Bind(owner).BindBlob(stored).Run();
    }
    for (const char* table : kRowTables) Exec(db, (std::string("DROP TABLE ") + table).c_str());
}

}  // namespace repository_sql
