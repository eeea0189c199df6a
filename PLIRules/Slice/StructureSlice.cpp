// The structure slice run: the description names a position, the procedure
// holding it is checked, taken out and written with the complement.
#include "PLIRules/Slice/StructureSlice.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Slice/SliceNodes.h"
#include "PLIRules/Util/SliceContext.h"
#include "PLIRules/Util/SliceProjectModel.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/Invalidator.h"
#include "baselib/ConfinedFiles.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "servicelib/DataSerializer.h"
#include "baselib/NodeCopier.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/XMLDocument.h"

#include <string>

SliceState* SliceState::Current = nullptr;

SliceState::SliceState() = default;
SliceState::~SliceState() {
    SliceInvalidator.reset();
    ComplementInvalidator.reset();
}

void SliceState::InvalidateBoth(CNode* node, int kind) const {
    auto invalidate = [&](Invalidator* invalidator) {
        if (!invalidator || !node) return;
        const auto k = Invalidator::Kind(kind);
        if (auto* sequence = NodeIf<CSequence>(node)) invalidator->Invalidate(sequence, k);
        else if (auto* expr = NodeIf<CpliExpr>(node)) invalidator->Invalidate(expr, k);
        else if (auto* pli = NodeIf<CpliNode>(node)) invalidator->Invalidate(pli, k);
    };
    invalidate(SliceInvalidator.get());
    invalidate(ComplementInvalidator.get());
}

namespace {

constexpr int msgBadDescription = 19202;
constexpr int msgNoProcedure = 19301;
constexpr int msgOmittedProcedure = 19304;

// The source path as the project model keys it: one separator, "/".
String NormalSourcePath(String path) {
    for (int i = 0; i < path.len(); ++i)
        if (path[i] == u'\\') path[i] = u'/';
    return path;
}

String FirstSourcePath() { return FileTable->IsEmpty() ? String() : (*FileTable)[0].GetName(); }

// The "entry" element's key; empty after 19202. The description is read
// from inside the project only.
String ReadEntryKey(const String& description, ZvXML::CXMLDocument& document) {
    std::string path;
    bool loaded = ConfinePath(ProjectFolder(), description, path) && document.Load(String(path));
    ZvXML::CXMLNode entry;
    if (loaded) entry = document.GetRoot();
    if (entry && String(entry.GetName()) == u"slice") entry = entry.GetChild(String("definition"));
    else entry = ZvXML::CXMLNode();
    if (entry) entry = entry.GetChild(String("entry"));
    if (!entry) {
        ErrorTable->Error(FileCoordinate(), msgBadDescription, description);
        return String();
    }
    String key = SliceContext::MakeNodeKey(entry);
    for (int i = 0; i < key.len(); ++i)
        if (key[i] == u'\\') key[i] = u'/';
    return key;
}

void RegisterProjectProgram(CpliProcedure* target) {
    SliceState& state = *SliceState::Current;
    SliceProjectModel& model = *state.ProjectModel;
    const String name = SliceContext::GetProcedureName(target);
    String source;
    if (!SourceOfProgram(name, source)) return;
    source = NormalSourcePath(source);
    model.AddSource(source);
    bool added = false;
    ForEachSubEntry(NodeAs<CpliProcedure>(RunCfg->SliceProcedure), [&](CpliControlDeclare* entry) {
        if (model.HasProgram(source, entry->Repr)) return;
        model.AddProgram(source, entry->Repr);
        added = true;
    });
    if (added)
        for (const String& called : CalledPrograms(name)) model.AddCallClosure(called);
}

// The procedures around `target`, outermost first, found through the tree;
// false when the target is not below `node`.
bool ProceduresAround(CNode* node, const CNode* target, std::vector<CpliProcedure*>& around) {
    if (!node) return false;
    if (node == target) return true;
    auto* procedure = NodeIf<CpliProcedure>(node);
    if (procedure) around.push_back(procedure);
    for (NodeRef* son = node->FirstSon(); son; son = son->Next())
        if (ProceduresAround(son->Get(), target, around)) return true;
    if (procedure) around.pop_back();
    return false;
}

// The procedures that hold the node at the slice position, outermost first.
// A position in the main source is followed by its row and column; a node
// of an include member lies at the member's own rows, which no procedure of
// the main source spans, so the tree gives the procedures around it.
std::vector<CpliProcedure*> ProceduresAtPosition(CpliProgram* program, const CNode* node) {
    std::vector<CpliProcedure*> around;
    if (node->NodeStart().File() != 0) {
        ProceduresAround(program, node, around);
        return around;
    }
    std::unique_ptr<CSequence> path(SliceCtx->FindRangePath(RunCfg->RangeStart));
    for (NodeRef* slot = path->First(); slot; slot = slot->Next())
        if (auto* candidate = NodeIf<CpliProcedure>(slot->Get())) around.push_back(candidate);
    return around;
}

bool DefineSlice(CpliProgram* program, const CNode* node) {
    SliceState& state = *SliceState::Current;
    RunSettings& run = *RunCfg;
    RunSettings::ParseRangeKey(run.RangeStartPoint, run.RangeStart, run.RangeEnd);
    for (FileCoordinate* at : {&run.RangeStart, &run.RangeEnd}) {
        at->SetLine(at->Line() - 1);
        at->SetColumn(at->Column() - 1);
    }
    const std::vector<CpliProcedure*> around = ProceduresAtPosition(program, node);
    CpliProcedure* procedure = around.empty() ? nullptr : around.back();
    if (procedure && SliceCtx->MainEntryName.isEmpty())
        SliceCtx->MainEntryName = SliceContext::GetProcedureName(around.front());
    if (!procedure) {
        ErrorTable->Error(run.RangeStart, msgNoProcedure);
        return false;
    }
    if (procedure->GetAttribute(kOmittedAttribute)) {
        ErrorTable->Error(procedure, msgOmittedProcedure, SliceContext::GetProcedureName(procedure));
        return false;
    }
    run.SetSliceProcedure(procedure);
    NodeCopier copier;
    compl_info->workCopy = copier.Copy(procedure);
    compl_info->rangeProcedure = procedure;
    state.SlicedNode = procedure;
    state.SlicedEntryName = SliceContext::GetProcedureName(procedure);
    state.MainSourcePath = FirstSourcePath();
    state.SliceIsOutermost = GetParentProcedure(procedure) == nullptr;
    SliceCtx->CrossRefIds = &crossweb::IDs();
    SliceCtx->CollectIdNodes();
    state.ComplementProgram = program;
    state.SliceProgram = SliceContext::NewEmptyProgram(program);
    state.SliceInvalidator = std::make_unique<Invalidator>(state.SliceProgram);
    state.ComplementInvalidator = std::make_unique<Invalidator>(program);
    state.ProjectModel = std::make_unique<SliceProjectModel>();
    if (state.SliceIsOutermost) {
        RegisterProjectProgram(procedure);
        return true;
    }
    state.MainSourcePath = NormalSourcePath(state.MainSourcePath);
    state.ProjectModel->AddSource(state.MainSourcePath);
    for (CpliDeclare* called : GetCalledProcedures(procedure)) {
        CpliControlDeclare* entry = EntryDeclaration(called);
        auto* implementation = entry ? NodeIf<CpliEntry>(entry->GetImplementation()) : nullptr;
        if (!entry || (implementation && GetParentProcedure(implementation->GetProcedure()))) continue;
        state.ProjectModel->AddCallClosure(entry->Repr);
        if (implementation) RegisterProjectProgram(implementation->GetProcedure());
    }
    return true;
}

// Procedures already omitted (by dead code) leave both programs.
void DropOmittedProcedures(CNode* node) {
    SliceState& state = *SliceState::Current;
    CpliBlock* block = nullptr;
    if (auto* program = NodeIf<CpliProgram>(node))
        block = program->GetProgramBlock();
    else if (NodeIf<CpliProcedure>(node) || (NodeIf<CpliBlock>(node) && !NodeIf<CpliPackage>(node)))
        block = NodeAs<CpliBlock>(node);
    if (!block || !block->GetSubBlocks()) return;
    for (NodeRefPEntry* e = block->GetSubBlocks()->First(); e; e = e->Next()) {
        NodeRef* slot = e->GetItem();
        CNode* sub = slot ? slot->Get() : nullptr;
        if (!sub) continue;
        if (!sub->GetAttribute(kOmittedAttribute)) {
            DropOmittedProcedures(sub);
            continue;
        }
        state.InvalidateBoth(sub, Invalidator::Delete);
        range_info->nodeFlags1->Insert(sub, true);
        compl_info->nodeFlags1->Insert(sub, true);
        slot->Set(nullptr);
    }
}

// The messages at positions in other programs, each file added to the run's
// file table once.
void ReportMessagesElsewhere(const SliceState& state) {
    for (const SliceState::MessageElsewhere& message : state.MessagesElsewhere) {
        int number = FileTable->FindByName(message.file.GetName());
        if (number < 0) number = FileTable->Append(message.file);
        FileCoordinate at = message.at;
        at.SetFile(number - 1);
        ErrorTable->Error(at, message.number, message.name, message.detail);
    }
}

}  // namespace

int SliceByStructure(CpliProgram* program, const String& description) {
    if (!program) return 0;
    ZvXML::CXMLDocument document;
    const String key = ReadEntryKey(description, document);
    if (key.isEmpty()) return 0;
    CNode* node = SliceContext::FindNodeByKey(program, key);
    if (!node) {
        ErrorTable->Error(FileCoordinate(), msgBadDescription, description);
        return 0;
    }
    const FileCoordinate& end = node->NodeEnd();
    // The range ends where the node does (1-based like the key); file 0 is
    // the main source.
    RunCfg->RangeStartPoint = key + u"%" + String(std::to_string(end.Line() + 1)) + u"%" +
                              String(std::to_string(end.Column() + 1)) + u"%" +
                              String(std::to_string(node->NodeStart().File()));
    // The macro-keeping writer copies the source text of the statements this
    // run rewrites (DO groups, qualified references, new declarations), so
    // a structure slice is written by the include-keeping writer.
    RunCfg->PreserveMacros = false;
    SliceState state;
    SliceState::Current = &state;
    struct Clear {
        ~Clear() {
            ReportMessagesElsewhere(*SliceState::Current);
            SliceState::Current = nullptr;
        }
    } clear;
    if (!DefineSlice(program, node)) return 0;
    DropOmittedProcedures(program);
    if (!GlobalizeProcedure(program, NodeAs<CpliProcedure>(RunCfg->SliceProcedure))) return 0;
    return WriteSliceResults();
}
