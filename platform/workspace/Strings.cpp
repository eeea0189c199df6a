/*
 * Parses string tables, fills their placeholders and keeps the shipped ones in a process-wide
 * cache. The three functions that hand out a shipped table all go through one lookup, which loads
 * the table the first time its name is asked for, under a mutex, and afterwards returns references
 * into the cache.
 */
#include "workspace/Strings.h"

#include "baselib/DataPath.h"
#include "workspace/FrontEnd.h"

#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// One pass from left to right, so an escaped backslash cannot start another escape: two
// backslashes and an "n" give one backslash and an "n", not a line feed. Other letters after a
// backslash, and a backslash at the end, stay as written.
std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 'r' || next == '\\') {
                out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

bool StringTable::Parse(const std::string& text, std::string& error) {
    texts_.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        int id = 0;
        // The number has to fill all the space before the tab: "12<TAB>Open" is taken, while
        // "12x<TAB>Open", " 12<TAB>Open" and a line without a tab are errors.
        auto [end, ec] = std::from_chars(line.data(), line.data() + (tab == std::string::npos ? line.size() : tab), id);
        if (tab == std::string::npos || ec != std::errc() || end != line.data() + tab) {
            error = "string table line " + std::to_string(number) + ": not ID<TAB>text";
            return false;
        }
        if (!texts_.emplace(id, Unescape(line.substr(tab + 1))).second) {
            error = "string table line " + std::to_string(number) + ": " + std::to_string(id) + " is given twice";
            return false;
        }
    }
    return true;
}

bool StringTable::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the string table " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

std::string StringTable::Text(int id) const {
    auto found = texts_.find(id);
    return found == texts_.end() ? std::string() : found->second;
}

std::string StringTable::Fill(int id, const std::vector<std::string>& values) const {
    return FillPlaceholders(Text(id), values);
}

// The digit is a single one, so "%10" is the first value followed by "0". Inserted values are not
// scanned again: a value holding "%2" is put in as it is.
std::string FillPlaceholders(const std::string& text, const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t index = std::size_t(text[i + 1] - '1');
            if (index < values.size()) {
                out += values[index];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

namespace {

struct LoadedTable {
    StringTable texts;
    std::string error;
};

struct TableCache {
    std::mutex mutex;
    // Node-based: the references handed out stay valid as tables are added.
    std::map<std::string, LoadedTable> tables;
};

TableCache& Cache() {
    static TableCache cache;
    return cache;
}

// The folder is asked for only by the call that reads the table: lookups
// after that cost a map search, not a path.
template <class FolderOf>
ShippedTable Shipped(const std::string& name, const FolderOf& folder) {
    TableCache& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    // The name alone is the key, so a later call with another folder gets the table read first. A
    // failed load stays cached with its error and is not tried again.
    auto [table, added] = cache.tables.try_emplace(name);
    // The mutex is held while `folder()` runs and the file is read; `folder` must not ask for a
    // shipped table itself, or it would wait on its own lock.
    if (added) table->second.texts.Load(folder() + "/strings/" + name, table->second.error);
    return {table->second.texts, table->second.error, added};
}

}  // namespace

ShippedTable ShippedStrings(const std::string& dataFolder, const std::string& name) {
    return Shipped(name, [&] { return dataFolder; });
}

const StringTable& ShippedStringTable(const std::string& name) {
    return Shipped(name, [] { return DataDirectory(); }).texts;
}

const StringTable& ShippedStringTable(FrontEnd& frontEnd, const std::string& name, const std::string& logOperation) {
    const ShippedTable table = Shipped(name, [&] { return frontEnd.GetZivoName(FrontEnd::kDataFolder); });
    if (table.justRead && !table.loadError.empty()) frontEnd.Log().Add(logOperation, 2, {}, table.loadError, {});
    return table.texts;
}
