// Fuzz target: the walk of a query over programs that call each other. The
// input's first byte gives the number of programs (1 to 8), one byte each
// then says whose entries that program calls (bit j: program j's), and the
// rest is a query. The walk must end within its row and step limits
// whatever the query and the calls: nested related elements over a cycle
// meet every path through it.
#include "repository/ObjectModel.h"
#include "repository/Query.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kRows = 1000;
constexpr std::size_t kSteps = 20000;

// The workspace of one call graph, in a folder of its own that goes with it.
class Workspace {
public:
    explicit Workspace(const std::string& graph) {
        std::string error;
        char pattern[] = "/tmp/zvfuzz-walk-XXXXXX";
        if (!model_.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error) || !mkdtemp(pattern)) std::abort();
        folder_ = pattern;
        objects_ = ObjectModel::Open((folder_ / "Repository.db").string(), model_, error);
        if (!objects_) std::abort();
        project_ = objects_->NewObject("FOLDER", "Project").id;
        std::string programs[8], entries[8];
        for (std::size_t i = 0; i < graph.size(); ++i) {
            programs[i] = objects_->NewObject("PROGRAM", "P" + std::to_string(i)).id;
            entries[i] = objects_->NewObject("PROGRAMENTRY", "E" + std::to_string(i)).id;
            objects_->Link(programs[i], "Has", entries[i]);
            if (i % 2 == 0) objects_->Link(programs[i], "BelongsTo", project_);
        }
        for (std::size_t i = 0; i < graph.size(); ++i)
            for (std::size_t j = 0; j < graph.size(); ++j)
                if (i != j && (std::uint8_t(graph[i]) >> j & 1)) objects_->Link(programs[i], "Calls", entries[j]);
    }
    ~Workspace() {
        objects_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const ObjectModel& Objects() const { return *objects_; }
    const std::string& Project() const { return project_; }

private:
    RepositoryModel model_;
    std::filesystem::path folder_;
    std::unique_ptr<ObjectModel> objects_;
    std::string project_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t programs = data[0] % 8 + 1;
    if (size < 1 + programs) return 0;
    const std::string graph(reinterpret_cast<const char*>(data) + 1, programs);
    const std::string text(reinterpret_cast<const char*>(data) + 1 + programs, size - 1 - programs);
    // Most inputs change the query, not the calls: the last workspace is kept.
    static std::unique_ptr<Workspace> workspace;
    static std::string built;
    if (!workspace || built != graph) {
        workspace.reset();
        workspace = std::make_unique<Workspace>(graph);
        built = graph;
    }
    for (const std::string& scope : {std::string(), workspace->Project()}) {
        std::string error;
        const auto records = repository_query::ExecuteQuery(workspace->Objects(), text, scope, error, kRows, kSteps);
        if (!records) {
            if (error.empty()) std::abort();
            continue;
        }
        if (records->Size() > kRows || (records->WalkStopped() && records->MaxSteps() != kSteps)) std::abort();
    }
    return 0;
}
