/*
 * Runs one pass of the rules, chosen by the configured slice type. Run starts the settings, looks
 * up the mode and, where the mode asks for it, replaces the program by the saved tree after
 * PliFlow has analysed it. It then publishes a SliceContext through the global SliceCtx, starts
 * the pass that belongs to the mode and withdraws the context again. Computation mode has no pass
 * here and just hands back the analysed tree. PliRules wraps this and turns ordinary exceptions
 * into a message.
 */
#include "PLIRules/Driver.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Optimize/Specialize.h"
#include "PLIRules/Slice/StructureSlice.h"
#include "PLIRules/DeadCode/GlobalDeadCode.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Erd.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "servicelib/DataSerializer.h"

#include <exception>
#include <memory>
#include <new>

namespace {

constexpr int msgPlatformError = 19200;
constexpr int msgTreeNotRestored = 19201;

// Mode and restoring are separate columns because "Gen" and "Preprocess" generate alike, but the
// first works on the saved tree and the second on the program passed in.
struct ModeRow {
    const char* sliceType;
    int mode;
    bool restores;
};
// The first equal word decides; comparison is exact.
constexpr ModeRow kModes[] = {
    {"Struct", kModeStructure, true}, {"DCE", kModeDeadCode, false}, {"Comp", kModeComputation, true},
    {"Gen", kModeGeneration, true},   {"Preprocess", kModeGeneration, false}, {"Domain", kModeDomain, false},
};

ModeRow ChooseMode(const String& sliceType) {
    for (const ModeRow& row : kModes)
        if (sliceType == row.sliceType) return row;
    // A word without a row, such as "gen" in lower case or an empty one, means computation on the
    // restored tree.
    return {"", kModeComputation, true};
}

// A node that is not a program gives null and leaves the current program unchanged.
CpliProgram* MakeCurrent(CNode* node) {
    auto* program = NodeIf<CpliProgram>(node);
    if (program) SetProgram(program);
    return program;
}

// The regeneration of a "Gen" or "Preprocess" run and its SLICE entity.
void GenerateSlice(SliceContext& context, CpliProgram* program) {
    const RunSettings& run = *RunCfg;
    PLICfg->SetCMPFileName(context.SliceListName);
    auto invalidator = std::make_unique<Invalidator>(program);
    const String ext = FileTable->IsEmpty() ? String() : CSplitedSpec((*FileTable)[0].GetName()).Ext();
    // The parts are joined without a separator, so OutPath has to end with its own. The extension
    // is that of the first source file, or none when the file table is empty.
    const String file = run.OutPath + SliceContext::DashesToUnderscores(run.SliceName) + ext;
    if (!context.Generate(program, file, invalidator.get(), kGeneratePlain, false, true, false)) return;
    Erd->Entities.Add(String("SLICE"), context.SliceName)
        << Attr(u"Components", context.SliceList, CErdAttr::Text)
        << Attr(u"DerivedVia", run.DerivedVia, CErdAttr::Text);
}

// The reference lets PliRules see a replaced program even when a later step throws.
CpliProgram* Run(CpliProgram*& program, const String& description) {
    RunSettings& run = *StartRunSettings();
    Erd->Reset();
    const ModeRow row = ChooseMode(run.SliceType);
    run.Mode = row.mode;
    if (row.restores) {
        std::string why;
        CNode* restored = RestoreTree(program, run.TreeFileName, String("DefaultTree"), &why);
        if (!MakeCurrent(restored)) {
            ErrorTable->Error(FileCoordinate(), msgTreeNotRestored, run.TreeFileName);
            return nullptr;
        }
        run.RestoreSavedSettings();
        program = MakeCurrent(PliFlow(restored));
    } else if (program) {
        MakeCurrent(program);
    }
    SliceContext context(program);
    SliceCtx = &context;
    // After a restore the first file of the table names the source; otherwise the configured
    // entity name does.
    const String base = row.restores && !FileTable->IsEmpty() ? (*FileTable)[0].GetName() : cfg->GetSourceEntityName();
    context.BaseName = CSplitedSpec(base).Name();
    context.ComputeListNames();
    if (run.Mode == kModeGeneration && program) GenerateSlice(context, program);
    if (run.Mode == kModeStructure) SliceByStructure(program, description);
    if (run.Mode == kModeDeadCode) GlobalDeadCode();
    // A refused description leaves the program as it was, still the one to use.
    if (run.Mode == kModeDomain && program) Specialize(program, description);
    SliceCtx = nullptr;
    cfg->SetERDFileName(run.Erd);
    return program;
}

}  // namespace

extern "C" CpliProgram* PliRules(CpliProgram* program, const char16_t* description) {
    try {
        return Run(program, String(description ? description : u""));
    } catch (const std::bad_alloc&) {
        // The context was a local of Run and is gone by now, so the global pointer must be cleared
        // here as well.
        SliceCtx = nullptr;
        throw;  // out of memory ends the command
    } catch (const std::exception& e) {
        SliceCtx = nullptr;
        ErrorTable->Error(FileCoordinate(), msgPlatformError, String(e.what()));
        return program;
    }
}
