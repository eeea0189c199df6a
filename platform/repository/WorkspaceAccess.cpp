#include "repository/WorkspaceAccess.h"

#include "baselib/DataPath.h"
#include "repository/Repository.h"

#include <set>
#include <string_view>

namespace {

// The look-ups' names of the stored relations, each followed from its first
// end or back from its second.
struct RelationRow {
    std::string_view name;
    const char* stored;
    bool forward;
};
constexpr RelationRow kRelations[] = {
    {"DefinesProgram", "DefinesProgram", true}, {"IsDefinedInPli", "DefinesProgram", false},
    {"Has", "Has", true},                       {"BelongsTo", "Has", false},
    {"Calls", "Calls", true},                   {"IsCalledIn", "Calls", false},
};

// "Program" is the stored PROGRAM; the other kinds keep their names.
std::string StoredKind(const String& kind) { return kind == "Program" ? "PROGRAM" : kind.ToConstChar(); }

// Verify names a PL/I source's object by its path in the project and keeps
// no "Source" attribute for it: for the look-ups the name is the source.
bool NamesTheSource(const std::string& kind, const std::string& attribute) {
    return kind == "VAZ" && attribute == "Source";
}

std::string KindOfId(const std::string& id) { return id.substr(0, id.find('#')); }

std::vector<String> Strings(const std::vector<std::string>& texts) {
    return std::vector<String>(texts.begin(), texts.end());
}

template <class Call>
auto Guarded(Call call) {
    try {
        return call();
    } catch (const RepositoryError& e) {
        throw RepositoryAccessError(e.what());
    }
}

}  // namespace

WorkspaceAccess::WorkspaceAccess() = default;
WorkspaceAccess::~WorkspaceAccess() = default;

bool WorkspaceAccess::Open(const String& path) {
    RepositoryModel model;
    std::string error;
    if (!model.Load(DataFilePath("repository.model"), error)) return false;
    repository_ = Repository::Open(path.ToConstChar(), model, error, Repository::Access::Read);
    return repository_ != nullptr;
}

void WorkspaceAccess::Close() { repository_.reset(); }

const Repository& WorkspaceAccess::Opened() const {
    if (!repository_) throw RepositoryAccessError("the workspace repository is not open");
    return *repository_;
}

String WorkspaceAccess::FindObject(const String& kind, const String& attribute, const String& value) {
    return Guarded([&] {
        const std::string stored = StoredKind(kind);
        std::string name = attribute.ToConstChar();
        auto id = Opened().FindObjectId(stored, name, value.ToConstChar());
        if (!id && NamesTheSource(stored, name)) id = Opened().FindObjectId(stored, "Name", value.ToConstChar());
        return id ? String(*id) : String();
    });
}

std::vector<String> WorkspaceAccess::Related(const String& object, const String& relation) {
    const std::string name = relation.ToConstChar();
    for (const RelationRow& row : kRelations)
        if (row.name == name)
            return Guarded([&] { return Strings(Opened().RelatedIds(object.ToConstChar(), row.stored, row.forward)); });
    throw RepositoryAccessError("no relation " + name + " is known to the look-ups");
}

bool WorkspaceAccess::Attribute(const String& object, const String& name, String& value) {
    return Guarded([&] {
        const std::string id = object.ToConstChar(), attribute = name.ToConstChar();
        auto found = Opened().AttributeValue(id, attribute);
        if (!found && NamesTheSource(KindOfId(id), attribute)) found = Opened().AttributeValue(id, "Name");
        if (found) value = String(*found);
        return found.has_value();
    });
}

// A project holds its sources: its programs are those its member sources
// define, with any program that is a member itself.
std::vector<String> WorkspaceAccess::Collection(const String& kind, const String& folder) {
    return Guarded([&] {
        const Repository& repository = Opened();
        const std::string stored = StoredKind(kind), folderId = folder.ToConstChar();
        std::vector<std::string> ids = repository.ObjectIds(stored, folderId);
        if (!folderId.empty() && stored == "PROGRAM") {
            std::set<std::string> seen(ids.begin(), ids.end());
            for (const std::string& source : repository.ObjectIds("VAZ", folderId))
                for (const std::string& program : repository.RelatedIds(source, "DefinesProgram", true))
                    if (seen.insert(program).second) ids.push_back(program);
        }
        return Strings(ids);
    });
}
