// zvanalyze rules: restores each source's saved model, runs one rules entry
// on it and writes the run's records into the workspace under the owner key
// SOURCE:MODE, so a re-run replaces them and never touches verify's records.
#include "Rules.h"

#include "WflJobs.h"
#include "ModelPath.h"
#include "FlowRecords.h"
#include "XrefRecords.h"

#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "PLIRules/GDF/FlowMaps.h"
#include "PLIRules/ExecutionPath/ExecutionPath.h"
#include "PLIRules/GDF/Gdf.h"
#include "PLIRules/IMS/IMS.h"
#include "PLIRules/Optimize/Decisions.h"
#include "PLIRules/Util/RepositoryLookups.h"
#include "PLIRules/Impact/ImpactAnalysis.h"
#include "PLIBind/Crossweb/Export.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Configuration.h"
#include "baselib/DataPath.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/NodeArena.h"
#include "repository/PendingModels.h"
#include "repository/Repository.h"
#include "repository/WorkspaceAccess.h"
#include "servicelib/DataSerializer.h"
#include "servicelib/Crossweb.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

// After the model library's headers: the entity store's Attr would shadow theirs.
#include "RunState.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

namespace {

constexpr int msgTreeNotRestored = 19201;
const char* const kDefaultDeadCodeList = "Models/deadcode.list";

struct RulesRequest {
    std::string mode;
    std::string workspace;
    std::string description;
    std::vector<std::string> settings;  // PLIRules.Key=VALUE
    std::vector<std::string> sources;
};

// The modes and whether they work on the sources named after the options
// (the others work on the whole workspace).
struct ModeRow {
    std::string_view name;
    bool takesSources;
};
constexpr ModeRow kModes[] = {{"generate", true}, {"deadcode", true}, {"dce", false},     {"slice", true},
                              {"specialize", true}, {"resolve", true}, {"gdf", true},     {"paths", true},
                              {"impact", true},     {"ims", true},     {"wfl", true}};
constexpr const char* kModeNames = "generate, deadcode, dce, slice, specialize, resolve, gdf, paths, impact, ims or wfl";
constexpr std::string_view kRulesSettingPrefix = "PLIRules.";

const ModeRow* FindMode(const std::string& name) {
    for (const ModeRow& row : kModes)
        if (row.name == name) return &row;
    return nullptr;
}

bool ParseOperands(const std::vector<std::string>& operands, const std::string& project, RulesRequest& request,
                   std::string& error) {
    if (operands.empty()) {
        error = std::string("no mode (") + kModeNames + ")";
        return false;
    }
    request.mode = operands[0];
    const ModeRow* mode = FindMode(request.mode);
    if (!mode) {
        error = "unknown mode " + request.mode + " (" + kModeNames + ")";
        return false;
    }
    std::size_t i = 1;
    for (; i < operands.size() && operands[i].rfind("--", 0) == 0; i += 2) {
        if (i + 1 >= operands.size()) {
            error = operands[i] + " needs a value";
            return false;
        }
        if (operands[i] == "--workspace") request.workspace = operands[i + 1];
        else if (operands[i] == "--description") request.description = operands[i + 1];
        else if (operands[i] == "--set" && operands[i + 1].rfind(kRulesSettingPrefix, 0) == 0)
            request.settings.push_back(operands[i + 1].substr(kRulesSettingPrefix.size()));
        else if (operands[i] == "--set") {
            error = "--set after the mode takes PLIRules.Key=VALUE";
            return false;
        } else {
            error = "unknown option " + operands[i];
            return false;
        }
    }
    request.sources.assign(operands.begin() + std::ptrdiff_t(i), operands.end());
    if (mode->takesSources && request.sources.empty()) {
        error = "no source";
        return false;
    }
    if (!mode->takesSources && !request.sources.empty()) {
        error = request.mode + " works on the whole workspace and takes no source";
        return false;
    }
    if (request.workspace.empty()) request.workspace = (project.empty() ? std::string(".") : project) + "/workspace.db";
    if ((request.mode == "slice" || request.mode == "specialize") && request.description.empty()) {
        error = request.mode + " needs --description FILE";
        return false;
    }
    return true;
}

std::unique_ptr<Repository> OpenWorkspace(const std::string& path) {
    RepositoryModel model;
    std::string error;
    if (!model.Load(DataFilePath("repository.model"), error)) {
        std::fprintf(stderr, "zvanalyze: %s\n", error.c_str());
        return nullptr;
    }
    auto repository = Repository::Open(path, model, error, Repository::Access::Write, cfg->GetProjectPath().ToConstChar());
    if (!repository) std::fprintf(stderr, "zvanalyze: %s\n", error.c_str());
    return repository;
}

// While it lives, a model that is not the one the workspace's rows of its
// source describe is refused, not read beside them: one not yet in place (a
// verify at work, or one that ended between its commit and its renames where
// the open could not finish them), or one another workspace's verify, or a
// later one, wrote. The bytes checked are those the reader decodes; the
// identity of each model read is kept for a save of it (SaveModel).
class ModelGuard {
public:
    explicit ModelGuard(const Repository& repository) {
        SetModelCheck([this, &repository](const String& file, std::optional<std::string_view> bytes) -> std::string {
            const std::string model = std::filesystem::path(file.ToConstChar()).lexically_normal().string();
            try {
                std::string refusal = repository.ModelRefusal(model, bytes);
                if (refusal.empty() && bytes) read_[model] = repository_sql::IdentityOfModel(*bytes);
                return refusal;
            } catch (const RepositoryError& e) {
                return std::string("the workspace cannot be read: ") + e.what();
            }
        });
    }
    ~ModelGuard() { SetModelCheck(nullptr); }
    ModelGuard(const ModelGuard&) = delete;
    ModelGuard& operator=(const ModelGuard&) = delete;

    // The identity of the model `model` as this run read it, or null.
    const repository_sql::ModelIdentity* ReadAs(const std::string& model) const {
        const auto found = read_.find(model);
        return found == read_.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, repository_sql::ModelIdentity> read_;
};

// The saved model, restored and analysed, made current; null after 19201.
CpliProgram* RestoreModel(const std::string& model) {
    std::string why;
    auto* program = NodeIf<CpliProgram>(RestoreTree(nullptr, String(model), String("DefaultTree"), &why));
    if (!program) {
        if (!why.empty()) std::fprintf(stderr, "zvanalyze: %s: %s\n", model.c_str(), why.c_str());
        ErrorTable->Error(FileCoordinate(), msgTreeNotRestored, String(model));
        return nullptr;
    }
    SetProgram(program);
    PliFlow(program);
    return program;
}

// A structure slice of the saved model at the description's position
// (description relative to the project, confined to it).
bool RunStructureSlice(const RulesRequest& request, const std::string& model) {
    PLIRulesCfg->SetSliceType(String("Struct"));
    PLIRulesCfg->SetTreeFileName(String(model));
    PLIRulesCfg->SetRepositoryPath(String(request.workspace));
    WorkspaceAccess access;
    SetRepositoryAccess(&access);
    const String description(request.description);
    const bool restored = PliRules(nullptr, description.c_str()) != nullptr;
    SetRepositoryAccess(nullptr);
    return restored;
}

// The restored model narrowed to the description's values (relative to the
// project, confined to it) and regenerated.
bool RunSpecialization(const RulesRequest& request, const std::string& model) {
    CpliProgram* program = RestoreModel(model);
    if (!program) return false;
    PLIRulesCfg->SetSliceType(String("Domain"));
    const String description(request.description);
    // A refused description is reported (19202) and writes nothing.
    PliRules(program, description.c_str());
    return true;
}

// The open decisions of the restored model resolved where constant
// propagation knows their values. The model is not saved: each run's
// records replace the last run's, so every run resolves them all again.
bool ResolveDecisions(const std::string& model) {
    CpliProgram* program = RestoreModel(model);
    if (!program) return false;
    AutoResolveDecisions(program);
    return true;
}

// The flow database of the restored model: the storage preparation, the
// cross-reference export (whose tables the ports read), then the export.
// The cross-reference records stay verify's: this run's are an input only.
bool WriteFlow(const std::string& model) {
    CpliProgram* program = RestoreModel(model);
    if (!program) return false;
    PrepareExternalStorage(program);
    // The preparation added declarations and assignments: the tree
    // information and access marks cover them too.
    PliFlow(program);
    Crossweb(program, nullptr);
    GDF(program);
    // The flow maps name this program's nodes, which go with the source.
    SetGdfMaps(nullptr);
    return true;
}

// The DL/I calls of the restored model: its port values and the ports of
// its DL/I calls, over flow maps of its own.
bool AnalyseIMSCalls(const std::string& model) {
    CpliProgram* program = RestoreModel(model);
    if (!program) return false;
    PrepareGDFMaps(program);
    IMS(program);
    ReleaseGDFMaps();
    return true;
}

// What the callers' IMS runs stored for the entry of the source's program,
// handed to its own run; false with a message when they cannot be read.
bool HandOverEntryValues(const Repository& repository, const std::string& source) {
    std::string program = std::filesystem::path(source).filename().string();
    program.erase(std::min(program.find('.'), program.size()));
    String name(program);
    name.Upper();
    std::vector<gdf::PortValue> values;
    try {
        for (const FlowPortValueRecord& v : repository.ReadEntryPortValues(name.ToConstChar()))
            values.push_back({String(), String(v.value), crossweb::CWIDToString(v.argument), String(v.direction),
                              int(v.index), String(v.kind), String(v.third), name});
    } catch (const RepositoryError& e) {
        std::printf("zvanalyze: %s\n", e.what());
        return false;
    }
    SetEntryValuesFromCallers(std::move(values));
    return true;
}

// The execution paths of the restored model: the export writes the control
// dependences, then, as the export's outside caller, the arcs of each
// unit's own graph.
bool WritePaths(const std::string& model) {
    CpliProgram* program = RestoreModel(model);
    if (!program) return false;
    ExportExecutionPath(program);
    ProgDFAInfo info(program);
    const ProgCFGBuilder& builder = *info.BuildProgCFG();
    GdfDB::OpenTable(int(gdf::Table::ControlFlow));
    CFTableExport table;
    for (CNode* unit : builder.Units())
        if (const int vertex = builder.VertexOf(unit); vertex >= 0)
            ExportInProcExecutionPath(builder, builder.Nodes()[std::size_t(vertex)], table);
    GdfDB::CloseTable(int(gdf::Table::ControlFlow));
    return true;
}

// Whether the mode's records are flow tables (else cross-reference records).
bool WritesFlowTables(const std::string& mode) {
    for (const char* flowMode : kFlowModes)
        if (mode == flowMode) return true;
    return false;
}

// The restored `program` saved again as its model `model` (its dead-code
// marks kept for the runs that follow) and its identity recorded, only
// while the workspace's rows are still those the model was read beside and
// no verify holds the workspace: a verify's newer model and rows are never
// overwritten with this run's older program. Says why when it is not saved.
void SaveModel(CpliProgram* program, const std::string& model, const ModelGuard& guard, Repository& repository) {
    std::string bytes, error;
    const repository_sql::ModelIdentity* read = guard.ReadAs(model);
    if (!read || !SaveTreeBytes(program, String("DefaultTree"), bytes, error)) {
        std::printf("zvanalyze: %s was not saved again: %s\n", model.c_str(), read ? error.c_str() : "it was not read");
        return;
    }
    OutputFile output;
    if (!output.Open(ProjectFolder(), String(model), true)) return;  // reported
    output.Write(bytes.data(), bytes.size());
    if (!output.Close()) return;
    // A test's pause point: the model is read and its new bytes made, nothing saved.
    if (std::getenv("ZIVO_TEST_STOP_BEFORE_SAVE")) raise(SIGSTOP);
    try {
        const std::string refusal = repository.SaveReadModel(model, *read, [&](repository_sql::ModelIdentity& saved) {
            saved = repository_sql::IdentityOfModel(bytes);
            return output.Commit();
        });
        if (!refusal.empty())
            std::printf("zvanalyze: %s was not saved again with its dead-code marks: %s; the model and rows it "
                        "wrote stand\n",
                        model.c_str(), refusal.c_str());
    } catch (const RepositoryError& e) {
        std::printf("zvanalyze: %s was not saved again: %s\n", model.c_str(), e.what());
    }
}

// One source: false when nothing may be written (a failed restore).
bool RunOne(const RulesRequest& request, const std::string& source, Repository& repository, const ModelGuard& guard) {
    const std::string model = ModelPath(source);
    cfg->SetSourceEntityName(String(source));
    // The analysis state is keyed by node address: a restored program starts
    // from none, as a parsed one does, so nothing of the previous source's
    // (released) nodes is taken for one of this source's.
    ResetAnalysisState();
    if (request.mode == "generate") {
        PLIRulesCfg->SetSliceType(String("Gen"));
        PLIRulesCfg->SetTreeFileName(String(model));
        const String description(request.description);
        return PliRules(nullptr, description.c_str()) != nullptr;
    }
    if (request.mode == "slice") return RunStructureSlice(request, model);
    if (request.mode == "specialize") return RunSpecialization(request, model);
    if (request.mode == "resolve") return ResolveDecisions(model);
    if (request.mode == kFlowMode) return WriteFlow(model);
    if (request.mode == kPathsMode) return WritePaths(model);
    if (request.mode == kImsMode) return AnalyseIMSCalls(model);
    if (request.mode == kImpactMode) {
        CpliProgram* program = RestoreModel(model);
        return program && ImpactAnalysis(program);
    }
    if (PLIRulesCfg->GetLocalDeadCodeFileName().isEmpty())
        PLIRulesCfg->SetLocalDeadCodeFileName(String(kDefaultDeadCodeList));
    CpliProgram* program = RestoreModel(model);
    if (!program) return false;
    LocalDeadCode(program);
    DeadCodeStatistics(program);
    SaveModel(program, model, guard, repository);
    return true;
}

// The cross-reference lists earlier runs left in the workspace, as this run
// starts with them; false with a message when they cannot be read.
bool LoadCrossReferenceLists(const Repository& repository) {
    GdfDB::ResetCWLists();
    try {
        for (const auto& [name, records] : repository.ReadCrossReferenceLists())
            GdfDB::SetCWList(String(name), std::vector<String>(records.begin(), records.end()));
        return true;
    } catch (const RepositoryError& e) {
        std::printf("zvanalyze: %s\n", e.what());
        return false;
    }
}

// The lists of the run replace the stored ones of the same name.
bool SaveCrossReferenceLists(Repository& repository, std::string& error) {
    CrossReferenceLists lists;
    for (const auto& [name, records] : GdfDB::CWLists()) {
        std::vector<std::string>& texts = lists[name.ToConstChar()];
        texts.reserve(records.size());
        for (const String& record : records) texts.emplace_back(record.ToConstChar());
    }
    return repository.ReplaceCrossReferenceLists(lists, error);
}

int ReturnCode() {
    int code = 0;
    for (const ReportedMessage& m : ErrorTable->Messages()) code = std::max(code, m.severity >= 4 ? 2 : m.severity == 3 ? 1 : 0);
    return code;
}

// Dead code over the whole workspace: every model the repository names is
// read through the rules library's look-ups, and the run's records (the SLICE
// entity) are kept under the owner key "workspace:dce".
int RunWorkspaceDeadCode(const RulesRequest& request, Repository& repository, PrintMessagesFn print) {
    ResetRunState();
    ResetAnalysisState();
    NodeArena arena;
    NodeArena::Scope scope(arena);
    WorkspaceAccess access;
    SetRepositoryAccess(&access);
    PLIRulesCfg->SetSliceType(String("DCE"));
    PLIRulesCfg->SetRepositoryPath(String(request.workspace));
    if (PLIRulesCfg->GetLocalDeadCodeFileName().isEmpty())
        PLIRulesCfg->SetLocalDeadCodeFileName(String(kDefaultDeadCodeList));
    cfg->SetSourceEntityName(String());
    PliRules(nullptr, u"");
    SetRepositoryAccess(nullptr);
    SetProgram(nullptr);
    // The run's messages are about the workspace, not about the file table
    // of the model restored last.
    FileTable->Reset();
    std::fflush(stdout);
    print();
    int code = ReturnCode();
    std::string error;
    if (code < 2) {
        ProgramRecords records = RecordsFromErd(*Erd, "workspace:dce");
        if (!repository.WriteProgram(records, error)) {
            std::printf("zvanalyze: %s\n", error.c_str());
            code = 2;
        }
    }
    std::printf("return code %d\n", code);
    return code;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ZvRunRules(const std::vector<std::string>& operands,
                                                                 const std::string& project, PrintMessagesFn print) {
    RulesRequest request;
    std::string error;
    if (!ParseOperands(operands, project, request, error)) {
        std::fprintf(stderr, "zvanalyze: rules: %s\n", error.c_str());
        return 2;
    }
    for (const std::string& setting : request.settings)
        if (!PLIRulesCfg->SetParameter(String(setting))) {
            std::fprintf(stderr, "zvanalyze: rules: the setting PLIRules.%s was refused\n", setting.c_str());
            return 2;
        }
    // A WFL job is read as text from the project, not from a saved model.
    if (request.mode == "wfl") return RunWflJobs(request.sources, print);
    auto repository = OpenWorkspace(request.workspace);
    if (!repository) return 2;
    const ModelGuard guard(*repository);
    if (!FindMode(request.mode)->takesSources) return RunWorkspaceDeadCode(request, *repository, print);
    int worst = 0;
    for (const std::string& source : request.sources) {
        if (request.sources.size() > 1) std::printf("source %s\n", source.c_str());
        ResetRunState();
        GdfDB::ResetFlowTables();
        NodeArena arena;
        NodeArena::Scope scope(arena);
        // Records and models go by the source's name in the project, however
        // it was spelled, as verify saved them.
        const std::string name = NormalProjectPath(String(source)).ToConstChar();
        const bool loaded = LoadCrossReferenceLists(*repository) &&
                            (request.mode != kImsMode || HandOverEntryValues(*repository, name));
        const bool ran = loaded && RunOne(request, name, *repository, guard);
        SetProgram(nullptr);
        std::fflush(stdout);
        print();
        int code = ran ? ReturnCode() : 2;
        if (ran && code < 2) {
            const std::string owner = name + ":" + request.mode;
            ProgramRecords records = RecordsFromErd(*Erd, owner);
            if (request.mode == kFlowMode) {
                records.flow = TakeFlowRecords();
                crossweb::Crossweb.Reset();
            } else {
                // The execution paths' "ArcId" attributes go with their tables.
                if (WritesFlowTables(request.mode)) records.flow = TakeFlowRecords();
                records.xref = TakeCollectedXref();
            }
            if (!repository->WriteProgram(records, error) ||
                !SaveCrossReferenceLists(*repository, error)) {
                std::printf("zvanalyze: %s\n", error.c_str());
                code = 2;
            }
        }
        std::printf("return code %d\n", code);
        worst = std::max(worst, code);
    }
    return worst;
}

namespace {

bool CrossReferences() { return PLICfg->GetdoCrossweb(); }

void FlowMarks(void* program) { PliFlow(static_cast<CNode*>(program)); }

bool SaveModel(void* program, std::string& bytes) {
    std::string error;
    return SaveTreeBytes(static_cast<CNode*>(program), String("DefaultTree"), bytes, error);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const ModelSteps* ZvModelSteps() {
    static const ModelSteps steps{&ModelPath, &CrossReferences, &FlowMarks, &SaveModel};
    return &steps;
}
