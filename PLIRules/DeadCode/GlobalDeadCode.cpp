// Global dead code: the programs of the workspace that no call chain from a
// main program reaches are left out of every saved model that holds them,
// and every model touched by that is written again as a new source.
#include "PLIRules/DeadCode/GlobalDeadCode.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Driver.h"
#include "PLIRules/Util/RepositoryLookups.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "baselib/NodeArena.h"
#include "servicelib/DataSerializer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_set>

namespace {

constexpr int msgModelNotRestored = 19201;
constexpr int msgNothingToRemove = 19250;
constexpr int msgNotReached = 19251;
constexpr int msgOnlyRenamed = 19252;
constexpr int msgOnlyRenamedComment = 19257;
constexpr int msgDeadProcedureComment = 19258;
constexpr std::size_t kCommentLimit = 1023;

// Bits of the marking result.
constexpr int kProcedureMarked = 1;
constexpr int kCheckNameFound = 2;

// One PL/I source of the project and its programs.
struct ModelRecord {
    String sourcePath;
    String modelPath;    // the saved model; empty when the source did not parse cleanly
    String programName;  // the program the source defines
    NameSet live;
    NameSet dead;
};

// The external entries each outermost procedure of the model names other
// than by declaring them (its own label and END name it too): called,
// assigned to an entry variable, passed as an argument, in an INITIAL. A
// program reached only so still runs. Keyed by the outermost procedure's
// name; "" holds what the model names outside every procedure.
using NamedEntriesByProgram = std::map<String, NameSet>;

NamedEntriesByProgram ExternalEntriesNamedIn(const String& modelPath) {
    NamedEntriesByProgram named;
    if (modelPath.isEmpty()) return named;
    NodeArena arena;
    NodeArena::Scope scope(arena);
    ErrorTable->Suspend();  // an unreadable model is reported when it is processed
    CNode* program = RestoreTree(nullptr, modelPath, String("DefaultTree"));
    ErrorTable->Resume();
    std::vector<std::pair<CNode*, CpliProcedure*>> pending{{program, nullptr}};
    std::unordered_set<const CNode*> seen;
    while (!pending.empty()) {
        auto [node, outermost] = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second) continue;
        if (auto* procedure = NodeIf<CpliProcedure>(node); procedure && !outermost) {
            outermost = procedure;
            named.try_emplace(GetProcedureEntryName(procedure));
        }
        CpliDeclare* declaration = nullptr;
        if (auto* var = NodeIf<CpliVar>(node)) declaration = var->GetDeclare();
        else if (auto* var = NodeIf<CpliVarNode>(node)) declaration = var->GetDeclare();
        else if (auto* constant = NodeIf<CpliControlConst>(node)) declaration = constant->GetValue();
        if (auto* entry = NodeIf<CpliControlDeclare>(declaration); entry && entry->external)
            if (CpliProcedure* owner = ProcedureOfEntry(entry); !owner || owner != outermost)
                named[outermost ? GetProcedureEntryName(outermost) : String()].insert(
                    SliceContext::UnsuffixedName(entry));
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.emplace_back(son->Get(), outermost);
    }
    return named;
}

class DeadCodeProject {
public:
    // The programs a program calls, and those whose entries its model names
    // as values.
    const NameSet& Callees(const String& program) {
        auto [at, fresh] = callees_.try_emplace(program);
        if (!fresh) return at->second;
        at->second = CalledPrograms(program);
        const NamedEntriesByProgram& named = NamedEntries(RecordOf(program).modelPath);
        // A program the model does not hold by that name takes what the
        // whole model names.
        const auto own = named.find(program);
        for (const auto& [holder, entries] : named) {
            if (own != named.end() && holder != program && !holder.isEmpty()) continue;
            for (const String& entry : entries) {
                const String owner = ProgramOfEntry(entry);
                if (!owner.isEmpty() && owner != program) at->second.insert(owner);
            }
        }
        return at->second;
    }

    // Records by source, shared by every program of one source.
    ModelRecord& RecordOf(const String& program) {
        if (auto found = byProgram_.find(program); found != byProgram_.end()) return *found->second;
        String source;
        if (!SourceOfProgram(program, source)) source = String();
        ModelRecord*& record = bySource_[source];
        if (!record) {
            record = &records_.emplace_back();
            record->sourcePath = source;
            DefinedProgramSource(source, record->modelPath);
            DefinedProgramName(source, record->programName);
        }
        byProgram_[program] = record;
        return *record;
    }

    const String& SourceOf(const String& program) { return RecordOf(program).sourcePath; }

private:
    const NamedEntriesByProgram& NamedEntries(const String& modelPath) {
        auto [at, fresh] = namedEntries_.try_emplace(modelPath);
        if (fresh) at->second = ExternalEntriesNamedIn(modelPath);
        return at->second;
    }

    std::map<String, NameSet> callees_;
    std::map<String, NamedEntriesByProgram> namedEntries_;
    std::deque<ModelRecord> records_;
    std::map<String, ModelRecord*> bySource_;
    std::map<String, ModelRecord*> byProgram_;
};

// A comment's text (the writers add the delimiters), cut to its limit, with
// a closing sequence broken up so that no name can end the comment early.
String CommentText(const String& text) {
    std::u16string body;
    for (char16_t c : text.view().substr(0, kCommentLimit)) {
        if (c == u'/' && !body.empty() && body.back() == u'*') body += u' ';
        body += c;
    }
    return String(body);
}

void AddNodeComment(CNode* node, bool inFront, const String& text) {
    auto* comment = new CComment(CommentText(text), FileCoordinate::None(), FileCoordinate::None(), true);
    if (inFront) node->InsertComment(comment);
    else node->AddComment(comment);
}

// The comment in front of a written model: where it comes from, what made
// it and the settings that shaped it, one line each.
String BuildDeadCodeHeader(const String& file) {
    const RunSettings& run = *RunCfg;
    auto text = [](int number) { return ErrorTable->GetMessage(number); };
    auto setting = [&](int name, bool on) { return String(u"  ") + text(name) + u" = " + text(on ? 19211 : 19212); };
    const String lines[] = {
        text(19203) + u": " + file,           text(19204) + u": " + text(19254),
        String(),                             text(19205),
        setting(19213, run.PreserveIncludes), setting(19214, run.PreserveMacros),
        String(),                             text(19207),
        setting(19255, run.LeaveExterns),     setting(19256, run.SliceProject),
        String(),
    };
    String header(u"\n");
    for (const String& line : lines) header += line + u"\n";
    return header;
}

String MakeOutputName(const String& sourcePath) {
    const RunSettings& run = *RunCfg;
    const CSplitedSpec spec(sourcePath);
    if (run.ShortNames && !run.SliceProject) return run.SliceName + spec.Ext();
    return spec.Name() + run.NameSeparator + run.SliceName + spec.Ext();
}

String FileNameOf(const CNode* node) {
    const int file = node->NodeStart().File();
    if (file < 0 || file >= FileTable->Count()) return String();
    return CSplitedSpec((*FileTable)[file].GetName()).NameExt();
}

// Every procedure of the tree, a procedure before the ones below it.
template <class Visit>
void EachProcedure(CNode* root, Visit visit) {
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (auto* procedure = NodeIf<CpliProcedure>(node)) visit(procedure);
        const std::size_t first = pending.size();
        for (NodeRef* son = node->FirstSon(); son; son = son->Next())
            if (son->Get()) pending.push_back(son->Get());
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    }
}

// Restores the model and marks the procedures of the dead programs omitted
// (those marked already count again); null when it cannot be restored.
CpliProgram* MarkDeadInModel(const String& modelPath, const NameSet& dead, const NameSet& checks, int& result) {
    auto* program = NodeIf<CpliProgram>(RestoreTree(nullptr, modelPath, String("DefaultTree")));
    if (!program) {
        ErrorTable->Error(FileCoordinate(), msgModelNotRestored, modelPath);
        return nullptr;
    }
    bool dumping = false;
    EachProcedure(program, [&](CpliProcedure* procedure) {
        const String name = GetProcedureEntryName(procedure);
        if (dead.contains(name) || procedure->GetAttribute(kOmittedAttribute)) {
            procedure->SetAttribute(kOmittedAttribute);
            result |= kProcedureMarked;
            AddNodeComment(procedure, false, ErrorTable->FormatMessage(msgDeadProcedureComment, name, FileNameOf(procedure)));
            if (cfg->GetDump() && !dumping) dumping = OpenDump(CSplitedSpec(modelPath).Name() + u".dead");
            const FileCoordinate& at = procedure->NodeStart();
            Dump("Dead code: %s (%d, %d, %d)\n", name, at.File(), at.Line(), at.Column());
        }
        if (checks.contains(name)) result |= kCheckNameFound;
    });
    if (dumping) CloseDump();
    return program;
}

// The container list of this run: started afresh by its first model, so a
// second run does not list the models twice.
bool ContainerStarted = false;

void AppendModelLine(const SliceContext& context, const String& componentList) {
    TextFile container;
    if (!container.OpenOutput(ProjectFolder(), context.ContainerList, true, ContainerStarted)) return;
    ContainerStarted = true;
    container.PrintString(String(u"//MODEL:.\\") + CSplitedSpec(componentList).NameExt() + u"\n");
    container.Close();
}

// Leaves out the dead procedures, renames the entries and writes the model
// as a new source with its component list; false when it was not written.
bool RegenerateModel(CpliProgram* program, const String& file, const NameSet& checks) {
    SliceContext& context = *SliceCtx;
    const RunSettings& run = *RunCfg;
    context.RenameEntries(program, run.SliceName, dce_info, &checks, false, nullptr, true, nullptr);
    const bool written = context.Generate(program, file, nullptr, kGenerateDeadCode, false, false, false);
    dce_info->Reset();
    context.CollectIdNodes();
    context.MarkTakenNodes(program);
    context.WriteTakenNodesList();
    context.IdNodes.clear();
    context.TakenNodes.clear();
    return written;
}

void ProcessModel(ModelRecord& record, const NameSet* affected) {
    if (record.live.empty()) {
        ErrorTable->Error(FileCoordinate(), msgNotReached, record.sourcePath);
        return;
    }
    auto inAffected = [&](const String& name) { return affected ? affected->contains(name) : IsListedDead(name); };
    const bool needsWork = !record.dead.empty() || std::ranges::any_of(record.live, inAffected);
    const NameSet& checks = affected ? *affected : record.live;
    // The model's nodes go when it is done.
    NodeArena arena;
    NodeArena::Scope scope(arena);
    int result = 0;
    CpliProgram* program = nullptr;
    if (needsWork) {
        program = MarkDeadInModel(record.modelPath, record.dead, checks, result);
        if (!program) return;
    }
    if (result == 0) {
        ErrorTable->Error(FileCoordinate(), msgNothingToRemove, record.sourcePath);
        return;
    }
    if (!(result & kProcedureMarked)) {
        ErrorTable->Error(FileCoordinate(), msgOnlyRenamed, record.sourcePath);
        AddNodeComment(program, false, ErrorTable->GetMessage(msgOnlyRenamedComment));
    }
    record.sourcePath.ReplaceSubstr(String(u"\\"), String(u"/"));
    const RunSettings& run = *RunCfg;
    const String full = run.OutPath + MakeOutputName(record.sourcePath);
    const CSplitedSpec output(full);
    AddNodeComment(program, true, BuildDeadCodeHeader(CSplitedSpec(record.sourcePath).NameExt()));
    PLICfg->SetCMPFileName(output.Name());
    if (!RegenerateModel(program, full, checks)) return;
    AppendModelLine(*SliceCtx, output.PathName() + u".cmp");
    Erd->Entities.Add(String("SLICE"), SliceCtx->SliceName)
        << Attr(u"Components", SliceCtx->ContainerList, CErdAttr::Text)
        << Attr(u"DerivedVia", run.DerivedVia, CErdAttr::Text);
}

// The repository stays open for the run's look-ups, whatever ends it.
struct OpenedRepository {
    explicit OpenedRepository(const String& path) { OpenRepository(path); }
    ~OpenedRepository() { CloseRepository(); }
    OpenedRepository(const OpenedRepository&) = delete;
    OpenedRepository& operator=(const OpenedRepository&) = delete;
};

}  // namespace

NameSet ReachablePrograms(const std::vector<String>& roots, const CalleesOf& callees) {
    NameSet reached(roots.begin(), roots.end());
    std::vector<String> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        const String program = std::move(pending.back());
        pending.pop_back();
        for (const String& callee : callees(program))
            if (reached.insert(callee).second) pending.push_back(callee);
    }
    return reached;
}

NameSet AffectedPrograms(const ProjectCallGraph& graph) {
    // Who calls whom and who shares a source, among the reachable programs.
    std::map<String, std::vector<String>> callers;
    std::map<String, std::vector<String>> bySource;
    std::map<String, bool> sourceHasDead;
    for (const String& program : graph.programs) {
        const String source = graph.sourceOf(program);
        const bool reached = graph.reachable.contains(program);
        if (!reached) {
            sourceHasDead[source] = true;
            continue;
        }
        bySource[source].push_back(program);
        for (const String& callee : graph.callees(program)) callers[callee].push_back(program);
    }
    NameSet affected;
    std::vector<String> pending;
    auto affect = [&](const String& program) {
        if (affected.insert(program).second) pending.push_back(program);
    };
    for (const auto& [source, programs] : bySource)
        for (const String& program : programs)
            if (graph.listedDead(program) || sourceHasDead[source]) affect(program);
    while (!pending.empty()) {
        const String program = std::move(pending.back());
        pending.pop_back();
        if (auto found = callers.find(program); found != callers.end())
            for (const String& caller : found->second) affect(caller);
        for (const String& sibling : bySource[graph.sourceOf(program)]) affect(sibling);
    }
    return affected;
}

extern "C" int GlobalDeadCode() {
    // Only inside a driver run: the settings and the context are its own.
    if (!RunCfg || !SliceCtx) return 1;
    const RunSettings& run = *RunCfg;
    const OpenedRepository repository(run.RepositoryPath);
    ContainerStarted = false;
    DeadCodeProject project;
    const std::vector<String> programs = ProgramsInFolder(run.ProjectName);
    std::vector<String> roots;
    for (const String& program : programs)
        if (run.LeaveExterns || IsMainProgram(program)) roots.push_back(program);
    const CalleesOf callees = [&](const String& program) -> const NameSet& { return project.Callees(program); };
    const NameSet reachable = ReachablePrograms(roots, callees);

    std::map<String, ModelRecord*> models;
    for (const String& program : programs) {
        ModelRecord& record = project.RecordOf(program);
        models[record.modelPath] = &record;
        (reachable.contains(program) ? record.live : record.dead).insert(program);
    }
    const NameSet affected = AffectedPrograms(
        {programs, reachable, callees, [](const String& name) { return IsListedDead(name); },
         [&](const String& name) { return project.SourceOf(name); }});

    if (run.SliceProject) {
        for (auto& [model, record] : models) ProcessModel(*record, &affected);
    } else if (auto found = models.find(run.TreeFileName); found != models.end()) {
        ProcessModel(*found->second, nullptr);
    }
    return 1;
}
