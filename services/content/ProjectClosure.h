#pragma once
// Growing and shrinking a project by following the relations between
// repository objects: everything the project's objects reference (and what
// the objects found use), everything referencing them, the objects directly
// referencing a member, and the compaction that drops used objects no legacy
// member uses any more. The repository is read through queries, id lists
// going in batches; every change of the membership is one transaction.
#include "services/content/Export.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class FrontEnd;
class ObjectModel;

namespace project_closure {

// The longest id list one query or statement takes, in characters.
constexpr std::size_t kBatchLimit = 5000;

// Joins texts into comma-separated batches: the first two of a queue are
// joined and the join goes to its end, until one text is left or the next
// join would pass kBatchLimit. So 1, 2, 3 gives "3,1,2".
ZVCONTENT_API std::vector<std::string> BatchIds(const std::vector<std::string>& texts);

// A menu caption as a title: the "&" marks go, and a bracketed access key at
// the end ("Compact (&J)") with them.
ZVCONTENT_API std::string PlainCaption(const std::string& caption);

enum class Direction { Referenced, Referencing };

// The working sets of one closure run, per entity type (object numbers as
// the queries give them).
struct ClosureSets {
    std::map<std::string, std::set<std::string>> reached;
    // What goes into the project, in the order found; each id once.
    std::map<std::string, std::vector<std::string>> additions;
    // The passes run, the last one reaching nothing new.
    int passes = 0;
};

// Follows the relations from the seeds ("TYPE#n"), or from the project's
// seed objects when `seeds` is null. Referenced: what the reached objects
// refer to and produce (and what produces them), then once what the
// additions use. Referencing: what refers to or uses them, and what they
// produce. The origin of every object reached (not of a seed) is added.
// RepositoryError or std::runtime_error when a query cannot run.
ZVCONTENT_API ClosureSets Closure(const ObjectModel& repository, Direction direction, const std::string& projectId,
                                  const std::vector<std::string>* seeds);

}  // namespace project_closure

// The closure commands over the open workspace: each writes its additions
// (or removals) in one transaction, logs one activity with the count and
// returns the count; -1 when it failed (the failure logged, the membership
// unchanged).
class ZVCONTENT_API ProjectClosure {
public:
    explicit ProjectClosure(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}

    // `move`: the objects found leave `source` first (a project id, or "All"
    // for every project, the target included).
    int IncludeAllReferenced(const std::string& projectId, bool move = false, const std::string& source = {},
                             const std::vector<std::string>* seeds = nullptr);
    int IncludeAllReferencing(const std::string& projectId, bool move = false, const std::string& source = {},
                              const std::vector<std::string>* seeds = nullptr);
    int IncludeDirectlyReferencing(const std::string& projectId);
    // Removes the members of the used types (those legacy types reach
    // through using relations) that no legacy member of the project uses.
    int CompactProject(const std::string& projectId, const std::string& title);

private:
    int IncludeClosure(project_closure::Direction direction, int title, const std::string& projectId, bool move,
                       const std::string& source, const std::vector<std::string>* seeds);
    int Report(const std::string& title, const std::string& projectId, int count, int text);
    int Fail(const std::string& title, const std::string& projectId, const std::string& why);

    FrontEnd& frontEnd_;
};
