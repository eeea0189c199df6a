// Loading a query set with its localisation. The localisation is searched
// with the element's name and `resid` as XPath variables, so a key cannot
// change the search.
#include "repository/QuerySet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace repository_query {
namespace {

bool IsQueryName(std::string_view name) {
    return name.size() == 5 && std::equal(name.begin(), name.end(), "query", [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == y;
           });
}

std::string_view LocalName(pugi::xml_node node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

}  // namespace

std::string XmlErrorText(const std::string& text, const pugi::xml_parse_result& result) {
    const std::size_t offset = std::min(std::size_t(std::max<std::ptrdiff_t>(result.offset, 0)), text.size());
    const std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t begin = lineStart == std::string::npos || offset == 0 ? 0 : lineStart + 1;
    const std::size_t end = std::min(text.find('\n', offset), text.size());
    const long line = 1 + long(std::count(text.begin(), text.begin() + std::ptrdiff_t(begin), '\n'));
    std::string source = text.substr(begin, end - begin);
    if (!source.empty() && source.back() == '\r') source.pop_back();
    return std::string(result.description()) + " in line " + std::to_string(line) + ", pos " +
           std::to_string(offset - begin + 1) + ", filepos=" + std::to_string(offset) + "\n" + source;
}

std::unique_ptr<QuerySet> QuerySet::FromTexts(const std::string& set, const std::string& localisation,
                                              std::string& error) {
    auto loaded = std::unique_ptr<QuerySet>(new QuerySet);
    const pugi::xml_parse_result parsed = loaded->document_.load_buffer(set.data(), set.size());
    if (!parsed) {
        error = XmlErrorText(set, parsed);
        return nullptr;
    }
    if (!localisation.empty()) {
        pugi::xml_document texts;
        const pugi::xml_parse_result read = texts.load_buffer(localisation.data(), localisation.size());
        if (read) loaded->Localise(texts);
        else loaded->warning_ = std::string(kQuerySetLocalisationFile) + ": " + XmlErrorText(localisation, read);
    }
    loaded->CollectQueries();
    return loaded;
}

std::unique_ptr<QuerySet> QuerySet::Load(const std::string& path, std::string& error) {
    std::string set;
    if (!ReadFile(path, set)) {
        error = "cannot read " + path;
        return nullptr;
    }
    const std::string localisationPath =
        (std::filesystem::path(path).parent_path() / kQuerySetLocalisationFile).string();
    std::string localisation;
    const bool hasLocalisation = ReadFile(localisationPath, localisation);
    auto loaded = FromTexts(set, localisation, error);
    if (loaded && !hasLocalisation) loaded->warning_ = "cannot read " + localisationPath;
    return loaded;
}

void QuerySet::Localise(const pugi::xml_document& localisation) {
    pugi::xpath_variable_set variables;
    variables.add("name", pugi::xpath_type_string);
    variables.add("resid", pugi::xpath_type_string);
    const pugi::xpath_query match("//*[local-name() = $name][@resid = $resid]", &variables);
    for (const pugi::xpath_node& found : document_.select_nodes("//*[@resid]")) {
        pugi::xml_node element = found.node();
        const std::string name(LocalName(element));
        variables.set("name", name.c_str());
        variables.set("resid", element.attribute("resid").value());
        const pugi::xml_node text = localisation.select_node(match).node();
        const char* attribute = IsQueryName(name) ? "name" : "as";
        // A match without the attribute leaves the element's own text.
        if (const pugi::xml_attribute value = text.attribute(attribute)) {
            pugi::xml_attribute own = element.attribute(attribute);
            if (!own) own = element.append_attribute(attribute);
            own.set_value(value.value());
        }
    }
}

void QuerySet::CollectQueries() {
    for (const pugi::xpath_node& found : document_.select_nodes("//query")) queries_.push_back(found.node());
}

std::string QuerySet::Name(std::size_t position) const { return Query(position).attribute("name").value(); }

std::string QuerySet::Text(std::size_t position) const {
    std::ostringstream out;
    Query(position).print(out, "", pugi::format_raw | pugi::format_attribute_single_quote);
    return out.str();
}

}  // namespace repository_query
