#include "workspace/Options.h"

#include <filesystem>
#include <string_view>
#include <utility>

namespace {

// Deeper than any option page nests its settings.
constexpr int kMaxDepth = 32;

// Why a well-formed document is no option document: a document type (with
// its entity declarations), a root other than OPTIONS, elements nested
// beyond any page. Empty when it is one. The walk is iterative: a deep
// document must not take the stack.
std::string NotAnOptionsDocument(const pugi::xml_document& document) {
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype) return "a document type declaration is not allowed";
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "OPTIONS") return "its root element is not OPTIONS";
    int depth = 1;
    for (pugi::xml_node node = root.first_child(); node && node != root;) {
        if (node.first_child()) {
            node = node.first_child();
            if (++depth > kMaxDepth) return "its elements nest deeper than " + std::to_string(kMaxDepth) + " levels";
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node != root) node = node.next_sibling();
    }
    return {};
}

}  // namespace

bool OptionsDocument::Load(const std::string& path, std::string& error) {
    pugi::xml_document loaded;
    const pugi::xml_parse_result result = loaded.load_file(path.c_str(), pugi::parse_default | pugi::parse_doctype);
    const std::string problem = result ? NotAnOptionsDocument(loaded) : result.description();
    if (!problem.empty()) {
        error = "the option document " + path + " cannot be read: " + problem;
        return false;
    }
    document_ = std::move(loaded);
    path_ = path;
    return true;
}

bool OptionsDocument::Save(std::string& error) const {
    if (path_.empty() || !document_.save_file(path_.c_str(), "  ")) {
        error = "the option document " + path_ + " cannot be written";
        return false;
    }
    // A copy: a listener may subscribe or leave while the others are called.
    const auto calls = listeners_->calls;
    for (const auto& [id, call] : calls)
        if (listeners_->calls.count(id)) call();
    return true;
}

std::shared_ptr<void> OptionsDocument::OnSaved(std::function<void()> listener) {
    const int id = listeners_->next++;
    listeners_->calls.emplace(id, std::move(listener));
    return std::shared_ptr<void>(nullptr, [weak = std::weak_ptr<Listeners>(listeners_), id](void*) {
        if (const auto listeners = weak.lock()) listeners->calls.erase(id);
    });
}

pugi::xpath_query OptionsDocument::Compile(const std::string& xpath, XPathVariables variables,
                                           pugi::xpath_variable_set& set) const {
    for (const auto& [name, value] : variables) set.set(name, value.c_str());
    return pugi::xpath_query(xpath.c_str(), &set);
}

std::vector<pugi::xml_node> OptionsDocument::SelectAll(const std::string& xpath, XPathVariables variables,
                                                       pugi::xml_node from) const {
    lastError_.clear();
    pugi::xpath_variable_set set;
    std::vector<pugi::xml_node> nodes;
    try {
        const pugi::xpath_query query = Compile(xpath, variables, set);
        if (!query) {
            lastError_ = std::string("malformed query ") + xpath + ": " + query.result().description();
            return nodes;
        }
        const pugi::xml_node context = from ? from : static_cast<const pugi::xml_node&>(document_);
        for (const pugi::xpath_node& found : context.select_nodes(query)) nodes.push_back(found.node());
    } catch (const pugi::xpath_exception& e) {
        lastError_ = std::string("malformed query ") + xpath + ": " + e.what();
    }
    return nodes;
}

pugi::xml_node OptionsDocument::Select(const std::string& xpath, XPathVariables variables, pugi::xml_node from) const {
    const auto nodes = SelectAll(xpath, variables, from);
    return nodes.empty() ? pugi::xml_node() : nodes.front();
}

std::string OptionsDocument::Value(const std::string& xpath, XPathVariables variables) const {
    return Select(xpath, variables).attribute("VALUE").as_string();
}

bool EnsureOptionsFile(const std::string& path, const std::string& templatePath, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return true;
    std::filesystem::copy_file(templatePath, path, ec);
    if (ec) error = "cannot copy the option template " + templatePath + " to " + path + ": " + ec.message();
    return !ec;
}
