#pragma once
// What a verify of a Java source leaves in the repository: the source's
// status and metrics and, for a clean source, its classes and interfaces,
// their non-private methods and constructors, what they call and the open
// decisions at calls the workspace options name. All of it is kept as
// records of the source (owner key: the JAVAFILE's id), so a new verify
// replaces them and an invalidation removes them; what another source or the
// user made stays.
#include "services/javaintake/Export.h"

#include "repository/Records.h"
#include "services/javaintake/Verify.h"

#include <pugixml.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FrontEnd;
class ObjectModel;
class OptionsDocument;

namespace javaintake {

// A parse-tree file that cannot be imported.
struct ModelImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Repository names stay below 220 characters: a long signature loses its
// package qualifiers, then its parameters' qualifiers, then all but three
// letters of each parameter type. ModelImportError for a text without "(".
JAVAINTAKE_API std::string ShortenSignature(std::string_view signature);

// The sum of the character codes followed by the text ("abc" gives
// "294abc"): the name of an object whose name differs from an existing
// one only by letter case. ModelImportError when the sum leaves 16 bits.
JAVAINTAKE_API std::string PrefixCharSum(std::string_view text);

// A wildcard comparison, letter case counting: "*" any run, "?" one
// character, "#" one digit, "[abc]" / "[a-z]" / "[!abc]" one character.
JAVAINTAKE_API bool LikeMatch(std::string_view text, std::string_view pattern);

// The decision points the workspace options name: with ENDEC "true", each
// checked seed of the SEEDLIST (a decision type and the beginning of a
// signature, which may hold wildcards).
struct DecisionRules {
    bool enabled = false;
    struct Seed {
        std::string type, pattern;
    };
    std::vector<Seed> seeds;
};
JAVAINTAKE_API DecisionRules ReadDecisionRules(const OptionsDocument* workspaceOptions);

// The cross-reference table of a source: (line, id) in file order. Read
// from "LINE<blank>ID" lines; ModelImportError for another line.
using CrossReferenceTable = std::vector<std::pair<int, std::string>>;
JAVAINTAKE_API CrossReferenceTable ParseCrossReferenceTable(std::string_view text, const std::string& path);

// The JAVAFILE being imported.
struct JavaSourceFacts {
    std::string id;         // "JAVAFILE#3"
    std::string name;       // "com.acme.Foo.java"
    std::string className;  // "Foo.java"
    std::string classPath;  // "Sources/JavaFile/com/acme"
};

// Adds the model of a parse-tree "unit" to `records` (whose source is the
// JAVAFILE): every top-level class and interface, the one named after the
// file first. `existing` tells names already in the repository, for the
// letter-case rule. ModelImportError for a malformed tree.
JAVAINTAKE_API void ImportJavaModel(pugi::xml_node unit, const JavaSourceFacts& source, const DecisionRules& rules,
                                    const CrossReferenceTable& crossReferences, const ObjectModel* existing,
                                    ProgramRecords& records);

// Writes, in one transaction, what the Java run left for one source (its
// SourceResults): the JAVAFILE's ParseStatus, its metric
// attributes and (status 1) its model; then refolds its package's metrics
// (with the package's own values from the metrics file). False with `error`
// when the model or the metrics could not be imported (ParseStatus 2 is
// written then) or the repository refused the write.
JAVAINTAKE_API bool StoreVerifyResults(FrontEnd& frontEnd, const std::string& javaFileId, const SourceResults& results,
                                       std::string& error);

// The JAVAPACKAGE of the source: its package relation, else found or made
// from its package clause. nullopt when none can be found or made.
JAVAINTAKE_API std::optional<std::string> PackageOfJavaFile(FrontEnd& frontEnd, const std::string& javaFileId);

}  // namespace javaintake
