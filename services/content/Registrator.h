#pragma once
// The workspace content operations under the workbench's windows: the
// extension map of the Registration options, registering files by their
// extension, project membership, and handing objects to verification.
#include "repository/ObjectModel.h"
#include "services/content/Export.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class FrontEnd;
class MethodExecutor;

// "*" + upper-case extension -> the entity types that claim it, in the order
// the types were visited.
using ExtensionMap = std::map<std::string, std::vector<std::string>>;

// The workspace's Registration options are malformed (an extension entry
// without CHECKED or VALUE): what is wrong, for the user.
class ExtensionOptionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZVCONTENT_API Registrator {
public:
    explicit Registrator(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}

    // The key of an extension as the map holds it (".pli" and "pli" give
    // "*.PLI"; empty or "." gives "*.").
    static std::string ExtensionKey(const std::string& extension);
    // The extension of a file as the registration lists it ("." for none).
    static std::string ExtensionOf(const std::string& path);

    // From the workspace's Registration options and the legacy entity types;
    // false with `error` set when a STRING lacks CHECKED or VALUE.
    bool BuildExtensionMap(ExtensionMap& map, std::string& error) const;

    // The answer of the extension check's question: the button's text, or
    // empty when the box was closed.
    using Ask = std::function<std::string(const std::string& message)>;
    // Builds the map and, unless `ignore`, asks about unknown and overloaded
    // extensions; false when the registration is cancelled. Options the map
    // cannot be built from throw ExtensionOptionsError with the reason.
    bool CheckExtensions(ExtensionMap& map, const std::vector<std::string>& extensions, bool ignore, const Ask& ask,
                         std::string* message = nullptr) const;

    // Registers files: of `forcedType`, or by their extension; files whose
    // extension is unknown or overloaded are left out. Returns the ids
    // registered, in the order of the files.
    std::vector<std::string> RegisterFiles(const std::vector<std::string>& files, const std::string& forcedType,
                                           const Ask& ask);

    // Runs over more objects than this hold the window's browsers.
    static constexpr std::size_t kHoldAbove = 20;

    // Makes the objects members of the project `target` (moving them out of
    // `source`, or out of every project for "All"); false when cancelled.
    bool IncludeIntoProject(const std::string& target, const std::vector<std::string>& objectIds, bool move,
                            const std::string& source);
    // Takes the objects (or the objects their "Sid" names) of SEED types out
    // of the project, in one transaction, stepping the progress; the log
    // holds one activity with the count. The count removed, -1 on failure.
    int ExcludeFromProject(const std::string& projectId, const std::vector<std::string>& objectIds);
    // The objects "VerifyAll" applies to, grouped by the verifiable types of
    // the global options in their order, each id once.
    std::vector<std::string> OrderForVerify(const std::vector<std::string>& objectIds) const;
    // Runs "VerifyAll" on them through the executor.
    void VerifyObjects(MethodExecutor& executor, const std::vector<std::string>& objectIds);
    void VerifyRegisteredObjects(MethodExecutor& executor, const std::vector<std::string>& objectIds);
    // Invalidates the objects of LEGACY types among the selection (the
    // others are passed over): their verify's records and derived files go.
    void InvalidateSelectedObjects(const std::vector<std::string>& objectIds);

private:
    std::optional<ObjectRef> ProjectMember(const std::string& entry, bool withSource) const;
    std::vector<std::string> CollectMembers(const std::vector<std::string>& entries, bool withSource,
                                            bool& cancelled) const;

    FrontEnd& frontEnd_;
};
