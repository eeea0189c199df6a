/*
 * Walks the relations between repository objects by query and turns the result into one change of
 * a project's membership. A closure marks its seeds as reached, queries from a frontier until a
 * pass finds nothing new, and gathers what is to join the project in a separate list. The commands
 * at the end open the log, run their queries first and touch the membership only once these have
 * succeeded. Query errors travel as exceptions to the command, which closes the log through Report
 * or Fail.
 */
#include "services/content/ProjectClosure.h"

#include "repository/ObjectModel.h"
#include "repository/Query.h"
#include "workspace/FrontEnd.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <stdexcept>

namespace project_closure {
namespace {

// The four-iterator std::equal gives false for texts of different length. The casts are needed
// because toupper is undefined for negative char values.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

// "TYPE#n" split at its '#'; false when there is none.
bool SplitId(const std::string& id, std::string& type, std::string& number) {
    // The first '#' decides, so "A#12" gives "A" and "12", and "#0" gives an empty type and "0".
    // Without a '#' both outputs keep their old values.
    const std::size_t hash = id.find('#');
    if (hash == std::string::npos) return false;
    type = id.substr(0, hash);
    number = id.substr(hash + 1);
    return true;
}

// Turns a failed query into an exception, so a closure ends there instead of going on with a
// partial result.
repository_query::RecordSet Run(const ObjectModel& repository, const std::string& text, const std::string& scope) {
    std::string error;
    auto records = repository_query::ExecuteQuery(repository, text, scope, error);
    if (!records) throw std::runtime_error(error);
    return std::move(*records);
}

// The working sets, with the model's entity order to walk them in.
class ClosureRun {
public:
    // The repository and its entity order are held by reference and must outlive the run.
    ClosureRun(const ObjectModel& repository, Direction direction)
        : repository_(repository), direction_(direction), order_(repository.Model().EntityOrder()) {}

    // Good for one call per instance, since the sets are moved out at the end.
    ClosureSets Take(const std::string& projectId, const std::vector<std::string>* seeds) {
        Seed(projectId, seeds);
        // This ends even when relations form a cycle: an object already reached is skipped, so a
        // pass counts as productive only when the reached sets grow.
        while (Pass()) {
        }
        if (direction_ == Direction::Referenced) UsePass();
        return std::move(sets_);
    }

private:
    bool Known(const std::string& type) const { return repository_.Model().Entity(type) != nullptr; }

    // The reached set guards the frontier, so an object enters it once and is queried at most once
    // per run.
    void Reach(const std::string& type, const std::string& number) {
        if (sets_.reached[type].insert(number).second) frontier_[type].push_back(number);
    }

    // Objects of a type the model lacks are dropped. The search is linear because the list has to
    // keep the order found, which a set would lose.
    void Add(const std::string& type, const std::string& number) {
        if (!Known(type)) return;
        std::vector<std::string>& additions = sets_.additions[type];
        if (std::find(additions.begin(), additions.end(), number) == additions.end()) additions.push_back(number);
    }

    void Seed(const std::string& projectId, const std::vector<std::string>* seeds) {
        // Null and empty differ: null reads the seeds from the project, while an empty list gives
        // an empty closure.
        if (!seeds) {
            const auto records = Run(repository_, repository_query::SeedObjectsQuery(false), projectId);
            for (std::size_t row = 0; row < records.Size(); ++row)
                Reach(records.Value(row, "Type"), records.Value(row, "ID"));
            return;
        }
        std::string type, number;
        // Seeds without a '#' or of an unknown type are skipped silently. The others are only
        // reached, not added, though one can still be added later as the origin of something else.
        for (const std::string& seed : *seeds)
            if (SplitId(seed, type, number) && Known(type)) Reach(type, number);
    }

    // One pass over the frontier in the model's order; what it reaches for a
    // type still to come is queried in the same pass. True when it reached
    // something new.
    bool Pass() {
        ++sets_.passes;
        bool reachedNew = false;
        for (const std::string& type : order_) {
            // The list is emptied before the queries run because Reach may append to it meanwhile.
            // With the order A, B, if A#1 leads to B#2 and that to A#3, B#2 is queried in this
            // pass and A#3 waits for the next.
            const std::vector<std::string> frontier = std::exchange(frontier_[type], {});
            for (const std::string& batch : BatchIds(frontier)) {
                const std::string text = direction_ == Direction::Referenced
                                             ? repository_query::ReferencedObjectsQuery(type, batch)
                                             : repository_query::ReferencingObjectsQuery(type, batch);
                const auto records = Run(repository_, text, {});
                for (std::size_t row = 0; row < records.Size(); ++row) {
                    const std::string& foundType = records.Value(row, "Type");
                    const std::string& number = records.Value(row, "ID");
                    // The row that first reaches an object decides its origin; later rows for the
                    // same object are passed over whole.
                    if (!Known(foundType) || sets_.reached[foundType].contains(number)) continue;
                    reachedNew = true;
                    Reach(foundType, number);
                    std::string originType, originNumber;
                    const std::string& origin = records.Value(row, "Origin");
                    // An origin of "#0" adds nothing, yet the object found is still followed in
                    // its turn.
                    if (!EqualNoCase(origin, "#0") && SplitId(origin, originType, originNumber))
                        Add(originType, originNumber);
                }
            }
        }
        return reachedNew;
    }

    // What the additions use, once, type by type: what it adds to a type
    // still to come is queried in its turn.
    void UsePass() {
        for (const std::string& type : order_) {
            // The list is fixed here, so what these queries add to this type or an earlier one
            // joins the project without being queried itself. Additions made here never enter the
            // frontier, which keeps this to a single round.
            const std::vector<std::string> additions = sets_.additions[type];
            for (const std::string& batch : BatchIds(additions)) {
                const auto records = Run(repository_, repository_query::UsedObjectsQuery(type, batch), {});
                for (std::size_t row = 0; row < records.Size(); ++row)
                    Add(records.Value(row, "Type"), records.Value(row, "ID"));
            }
        }
    }

    const ObjectModel& repository_;
    Direction direction_;
    const std::vector<std::string>& order_;
    ClosureSets sets_;
    std::map<std::string, std::vector<std::string>> frontier_;
};

}  // namespace

std::vector<std::string> BatchIds(const std::vector<std::string>& texts) {
    std::deque<std::string> queue(texts.begin(), texts.end());
    // Each join shortens the queue by one, so the loop ends. No texts give no batches, and the
    // callers then run no query.
    while (queue.size() > 1) {
        const std::size_t joined = queue[0].size() + 1 + queue[1].size();
        // Only the first two are tried, so others further back may stay apart even if they would
        // fit. A single text longer than the limit passes through uncut.
        if (joined > kBatchLimit) break;
        std::string batch;
        batch.reserve(joined);
        batch.append(queue[0]).append(",").append(queue[1]);
        queue.pop_front();
        queue.pop_front();
        queue.push_back(std::move(batch));
    }
    return {std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end())};
}

std::string PlainCaption(const std::string& caption) {
    std::string plain;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A single '&' is dropped, also at the very end, while "&&" leaves one '&'.
        if (caption[i] != '&') plain += caption[i];
        else if (i + 1 < caption.size() && caption[i + 1] == '&') plain += caption[++i];
    }
    const std::size_t n = plain.size();
    // The mark is gone by now, so "Compact (&J)" arrives as "Compact (J)": '(' stands third from
    // the end and ')' last, and cutting three characters and trimming leaves "Compact". Captions
    // without such a key are not trimmed.
    if (n >= 3 && plain[n - 3] == '(' && plain[n - 1] == ')') {
        plain.resize(n - 3);
        const std::size_t first = plain.find_first_not_of(' ');
        plain = first == std::string::npos ? std::string() : plain.substr(first, plain.find_last_not_of(' ') + 1 - first);
    }
    return plain;
}

ClosureSets Closure(const ObjectModel& repository, Direction direction, const std::string& projectId,
                    const std::vector<std::string>* seeds) {
    return ClosureRun(repository, direction).Take(projectId, seeds);
}

}  // namespace project_closure

using namespace project_closure;

namespace {
// String-table numbers.
constexpr int kAddedText = 510, kDirectlyReferencingTitle = 512, kReferencedTitle = 513, kReferencingTitle = 514,
              kRemovedText = 668;

// Rebuilds "TYPE#n" ids, types in the model's order and numbers in the order found. Types missing
// from the order are left out.
std::vector<std::string> ObjectIds(const std::map<std::string, std::vector<std::string>>& numbers,
                                   const std::vector<std::string>& order) {
    std::vector<std::string> ids;
    for (const std::string& type : order)
        if (auto found = numbers.find(type); found != numbers.end())
            for (const std::string& number : found->second) ids.push_back(type + "#" + number);
    return ids;
}
}  // namespace

int ProjectClosure::IncludeAllReferenced(const std::string& projectId, bool move, const std::string& source,
                                         const std::vector<std::string>* seeds) {
    return IncludeClosure(Direction::Referenced, kReferencedTitle, projectId, move, source, seeds);
}

int ProjectClosure::IncludeAllReferencing(const std::string& projectId, bool move, const std::string& source,
                                          const std::vector<std::string>* seeds) {
    return IncludeClosure(Direction::Referencing, kReferencingTitle, projectId, move, source, seeds);
}

int ProjectClosure::IncludeClosure(Direction direction, int title, const std::string& projectId, bool move,
                                   const std::string& source, const std::vector<std::string>* seeds) {
    const std::string caption = frontEnd_.Strings().Text(title);
    ObjectModel* repository = frontEnd_.Repository();
    frontEnd_.Log().Open(caption);
    try {
        const ClosureSets sets = Closure(*repository, direction, projectId, seeds);
        // Moving out of the target itself moves nothing.
        const std::string from = move && !EqualNoCase(projectId, source) ? source : std::string();
        // Any spelling of the every-folder name is replaced by the constant itself, so the
        // repository gets it in one form. An empty text stands for no move.
        const std::string moveFrom = EqualNoCase(from, ObjectModel::kEveryFolder) ? ObjectModel::kEveryFolder : from;
        // Reached only after the closure has finished, so a failing query leaves the membership as
        // it was.
        const int added = repository->IncludeInFolder(projectId, ObjectIds(sets.additions, repository->Model().EntityOrder()),
                                                      moveFrom);
        return Report(caption, projectId, added, kAddedText);
    } catch (const std::exception& e) {
        return Fail(caption, projectId, e.what());
    }
}

int ProjectClosure::IncludeDirectlyReferencing(const std::string& projectId) {
    const std::string caption = frontEnd_.Strings().Text(kDirectlyReferencingTitle);
    ObjectModel* repository = frontEnd_.Repository();
    frontEnd_.Log().Open(caption);
    try {
        // One query, with nothing followed further. Its origins serve as object ids directly, and
        // repeats are dropped because one object can reference several members.
        const auto records = Run(*repository, repository_query::DirectlyReferencingQuery(), projectId);
        std::vector<std::string> origins;
        for (std::size_t row = 0; row < records.Size(); ++row)
            if (const std::string& origin = records.Value(row, "Origin");
                std::find(origins.begin(), origins.end(), origin) == origins.end())
                origins.push_back(origin);
        return Report(caption, projectId, repository->IncludeInFolder(projectId, origins), kAddedText);
    } catch (const std::exception& e) {
        return Fail(caption, projectId, e.what());
    }
}

int ProjectClosure::CompactProject(const std::string& projectId, const std::string& title) {
    ObjectModel* repository = frontEnd_.Repository();
    const RepositoryModel& model = repository->Model();
    frontEnd_.Log().Open(title);
    try {
        // The users are read before anything goes, so an object used only by
        // a legacy object this compaction removes stays until the next one.
        const auto records = Run(*repository, repository_query::LegacyUsedObjectsQuery(), projectId);
        // Ids that stay whatever their type, built in the same "TYPE#n" form as elsewhere.
        std::vector<std::string> kept;
        for (std::size_t row = 0; row < records.Size(); ++row)
            kept.push_back(records.Value(row, "Type") + "#" + records.Value(row, "ID"));
        std::vector<std::string> usedTypes;
        for (const auto& [name, relation] : model.Relations()) {
            // Both ends of a relation must exist in the model. A type no legacy type uses never
            // enters the list, so its members stay; one reached by several relations appears more
            // than once.
            const ModelEntityType* user = model.Entity(relation.from.type);
            if ((relation.flagBits & kUse) && user && user->Has(kLegacy) && model.Entity(relation.to.type))
                usedTypes.push_back(relation.to.type);
        }
        return Report(title, projectId, repository->RemoveFolderMembersOfTypes(projectId, usedTypes, kept), kRemovedText);
    } catch (const std::exception& e) {
        return Fail(title, projectId, e.what());
    }
}

int ProjectClosure::Report(const std::string& title, const std::string& projectId, int count, int text) {
    // The removal text takes the count as a fill-in, while the others are appended straight after
    // it. No space is put between, so such a text must bring its own.
    const std::string message = text == kRemovedText ? frontEnd_.Strings().Fill(text, {std::to_string(count)})
                                                     : std::to_string(count) + frontEnd_.Strings().Text(text);
    frontEnd_.Log().Add(title, 0, projectId, message, {});
    frontEnd_.Log().Close(0);
    return count;
}

// Closes the log entry the command opened. The -1 cannot be mistaken for a count, where 0 means
// that nothing changed.
int ProjectClosure::Fail(const std::string& title, const std::string& projectId, const std::string& why) {
    frontEnd_.Log().Add(title, 2, projectId, why, {});
    frontEnd_.Log().Close(2);
    return -1;
}
