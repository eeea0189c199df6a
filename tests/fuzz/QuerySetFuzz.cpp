// Fuzz target: query sets and their execution. The input is a query set,
// optionally followed by a line "%%XRC" and its localisation. Every entry
// that reads as a query runs over a small workspace whose programs call each
// other (a cycle), so nested related elements meet objects again; a run
// ends with a bounded record set.
#include "repository/ObjectModel.h"
#include "repository/Query.h"
#include "repository/QuerySet.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kRows = 1000;
constexpr std::size_t kEntries = 16;

struct Workspace {
    RepositoryModel model;
    std::unique_ptr<ObjectModel> objects;
    std::string project;

    Workspace() {
        std::string error;
        char pattern[] = "/tmp/zvfuzz-query-XXXXXX";
        if (!model.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error) || !mkdtemp(pattern)) std::abort();
        objects = ObjectModel::Open(std::string(pattern) + "/Repository.db", model, error);
        if (!objects) std::abort();
        project = objects->NewObject("FOLDER", "Project").id;
        // Three programs, each with its entry, each calling the others'.
        std::string programs[3], entries[3];
        for (int i = 0; i < 3; ++i) {
            programs[i] = objects->NewObject("PROGRAM", "P" + std::to_string(i)).id;
            entries[i] = objects->NewObject("PROGRAMENTRY", "E" + std::to_string(i)).id;
            objects->Link(programs[i], "Has", entries[i]);
            objects->Link(programs[i], "BelongsTo", project);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != j) objects->Link(programs[i], "Calls", entries[j]);
        const auto source = objects->NewObject("VAZ", "P0.pli");
        objects->Link(source.id, "DefinesProgram", programs[0]);
        objects->Post(ObjectEdit(source.id).Set("ParseStatus", "3"));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace workspace;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n%%XRC\n");
    const std::string set = input.substr(0, split);
    const std::string localisation = split == std::string::npos ? std::string() : input.substr(split + 7);
    std::string error;
    const auto loaded = repository_query::QuerySet::FromTexts(set, localisation, error);
    if (!loaded) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < loaded->Size() && i < kEntries; ++i) {
        for (const std::string& scope : {std::string(), workspace.project}) {
            const auto records =
                repository_query::ExecuteQuery(*workspace.objects, loaded->Text(i), scope, error, kRows);
            if (records && records->Size() > kRows) std::abort();
        }
    }
    return 0;
}
