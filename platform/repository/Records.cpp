#include "repository/Records.h"

#include "baselib/Erd.h"
#include "repository/ShortCopy.h"
#include "repository/XrefStore.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::string Narrow(const String& text) { return text.ToConstChar(); }

// The escape of a character a field cannot hold as it is; null for the others.
const char* EscapeOf(char c) {
    switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

// The bytes EscapeOf escapes, as a table: one look-up a byte.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (const char c : {'\t', '\n', '\r', '\\'}) escaped[static_cast<unsigned char>(c)] = true;
    return escaped;
}();

// Whether the 8 bytes of `word` may hold one EscapeOf escapes: a byte below
// 14 (a tab, a line end, a carriage return, or another control the exact
// search then tells apart) or a backslash, each found as a borrow into a
// byte's high bit.
[[gnu::always_inline]] inline bool MayEscapeIn(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const std::uint64_t backslashes = word ^ (kOnes * '\\');
    return ((((word - kOnes * 14) & ~word) | ((backslashes - kOnes) & ~backslashes)) & kHighs) != 0;
}

// Whether a short text (up to 16 bytes) may hold a byte EscapeOf escapes,
// read as words that together cover every byte (they may overlap), not byte
// by byte: most fields a line is made of are such texts and hold none. A
// longer text is not told here (true).
bool MayEscape(std::string_view text) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    if (size > 16) return true;
    if (size >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, bytes, 8);
        std::memcpy(&tail, bytes + size - 8, 8);
        return MayEscapeIn(head) || MayEscapeIn(tail);
    }
    std::uint64_t word = 0x4141414141414141ull;  // 'A's where the text has no byte
    if (size >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, bytes, 4);
        std::memcpy(&tail, bytes + size - 4, 4);
        word = std::uint64_t(head) | std::uint64_t(tail) << 32;
    } else if (size > 0) {
        word = (word & ~std::uint64_t(0xFFFFFF)) | static_cast<unsigned char>(bytes[0]) |
               std::uint64_t(static_cast<unsigned char>(bytes[size / 2])) << 8 |
               std::uint64_t(static_cast<unsigned char>(bytes[size - 1])) << 16;
    }
    return MayEscapeIn(word);
}

// The place of the first byte at or after `at` that EscapeOf escapes;
// field.size() when there is none. Sixteen bytes are compared at once where
// the processor has the instructions for it (every line of a hand-over is
// split by it).
std::size_t NextEscaped(std::string_view field, std::size_t at) {
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), newline = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                  backslash = _mm_set1_epi8('\\');
    for (; at + 16 <= field.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data() + at));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, newline)),
                                          _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, backslash)));
        if (const int mask = _mm_movemask_epi8(hits)) return at + std::size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    while (at < field.size() && !kEscaped[static_cast<unsigned char>(field[at])]) ++at;
    return at;
}

// The runs between escapes are appended whole.
void AppendField(std::string& out, std::string_view field) {
    out += '\t';
    std::size_t run = 0;
    for (std::size_t at = NextEscaped(field, 0); at < field.size(); at = NextEscaped(field, at + 1)) {
        out.append(field.substr(run, at - run)).append(EscapeOf(field[at]));
        run = at + 1;
    }
    out.append(field.substr(run));
}

// A line whose fields hold no escape, nearly every one, is written in place
// into room made once for it, not appended piece by piece.
void AppendLine(std::string& out, std::string_view tag, std::initializer_list<std::string_view> fields) {
    std::size_t size = tag.size() + 1;
    for (std::string_view field : fields) {
        if (MayEscape(field) && NextEscaped(field, 0) < field.size()) {
            out += tag;
            for (std::string_view each : fields) AppendField(out, each);
            out += '\n';
            return;
        }
        size += 1 + field.size();
    }
    const std::size_t start = out.size();
    out.resize(start + size);
    char* at = repository_sql::CopyShort(out.data() + start, tag.data(), tag.size());
    for (std::string_view field : fields) {
        *at++ = '\t';
        at = repository_sql::CopyShort(at, field.data(), field.size());
    }
    *at = '\n';
}

bool Unescape(std::string_view field, std::string& out) {
    std::size_t escape = field.find('\\');
    out.assign(field.substr(0, escape));
    while (escape != std::string_view::npos) {
        if (++escape == field.size()) return false;
        switch (field[escape]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
        // The run up to the next escape, whole.
        const std::size_t next = field.find('\\', ++escape);
        out.append(field.substr(escape, next == std::string_view::npos ? std::string_view::npos : next - escape));
        escape = next;
    }
    return true;
}

// The fields of a line, each a view: into the line where the field holds no
// escape, else into a string of its own that keeps its storage from line to
// line (a hand-over has thousands of lines, few of them with an escape). One
// pass over the line finds both the tabs and the escapes.
class LineFields {
public:
    bool Split(std::string_view line) {
        fields_.clear();
        std::size_t from = 0, unescaped = 0;
        bool escaped = false;
        for (std::size_t at = NextEscaped(line, 0);; at = NextEscaped(line, at + 1)) {
            if (at < line.size() && line[at] != '\t') {
                escaped |= line[at] == '\\';
                continue;
            }
            std::string_view field = line.substr(from, at - from);
            if (escaped) {
                if (unescaped == unescaped_.size()) unescaped_.emplace_back();
                std::string& room = unescaped_[unescaped++];
                if (!Unescape(field, room)) return false;
                field = room;
            }
            fields_.push_back(field);
            if (at == line.size()) return true;
            from = at + 1;
            escaped = false;
        }
    }
    std::span<const std::string_view> Fields() const { return fields_; }

private:
    std::vector<std::string_view> fields_;
    // A deque: a field's view stays valid while later fields are added.
    std::deque<std::string> unescaped_;
};

template <class T>
bool ParseNumber(std::string_view text, T& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The repository's name of an entity kind the libraries spell otherwise.
std::string RepositoryKind(const String& kind) {
    static const std::pair<const char*, const char*> kAliases[] = {{"Program", "PROGRAM"}};
    std::string name = Narrow(kind);
    for (const auto& [alias, repositoryName] : kAliases)
        if (name == alias) return repositoryName;
    return name;
}

constexpr std::string_view kXrefTag = "xrecords\t";

// The cross-reference records come as a line of their shape (rows,
// canonical: 1 or 0) and their stored form's length, then the stored form's
// bytes as they are and a newline: the form is long and binary, and escaping
// it cost both sides a pass over it.
bool ApplyXref(std::span<const std::string_view> f, std::string_view stored, ProgramRecords& records, XrefForm form) {
    if (f.size() != 4 || !records.xref.IsEmpty() || !records.storedXref.empty()) return false;
    repository_sql::XrefShape claimed;
    if (!ParseNumber(f[1], claimed.rows) || (f[2] != "0" && f[2] != "1")) return false;
    claimed.canonical = f[2] == "1";
    static const std::string kHandedOver = "the hand-over";
    try {
        if (form == XrefForm::Records) {
            records.xref = repository_sql::DecodeXrefRecords(stored, kHandedOver, repository_sql::XrefOrigin::HandedOver);
        } else {
            const repository_sql::XrefShape shape = repository_sql::CheckHandedOverXref(stored, kHandedOver, claimed);
            records.storedXrefShape = StoredXrefShape{shape.rows, shape.canonical};
            records.storedXref = stored;
        }
    } catch (const repository_sql::DbError&) {
        return false;
    }
    return true;
}

// Applies one decoded line; false when it is malformed.
bool ApplyLine(std::span<const std::string_view> f, ProgramRecords& records) {
    const std::string_view tag = f[0];
    if (tag == "source" && f.size() == 2) {
        records.source = f[1];
    } else if (tag == "entity" && f.size() == 3) {
        records.entities.push_back({std::string(f[1]), std::string(f[2]), {}, {}});
    } else if (tag == "attr" && f.size() == 4 && !records.entities.empty()) {
        int type = 0;
        if (!ParseNumber(f[3], type)) return false;
        records.entities.back().attrs.push_back({std::string(f[1]), std::string(f[2]), type});
    } else if (tag == "metric" && f.size() == 3 && !records.entities.empty()) {
        double value = 0;
        if (!ParseNumber(f[2], value)) return false;
        records.entities.back().metrics.push_back({std::string(f[1]), value});
    } else if (tag == "relation" && f.size() == 6) {
        records.relations.push_back(
            {std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4]), std::string(f[5])});
    } else {
        return false;
    }
    return true;
}

}  // namespace

ProgramRecords RecordsFromErd(const ERD& store, const std::string& source, int* malformed) {
    ProgramRecords records;
    records.source = source;
    // Each list made in one block, each text narrowed straight into its place.
    records.entities.reserve(store.Entities.Items().size());
    for (const CErdEntity& entity : store.Entities.Items()) {
        RecordEntity& out = records.entities.emplace_back();
        out.kind = RepositoryKind(entity.Kind());
        out.name = Narrow(entity.Name());
        out.attrs.reserve(entity.Attrs().size());
        for (const CErdAttr& attr : entity.Attrs()) out.attrs.emplace_back(Narrow(attr.Name()), Narrow(attr.Value()), attr.Type());
        out.metrics.reserve(entity.Metrics().size());
        for (const CErdMetric& metric : entity.Metrics()) out.metrics.emplace_back(Narrow(metric.Name), metric.Value);
    }
    int bad = 0;
    records.relations.reserve(store.Relations.Items().size());
    for (const CErdRelation& relation : store.Relations.Items()) {
        if (!relation.HasFields()) {
            ++bad;
            continue;
        }
        records.relations.emplace_back(Narrow(relation.FromKind()), Narrow(relation.FromName()),
                                       Narrow(relation.ToKind()), Narrow(relation.ToName()), Narrow(relation.Relation()));
    }
    if (malformed) *malformed = bad;
    return records;
}

namespace {

// The cross-reference records packed by zstd here, in the worker, with the
// shape the parent would otherwise unpack the record to learn: the parent
// checks the frame and stores the bytes as they come. The view is into a
// room the thread keeps from record to record (as is the plain form's).
std::string_view PackedXref(const XrefRecords& xref) {
    if (xref.IsEmpty()) return {};
    thread_local std::string plainRoom, packedRoom;
    return repository_sql::PackedXrefRecords(repository_sql::PackXrefRecords(xref, plainRoom), packedRoom);
}

void EncodeXref(const XrefRecords& xref, std::string_view packed, std::string& out) {
    if (xref.IsEmpty()) return;
    const repository_sql::XrefShape shape = repository_sql::ShapeOfXref(xref);
    AppendLine(out, "xrecords", {std::to_string(shape.rows), shape.canonical ? "1" : "0", std::to_string(packed.size())});
    out.append(packed) += '\n';
}

// About the bytes the lines of `records` take (escapes aside), so that the
// text is made in one block.
std::size_t LinesSize(const ProgramRecords& records) {
    std::size_t size = 16 + records.source.size();
    for (const RecordEntity& entity : records.entities) {
        size += 16 + entity.kind.size() + entity.name.size();
        for (const RecordAttr& attr : entity.attrs) size += 16 + attr.name.size() + attr.value.size();
        for (const RecordMetric& metric : entity.metrics) size += 40 + metric.name.size();
    }
    for (const RecordRelation& r : records.relations)
        size += 16 + r.fromKind.size() + r.fromName.size() + r.toKind.size() + r.toName.size() + r.relation.size();
    return size;
}

}  // namespace

std::string EncodeRecords(const ProgramRecords& records) {
    const std::string_view packed = PackedXref(records.xref);
    std::string out;
    out.reserve(LinesSize(records) + packed.size() + 64);
    AppendLine(out, "source", {records.source});
    for (const RecordEntity& entity : records.entities) {
        AppendLine(out, "entity", {entity.kind, entity.name});
        for (const RecordAttr& attr : entity.attrs) {
            char type[16];
            const auto result = std::to_chars(type, type + sizeof type, attr.type);
            AppendLine(out, "attr", {attr.name, attr.value, std::string_view(type, std::size_t(result.ptr - type))});
        }
        for (const RecordMetric& metric : entity.metrics) {
            char number[32];
            auto result = std::to_chars(number, number + sizeof number, metric.value);
            AppendLine(out, "metric", {metric.name, std::string_view(number, std::size_t(result.ptr - number))});
        }
    }
    for (const RecordRelation& r : records.relations)
        AppendLine(out, "relation", {r.fromKind, r.fromName, r.toKind, r.toName, r.relation});
    EncodeXref(records.xref, packed, out);
    return out;
}

bool DecodeRecords(std::string_view text, ProgramRecords& records, std::string& error, XrefForm xrefForm) {
    records = ProgramRecords();
    LineFields fields;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            error = "record line " + std::to_string(lineNumber) + " is not ended";
            return false;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        bool applied = fields.Split(line);
        if (applied && line.starts_with(kXrefTag)) {
            // The stored form's bytes follow the line, then a newline.
            std::size_t length = 0;
            applied = fields.Fields().size() == 4 && ParseNumber(fields.Fields()[3], length) &&
                      length < text.size() && text[length] == '\n' &&
                      ApplyXref(fields.Fields(), text.substr(0, length), records, xrefForm);
            if (applied) text.remove_prefix(length + 1);
        } else {
            applied = applied && ApplyLine(fields.Fields(), records);
        }
        if (!applied) {
            error = "record line " + std::to_string(lineNumber) + " is malformed";
            return false;
        }
    }
    return true;
}
