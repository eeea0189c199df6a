// Loading a query set with its localisation. The localisation's texts are
// indexed once by element name and `resid` (the first in document order
// wins), so a set of many queries is localised in one pass over each document.
#include "repository/QuerySet.h"

#include "baselib/ConfinedFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <unordered_map>

namespace repository_query {
namespace {

// Ignores the case of the name only, as the pattern is already lower case. The size is compared
// first because std::equal takes its length from `name` and would run past "query" on a longer
// one. The cast keeps a byte above 127 from reaching tolower as a negative value.
bool IsQueryName(std::string_view name) {
    return name.size() == 5 && std::equal(name.begin(), name.end(), "query", [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == y;
           });
}

// Drops a namespace prefix: "x:query" gives "query". The view points into the node's own name, so
// it is good only while the document lives.
std::string_view LocalName(pugi::xml_node node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Reads a set or its localisation: a regular file of bounded size only, so
// a FIFO or a device never blocks or fills the memory. Empty when it was read.
std::string ReadFile(const std::string& path, std::string& text) {
    const InputResult read = ReadConfinedFile({}, path, kMaxQuerySetBytes, text);
    switch (read.fault) {
    case InputFault::None: return {};
    case InputFault::NotRegular: return path + " is not a regular file";
    case InputFault::TooLarge: return path + " is larger than " + std::to_string(kMaxQuerySetBytes) + " bytes";
    default: return "cannot read " + path;
    }
}

// The NUL keeps the two parts apart, so "ab" with "c" and "a" with "bc" give different keys. The
// name's case counts.
std::string LocalisationKey(std::string_view name, std::string_view resid) {
    std::string key(name);
    key += '\0';
    key += resid;
    return key;
}

}  // namespace

bool TooDeep(const pugi::xml_node& node) {
    // pugixml walks the tree without recursion.
    struct Walker : pugi::xml_tree_walker {
        bool tooDeep = false;
        bool for_each(pugi::xml_node&) override {
            // Direct children of `node` have depth 0, so depth 200 passes and 201 is refused.
            // Returning false ends the walk at once, otherwise the next node would overwrite the
            // result.
            tooDeep = depth() > kMaxQueryDepth;
            return !tooDeep;
        }
    } walker;
    // `traverse` is not a const member, but this walker changes nothing in the tree.
    const_cast<pugi::xml_node&>(node).traverse(walker);
    return walker.tooDeep;
}

std::string TooDeepText() { return "elements nest deeper than " + std::to_string(kMaxQueryDepth) + " levels"; }

std::string XmlErrorText(const std::string& text, const pugi::xml_parse_result& result) {
    const std::size_t offset = std::min(std::size_t(std::max<std::ptrdiff_t>(result.offset, 0)), text.size());
    // The search starts one before the offset, so an offset on a line break still belongs to the
    // line which that break ends.
    const std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t begin = lineStart == std::string::npos || offset == 0 ? 0 : lineStart + 1;
    const std::size_t end = std::min(text.find('\n', offset), text.size());
    const long line = 1 + long(std::count(text.begin(), text.begin() + std::ptrdiff_t(begin), '\n'));
    std::string source = text.substr(begin, end - begin);
    if (!source.empty() && source.back() == '\r') source.pop_back();
    return std::string(result.description()) + " in line " + std::to_string(line) + ", pos " +
           std::to_string(offset - begin + 1) + ", filepos=" + std::to_string(offset) + "\n" + source;
}

// `error` is written only on failure, so callers must test the returned pointer. A localisation
// that fails to parse or nests too deep costs only a warning.
std::unique_ptr<QuerySet> QuerySet::FromTexts(const std::string& set, const std::string& localisation,
                                              std::string& error) {
    auto loaded = std::unique_ptr<QuerySet>(new QuerySet);
    const pugi::xml_parse_result parsed = loaded->document_.load_buffer(set.data(), set.size());
    if (!parsed) {
        error = XmlErrorText(set, parsed);
        return nullptr;
    }
    if (TooDeep(loaded->document_)) {
        error = TooDeepText();
        return nullptr;
    }
    if (!localisation.empty()) {
        pugi::xml_document texts;
        const pugi::xml_parse_result read = texts.load_buffer(localisation.data(), localisation.size());
        if (read && !TooDeep(texts)) loaded->Localise(texts);
        else if (read) loaded->warning_ = std::string(kQuerySetLocalisationFile) + ": " + TooDeepText();
        else loaded->warning_ = std::string(kQuerySetLocalisationFile) + ": " + XmlErrorText(localisation, read);
    }
    loaded->CollectQueries();
    return loaded;
}

std::unique_ptr<QuerySet> QuerySet::Load(const std::string& path, std::string& error) {
    std::string set;
    error = ReadFile(path, set);
    if (!error.empty()) return nullptr;
    // A `path` without a directory has an empty parent, so the localisation is then looked up in
    // the working directory.
    const std::string localisationPath =
        (std::filesystem::path(path).parent_path() / kQuerySetLocalisationFile).string();
    std::string localisation;
    const std::string unread = ReadFile(localisationPath, localisation);
    auto loaded = FromTexts(set, localisation, error);
    // The read failure replaces any warning set by FromTexts, since it is the actual cause.
    if (loaded && !unread.empty()) loaded->warning_ = unread;
    return loaded;
}

void QuerySet::Localise(const pugi::xml_document& localisation) {
    std::unordered_map<std::string, pugi::xml_node> texts;
    for (const pugi::xpath_node& found : localisation.select_nodes("//*[@resid]")) {
        const pugi::xml_node text = found.node();
        texts.emplace(LocalisationKey(LocalName(text), text.attribute("resid").value()), text);
    }
    for (const pugi::xpath_node& found : document_.select_nodes("//*[@resid]")) {
        pugi::xml_node element = found.node();
        const std::string_view name = LocalName(element);
        const auto match = texts.find(LocalisationKey(name, element.attribute("resid").value()));
        // Without a match this is a null node, whose attribute look-up is null too, so the element
        // stays untouched.
        const pugi::xml_node text = match == texts.end() ? pugi::xml_node() : match->second;
        const char* attribute = IsQueryName(name) ? "name" : "as";
        // A match without the attribute leaves the element's own text.
        if (const pugi::xml_attribute value = text.attribute(attribute)) {
            pugi::xml_attribute own = element.attribute(attribute);
            if (!own) own = element.append_attribute(attribute);
            // The value is copied into this document, so the localisation may be destroyed after
            // the call.
            own.set_value(value.value());
        }
    }
}

void QuerySet::CollectQueries() {
    for (const pugi::xpath_node& found : document_.select_nodes("//query")) queries_.push_back(found.node());
}

// A position from Size() on throws std::out_of_range; a query without a `name` gives an empty
// string.
std::string QuerySet::Name(std::size_t position) const { return Query(position).attribute("name").value(); }

std::string QuerySet::Text(std::size_t position) const {
    std::ostringstream out;
    // Prints the element with its whole subtree as localised, adding no indentation or line
    // breaks.
    Query(position).print(out, "", pugi::format_raw | pugi::format_attribute_single_quote);
    return out.str();
}

}  // namespace repository_query
