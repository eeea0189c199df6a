#include "baselib/ObjectStore.h"

#include "baselib/ContainerStart.h"
#include "baselib/Node.h"
#include "baselib/PointerMap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

static_assert(std::endian::native == std::endian::little, "the container format is little-endian");

// The base library's own classes, registered before anything else so that
// their tags are fixed (Node.cpp).
const SerialInfo* BaselibSerialTable(int& count);

// ---------------------------------------------------------------------------
// Class registry
namespace {

class Registry {
public:
    Registry() {
        int count = 0;
        const SerialInfo* table = BaselibSerialTable(count);
        for (int i = 0; i < count; ++i) Add(table[i]);
    }

    int Add(const SerialInfo& info) {
        int tag = int(byTag_.size());
        byTag_.push_back(info);
        return tag;
    }
    const SerialInfo* Find(int tag) const {
        return tag > 0 && tag < int(byTag_.size()) ? &byTag_[std::size_t(tag)] : nullptr;
    }
    int FindName(const char* name) {
        IndexNames();
        auto it = byName_.find(name);
        return it == byName_.end() ? 0 : it->second;
    }
    std::mutex& Mutex() { return mutex_; }

private:
    // Names are looked up only to read a stored tree, so the index is made
    // then, not while every library registers its classes at load.
    void IndexNames() {
        for (; indexed_ < byTag_.size(); ++indexed_)
            if (const char* name = byTag_[indexed_].name)
                byName_[name] = int(indexed_);  // the latest registration wins
    }

    std::mutex mutex_;
    std::deque<SerialInfo> byTag_{SerialInfo{}};  // tag 0 is never handed out
    std::unordered_map<std::string, int> byName_;
    std::size_t indexed_ = 1;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

int RegisterPersistent(const char* /*module*/, const SerialInfo& info) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Mutex());
    return r.Add(info);
}

int RegisterPersistent(const char* module, const SerialInfo* table, int count) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Mutex());
    int first = r.Add(count > 0 ? table[0] : SerialInfo{});
    for (int i = 1; i < count; ++i) r.Add(table[i]);
    (void)module;
    return first;
}

const SerialInfo* FindSerialInfo(int tag) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Mutex());
    return r.Find(tag);
}

int FindSerialTag(const char* name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Mutex());
    return name ? r.FindName(name) : 0;
}

// ---------------------------------------------------------------------------
Persistent::~Persistent() = default;
int Persistent::GetSerialTag() const { return 0; }
SerialInfo Persistent::GetSerialInfo() const {
    const SerialInfo* info = FindSerialInfo(GetSerialTag());
    return info ? *info : SerialInfo{};
}
void Persistent::Serialize(ObjectStore&) {}

ByteSink::~ByteSink() = default;

// ---------------------------------------------------------------------------
// Container layout (all numbers little-endian):
//   header   "ZVOS", u32 version
//   records  'R' root: text name, object
//            'F' detached slot: u32 slot id, object (a node)
//            'E' end (nothing may follow)
//   object   u8 0 null | 1 back reference: u32 object id
//            | 2 known class: u32 class index, body | 3 new class: u16 length, name, body
//   body     u32 length, then what the class's Serialize streams
//   text     u32 count of 16-bit units, the units
//   son      u32 slot id, object       link  u32 0 null | slot id + 1
// Objects and slots are numbered in the order they are first met; a slot met
// first through a link is defined later by a son or a detached-slot record.
// A detached slot may turn out to be a son slot of a node written after it
// (the node reached through another detached slot): that son then names the
// same slot id and refers back to the same object, and the son slot takes
// the detached slot's place.
//
// The compact form ("ZVOC", the same version) writes the same records with:
//   number   every integer wider than a byte as unsigned LEB128 (signed ones
//            zigzagged: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...); bytes, truth
//            values and doubles as in the fixed form
//   object   one number: 0 null | id * 4 + 1 back reference
//            | index * 4 + 2 known class, body | length * 4 + 3, name, body
//   body     what the class's Serialize streams (no length)
//   text     one number: units * 2 + 1 when a unit needs two bytes (then two
//            bytes each), else units * 2 (then one byte each)
//   coordinate  one number: the line's difference from the coordinate
//            before (zigzagged) * 2 + 1 when the file differs from it (then
//            the file), then the column zigzagged: its difference from the
//            one before when on the same line of the same file, else itself
//   son      the count of slots met so far less the slot id (0: a new slot),
//            object
//   link     0 null | slot id + 1, as a number
// Records ('R', 'F', 'E') and root names are as in the fixed form, with the
// detached slot's id a number.
namespace {

constexpr char kMagic[4] = {'Z', 'V', 'O', 'S'};
constexpr char kCompactMagic[4] = {'Z', 'V', 'O', 'C'};
constexpr std::uint32_t kVersion = 1;
// The objects (and slots) the pointer maps of a compact store make room for
// at once: a model of a few hundred lines.
constexpr std::size_t kModelObjects = 4096;
// A streamed container's buffer: handed to the sink when full.
constexpr std::size_t kStreamPiece = 64 * 1024;

enum Record : std::uint8_t { kRoot = 'R', kFreeSlot = 'F', kEnd = 'E' };
enum ObjectKind : std::uint8_t { kNull = 0, kBackRef = 1, kKnownClass = 2, kNewClass = 3 };

constexpr std::size_t kMaxClassName = 1024;

}  // namespace

struct ObjectStore::Impl {
    std::vector<std::pair<String, Persistent*>> roots;
    // Compact positions are differences from the last one streamed.
    std::int64_t lastPosition[3] = {0, 0, 0};
    ByteSink* sink = nullptr;  // storing a streamed container

    // Storing: `out` grows geometrically and is cut at the store's write
    // position at the end; a streamed container is written into `piece`
    // instead, handed to the sink whenever it is full (left unfilled when
    // made: every byte handed over is written first).
    std::vector<std::uint8_t> out;
    std::unique_ptr<std::uint8_t[]> piece;
    std::size_t pieceSize = 0;
    std::uint8_t* Buffer() { return sink ? piece.get() : out.data(); }
    std::size_t BufferSize() const { return sink ? pieceSize : out.size(); }
    PointerMap<std::uint32_t> objectIds;
    // By tag: the class's index in this container, or kNoClass before its
    // first object (tags are small numbers handed out in order).
    static constexpr std::uint32_t kNoClass = ~0u;
    std::vector<std::uint32_t> classIndex;
    std::uint32_t classCount = 0;
    // Per slot met so far: its id and whether it is not written yet,
    // written (as a son, or as a detached slot whose node is still being
    // written), or written on its own and so still open to be claimed once by
    // the son slot it turns out to be. An empty son slot takes an id and no
    // entry: no link leads to it.
    enum SlotState : std::uint8_t { kPending, kWritten, kDetached };
    struct SlotEntry {
        std::uint32_t id;
        SlotState state;
    };
    PointerMap<SlotEntry> slotIds;
    // The slots links led to before they were written, in the order of their
    // ids: those still pending at the end are written on their own.
    std::vector<const NodeRef*> linkedSlots;
    bool started = false;  // the header is written
    bool finished = false;
    bool failed = false;  // a write failed: the container is incomplete

    // Restoring
    const std::uint8_t* data = nullptr;
    std::size_t pos = 0;
    std::vector<std::size_t> limits;  // end of each object body being read
    std::vector<const SerialInfo*> classes;
    std::vector<Persistent*> objects;  // by id, in creation order
    std::vector<bool> open;            // by id: the object's body is being read
    struct Slot {
        NodeRef* ref = nullptr;
        bool defined = false;
        bool detached = false;  // defined by a complete detached-slot record, not yet claimed by a son
    };
    std::vector<Slot> readSlots;
    struct Fix {
        NodeRef** at;
        std::uint32_t slot;
        bool (*accept)(const CNode*);
    };
    std::vector<Fix> fixes;
    std::vector<std::pair<void*, void (*)(void*)>> assigned;
    PointerMap<bool> claimed;  // objects that have an owner
    std::vector<NodeLink*> chainTails;  // open end of the son chain of each object being read
    bool loaded = false;

    std::size_t Limit() const { return limits.back(); }
    std::size_t Remaining() const { return Limit() - pos; }
};

ObjectStore::ObjectStore(Mode mode, Wire wire) : mode_(mode), impl_(std::make_unique<Impl>()) {
    compact_ = mode == Storing && wire == Wire::Compact;
    storingCompact_ = compact_;
    if (compact_) {
        // A saved model (the compact form's use) has thousands of objects and
        // slots: its maps start at that size instead of growing to it.
        impl_->objectIds.Reserve(kModelObjects);
        impl_->slotIds.Reserve(kModelObjects);
    }
}
ObjectStore::~ObjectStore() = default;


void ObjectStore::SetMaxDepth(int depth) { maxDepth_ = depth > 0 ? depth : 1; }

void ObjectStore::Fail(const std::string& reason) { throw StoreError(reason); }

// ---------------------------------------------------------------------------
// Raw bytes

std::size_t ObjectStore::Length() const { return std::size_t(put_ - impl_->Buffer()); }

void ObjectStore::SetLength(std::size_t length) {
    put_ = impl_->Buffer() + length;
    putEnd_ = impl_->Buffer() + impl_->BufferSize();
}

void ObjectStore::MakeRoom(std::size_t size) {
    Impl& m = *impl_;
    if (std::size_t(putEnd_ - put_) >= size) return;
    const std::size_t length = Length();
    if (!m.sink) {
        m.out.resize(std::max(m.out.size() * 2, length + size + 4096));
        SetLength(length);
        return;
    }
    if (length && !m.sink->Put(m.piece.get(), length)) {
        m.failed = true;
        Fail("the container could not be written");
    }
    if (m.pieceSize < std::max(size, kStreamPiece)) {
        m.pieceSize = std::max(size, kStreamPiece);
        m.piece.reset(new std::uint8_t[m.pieceSize]);
    }
    SetLength(0);
}

void ObjectStore::Raw(void* bytes, std::size_t size) {
    Impl& m = *impl_;
    if (mode_ == Storing) {
        MakeRoom(size);
        std::memcpy(put_, bytes, size);
        put_ += size;
    } else if (mode_ == Restoring) {
        if (m.limits.empty() || m.Remaining() < size) Fail("truncated data");
        std::memcpy(bytes, m.data + m.pos, size);
        m.pos += size;
    }
}

template <std::size_t N>
void ObjectStore::Fixed(void* bytes) {
    // The common case inline: room in the buffer, or bytes left in the body.
    Impl& m = *impl_;
    if (mode_ == Storing && std::size_t(putEnd_ - put_) >= N) {
        std::memcpy(put_, bytes, N);
        put_ += N;
    } else if (mode_ == Restoring && !m.limits.empty() && m.Remaining() >= N) {
        std::memcpy(bytes, m.data + m.pos, N);
        m.pos += N;
    } else {
        Raw(bytes, N);
    }
}

namespace {

std::int64_t Unzigzag(std::uint64_t value) { return std::int64_t(value >> 1) ^ -std::int64_t(value & 1); }

}  // namespace

// Inline: a saved model writes about a hundred thousand numbers, most of them
// one byte; the call was a good part of each.
inline void ObjectStore::PutVarint(std::uint64_t value) {
    if (putEnd_ - put_ < 10) MakeRoom(10);  // a call only when the buffer is full
    put_ = PutLeb128(put_, value);
}

std::uint64_t ObjectStore::GetVarint(int bits) {
    Impl& m = *impl_;
    if (m.limits.empty()) Fail("truncated data");
    const std::uint8_t* p = m.data + m.pos;
    const std::uint8_t* const end = m.data + m.Limit();
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        if (p == end) Fail("truncated data");
        const std::uint8_t byte = *p++;
        if (shift == 63 && byte > 1) Fail("number out of range");
        value |= std::uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80)) break;
    }
    if (bits < 64 && value >> bits) Fail("number out of range");
    m.pos = std::size_t(p - m.data);
    return value;
}

template <class Number>
Number ObjectStore::CompactNumber(Number value) {
    constexpr int kBits = int(sizeof(Number) * 8);
    if constexpr (std::is_signed_v<Number>) {
        if (mode_ == Storing) PutVarint(Zigzag(value));
        return mode_ == Restoring ? Number(Unzigzag(GetVarint(kBits))) : value;
    } else {
        if (mode_ == Storing) PutVarint(value);
        return mode_ == Restoring ? Number(GetVarint(kBits)) : value;
    }
}

template <class Type, class Wire>
ObjectStore& ObjectStore::NumberAs(Type& v) {
    Wire w = static_cast<Wire>(v);
    if (compact_) w = CompactNumber(w);
    else Fixed<sizeof w>(&w);
    v = static_cast<Type>(w);
    return *this;
}

// Numbers wider than a byte travel as their little-endian wire type, or
// compact; bytes and doubles as they are.
#define ZV_STREAM_NUMBER(Type, Wire) \
    ObjectStore& ObjectStore::StreamNumber(Type& v) { return NumberAs<Type, Wire>(v); }
#define ZV_STORE_FIXED(Type, Wire)                  \
    ObjectStore& ObjectStore::operator<<(Type& v) { \
        Wire w = static_cast<Wire>(v);              \
        Fixed<sizeof w>(&w);                        \
        v = static_cast<Type>(w);                   \
        return *this;                               \
    }

ZV_STREAM_NUMBER(int, std::int32_t)
ZV_STREAM_NUMBER(unsigned, std::uint32_t)
ZV_STREAM_NUMBER(short, std::int16_t)
ZV_STREAM_NUMBER(unsigned short, std::uint16_t)
ZV_STREAM_NUMBER(long, std::int64_t)
ZV_STREAM_NUMBER(unsigned long, std::uint64_t)
ZV_STREAM_NUMBER(long long, std::int64_t)
ZV_STREAM_NUMBER(unsigned long long, std::uint64_t)
ZV_STREAM_NUMBER(char16_t, std::uint16_t)
ZV_STORE_FIXED(char, std::int8_t)
ZV_STORE_FIXED(signed char, std::int8_t)
ZV_STORE_FIXED(unsigned char, std::uint8_t)
ZV_STORE_FIXED(double, double)
#undef ZV_STREAM_NUMBER
#undef ZV_STORE_FIXED

void ObjectStore::StoreInts(const std::int32_t* values, std::size_t count) {
    if (mode_ != Storing) return;
    if (!compact_) {
        Raw(const_cast<std::int32_t*>(values), count * sizeof *values);
        return;
    }
    // One room check for the run: a zigzagged 32-bit number takes at most 5 bytes.
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min<std::size_t>(count - done, 256);
        if (std::size_t(putEnd_ - put_) < piece * 5) MakeRoom(piece * 5);
        std::uint8_t* p = put_;
        for (std::size_t i = done; i < done + piece; ++i) p = PutLeb128(p, std::uint32_t(Zigzag(values[i])));
        put_ = p;
        done += piece;
    }
}

ObjectStore& ObjectStore::StreamBool(bool& v) {
    std::uint8_t b = v ? 1 : 0;
    Fixed<1>(&b);
    if (b > 1) Fail("bad truth value");
    v = b != 0;
    return *this;
}

namespace {

// Texts a compact store writes in one pass with room for them at once.
constexpr std::uint32_t kNarrowRun = 4096;

// Writes `n` units at `to` as one byte each, four a step; false (with `to`
// partly written) when a unit needs two bytes.
bool NarrowUnits(const char16_t* units, std::uint32_t n, std::uint8_t* to) {
    static_assert(std::endian::native == std::endian::little, "units are read four in a word");
    std::uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, units + i, sizeof word);
        if (word & 0xff00ff00ff00ff00ull) return false;
        const auto bytes = std::uint32_t((word & 0xff) | (word >> 8 & 0xff00) | (word >> 16 & 0xff0000) |
                                         (word >> 24 & 0xff000000));
        std::memcpy(to + i, &bytes, sizeof bytes);
    }
    for (; i < n; ++i) {
        if (units[i] > 0xff) return false;
        to[i] = std::uint8_t(units[i]);
    }
    return true;
}

}  // namespace

void ObjectStore::StoreText(std::u16string_view text) {
    std::uint32_t n = std::uint32_t(text.size());
    auto* units = const_cast<char16_t*>(text.data());  // an empty view may have no data
    if (!compact_) {
        Raw(&n, sizeof n);
        if (n) Raw(units, n * sizeof(char16_t));
        return;
    }
    // Most texts are names of one-byte units: written as they are read, the
    // wide mark clear (it does not change the length's bytes). A wide unit
    // met on the way leaves the write position where it was.
    if (n <= kNarrowRun) {
        std::uint8_t* const at = PutLeb128(CompactRoom(kMaxNumberBytes + n), std::uint64_t(n) * 2);
        if (NarrowUnits(units, n, at)) {
            put_ = at + n;
            return;
        }
    }
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit > 0xff; });
    PutVarint(std::uint64_t(n) * 2 + (wide ? 1 : 0));
    if (wide) {
        Raw(units, n * sizeof(char16_t));
        return;
    }
    for (std::uint32_t done = 0; done < n;) {
        const std::uint32_t piece = std::min<std::uint32_t>(n - done, 4096);
        MakeRoom(piece);
        std::uint8_t* to = put_;
        for (std::uint32_t i = 0; i < piece; ++i) to[i] = std::uint8_t(units[done + i]);
        put_ += piece;
        done += piece;
    }
}

std::uint32_t ObjectStore::RestoredTextLength(bool& wide) {
    std::uint32_t n = 0;
    wide = true;
    if (compact_) {
        const std::uint64_t head = GetVarint(33);
        n = std::uint32_t(head >> 1);
        wide = (head & 1) != 0;
    } else {
        Raw(&n, sizeof n);
    }
    if (n > impl_->Remaining() / (wide ? sizeof(char16_t) : 1)) Fail("absurd text length");
    return n;
}

void ObjectStore::RestoredTextUnits(char16_t* units, std::uint32_t count, bool wide) {
    if (wide) {
        Raw(units, count * sizeof(char16_t));
        return;
    }
    Impl& m = *impl_;
    if (m.Remaining() < count) Fail("truncated data");
    const std::uint8_t* from = m.data + m.pos;
    for (std::uint32_t i = 0; i < count; ++i) units[i] = from[i];
    m.pos += count;
}

ObjectStore& ObjectStore::operator<<(String& v) {
    if (mode_ == Storing) {
        StoreText(v.view());
    } else if (mode_ == Restoring) {
        bool wide = true;
        std::u16string text(RestoredTextLength(wide), u'\0');
        RestoredTextUnits(text.data(), std::uint32_t(text.size()), wide);
        v = String(std::move(text));
    }
    return *this;
}

ObjectStore& ObjectStore::operator<<(NodeText& v) {
    if (mode_ == Storing) {
        StoreText(v.view());
    } else if (mode_ == Restoring) {
        bool wide = true;
        const std::uint32_t n = RestoredTextLength(wide);
        if (char16_t* units = v.Reserve(n)) RestoredTextUnits(units, n, wide);
    }
    return *this;
}

// A coordinate's line as its difference from the last one, doubled, plus one
// when the file differs (the file follows then); the column as its difference
// from the last one on the same line of the same file, else as it stands
// (StoreCoordinate writes them).
void ObjectStore::CompactCoordinate(FileCoordinate& v) {
    if (mode_ == Storing) return StoreCoordinate(v);
    // Restoring (storing keeps its coordinate in lastStored_).
    std::int64_t (&last)[3] = impl_->lastPosition;
    std::int64_t file = v.File(), line = v.Line(), column = v.Column();
    if (mode_ == Restoring) {
        // Wrapping sums: a damaged difference must not overflow; the range
        // checks refuse what it gives.
        auto plus = [](std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) + std::uint64_t(b)); };
        constexpr std::int64_t kColumnLimit = std::int64_t(1) << (FileCoordinate::kColumnBits - 1);
        const std::uint64_t head = GetVarint(64);
        const bool otherFile = head & 1;
        file = otherFile ? std::int64_t(GetVarint(FileCoordinate::kFileBits)) : last[0];
        line = plus(last[1], Unzigzag(head >> 1));
        column = plus(Unzigzag(GetVarint(64)), otherFile || line != last[1] ? 0 : last[2]);
        if (line < INT32_MIN || line > INT32_MAX || column < -kColumnLimit || column >= kColumnLimit)
            Fail("bad coordinate");
        v = FileCoordinate(int(file), int(line), int(column));
    }
    last[0] = file, last[1] = line, last[2] = column;
}

void ObjectStore::WordCoordinate(FileCoordinate& v) {
    std::uint32_t word = v.Word();
    int line = v.Line();
    *this << word << line;
    v.SetWord(word);
    v.SetLine(line);
}

void ObjectStore::CheckCount(int count, std::size_t minItemBytes) {
    // A compact item may take as little as one byte.
    std::size_t per = minItemBytes && !compact_ ? minItemBytes : 1;
    if (count < 0 || std::size_t(count) > impl_->Remaining() / per) Fail("absurd count");
}

ObjectStore& ObjectStore::operator<<(Persistent& embedded) {
    return EmbedRecord(&embedded, [](void* at, ObjectStore& store) { static_cast<Persistent*>(at)->Serialize(store); });
}

ObjectStore& ObjectStore::EmbedRecord(void* record, void (*serialize)(void*, ObjectStore&)) {
    if (mode_ == Neutral) return *this;
    Nesting nesting(*this);
    serialize(record, *this);
    return *this;
}

// ---------------------------------------------------------------------------
// Objects

inline void ObjectStore::PutObjectHead(std::uint8_t kind, std::uint32_t value) {
    if (compact_) {
        PutVarint(std::uint64_t(value) * 4 + kind);
    } else if (kind == kNewClass) {
        std::uint16_t len = std::uint16_t(value);
        Raw(&kind, 1);
        Raw(&len, sizeof len);
    } else {
        Fixed<1>(&kind);
        if (kind != kNull) Fixed<sizeof value>(&value);
    }
}

void ObjectStore::StoreObject(Persistent* object) {
    if (mode_ != Storing) return;
    if (!object) {
        PutObjectHead(kNull, 0);
        return;
    }
    StoreNonNull(object);
}

// Inline into StreamSon too: a son's slot and node in one call, not two.
inline __attribute__((always_inline)) void ObjectStore::StoreNonNull(Persistent* object) {
    Impl& m = *impl_;
    // Numbered as met: a failure below fails the whole container.
    const auto [id, added] = m.objectIds.FindOrInsert(object, std::uint32_t(m.objectIds.Count()));
    if (!added) {
        PutObjectHead(kBackRef, *id);
        return;
    }
    const int tag = object->GetSerialTag();
    if (tag > 0 && std::size_t(tag) < m.classIndex.size() && m.classIndex[std::size_t(tag)] != Impl::kNoClass) {
        PutObjectHead(kKnownClass, m.classIndex[std::size_t(tag)]);
    } else {
        const SerialInfo* info = FindSerialInfo(tag);
        if (!info || !info->name || !info->factory) Fail("object of an unregistered class");
        const std::size_t len = std::strlen(info->name);
        PutObjectHead(kNewClass, std::uint32_t(len));
        Raw(const_cast<char*>(info->name), len);
        if (std::size_t(tag) >= m.classIndex.size()) m.classIndex.resize(std::size_t(tag) + 1, Impl::kNoClass);
        m.classIndex[std::size_t(tag)] = m.classCount++;
    }

    Nesting nesting(*this);
    if (compact_) {
        object->Serialize(*this);
        return;
    }
    std::uint32_t length = 0;
    Fixed<sizeof length>(&length);
    const std::size_t lengthAt = Length() - sizeof length;
    object->Serialize(*this);
    length = std::uint32_t(Length() - lengthAt - sizeof length);
    std::memcpy(m.out.data() + lengthAt, &length, sizeof length);
}

std::uint8_t ObjectStore::GetObjectHead(std::uint32_t& value) {
    if (compact_) {
        const std::uint64_t head = GetVarint(34);
        value = std::uint32_t(head >> 2);
        const auto kind = std::uint8_t(head & 3);
        if (kind == kNull && value) Fail("bad object reference");
        return kind;
    }
    std::uint8_t kind = 0;
    Fixed<1>(&kind);
    value = 0;
    if (kind == kNewClass) {
        std::uint16_t len = 0;
        Raw(&len, sizeof len);
        value = len;
    } else if (kind == kBackRef || kind == kKnownClass) {
        Raw(&value, sizeof value);
    }
    return kind;
}

Persistent* ObjectStore::ReadObject(Reference reference) {
    Impl& m = *impl_;
    std::uint32_t value = 0;
    const std::uint8_t kind = GetObjectHead(value);
    const SerialInfo* info = nullptr;
    if (kind == kNull) return nullptr;
    if (kind == kBackRef) {
        const std::uint32_t id = value;
        if (id >= m.objects.size()) Fail("bad object id");
        // A son or an owned object that is one of the objects still being
        // read closes a cycle: walks, copies and destructors would not end.
        if (m.open[id] && reference == Reference::Son) Fail("son refers back to a node being read");
        if (m.open[id] && reference == Reference::Owner) Fail("owned object refers back to an object being read");
        return m.objects[id];
    }
    if (kind == kKnownClass) {
        const std::uint32_t index = value;
        if (index >= m.classes.size()) Fail("bad class index");
        info = m.classes[index];
    } else if (kind == kNewClass) {
        const std::uint32_t len = value;
        if (len == 0 || len > kMaxClassName) Fail("bad class name");
        std::string name(len, '\0');
        Raw(name.data(), len);
        info = FindSerialInfo(FindSerialTag(name.c_str()));
        if (!info || !info->factory) Fail("unknown class " + name);
        m.classes.push_back(info);
    } else {
        Fail("bad object reference");
    }

    Nesting nesting(*this);
    // A compact body has no length: it is read against the container's end.
    if (!compact_) {
        std::uint32_t length = 0;
        Raw(&length, sizeof length);
        if (length > m.Remaining()) Fail("bad object length");
        m.limits.push_back(m.pos + length);
    }

    Persistent* object = info->factory(*this);
    if (!object) Fail(std::string("cannot create ") + info->name);
    const std::size_t id = m.objects.size();
    m.objects.push_back(object);
    m.open.push_back(true);

    // A restored node gets its son chain from the son slots its Serialize
    // streams, in stream order; what its constructor chained is dropped.
    NodeLink* tail = nullptr;
    if (CNode* node = object->AsNode()) {
        node->ClearSons();
        tail = node->SonChainHead();
    }
    m.chainTails.push_back(tail);
    object->Serialize(*this);
    m.chainTails.pop_back();

    if (!compact_) {
        if (m.pos != m.Limit()) Fail(std::string("body length mismatch in ") + info->name);
        m.limits.pop_back();
    }
    m.open[id] = false;
    return object;
}

void ObjectStore::Claim(const Persistent* object) {
    bool& owned = impl_->claimed.Insert(object, false);
    if (owned) Fail("object with two owners");
    owned = true;
}

void ObjectStore::Assigned(void* at, void (*clear)(void*)) { impl_->assigned.emplace_back(at, clear); }

// ---------------------------------------------------------------------------
// Slots

void ObjectStore::StreamSon(NodeRef& slot) {
    Impl& m = *impl_;
    if (mode_ == Storing) {
        const std::uint32_t met = slotCount_;
        const auto [known, added] = m.slotIds.FindOrInsert(&slot, {met, Impl::kWritten});
        if (added) {
            ++slotCount_;
        } else {
            // A slot written on its own is claimed by its son: the node is
            // written again as a reference to the object stored there.
            if (known->state == Impl::kWritten) Fail("son slot written twice");
            known->state = Impl::kWritten;
        }
        PutSlotId(known->id, met);
        if (Persistent* node = slot.Get()) StoreNonNull(node);
        else PutObjectHead(kNull, 0);
    } else if (mode_ == Restoring) {
        const std::uint32_t id = GetSlotId(std::uint32_t(m.readSlots.size()));
        if (id > m.readSlots.size()) Fail("bad slot id");
        if (id == m.readSlots.size()) m.readSlots.emplace_back();
        const Impl::Slot earlier = m.readSlots[id];
        if (earlier.defined && !earlier.detached) Fail("slot defined twice");
        m.readSlots[id] = {&slot, true};
        if (!m.chainTails.empty() && m.chainTails.back()) {
            NodeLink*& tail = m.chainTails.back();
            *tail = &slot;
            slot.SetNext(nullptr);
            tail = &slot.NextLink();
        }
        Persistent* p = ReadObject(Reference::Son);
        CNode* node = p ? p->AsNode() : nullptr;
        if (p && !node) Fail("son is not a node");
        // A son claiming a detached slot holds the very node written there.
        if (earlier.detached && node != earlier.ref->Get()) Fail("slot defined twice");
        slot.Set(node);
    }
}

void ObjectStore::StreamEmptySlot() {
    if (mode_ == Restoring) Fail("empty son slot streamed while restoring");
    if (mode_ != Storing) return;
    const std::uint32_t id = slotCount_++;
    PutSlotId(id, id);
    Store(nullptr);
}

void ObjectStore::StreamSlotLink(NodeRef*& link, bool (*accept)(const CNode*)) {
    Impl& m = *impl_;
    if (mode_ == Storing) {
        std::uint32_t wire = 0;
        if (link) {
            const auto [known, added] = m.slotIds.FindOrInsert(link, {slotCount_, Impl::kPending});
            wire = known->id + 1;
            if (added) {
                // Not written yet: a son written later takes this id, or the
                // slot is written on its own at the end.
                ++slotCount_;
                m.linkedSlots.push_back(link);
            }
        }
        if (compact_) PutVarint(wire);
        else Fixed<sizeof wire>(&wire);
    } else if (mode_ == Restoring) {
        FixLink(link, ReadLink(), accept);
    }
}

std::uint32_t ObjectStore::ReadLink() {
    if (compact_) return std::uint32_t(GetVarint(32));
    std::uint32_t wire = 0;
    Fixed<sizeof wire>(&wire);
    return wire;
}

inline void ObjectStore::PutSlotId(std::uint32_t id, std::uint32_t met) {
    if (!compact_) {
        Fixed<sizeof id>(&id);
        return;
    }
    PutVarint(met - id);
}

std::uint32_t ObjectStore::GetSlotId(std::uint32_t met) {
    if (!compact_) {
        std::uint32_t id = 0;
        Fixed<sizeof id>(&id);
        return id;
    }
    const std::uint64_t distance = GetVarint(32);
    if (distance > met) Fail("bad slot id");
    return met - std::uint32_t(distance);
}

void ObjectStore::FixLink(NodeRef*& link, std::uint32_t wire, bool (*accept)(const CNode*)) {
    Impl& m = *impl_;
    link = nullptr;
    if (wire == 0) return;
    std::uint32_t id = wire - 1;
    if (id > m.readSlots.size()) Fail("bad link id");
    if (id == m.readSlots.size()) m.readSlots.emplace_back();
    m.fixes.push_back({&link, id, accept});
}

// ---------------------------------------------------------------------------
// Container

void ObjectStore::WriteHeader() {
    Impl& m = *impl_;
    if (m.started) return;
    m.started = true;
    char magic[sizeof kMagic];
    std::memcpy(magic, compact_ ? kCompactMagic : kMagic, sizeof magic);
    Raw(magic, sizeof magic);
    std::uint32_t version = kVersion;
    Raw(&version, sizeof version);
}

void ObjectStore::StreamTo(ByteSink& sink) {
    Impl& m = *impl_;
    if (mode_ != Storing || !compact_) throw StoreError("only a compact container is streamed");
    if (m.started) throw StoreError("the container is already started");
    m.sink = &sink;
}

void ObjectStore::PutRoot(const String& name, Persistent* root) {
    if (mode_ != Storing) throw StoreError("PutRoot needs a storing store");
    Impl& m = *impl_;
    if (m.finished) throw StoreError("container already finished");
    WriteHeader();
    for (auto& [n, r] : m.roots)
        if (n == name) throw StoreError("root stored twice: " + name.ToConstChar());
    if (m.failed) throw StoreError("an earlier write failed");
    m.roots.emplace_back(name, root);
    try {
        std::uint8_t record = kRoot;
        Raw(&record, 1);
        String n = name;
        *this << n;
        Store(root);
    } catch (...) {
        m.failed = true;
        throw;
    }
}

const std::vector<std::uint8_t>& ObjectStore::Finish() {
    Impl& m = *impl_;
    if (m.failed) {
        m.out.clear();
        SetLength(0);
    }
    if (mode_ != Storing || m.finished || m.failed) return m.out;
    WriteHeader();
    // Slots that links lead to but no stored node holds as a son: written on
    // their own. Writing their nodes may add more such slots, and may reach a
    // node holding one of them as a son after all (which then claims it).
    for (std::size_t next = 0; next < m.linkedSlots.size(); ++next) {
        const NodeRef* slot = m.linkedSlots[next];
        Impl::SlotEntry& entry = *m.slotIds.Find(slot);
        if (entry.state != Impl::kPending) continue;
        entry.state = Impl::kWritten;  // a son inside its own node is met twice
        std::uint32_t id = entry.id;
        std::uint8_t record = kFreeSlot;
        Raw(&record, 1);
        if (compact_) PutVarint(id);
        else Raw(&id, sizeof id);
        Store(slot->Get());
        m.slotIds.Find(slot)->state = Impl::kDetached;  // the map may have grown meanwhile
    }
    std::uint8_t end = kEnd;
    Raw(&end, 1);
    // A streamed container keeps its last piece for FinishInto.
    if (!m.sink) {
        const std::size_t length = Length();
        m.out.resize(length);
        SetLength(length);
    }
    m.finished = true;
    return m.out;
}

bool ObjectStore::FinishInto() {
    Impl& m = *impl_;
    if (!m.sink) return false;
    try {
        Finish();
    } catch (const StoreError&) {
        m.failed = true;
    }
    if (m.failed || !m.finished) return false;
    const std::size_t length = Length();
    if (length && !m.sink->Put(m.piece.get(), length)) m.failed = true;
    SetLength(0);
    return !m.failed;
}

bool ObjectStore::WriteFile(const std::string& utf8Path) {
    const auto& bytes = Finish();
    if (impl_->failed) return false;
    std::ofstream f(utf8Path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f.flush());
}

bool ObjectStore::LoadFile(const std::string& utf8Path) {
    std::ifstream f(utf8Path, std::ios::binary);
    if (!f) {
        error_ = "cannot open " + utf8Path;
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return Load(bytes);
}

bool StartsObjectStoreContainer(const std::uint8_t* data, std::size_t size) {
    static_assert(kContainerStartBytes == sizeof kMagic + sizeof kVersion);
    if (size < kContainerStartBytes) return false;
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0 && std::memcmp(data, kCompactMagic, sizeof kMagic) != 0)
        return false;
    std::uint32_t version = 0;
    for (std::size_t i = 0; i < sizeof version; ++i) version |= std::uint32_t(data[sizeof kMagic + i]) << (8 * i);
    return version == kVersion;
}

void ObjectStore::DiscardRead() {
    Impl& m = *impl_;
    for (auto it = m.assigned.rbegin(); it != m.assigned.rend(); ++it) it->second(it->first);
    for (auto it = m.objects.rbegin(); it != m.objects.rend(); ++it) delete *it;
    m.objects.clear();
    m.open.clear();
    m.roots.clear();
    m.fixes.clear();
    m.readSlots.clear();
    m.assigned.clear();
}

bool ObjectStore::Load(const std::uint8_t* data, std::size_t size) {
    error_.clear();
    if (mode_ != Restoring) {
        error_ = "Load needs a restoring store";
        return false;
    }
    Impl& m = *impl_;
    if (m.loaded) {
        error_ = "store already loaded";
        return false;
    }
    m.loaded = true;
    m.data = data;
    m.pos = 0;
    m.limits.assign(1, data ? size : 0);
    try {
        char magic[4] = {};
        Raw(magic, sizeof magic);
        compact_ = std::memcmp(magic, kCompactMagic, sizeof magic) == 0;
        if (!compact_ && std::memcmp(magic, kMagic, sizeof magic) != 0) Fail("not an object store container");
        std::uint32_t version = 0;
        Raw(&version, sizeof version);
        if (version != kVersion) Fail("unsupported container version");
        for (;;) {
            std::uint8_t record = 0;
            Raw(&record, 1);
            if (record == kEnd) break;
            if (record == kRoot) {
                String name;
                *this << name;
                for (auto& [n, r] : m.roots)
                    if (n == name) Fail("root stored twice");
                Persistent* root = ReadObject(Reference::Record);
                m.roots.emplace_back(std::move(name), root);
            } else if (record == kFreeSlot) {
                std::uint32_t id = 0;
                if (compact_) id = std::uint32_t(GetVarint(32));
                else Raw(&id, sizeof id);
                if (id >= m.readSlots.size() || m.readSlots[id].defined) Fail("bad detached slot");
                NodeRef* slot = new NodeRef;
                m.readSlots[id] = {slot, true};
                Persistent* p = ReadObject(Reference::Son);
                CNode* node = p ? p->AsNode() : nullptr;
                if (p && !node) Fail("slot holds no node");
                slot->Set(node);
                m.readSlots[id].detached = true;  // a son written later may claim it
            } else {
                Fail("bad record");
            }
        }
        if (m.pos != size) Fail("data after the end record");
        for (const auto& fix : m.fixes) {
            const auto& slot = m.readSlots[fix.slot];
            if (!slot.defined) Fail("link to a slot that is not stored");
            if (fix.accept && slot.ref->Get() && !fix.accept(slot.ref->Get())) Fail("link of the wrong kind");
        }
        for (const auto& fix : m.fixes) *fix.at = m.readSlots[fix.slot].ref;
        for (Persistent* object : m.objects) object->Restored();
    } catch (const std::bad_alloc&) {
        DiscardRead();
        throw;  // memory ran out: no fault of the container's
    } catch (const std::exception& e) {
        error_ = e.what();
        DiscardRead();
        return false;
    }
    m.assigned.clear();
    m.fixes.clear();
    return true;
}

Persistent* ObjectStore::GetRoot(const String& name) const {
    for (const auto& [n, r] : impl_->roots)
        if (n == name) return r;
    return nullptr;
}

std::vector<String> ObjectStore::RootNames() const {
    std::vector<String> names;
    for (const auto& [n, r] : impl_->roots) names.push_back(n);
    return names;
}
