/*
 * Turns message numbers and arguments into text through a catalogue read on first use, and keeps
 * the record of what a run has reported. Both vError overloads and ReportText end in Record, which
 * clamps the severity, escapes control characters, drops repeats, counts, stores and finally calls
 * the listener. Lookups go through EnsureLoaded, so a program with its own catalogue should load
 * it before the first lookup, or the default one is read first. Severity overrides sit beside the
 * catalogue entries and survive a reload.
 */
#include "baselib/ErrorTable.h"

#include "baselib/DataPath.h"
#include "baselib/Format.h"
#include "baselib/Node.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <utility>

// The loaded flag records that a load was attempted, not that there are entries. Overrides are
// kept apart from the entries because a load replaces the whole entry map.
struct CMessageTable::Catalogue {
    std::unordered_map<int, MessageEntry> entries;
    std::unordered_map<int, int> overrides;
    bool loaded = false;
};

namespace {

bool IsValidSeverity(int severity) { return severity >= sevInformation && severity <= sevCritical; }

// Severities outside the scale would make the counts meaningless.
int ClampSeverity(int severity) {
    return severity < sevInformation ? int(sevInformation) : severity > sevCritical ? int(sevCritical) : severity;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A positive decimal number made of digits only.
bool ParseNumber(std::string_view s, int& value) {
    // Nine digits at most keep the value within a 32-bit int: 999999999 fits, while ten digits
    // could overflow. Leading zeros pass, so "007" gives 7, but "0" fails the final test.
    if (s.empty() || s.size() > 9) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value > 0;
}

// Works in one pass from left to right, so an escaped backslash is used up before the character
// after it is looked at: two backslashes and an n give one backslash and an n, not a line end. An
// unknown escape such as \q, or a lone backslash at the end, stays as written.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// One catalogue line; an empty reason means accepted.
std::string ParseCatalogueLine(std::string_view line, int& number, MessageEntry& entry) {
    std::size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) return "expected number<TAB>severity<TAB>text";
    std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return "expected number<TAB>severity<TAB>text";
    if (!ParseNumber(Trim(line.substr(0, tab1)), number)) return "bad message number";
    int severity = 0;
    if (!ParseNumber(Trim(line.substr(tab1 + 1, tab2 - tab1 - 1)), severity) || !IsValidSeverity(severity))
        return "severity must be 1 to 4";
    // Everything after the second tab is text, including further tabs and outer blanks; only the
    // carriage return of a CRLF line end is dropped.
    std::string_view text = line.substr(tab2 + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (Trim(text).empty()) return "empty message text";
    // The entry is filled only after all checks have passed, whereas number may already be set
    // when a reason is returned.
    entry.severity = severity;
    entry.text = String(Unescape(text));
    return {};
}

String UnknownMessageText(int number) { return String("Message ") + Whole(number); }

// Keeps a text from ending the comment it is written into.
String DefuseCloser(const String& text, const String& close) {
    if (close.isEmpty()) return text;
    String out;
    int from = 0;
    for (int at = text.IndexOf(close, 0); at >= 0; at = text.IndexOf(close, from)) {
        out += text.Substr(from, at - from + 1);
        out += u' ';
        from = at + 1;
    }
    out += text.Substr(from);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- CMessageTable

CMessageTable::CMessageTable() = default;
// Defined here because the unique_ptr needs the complete Catalogue type to delete it, and the
// header only declares that type.
CMessageTable::~CMessageTable() = default;

std::string CMessageTable::DefaultCataloguePath() { return DataFilePath("messages.txt"); }

// Creates the catalogue object when needed, so callers may dereference catalogue_ straight
// afterwards. The cast lets const lookups trigger the load, which is a non-const operation.
void CMessageTable::EnsureLoaded() const {
    if (!catalogue_) catalogue_ = std::make_unique<Catalogue>();
    if (catalogue_->loaded) return;
    catalogue_->loaded = true;  // one attempt: a missing catalogue is said once
    std::vector<std::string> problems;
    const_cast<CMessageTable*>(this)->LoadCatalogue(DefaultCataloguePath(), &problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "message catalogue: %s\n", problem.c_str());
}

bool CMessageTable::LoadCatalogue(const std::string& path, std::vector<std::string>* problems) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // An unreadable file leaves earlier entries in place. Marking the catalogue as loaded
        // keeps a later lookup from turning to the default path.
        if (!catalogue_) catalogue_ = std::make_unique<Catalogue>();
        catalogue_->loaded = true;
        if (problems) problems->push_back(path + ": cannot be read");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadCatalogueText(text.str(), path, problems);
}

bool CMessageTable::LoadCatalogueText(std::string_view text, const std::string& origin,
                                      std::vector<std::string>* problems) {
    if (!catalogue_) catalogue_ = std::make_unique<Catalogue>();
    // Collected separately and moved in at the end, so entries of an earlier load do not count as
    // duplicates of the new ones.
    std::unordered_map<int, MessageEntry> entries;
    bool clean = true;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // On a last line without a line feed, end is npos: substr then takes the rest, and the
        // next statement empties the text, which ends the loop.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        int number = 0;
        MessageEntry entry;
        std::string reason = ParseCatalogueLine(line, number, entry);
        // The first line with a given number wins; later ones are reported and skipped.
        if (reason.empty() && entries.count(number)) reason = "duplicate message number " + std::to_string(number);
        if (!reason.empty()) {
            clean = false;
            if (problems) problems->push_back(origin + ":" + std::to_string(lineNumber) + ": " + reason);
            continue;
        }
        entries.emplace(number, std::move(entry));
    }
    // Accepted lines take effect even if others were rejected, so a false result does not mean the
    // old catalogue is still there.
    catalogue_->entries = std::move(entries);
    catalogue_->loaded = true;
    return clean;
}

// The pointer leads into the entry map and must not be kept across a load, which replaces that
// map.
const MessageEntry* CMessageTable::Find(int number) const {
    EnsureLoaded();
    auto it = catalogue_->entries.find(number);
    return it == catalogue_->entries.end() ? nullptr : &it->second;
}

bool CMessageTable::HasMessage(int number) const { return Find(number) != nullptr; }

int CMessageTable::GetSeverity(int number) const {
    EnsureLoaded();
    // Overrides are consulted first, so a number the catalogue does not know can still have a
    // severity of its own.
    if (auto it = catalogue_->overrides.find(number); it != catalogue_->overrides.end()) return it->second;
    const MessageEntry* entry = Find(number);
    return entry ? entry->severity : int(sevError);
}

void CMessageTable::SetSeverity(int number, int severity) {
    EnsureLoaded();
    catalogue_->overrides[number] = ClampSeverity(severity);
}

void CMessageTable::ClearSeverityOverrides() {
    EnsureLoaded();
    catalogue_->overrides.clear();
}

String CMessageTable::GetMessage(int number) const {
    const MessageEntry* entry = Find(number);
    return entry ? entry->text : UnknownMessageText(number);
}

String CMessageTable::vFormatMessage(int number, const MessageArgs& args) const {
    if (const MessageEntry* entry = Find(number)) return SubstituteArgs(entry->text, args);
    // Number 77 with the arguments "a" and "b" gives "Message 77: a, b".
    String text = UnknownMessageText(number);
    for (std::size_t i = 0; i < args.size(); ++i) {
        text += i == 0 ? ": " : ", ";
        text += args[i];
    }
    return text;
}

String CMessageTable::GetHeader(const String& name, const String& open, const String& close,
                                const String& description) {
    auto line = [&](const String& text) { return open + u' ' + DefuseCloser(text, close) + u' ' + close; };
    String header = line(name);
    if (description.isEmpty()) return header;
    for (const String& part : description.SplitBy(u'\n')) {
        header += u'\n';
        header += line(part);
    }
    return header;
}

// ---------------------------------------------------------------- CErrorTable

CErrorTable::CErrorTable() = default;
CErrorTable::~CErrorTable() = default;

FileCoordinate CErrorTable::PositionOf(const CNode* node) {
    return node ? node->NodeStart() : FileCoordinate();
}

void CErrorTable::vError(const FileCoordinate& at, int number, MessageArgs args) {
    // The severity is looked up before the other overload tests for suspension, so even a
    // suspended call can trigger the first catalogue load.
    vError(at, number, GetSeverity(number), std::move(args));
}

void CErrorTable::vError(const FileCoordinate& at, int number, int severity, MessageArgs args) {
    if (IsSuspended()) return;
    ReportedMessage message;
    message.number = number;
    message.severity = severity;
    message.where = at;
    // The text must be formatted before the arguments are moved into the message.
    message.text = vFormatMessage(number, args);
    message.args = std::move(args);
    Record(std::move(message));
}

void CErrorTable::ReportText(const FileCoordinate& at, int number, int severity, String text) {
    if (IsSuspended()) return;
    ReportedMessage message;
    message.number = number;
    message.severity = severity;
    message.where = at;
    message.text = std::move(text);
    Record(std::move(message));
}

// Mixes the same fields that SameMessage compares, as equal messages must hash alike; Word()
// covers both file and column. A field added to one of the two functions has to be weighed for the
// other.
std::size_t CErrorTable::SeenKey::operator()(const ReportedMessage& m) const {
    std::size_t h = std::hash<std::u16string_view>()(m.text.view());
    for (std::uint64_t part : {std::uint64_t(unsigned(m.number)), std::uint64_t(m.where.Word()),
                               std::uint64_t(unsigned(m.where.Line())), std::uint64_t(unsigned(m.severity))})
        h ^= std::hash<std::uint64_t>()(part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

bool CErrorTable::SameMessage::operator()(const ReportedMessage& a, const ReportedMessage& b) const {
    return a.number == b.number && a.severity == b.severity && a.where == b.where && a.text == b.text;
}

String CErrorTable::EscapeControls(const String& text) {
    const std::u16string_view view = text.view();
    auto isControl = [](char16_t c) { return c < 0x20 || c == 0x7F; };
    if (std::none_of(view.begin(), view.end(), isControl)) return text;
    static const char hex[] = "0123456789ABCDEF";
    String escaped;
    for (char16_t c : view) {
        if (!isControl(c)) {
            escaped += c;
            continue;
        }
        // Control characters are at most 0x7F, so two hex digits suffice: 0x0C gives the digits 0
        // and C, written "\x0C". A line feed from a catalogue text is escaped too, as "\x0A".
        for (char16_t part : {u'\\', u'x', char16_t(hex[c >> 4]), char16_t(hex[c & 15])}) escaped += part;
    }
    return escaped;
}

void CErrorTable::Record(ReportedMessage message) {
    // Clamping and escaping come before the key is built, so repeats are judged by the stored
    // form: severities 4 and 9 both become 4 and can match.
    message.severity = ClampSeverity(message.severity);
    message.text = EscapeControls(message.text);
    ReportedMessage key;
    key.number = message.number;
    key.severity = message.severity;
    key.where = message.where;
    key.text = message.text;
    // A repeat stops here, before it is counted, stored or passed to the listener.
    if (!seen_.insert(std::move(key)).second) return;
    switch (message.severity) {
        case sevWarning: ++warnings_; break;
        case sevError: ++errors_; break;
        case sevCritical: ++criticals_; break;
        default: break;
    }
    messages_.push_back(std::move(message));
    // Called last, when counts and list already include the message. The reference points into
    // messages_, so a listener that wants to keep the message should copy it.
    if (listener_) listener_(messages_.back());
}

// Hands back the previous listener, so a caller can put it back later.
CErrorTable::Listener CErrorTable::SetListener(Listener listener) {
    return std::exchange(listener_, std::move(listener));
}

void CErrorTable::Reset() {
    messages_.clear();
    seen_.clear();
    // Suspension drops to zero even inside nested Suspend calls; their outstanding Resume calls
    // then do nothing, because Resume stops at zero.
    suspended_ = errors_ = criticals_ = warnings_ = 0;
}

namespace {
CErrorTable theErrorTable;
}

CErrorTable* ErrorTable = &theErrorTable;
