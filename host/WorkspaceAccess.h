#pragma once
// The rules library's read access to the workspace repository: its look-up
// vocabulary mapped onto the records verify writes, every look-up a bound
// query on a read-only connection.
#include "PLIRules/Util/RepositoryLookups.h"

#include <memory>

class Repository;

class WorkspaceAccess final : public RepositoryAccess {
public:
    WorkspaceAccess();
    ~WorkspaceAccess() override;

    bool Open(const String& path) override;
    void Close() override;
    String FindObject(const String& kind, const String& attribute, const String& value) override;
    std::vector<String> Related(const String& object, const String& relation) override;
    bool Attribute(const String& object, const String& name, String& value) override;
    std::vector<String> Collection(const String& kind, const String& folder) override;

private:
    const Repository& Opened() const;
    std::unique_ptr<Repository> repository_;
};
