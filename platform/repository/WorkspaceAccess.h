#pragma once
// Read access to the workspace repository for the analyses: the vocabulary of
// `RepositoryAccess` mapped onto the records verify writes, every look-up a
// bound query on a read-only connection.
#include "repository/Export.h"
#include "repository/RepositoryAccess.h"

#include <memory>

class Repository;

class REPOSITORY_API WorkspaceAccess final : public RepositoryAccess {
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
