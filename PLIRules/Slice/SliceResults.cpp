// Writing a structure slice: entry names suffixed on both sides, the slice
// and the complement regenerated with a header comment, a SLICE entity
// each, and the container list naming their component lists (the slice's
// first).
#include "PLIRules/Config/RunSettings.h"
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
#include "servicelib/DataSerializer.h"

#include <string>

namespace {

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

// OutPath + NAME_SLICE_Compl.EXT of the main source.
String MakeComplementPath() {
    const RunSettings& run = *RunCfg;
    const CSplitedSpec first(FirstSourcePath());
    return run.OutPath + first.Name() + run.NameSeparator + SliceContext::DashesToUnderscores(run.SliceName) +
           run.NameSeparator + u"Compl" + first.Ext();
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

// The outermost procedure of the slice (named in `names`, the programs
// of this source in the slice project) goes into the slice program; the
// complement is written while some other outermost procedure stays.
void TakeTopLevelProcedures(const NameSet& names) {
    SliceState& state = *SliceState::Current;
    const RunSettings& run = *RunCfg;
    const String& main = SliceCtx->MainEntryName;
    NodeRefPList* blocks = state.ComplementProgram->GetProgramBlock()->GetSubBlocks();
    int count = 0;
    for (NodeRefPEntry* e = blocks ? blocks->First() : nullptr; e; e = e->Next()) {
        auto* procedure = NodeIf<CpliProcedure>(e->GetItem() ? e->GetItem()->Get() : nullptr);
        if (!procedure) continue;
        ++count;
        const String name = SliceContext::GetProcedureName(procedure);
        if (!names.count(name) || name != main) continue;
        if (!state.SliceIsOutermost) {
            ErrorTable->Error(procedure, 19303, name);
            continue;
        }
        auto* entry = procedure->GetMainEntry();
        if (run.Parametherized && entry && entry->GetParameters() && !entry->GetParameters()->IsEmpty()) {
            ParameterizeProcedure(procedure);
            RewriteCalls(procedure, state.SlicedEntryName, run.SliceName);
        }
        CopyProcedureToProgram(procedure, state.SliceProgram);
        state.ComplementPending = true;
        procedure->SetAttribute(kOmittedAttribute);
        --count;
    }
    if (count == 0) state.ComplementPending = false;
}

String ModelLine(const String& listPath) { return u"//MODEL:.\\" + CSplitedSpec(listPath).NameExt() + u"\n"; }

}  // namespace

int WriteSliceResults() {
    SliceState& state = *SliceState::Current;
    SliceContext& context = *SliceCtx;
    const RunSettings& run = *RunCfg;
    SliceProjectModel& model = *state.ProjectModel;
    String mainKey = NormalProjectPath(FirstSourcePath());
    mainKey.Upper();
    if (const NameSet* names = model.GetPrograms(mainKey)) {
        TakeTopLevelProcedures(*names);
        model.RemoveSource(mainKey);
    } else if (state.SliceIsOutermost) {
        // Without the workspace's records the slice is its own program.
        TakeTopLevelProcedures(NameSet{state.SlicedEntryName});
    }
    const NameSet* limits = model.GetEntries(mainKey);
    // The external declarations of the sliced entries take the suffix too,
    // whether or not the workspace lists them among the project's programs.
    NameSet targets = model.AllPrograms;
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
    if (state.ComplementPending) {
        context.RenameEntries(state.ComplementProgram, run.SliceName + run.NameSeparator + u"Compl", compl_info,
                              &model.AllPrograms, false, state.ComplementInvalidator.get(), false, limits);
        SliceContext::AddComment(state.ComplementProgram, DescribeSlice(true));
        const String complementFile = MakeComplementPath();
        const String listPath = WithoutExtension(complementFile) + u".cmp";
        const String listName = CSplitedSpec(listPath).Name();
        PLICfg->SetCMPFileName(listName);
        if (!context.Generate(state.ComplementProgram, complementFile, state.ComplementInvalidator.get(),
                              kGenerateComplement, false, false, false))
            return 0;
        AddSliceEntity(listName, listPath);
        container += ModelLine(listPath);
    }
    // Appended: the container list gathers the programs of every slice.
    OutputFile list;
    if (!list.Open(ProjectFolder(), context.ContainerList, true, OutputStart::Existing)) return 0;
    const std::string text = container.ToConstChar();
    list.Write(text.data(), text.size());
    return list.Commit() ? 1 : 0;
}
