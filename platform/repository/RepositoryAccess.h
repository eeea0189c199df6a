#pragma once
// Read-only access to a workspace repository in the terms of the analyses that
// read it (the rules runs): a caller that owns a repository hands one of these
// to them, so they never open the database themselves. `WorkspaceAccess` is the
// one over this layer's `Repository`.
//
// Vocabulary (kinds, relations and attributes as the callers pass them):
//   kinds      "Program" (a PROGRAM), "VAZ" (a PL/I source), "FOLDER";
//   relations  "IsDefinedInPli" (program -> its source), "DefinesProgram"
//              (source -> program), "Has" (program -> entry), "Calls"
//              (program -> called entry), "IsCalledIn" (entry -> calling
//              program), "BelongsTo" (entry -> its program);
//   attributes "Name", "Language", "MainProgram", "Source", "ParseStatus".
#include "baselib/String.h"

#include <stdexcept>
#include <vector>

// A failure of the repository behind a `RepositoryAccess` (it cannot be read,
// its content is damaged). Thrown across libraries, so its type information
// stays visible.
class __attribute__((visibility("default"))) RepositoryAccessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read-only access to one workspace repository, by object id. Every call may
// throw RepositoryAccessError.
class RepositoryAccess {
public:
    virtual ~RepositoryAccess() = default;

    // Opens the repository at `path` for reading; false when it cannot.
    virtual bool Open(const String& path) = 0;
    virtual void Close() = 0;
    // The first object of `kind` whose `attribute` ("Name": the object's
    // name) equals `value` exactly; empty when there is none.
    virtual String FindObject(const String& kind, const String& attribute, const String& value) = 0;
    // The objects reached from `object` through `relation`, in a fixed order.
    virtual std::vector<String> Related(const String& object, const String& relation) = 0;
    // The object's attribute as text ("Name": the object's name; a boolean
    // "1" or "0"); false when the object has no such attribute.
    virtual bool Attribute(const String& object, const String& name, String& value) = 0;
    // The objects of `kind` that belong to the folder object `folder`; with
    // an empty folder id, every object of the kind in the workspace.
    virtual std::vector<String> Collection(const String& kind, const String& folder) = 0;
};
