#include "VAZ/Generation/MacroSlices.h"

#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Nodes/Nodes.h"

namespace {

bool InMap(NodeFlagMap* map, CNode* node) { return map && map->Find(node); }

}  // namespace

String RemovedProcedureComment(const String& name) { return u"/* procedure " + name + u" deleted */"; }

bool DCEMacroGen::IsChangedDecl(CpliDeclare* declaration) {
    return dce_info && (InMap(dce_info->nodeFlags2, declaration) || InMap(dce_info->nodeFlags3, declaration));
}

void DCEMacroGen::MarkSlice(CpliProgram* program) {
    if (!dce_info) return;
    RemoveProcedures(dce_info->nodeFlags1, 1);
    RegenerateReferences(program);
    RegenerateStatements(dce_info->nodeFlags2, 5);
    RegenerateStatements(dce_info->nodeFlags3, 6);
}

void DCEMacroGen::ProcedureRemoved(int file, const MacroPair&, CNode* procedure) {
    const ProcInfo* info = InfoOf(procedure);
    if (!info || !info->declaration) return;
    OutTextAt(file, RemovedProcedureComment(info->declaration->Repr), Pos(procedure->NodeStart()));
}
