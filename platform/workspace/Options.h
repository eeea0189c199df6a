#pragma once
// An option document: an XML document of CASE, LIST, STRINGS, STRING, TEXT,
// FILE and BOOL elements (global, user, workspace, project). Every query
// takes its outside values as XPath variables ($type, $name, ...), never
// pasted into the expression.
#include "workspace/Export.h"

#include <pugixml.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using XPathVariables = std::initializer_list<std::pair<const char*, std::string>>;

class WORKSPACE_API OptionsDocument {
public:
    // False with `error` set when the file cannot be read or is no option
    // document. The file is read as ReadWorkspaceFile says, confined to
    // `folder` (the file's own folder when empty), and saved only where it
    // was read: never through a link that leads out of that folder.
    bool Load(const std::string& path, std::string& error, const std::string& folder = {});
    // After a successful save every listener of OnSaved is called.
    bool Save(std::string& error) const;
    // Calls `listener` after each successful Save, until the returned handle
    // is dropped (the document may go first).
    [[nodiscard]] std::shared_ptr<void> OnSaved(std::function<void()> listener);
    const std::string& Path() const { return path_; }

    // The first element an XPath selects (empty when none, or when the
    // expression is malformed: then `LastError` says why).
    pugi::xml_node Select(const std::string& xpath, XPathVariables variables = {},
                          pugi::xml_node from = {}) const;
    std::vector<pugi::xml_node> SelectAll(const std::string& xpath, XPathVariables variables = {},
                                          pugi::xml_node from = {}) const;
    // The "VALUE" attribute of the element selected; empty when none.
    std::string Value(const std::string& xpath, XPathVariables variables = {}) const;
    const std::string& LastError() const { return lastError_; }
    pugi::xml_document& Document() { return document_; }

private:
    pugi::xpath_query Compile(const std::string& xpath, XPathVariables variables,
                              pugi::xpath_variable_set& set) const;
    struct Listeners {
        std::map<int, std::function<void()>> calls;
        int next = 0;
    };
    pugi::xml_document document_;
    std::string path_;
    std::string folder_;  // the folder the file is confined to
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    mutable std::string lastError_;
};

// Copies the shipped template to `path` when no file is there yet.
WORKSPACE_API bool EnsureOptionsFile(const std::string& path, const std::string& templatePath, std::string& error);
// Adds to `document` the pages (CASE elements with an ID) of the template's
// first case that it lacks, so that a file made from an older template
// offers the settings added since; false when the template cannot be read.
WORKSPACE_API bool AddMissingPages(OptionsDocument& document, const std::string& templatePath, std::string& error);
