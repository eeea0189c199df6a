#include "workspace/Options.h"

#include "baselib/ConfinedFiles.h"

#include <filesystem>
#include <string_view>
#include <utility>

namespace {

// Deeper than any option page nests its settings.
constexpr int kMaxDepth = 32;
// Larger than any option document (the shipped ones have a few KiB).
constexpr std::size_t kMaxOptionsBytes = std::size_t(4) << 20;

// Why a well-formed document is no option document: a document type (with
// its entity declarations), no single root element or one other than
// OPTIONS, elements nested more than kMaxDepth levels (the root is the
// first). Empty when it is one. The walk is iterative: a deep document must
// not take the stack.
std::string NotAnOptionsDocument(const pugi::xml_document& document) {
    int roots = 0;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) return "a document type declaration is not allowed";
        if (node.type() == pugi::node_element) ++roots;
    }
    if (roots != 1) return roots ? "it has more than one root element" : "it has no root element";
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "OPTIONS") return "its root element is not OPTIONS";
    int level = 2;  // of `node`
    for (pugi::xml_node node = root.first_child(); node && node != root;) {
        if (node.type() == pugi::node_element && level > kMaxDepth)
            return "its elements nest deeper than " + std::to_string(kMaxDepth) + " levels";
        if (node.first_child()) {
            node = node.first_child();
            ++level;
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --level;
        }
        if (node != root) node = node.next_sibling();
    }
    return {};
}

// Why `path` may not be written: it is no regular file, or a link that leads
// out of `folder`. Empty when it may (or does not exist yet).
std::string NotWritable(const std::string& folder, const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return {};
    if (status.type() == std::filesystem::file_type::symlink &&
        !PathInside(RealPath(folder), RealPath(path)))
        return "it is a link that leads out of its folder";
    if (!std::filesystem::is_regular_file(path, ec)) return "it is not a regular file";
    return {};
}

}  // namespace

bool OptionsDocument::Load(const std::string& path, std::string& error, const std::string& folder) {
    std::string bytes;
    const InputResult read = folder.empty() ? ReadFileInItsFolder(path, kMaxOptionsBytes, bytes)
                                            : ReadConfinedFile(folder, path, kMaxOptionsBytes, bytes);
    if (read.fault != InputFault::None) {
        error = "the option document " + path + " cannot be read: " + InputFaultReason(read, kMaxOptionsBytes);
        return false;
    }
    pugi::xml_document loaded;
    const pugi::xml_parse_result result =
        loaded.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype);
    const std::string problem = result ? NotAnOptionsDocument(loaded) : result.description();
    if (!problem.empty()) {
        error = "the option document " + path + " cannot be read: " + problem;
        return false;
    }
    document_ = std::move(loaded);
    path_ = path;
    folder_ = !folder.empty() ? folder : path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    return true;
}

bool OptionsDocument::Save(std::string& error) const {
    // The file may have been replaced since it was read.
    if (const std::string refused = path_.empty() ? std::string() : NotWritable(folder_, path_); !refused.empty()) {
        error = "the option document " + path_ + " cannot be written: " + refused;
        return false;
    }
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

bool AddMissingPages(OptionsDocument& document, const std::string& templatePath, std::string& error) {
    OptionsDocument shipped;
    if (!shipped.Load(templatePath, error)) return false;
    const pugi::xml_node from = shipped.Document().document_element().child("CASE");
    pugi::xml_node into = document.Document().document_element().child("CASE");
    if (!from || !into) return true;  // nothing to take, or no product case to put it in
    for (const pugi::xml_node element : from.children()) {
        if (std::string(element.name()) == "CASE") {
            const char* id = element.attribute("ID").value();
            if (*id && !document.Select("//CASE[@ID=$id]", {{"id", id}})) into.append_copy(element);
            continue;
        }
        // A setting of the product's own page (the workspace description) by its NAME.
        const char* name = element.attribute("NAME").value();
        if (*name && !into.find_child_by_attribute(element.name(), "NAME", name)) into.append_copy(element);
    }
    return true;
}
