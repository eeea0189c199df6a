#pragma once
// Export of the current project into a new workspace: a new workspace file
// and folder beside the chosen parent, the source workspace's options and
// project folder, a repository of its own holding the project's folder
// object, copies of the project's seeds and of everything their USE and
// PRODUCE relationships lead to (and, without sources, what REFER leads
// to), their source files, the relationships among them and the seeds'
// membership in the new project. The source workspace stays open and
// current throughout; the new one is never opened in the environment.
#include "services/content/Export.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class FrontEnd;
class ObjectModel;

// Object ids in order, each once.
class ZVCONTENT_API ObjectIdList {
public:
    bool Add(const std::string& id);  // false when it is there already
    bool Contains(const std::string& id) const { return index_.contains(id); }
    const std::vector<std::string>& Ids() const { return ids_; }
    std::size_t Size() const { return ids_.size(); }

private:
    std::vector<std::string> ids_;
    std::set<std::string> index_;
};

// Left object id -> the right object ids of its relationships, in order.
using RelationMap = std::map<std::string, ObjectIdList>;

// Extends `objects` by everything `map` reaches from them, breadth first
// (what is added is followed too).
ZVCONTENT_API void MergeRelated(ObjectIdList& objects, const RelationMap& map);

// The relative path an entry of a component list names: "//SOURCE:LANG,PATH"
// gives PATH, "//TAG:PATH" gives PATH, any other line itself.
ZVCONTENT_API std::string ListEntryPath(const std::string& line);

// Why a workspace file cannot take the export, or empty when it can: it must
// end in ".zvp", and its folder (the path less ".zvp") must be neither the
// open workspace's folder nor one of its ancestors (replacing it would
// delete the open workspace) nor inside it.
ZVCONTENT_API std::string ExportTargetProblem(const std::string& openWorkspaceFolder, const std::string& zvpPath);

struct ExportOutcome {
    enum Kind { Done, Cancelled, Failed } kind = Done;
    std::string error;         // Failed
    std::size_t objects = 0;   // objects copied
};

class ZVCONTENT_API ProjectExport {
public:
    explicit ProjectExport(FrontEnd& source) : source_(source) {}

    // Exports the current project into PARENT/NAME.zvp and PARENT/NAME/;
    // `seeds` are the project's seed objects. A workspace folder that exists
    // already is exported into as it is. Cancel (the front end's cancel
    // flag) removes the workspace file and folder when this export made
    // them, and nothing else.
    ExportOutcome Export(const std::vector<std::string>& seeds, const std::string& parent, const std::string& name);

    // The project's seed objects, as the export's caller passes them.
    static std::vector<std::string> ProjectSeeds(FrontEnd& source);

private:
    bool CreateWorkspace(const std::string& parent, const std::string& name, const std::string& project,
                         std::string& error);
    RelationMap CollectRelations(const std::string& kind) const;
    bool CopyObjects(ObjectModel& target, const ObjectIdList& objects, const ObjectIdList& snapshot);
    void CopySources(const std::string& oldId, ObjectModel& target, const std::string& newId) const;
    // False when the user cancelled.
    bool CopyRelationships(ObjectModel& target, const ObjectIdList& objects) const;
    void AddSeedsToProject(ObjectModel& target, const std::vector<std::string>& seeds, const std::string& folderId) const;

    FrontEnd& source_;
    std::string sourceFolder_, targetFolder_;
    std::map<std::string, std::string> newIds_;  // old id -> id in the new repository
};
