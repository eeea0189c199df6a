// "query --workspace DB --rxp FILE [--name NAME] [--scope ID]": runs one query
// of a query set over the workspace and prints its record set as
// tab-separated values, the column names first.
#include "Verify.h"

#include "repository/ObjectModel.h"
#include "repository/Query.h"
#include "repository/QuerySet.h"

#include "baselib/Configuration.h"
#include "baselib/DataPath.h"

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

constexpr const char* kUsage = "usage: zvanalyze query --workspace DB --rxp FILE [--name NAME] [--scope ID]\n";

// Tabs and line breaks inside a value would break the columns: shown as blanks.
std::string Cell(std::string value) {
    for (char& c : value)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return value;
}

void PrintLine(const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) line += (i ? "\t" : "") + Cell(values[i]);
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

// The entry named `name` (the first one when empty); npos when none is.
std::size_t FindEntry(const repository_query::QuerySet& set, const std::string& name) {
    for (std::size_t i = 0; i < set.Size(); ++i)
        if (name.empty() || set.Name(i) == name) return i;
    return std::string::npos;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "zvanalyze: %s\n", message.c_str());
    return 2;
}

}  // namespace

int RunRepositoryQuery(const std::vector<std::string>& operands) {
    std::map<std::string, std::string> options;
    for (std::size_t i = 0; i < operands.size(); i += 2) {
        const std::string& option = operands[i];
        const bool known = option == "--workspace" || option == "--rxp" || option == "--name" || option == "--scope";
        if (!known || i + 1 >= operands.size() || !options.emplace(option, operands[i + 1]).second) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!options.count("--workspace") || !options.count("--rxp")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string error;
    const auto set = repository_query::QuerySet::Load(options["--rxp"], error);
    if (!set) return Fail(options["--rxp"] + ": " + error);
    const std::size_t entry = FindEntry(*set, options["--name"]);
    if (entry == std::string::npos)
        return Fail(options["--rxp"] + ": " +
                    (options["--name"].empty() ? "holds no query" : "no query named '" + options["--name"] + "'"));

    const std::string& database = options["--workspace"];
    RepositoryModel model;
    if (!model.Load(DataFilePath("repository.model"), error)) return Fail(error);
    if (access(database.c_str(), F_OK) != 0) return Fail("no workspace " + database);
    // A query only reads: a workspace the user may not write is fine.
    auto objects =
        ObjectModel::Open(database, model, error, ObjectModel::OpenFor::Reading, cfg->GetProjectPath().ToConstChar());
    if (!objects) return Fail(error);
    try {
        const auto records =
            repository_query::ExecuteQuery(*objects, set->Text(entry), options["--scope"], error,
                                           repository_query::kMaxQueryRows, repository_query::kMaxQuerySteps);
        if (!records) return Fail(set->Name(entry) + ": " + error);
        PrintLine(records->Columns());
        for (std::size_t row = 0; row < records->Size(); ++row) PrintLine(records->Row(row));
        if (records->Truncated())
            std::fprintf(stderr, "zvanalyze: %s: %s\n", set->Name(entry).c_str(),
                         repository_query::RowLimitText(records->MaxRows()).c_str());
        if (records->WalkStopped())
            std::fprintf(stderr, "zvanalyze: %s: %s\n", set->Name(entry).c_str(),
                         repository_query::StepLimitText(records->MaxSteps()).c_str());
    } catch (const RepositoryError& e) {
        return Fail(database + ": " + e.what());
    }
    return 0;
}
