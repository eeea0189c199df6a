/*
 * Loads the cross-reference elements of one source into a map by id and a list in record order,
 * then answers lookups from that copy without going back to the repository. Read fills both
 * together, so they hold the same ids. ElementOf turns text into an id for Element, and Constants
 * walks the ordered list.
 */
#include "controls/decisioneditor/core/CrossReference.h"

#include "repository/Repository.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace decisions {

CrossReference CrossReference::Read(const Repository& repository, const std::string& source) {
    CrossReference read;
    const auto owners = repository.ReadXref(source);
    // The source's own records (verify's) come first; rules runs add others.
    if (owners.empty() || owners.front().first != source) return read;
    const XrefRecords& records = owners.front().second;
    std::map<int, std::string> files;
    for (const XrefFileRecord& file : records.files) files[file.number] = file.name;
    for (const XrefEntityRecord& entity : records.entities) {
        if (entity.id == 0) continue;
        const auto file = files.find(entity.file);
        XrefElement element{entity.id, entity.kind, entity.text, file == files.end() ? std::string() : file->second,
                            entity.line, entity.column};
        // The first record of an id wins, and only then does order_ take the id, so elements_.at
        // in Constants finds each one.
        if (read.elements_.emplace(entity.id, std::move(element)).second) read.order_.push_back(entity.id);
    }
    return read;
}

std::optional<XrefElement> CrossReference::Element(unsigned id) const {
    const auto found = elements_.find(id);
    if (found == elements_.end()) return std::nullopt;
    return found->second;
}

// Ids are written in one text form: eight hexadecimal digits.
std::optional<XrefElement> CrossReference::ElementOf(const std::string& cwid) const {
    // Checked before std::stoul, which would accept a sign or "0x" and throw on text without
    // digits. Shorter ids pass too: "1A" and "0000001A" both give 26.
    if (cwid.empty() || cwid.size() > 8 ||
        !std::all_of(cwid.begin(), cwid.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    return Element(unsigned(std::stoul(cwid, nullptr, 16)));
}

std::string ElementFile(const XrefElement& element, const std::string& programFile, const std::string& workspaceFolder) {
    if (element.file.empty()) return programFile;
    const std::filesystem::path file(element.file);
    if (!file.is_absolute()) return file.lexically_normal().generic_string();
    // Compares path text only, without reading the disk: for folder W, W/src/a gives "src/a",
    // while a file beside W gives "../a" and keeps its full name.
    const std::filesystem::path relative = file.lexically_relative(std::filesystem::path(workspaceFolder).lexically_normal());
    const std::string text = relative.generic_string();
    return text.empty() || text.starts_with("..") ? element.file : text;
}

std::vector<std::string> CrossReference::Constants() const {
    std::vector<std::string> constants;
    std::set<std::string> seen;
    for (unsigned id : order_) {
        const XrefElement& element = elements_.at(id);
        if (element.kind == "CONST" && seen.insert(element.text).second) constants.push_back(element.text);
    }
    return constants;
}

}  // namespace decisions
