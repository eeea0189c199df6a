// Writing a structure slice: entry names suffixed on both sides, the slice
// and the complement regenerated with a header comment, a SLICE entity
// each, and the container list naming their component lists (the slice's
// first).
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Slice/SliceDependencies.h"
#include "PLIRules/Slice/SliceNodes.h"
#include "PLIRules/Slice/StructureSlice.h"
#include "PLIRules/Util/SliceContext.h"
#include "PLIRules/Util/SliceProjectModel.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/DataSerializer.h"
#include "VAZ/Generation/Invalidator.h"
#include "baselib/NodeArena.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using slicing::KeptProgramTables;
using slicing::RestoreProjectProgram;

constexpr int msgTreeNotRestored = 19201;

String M(int number) { return ErrorTable->GetMessage(number); }
String Switch(bool on) { return M(on ? 19211 : 19212); }

String FirstSourcePath() { return FileTable->IsEmpty() ? String() : (*FileTable)[0].GetName(); }

// The header comment of a generated slice or complement.
String DescribeSlice(bool complement) {
    const SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    const FileCoordinate& at = state.SlicedNode->NodeStart();
    const String lines[] = {
        M(19203) + u": " + FirstSourcePath(),
        M(19204) + u": " + M(complement ? 19307 : 19306),
        String(),
        M(19205),
        u"  " + M(19213) + u" = " + Switch(run.PreserveIncludes),
        u"  " + M(19214) + u" = " + Switch(run.PreserveMacros),
        String(),
        M(19308),
        u"  " + M(19309) + u": " + state.MainSourcePath,
        u"  " + M(19310) + u": " + state.SlicedEntryName + u", line:" + String(std::to_string(at.Line() + 1)) +
            u",col:" + String(std::to_string(at.Column() + 1)),
        String(),
        M(19311),
        u"  " + M(19312) + u" = " + Switch(run.Parametherized),
    };
    String text(u"\n");
    for (const String& line : lines) text += line + u"\n";
    return text;
}

// OutPath + NAME_SLICE of the first source, the stem of its outputs.
String OutputStem() {
    const RunSettings& run = *RunCfg;
    return run.OutPath + CSplitedSpec(FirstSourcePath()).Name() + run.NameSeparator +
           SliceContext::DashesToUnderscores(run.SliceName);
}

// OutPath + NAME_SLICE_Compl.EXT of the main source.
String MakeComplementPath() {
    return OutputStem() + RunCfg->NameSeparator + u"Compl" + CSplitedSpec(FirstSourcePath()).Ext();
}

String WithoutExtension(const String& path) {
    const CSplitedSpec spec(path);
    const int cut = path.len() - spec.Ext().len();
    return path.Substr(0, cut);
}

void AddSliceEntity(const String& name, const String& components) {
    Erd->Entities.Add(String("SLICE"), name) << Attr(u"Components", components, CErdAttr::Text)
                                             << Attr(u"DerivedVia", RunCfg->DerivedVia, CErdAttr::Text);
}

template <class Visit>
void ForEachOutermostProcedure(CpliProgram* program, Visit visit) {
    NodeRefPList* blocks = program->GetProgramBlock()->GetSubBlocks();
    for (NodeRefPEntry* e = blocks ? blocks->First() : nullptr; e; e = e->Next())
        if (auto* procedure = NodeIf<CpliProcedure>(e->GetItem() ? e->GetItem()->Get() : nullptr)) visit(procedure);
}

using OutermostByName = std::unordered_map<String, CpliProcedure*>;

OutermostByName OutermostProcedures(CpliProgram* program) {
    OutermostByName procedures;
    ForEachOutermostProcedure(program, [&](CpliProcedure* procedure) {
        procedures.emplace(SliceContext::GetProcedureName(procedure), procedure);
    });
    return procedures;
}

// The outermost procedure a called entry names: the one implementing it,
// or for an external declaration the one of that name in this program.
CpliProcedure* OutermostCalled(CpliDeclare* called, const OutermostByName& procedures) {
    if (CpliProcedure* callee = ImplementingProcedure(called)) return GetParentProcedure(callee) ? nullptr : callee;
    CpliControlDeclare* entry = EntryDeclaration(called);
    if (!entry) return nullptr;
    const auto found = procedures.find(SliceContext::UnsuffixedName(entry));
    return found == procedures.end() ? nullptr : found->second;
}

// The names of the outermost procedures that `from` reaches through calls
// in the tree, its own included: what the workspace's call closure holds
// for this source when the workspace has records of it.
NameSet OutermostReachedFrom(CpliProcedure* from, const OutermostByName& procedures) {
    NameSet names;
    std::vector<CpliProcedure*> pending{from};
    std::unordered_set<const CpliProcedure*> seen{from};
    while (!pending.empty()) {
        CpliProcedure* procedure = pending.back();
        pending.pop_back();
        names.insert(SliceContext::GetProcedureName(procedure));
        for (CpliDeclare* called : CalledEntries(procedure))
            if (CpliProcedure* callee = OutermostCalled(called, procedures); callee && seen.insert(callee).second)
                pending.push_back(callee);
    }
    return names;
}

// Whether the procedure calls the sliced one, by the tree's calls.
bool CallsSlicedProcedure(CpliProcedure* procedure, const OutermostByName& procedures) {
    const CpliProcedure* sliced = SliceState::Current->SlicedNode;
    for (CpliDeclare* called : CalledEntries(procedure))
        if (OutermostCalled(called, procedures) == sliced) return true;
    return false;
}

// The sliced outermost procedure leaves the complement for the slice.
void TakeSlicedProcedure(CpliProcedure* procedure) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    auto* entry = procedure->GetMainEntry();
    if (run.Parametherized && entry && entry->GetParameters() && !entry->GetParameters()->IsEmpty()) {
        ParameterizeProcedure(procedure);
        RewriteCalls(procedure, state.SlicedEntryName, run.SliceName);
    }
    CopyProcedureToProgram(procedure, state.SliceProgram);
    state.ComplementPending = true;
    procedure->SetAttribute(kOmittedAttribute);
}

// The outermost procedures of this source that belong to the slice project
// (`names`) go into the slice program: the sliced one leaves the complement,
// the others it calls are copied and stay. Those that call into the slice
// keep their place in the complement and call the suffixed entries;
// `recorded` says whether the workspace knows the callers, else the tree's
// calls tell. The complement is written while some procedure stays.
void TakeTopLevelProcedures(const NameSet& names, bool recorded) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    const String& main = SliceCtx->MainEntryName;
    CpliProgram* program = state.ComplementProgram;
    const OutermostByName procedures = recorded ? OutermostByName() : OutermostProcedures(program);
    int count = 0;
    ForEachOutermostProcedure(program, [&](CpliProcedure* procedure) {
        ++count;
        const String name = SliceContext::GetProcedureName(procedure);
        if (!names.count(name) || name != main) return;
        if (!state.SliceIsOutermost) {
            ErrorTable->Error(procedure, 19303, name);
            return;
        }
        TakeSlicedProcedure(procedure);
        --count;
    });
    ForEachOutermostProcedure(program, [&](CpliProcedure* procedure) {
        // Taken out above: its own recursive calls were rewritten with it.
        if (procedure->GetAttribute(kOmittedAttribute)) return;
        const String name = SliceContext::GetProcedureName(procedure);
        const bool copied = names.count(name) && name != main;
        if (copied) {
            if (run.Parametherized) RewriteCalls(procedure, state.SlicedEntryName, run.SliceName);
            CopyProcedureToProgram(procedure, state.SliceProgram);
        }
        String entry;
        const bool calls =
            recorded ? state.ProjectModel->FindCallingEntry(name, entry) : CallsSlicedProcedure(procedure, procedures);
        if (!calls) {
            // A caller of a complement's renamed procedure: its calls take
            // the complement's suffix when its own complement is written.
            if (recorded && state.ProjectModel->ComplementCallers.contains(name)) state.ComplementPending = true;
            return;
        }
        // A copied procedure is one node in both programs: its calls are
        // rewritten once, for the slice's entries.
        if (run.Parametherized && !copied)
            RewriteCalls(procedure, state.SlicedEntryName, run.SliceName + u"_Compl");
        state.ComplementPending = true;
        SliceCtx->RenameEntries(procedure, run.SliceName, compl_info, &state.ProjectModel->Entries, true,
                                state.ComplementInvalidator.get(), true, nullptr);
    });
    if (count == 0) state.ComplementPending = false;
}

String ModelLine(const String& listPath) { return u"//MODEL:.\\" + CSplitedSpec(listPath).NameExt() + u"\n"; }

bool HoldsProcedures(CpliProgram* program) {
    bool any = false;
    ForEachOutermostProcedure(program, [&](CpliProcedure*) { any = true; });
    return any;
}

// A further source's part of the slice project: the procedures of it the
// slice reaches, renamed, written as OutPath + NAME_SLICE.pli with its
// component list and SLICE entity; the list's path, empty when nothing was
// written (nothing reached, or the main slice's own name).
String WriteSlicePart() {
    SliceState& state = *SliceState::Current;
    SliceContext& context = *SliceCtx;
    if (!HoldsProcedures(state.SliceProgram)) return String();
    const String stem = OutputStem();
    const String listPath = stem + u".cmp";
    if (listPath == context.SliceList) return String();
    SliceContext::AddComment(state.SliceProgram, DescribeSlice(false));
    const String listName = CSplitedSpec(listPath).Name();
    PLICfg->SetCMPFileName(listName);
    const bool written = context.Generate(state.SliceProgram, stem + u".pli", state.SliceInvalidator.get(),
                                          kGenerateSlice, false, true, false);
    PLICfg->SetCMPFileName(context.SliceListName);
    if (!written) return String();
    AddSliceEntity(listName, listPath);
    return listPath;
}

// What the generation of one complement gives the container list: its
// "//MODEL:" line; false when it was not written.
struct WrittenComplement {
    String listPath;
    bool written = false;
};

// The complement's last renaming (its own procedures and the external
// declarations of the source's entries take "_Compl"), its header, its file,
// its SLICE entity. `write` false stops after the renaming and the header.
WrittenComplement WriteComplement(const NameSet* limits, bool write) {
    SliceState& state = *SliceState::Current;
    SliceContext& context = *SliceCtx;
    const RunSettings& run = *RunCfg;
    context.RenameEntries(state.ComplementProgram, run.SliceName + run.NameSeparator + u"Compl", compl_info,
                          &state.RenamedPrograms, false, state.ComplementInvalidator.get(), false, limits);
    SliceContext::AddComment(state.ComplementProgram, DescribeSlice(true));
    const String complementFile = MakeComplementPath();
    WrittenComplement result{WithoutExtension(complementFile) + u".cmp"};
    const String listName = CSplitedSpec(result.listPath).Name();
    PLICfg->SetCMPFileName(listName);
    if (!write) return result;
    result.written = context.Generate(state.ComplementProgram, complementFile, state.ComplementInvalidator.get(),
                                      kGenerateComplement, false, false, false);
    if (result.written) AddSliceEntity(listName, result.listPath);
    return result;
}

// The saved model of a further source of the project with a fresh slice
// program and invalidators for it; null when it has none or it cannot be
// restored.
CpliProgram* SwitchProjectProgram(const String& source) {
    SliceState& state = *SliceState::Current;
    state.SliceInvalidator.reset();
    state.ComplementInvalidator.reset();
    state.ComplementProgram = state.SliceProgram = nullptr;
    state.RewrittenCalls.clear();  // nodes of the program let go
    CpliProgram* program = RestoreProjectProgram(source);
    if (!program) return nullptr;
    state.SliceProgram = SliceContext::NewEmptyProgram(program);
    state.SliceInvalidator = std::make_unique<Invalidator>(state.SliceProgram);
    state.ComplementInvalidator = std::make_unique<Invalidator>(program);
    return program;
}

// The further sources of the project (callers of the sliced entries or of
// a written complement's procedures, and the sources of what the slice
// calls): a program there that calls into the slice or a complement gets
// its complement, its calls going to the suffixed entries (`written`: the
// entries the complements rename); a caller's source without a model that
// restores gives 19201.
// The procedures taken into such a source's own slice program are not
// written. Each model's nodes go when it is done.
void WriteFurtherPrograms(const String& firstComplementList, const NameSet& written, String& container) {
    SliceState& state = *SliceState::Current;
    SliceContext& context = *SliceCtx;
    const RunSettings& run = *RunCfg;
    SliceProjectModel& model = *state.ProjectModel;
    if (model.ProgramsBySource.empty()) return;
    const KeptProgramTables kept;
    for (const auto& [source, programs] : model.ProgramsBySource) {
        NodeArena arena;
        NodeArena::Scope scope(arena);
        // The state lets go of this model before its nodes go.
        struct Release {
            SliceState& state;
            ~Release() {
                state.SliceInvalidator.reset();
                state.ComplementInvalidator.reset();
                state.ComplementProgram = state.SliceProgram = nullptr;
                compl_info->Reset();
            }
        } release{state};
        CpliProgram* program = SwitchProjectProgram(source);
        if (!program) {
            // A source the slice merely calls, without a model, is not
            // written: the slice calls it by its names as written.
            if (model.WritesSlicePart(source))
                ErrorTable->Error(FileCoordinate(), msgTreeNotRestored, model.Spelling(source));
            continue;
        }
        state.ComplementProgram = program;
        compl_info->Reset();
        state.ComplementPending = false;
        TakeTopLevelProcedures(programs, true);
        const NameSet* limits = model.GetEntries(source) ? &written : nullptr;
        context.RenameEntries(state.SliceProgram, run.SliceName, range_info, &state.RenamedPrograms, false,
                              state.SliceInvalidator.get(), true, nullptr);
        context.RenameEntries(program, run.SliceName, compl_info, &state.RenamedPrograms, true,
                              state.ComplementInvalidator.get(), false, nullptr);
        PLICfg->SetCMPFileName(context.SliceListName);
        if (const String part = WriteSlicePart(); !part.isEmpty()) container += ModelLine(part);
        if (!state.ComplementPending) continue;
        // A source whose complement list is the first one's is renamed only.
        const String listPath = WithoutExtension(MakeComplementPath()) + u".cmp";
        const WrittenComplement complement = WriteComplement(limits, listPath != firstComplementList);
        if (complement.written) container += ModelLine(complement.listPath);
    }
}

}  // namespace

namespace slicing {

KeptProgramTables::KeptProgramTables() : files_(*FileTable) {
    for (const LNodeIDPEntry* e = crossweb::IDs().First(); e; e = e->next) ids_.AddToTail(e->node, e->id);
}

void KeptProgramTables::PutBack() const {
    *FileTable = files_;
    crossweb::SeedCWIDs(ids_);
}

CpliProgram* RestoreProjectProgram(const String& source) {
    String model;
    if (!SliceState::Current->ProjectModel->GetProgramSource(source, model)) return nullptr;
    auto* program = NodeIf<CpliProgram>(RestoreTree(nullptr, model, String("DefaultTree")));
    RunCfg->RestoreSavedSettings();
    return program;
}

}  // namespace slicing

int WriteSliceResults() {
    SliceState& state = *SliceState::Current;
    SliceContext& context = *SliceCtx;
    const RunSettings& run = *RunCfg;
    SliceProjectModel& model = *state.ProjectModel;
    String mainKey = NormalProjectPath(FirstSourcePath());
    mainKey.Upper();
    // The external declarations of the sliced entries take the suffix too,
    // whether or not the workspace lists them among the project's programs.
    NameSet targets = model.RenamedPrograms(mainKey);
    state.RenamedPrograms = targets;
    if (const NameSet* names = model.GetPrograms(mainKey)) {
        TakeTopLevelProcedures(*names, true);
        model.RemoveSource(mainKey);
    } else if (state.SliceIsOutermost) {
        // Without the workspace's records the tree's calls tell what the
        // slice program needs, and its calls go to the suffixed copies.
        const NameSet taken = OutermostReachedFrom(state.SlicedNode, OutermostProcedures(state.ComplementProgram));
        TakeTopLevelProcedures(taken, false);
        targets.insert(taken.begin(), taken.end());
    }
    // Every complement written renames the external declarations of the
    // entries of them all (the main source's and the callers' sources').
    const NameSet written = model.WrittenEntries(mainKey);
    const NameSet* limits = model.GetEntries(mainKey) ? &written : nullptr;
    ForEachSubEntry(state.SlicedNode,
                    [&](CpliControlDeclare* entry) { targets.insert(SliceContext::UnsuffixedName(entry)); });
    context.WriteTakenNodesList();
    range_info->complementRoot = nullptr;
    context.RenameEntries(state.SliceProgram, run.SliceName, range_info, &targets, false,
                          state.SliceInvalidator.get(), true, nullptr);
    context.RenameEntries(state.ComplementProgram, run.SliceName, compl_info, &targets, true,
                          state.ComplementInvalidator.get(), false, nullptr);
    SliceContext::AddComment(state.SliceProgram, DescribeSlice(false));
    PLICfg->SetCMPFileName(context.SliceListName);
    const String sliceFile = WithoutExtension(context.SliceList) + u".pli";
    if (!context.Generate(state.SliceProgram, sliceFile, state.SliceInvalidator.get(), kGenerateSlice, false, true,
                          false))
        return 0;
    AddSliceEntity(context.SliceName, context.ContainerList);
    String container = ModelLine(context.SliceList);
    String firstComplementList;
    if (state.ComplementPending) {
        const WrittenComplement complement = WriteComplement(limits, true);
        if (!complement.written) return 0;
        firstComplementList = complement.listPath;
        container += ModelLine(complement.listPath);
    }
    WriteFurtherPrograms(firstComplementList, written, container);
    // Appended: the container list gathers the programs of every slice.
    OutputFile list;
    if (!list.Open(ProjectFolder(), context.ContainerList, true, OutputStart::Existing)) return 0;
    const std::string text = container.ToConstChar();
    list.Write(text.data(), text.size());
    return list.Commit() ? 1 : 0;
}
