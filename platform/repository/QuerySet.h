#pragma once
// A query set: an XML file whose `query` elements, at any depth, are the
// offered repository queries, numbered from 0 in document order. Loading
// applies the set's localisation: an element carrying `resid` takes the
// `name` (a `query`) or the `as` (any other element) of the localisation
// file's element with the same name and `resid`.
#include "repository/Export.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace repository_query {

inline constexpr const char* kQuerySetFile = "RepositoryQueries.rxp.xml";
inline constexpr const char* kQuerySetLocalisationFile = "RepositoryQueries.xrc";
// A set or its localisation larger than this is refused, as is anything but
// a regular file.
inline constexpr std::size_t kMaxQuerySetBytes = std::size_t(16) << 20;

class REPOSITORY_API QuerySet {
public:
    // Loads the set at `path` and the localisation "RepositoryQueries.xrc"
    // beside it. Null with `error` in the XML error form ("REASON in line L,
    // pos P, filepos=F", a line break, the source line) when the set cannot
    // be loaded; "PATH is not a regular file" or "PATH is larger than N
    // bytes" for a file refused before reading. A missing or malformed localisation leaves the texts as
    // written; `Warning` then says why (empty when all went well).
    static std::unique_ptr<QuerySet> Load(const std::string& path, std::string& error);
    // The same from texts; an empty `localisation` applies none.
    static std::unique_ptr<QuerySet> FromTexts(const std::string& set, const std::string& localisation,
                                               std::string& error);

    // The `query` elements (any case of the name), in document order.
    std::size_t Size() const { return queries_.size(); }
    pugi::xml_node Query(std::size_t position) const { return queries_.at(position); }
    // The displayed name (after localisation) and the runnable text of an entry.
    std::string Name(std::size_t position) const;
    std::string Text(std::size_t position) const;

    const std::string& Warning() const { return warning_; }
    const pugi::xml_document& Document() const { return document_; }

private:
    void Localise(const pugi::xml_document& localisation);
    void CollectQueries();

    pugi::xml_document document_;
    std::vector<pugi::xml_node> queries_;
    std::string warning_;
};

// Query documents nest no deeper than this; deeper ones are refused, so
// reading and testing them never runs out of stack.
inline constexpr int kMaxQueryDepth = 200;
// True when an element below `node` lies deeper than kMaxQueryDepth.
REPOSITORY_API bool TooDeep(const pugi::xml_node& node);
REPOSITORY_API std::string TooDeepText();

// The XML error form of a text that did not parse: the parser's reason,
// " in line L, pos P, filepos=F", a line break and the offending line.
REPOSITORY_API std::string XmlErrorText(const std::string& text, const pugi::xml_parse_result& result);

}  // namespace repository_query
