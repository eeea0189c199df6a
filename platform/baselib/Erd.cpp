/*
 * Holds a program's entities and relations in memory and writes them out as text. Each list keeps
 * its items in order of first addition and has a hash index beside it that finds duplicates; the
 * two must change together. Entities are found again by kind and name and then added to in place,
 * while a repeated relation is dropped. Callers share one store through a fixed pointer and empty
 * it with Reset between runs.
 */
#include "baselib/Erd.h"

#include "baselib/Node.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace {

constexpr const char* kFieldSeparator = ", ";
// Counts the units of the separator above; SplitFields steps by it. The relation constructor that
// joins fields spells the same separator itself, so all three must change together.
constexpr int kFieldSeparatorLength = 2;

// Splits at every ", "; a text without one is a single field.
std::vector<String> SplitFields(const String& text) {
    const String separator = kFieldSeparator;
    std::vector<String> fields;
    int from = 0;
    for (int at; (at = text.IndexOf(separator, from)) >= 0; from = at + kFieldSeparatorLength)
        fields.push_back(text.Substr(from, at - from));
    // The rest is pushed even when empty, so n separators give n + 1 fields and an empty text
    // gives one.
    fields.push_back(text.Substr(from));
    return fields;
}

// Dump text: double-quoted UTF-8, with quotes, backslashes and control
// characters escaped so that every record stays on one line.
void AppendQuoted(std::string& out, const String& text) {
    out += '"';
    // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative, which would send them
    // into the control character branch. Byte 0x1B becomes \x1B.
    for (unsigned char c : text.ToConstChar()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    // Gives the shortest text that reads back as the same double, whatever the locale: 3.0 is
    // written as 3. No terminator is written, hence the append by range.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendLocation(std::string& out, const FileCoordinate& at) {
    out += std::to_string(at.File()) + ':' + std::to_string(at.Line()) + ':' + std::to_string(at.Column());
}

void AppendEntity(std::string& out, const CErdEntity& entity) {
    out += "entity ";
    AppendQuoted(out, entity.Kind());
    out += ' ';
    AppendQuoted(out, entity.Name());
    if (entity.IsProduced())
        out += " produced";
    if (const FileCoordinate* at = entity.Location()) {
        out += " at ";
        AppendLocation(out, *at);
    }
    out += '\n';
    // Repeated names are all written, in order, though a lookup sees only the last.
    for (const CErdAttr& attr : entity.Attrs()) {
        out += "  attr ";
        AppendQuoted(out, attr.Name());
        out += ' ' + std::to_string(attr.Type()) + ' ';
        AppendQuoted(out, attr.Value());
        out += '\n';
    }
    for (const CErdMetric& metric : entity.Metrics()) {
        out += "  metric ";
        AppendQuoted(out, metric.Name);
        out += ' ';
        AppendNumber(out, metric.Value);
        out += '\n';
    }
}

ERD theStore;

}  // namespace

// The extern declaration in the header gives this const pointer external linkage; by itself it
// would be local to this source.
ERD* const Erd = &theStore;

// --- attributes ---

int CErdAttr::IntValue() const {
    // Exact match, lower case only. "false" needs no case of its own: it is not a number and ends
    // as 0.
    if (value_ == "true")
        return 1;
    bool ok = false;
    int number = value_.toInt(10, &ok);
    return ok ? number : 0;
}

CErdAttr Attr(const String& name, const String& value, CErdAttr::AttrType type) {
    return CErdAttr(name, value, type);
}

CErdAttr Attr(const String& name, const char* value, CErdAttr::AttrType type) {
    // A null pointer becomes an empty value.
    return CErdAttr(name, value ? String(value) : String(), type);
}

CErdAttr Attr(const String& name, const char16_t* value, CErdAttr::AttrType type) {
    return CErdAttr(name, value ? String(value) : String(), type);
}

CErdAttr Attr(const String& name, long long value, CErdAttr::AttrType type) {
    // Decimal digits are ASCII: widened as they are, not decoded.
    char digits[24];
    // The longest value, the most negative long long, takes 20 characters, so the buffer cannot
    // run out.
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return CErdAttr(name, String(std::u16string(static_cast<const char*>(digits), end)), type);
}

CErdAttr Attr(const String& name, bool value, CErdAttr::AttrType type) {
    static const String kTrue(u"true"), kFalse(u"false");
    return CErdAttr(name, value ? kTrue : kFalse, type);
}

// --- entities ---

CErdEntity& CErdEntity::operator<<(CErdAttr attr) {
    attrs_.push_back(std::move(attr));
    return *this;
}

// Searches from the back: after Size 1 and then Size 5 it finds 5. The pointer leads into the
// attribute vector, so appending another attribute may invalidate it.
const CErdAttr* CErdEntity::FindAttr(const String& name) const {
    auto last = std::find_if(attrs_.rbegin(), attrs_.rend(), [&](const CErdAttr& a) { return a.Name() == name; });
    return last == attrs_.rend() ? nullptr : &*last;
}

// An absent attribute and a stored 0 look alike here; FindAttr tells them apart.
int CErdEntity::GetIntAttrValue(const String& name) const {
    const CErdAttr* attr = FindAttr(name);
    return attr ? attr->IntValue() : 0;
}

String CErdEntity::GetAttrValue(const String& name) const {
    const CErdAttr* attr = FindAttr(name);
    return attr ? attr->Value() : String();
}

void CErdEntity::SetMetric(const String& name, double value) {
    // A replaced metric keeps its place, so the dump order follows the first setting of each name.
    auto found = std::find_if(metrics_.begin(), metrics_.end(), [&](const CErdMetric& m) { return m.Name == name; });
    if (found != metrics_.end())
        found->Value = value;
    else
        metrics_.push_back({name, value});
}

double CErdEntity::GetMetric(const String& name, double fallback) const {
    auto found = std::find_if(metrics_.begin(), metrics_.end(), [&](const CErdMetric& m) { return m.Name == name; });
    return found != metrics_.end() ? found->Value : fallback;
}

void CErdEntity::MarkProduced(const FileCoordinate* where) {
    produced_ = true;
    // A call without a position still marks the entity, and a later call can supply the position.
    // Once set, it stays.
    if (where && !location_)
        location_ = *where;
}

CErdEntity& CErdEntityList::Add(const String& kind, const String& name) {
    auto& byName = byKindAndName_[kind];
    auto found = byName.find(name);
    if (found != byName.end())
        return *found->second;
    // A deque does not move its elements when it grows at the end, so the pointers in the index
    // and the references given to callers hold.
    CErdEntity& entity = items_.emplace_back(kind, name);
    byName.emplace(name, &entity);
    return entity;
}

CErdEntity& CErdEntityList::AddProduced(const String& kind, const String& name, const FileCoordinate* where) {
    CErdEntity& entity = Add(kind, name);
    entity.MarkProduced(where);
    return entity;
}

CErdEntity* CErdEntityList::GetPtr(const String& kind, const String& name) {
    return const_cast<CErdEntity*>(std::as_const(*this).GetPtr(kind, name));
}

// Uses find rather than the index operator, so a lookup of an unknown kind leaves no empty map
// behind.
const CErdEntity* CErdEntityList::GetPtr(const String& kind, const String& name) const {
    auto kindFound = byKindAndName_.find(kind);
    if (kindFound == byKindAndName_.end())
        return nullptr;
    auto found = kindFound->second.find(name);
    return found == kindFound->second.end() ? nullptr : found->second;
}

void CErdEntityList::Clear() {
    // The index goes first because it points into the items. References handed out earlier are
    // dead after this.
    byKindAndName_.clear();
    items_.clear();
}

// --- relations ---

CErdRelation::CErdRelation(String text) : text_(std::move(text)) {
    std::vector<String> fields = SplitFields(text_);
    // A name that itself contains ", " gives six or more fields; the text is then kept and the
    // field accessors return empty strings.
    if (fields.size() != kFieldCount)
        return;
    std::move(fields.begin(), fields.end(), fields_);
    hasFields_ = true;
}

// Fields given separately are kept as they are, so a name such as "A, B" stays one field here
// although the joined text would split into six.
CErdRelation::CErdRelation(const String& fromKind, const String& fromName, const String& toKind,
                           const String& toName, const String& relation)
    : fields_{fromKind, fromName, toKind, toName, relation}, hasFields_(true) {
    // Joined in one block, the separator as units (not decoded per field).
    constexpr std::u16string_view separator = u", ";
    // Four separators of two units make 8, plus the lengths of the five fields.
    std::size_t size = separator.size() * (kFieldCount - 1);
    for (const String& field : fields_) size += field.view().size();
    std::u16string text;
    text.reserve(size);
    for (int i = 0; i < kFieldCount; ++i) {
        if (i > 0) text += separator;
        text += fields_[i].view();
    }
    text_ = String(std::move(text));
}

void CErdRelationList::Add(const String& text) {
    // Append would drop the duplicate too; checking first saves splitting the text.
    if (!texts_.contains(text))
        Append(CErdRelation(text));
}

void CErdRelationList::Add(const String& fromKind, const String& fromName, const String& toKind,
                           const String& toName, const String& relation) {
    Append(CErdRelation(fromKind, fromName, toKind, toName, relation));
}

// Copies the kinds and names, so the relation does not depend on the entities afterwards.
void CErdRelationList::Add(const String& relation, const CErdEntity& from, const CErdEntity& to) {
    Add(from.Kind(), from.Name(), to.Kind(), to.Name(), relation);
}

void CErdRelationList::Append(CErdRelation relation) {
    // The text is copied into the set before the relation is moved away. Equality is by text
    // alone, so whichever form was added first is kept.
    if (texts_.insert(relation.Text()).second)
        items_.push_back(std::move(relation));
}

void CErdRelationList::Clear() {
    items_.clear();
    // Texts left behind would make later additions of the same relations vanish.
    texts_.clear();
}

// --- the store ---

const FileCoordinate* ERD::Location(const CNode* node) { return node ? &node->NodeStart() : nullptr; }

void ERD::Reset() {
    Name = String();
    Entities.Clear();
    Relations.Clear();
    // Back to unset, which Dump writes as "none", distinct from a code of 0.
    returnCode_.reset();
}

std::string ERD::Dump() const {
    std::string out = "erd ";
    AppendQuoted(out, Name);
    out += " return-code ";
    out += returnCode_ ? std::to_string(*returnCode_) : std::string("none");
    out += '\n';
    // Walks the ordered items, not the hash index, whose order is unspecified; this keeps the dump
    // repeatable.
    for (const CErdEntity& entity : Entities.Items())
        AppendEntity(out, entity);
    for (const CErdRelation& relation : Relations.Items()) {
        out += "relation ";
        AppendQuoted(out, relation.Text());
        out += '\n';
    }
    return out;
}
