// The Crossweb entry: the order of an export's steps, and its naming hooks.
#include "PLIBind/Crossweb/Export.h"

#include "PLIBind/Crossweb/NextStatements.h"
#include "PLIBind/Crossweb/Relationships.h"
#include "PLIBind/Crossweb/Walk.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/GetProc.h"
#include "servicelib/Crossweb.h"
#include "servicelib/Hooks.h"

namespace {

constexpr int kMissingModuleProcedure = 5949;

void DeclarationFlagHook(CNode*, char) {}

void InstallHooks() {
    GeneratePortName = &GeneratePLIPortName;
    GenerateDecisionName = &GeneratePLIDecisionName;
    SetDeclFlag = &DeclarationFlagHook;
}

// The embedded SQL's data ports; without the SQL module the export goes on
// without them.
void FindDataPorts(CNode* program) {
    using Procedure = CNode*(CNode*);
    if (auto* find = GetProcAs<Procedure>("SQL", "FindDataPorts")) {
        find(program);
        return;
    }
    ErrorTable->Error(program, kMissingModuleProcedure, "FindDataPorts", "SQL");
}

// The SQL module reads the program's cursors only when a FETCH asks: it is
// told to forget the program when the export ends, so no later call reads a
// program that is gone.
void ForgetDataPorts() {
    using Procedure = CNode*(CNode*);
    if (auto* find = GetProcAs<Procedure>("SQL", "FindDataPorts")) find(nullptr);
}

void Walks(CNode* body) {
    for (int pass = 0; pass < 2; ++pass) {
        xref::BeginWalk(pass);
        xref::CrosswebWalk(body, nullptr);
    }
}

void ModuleAndFiles() {
    crossweb::Crossweb.SetModule(String(u"Program"), cfg->GetSourceEntityName());
    // The count is read at every step: the table is the base library's.
    for (int file = 0; file < FileTable->Count(); ++file)
        crossweb::Crossweb.GenFile(file, (*FileTable)[file].GetEntityName());
}

bool IsEmptySequence(CNode* node) {
    if (node->Mark() != CSequence::ClassMark()) return false;
    const NodeRef* first = static_cast<CSequence*>(node)->First();
    return !first || !first->Get();
}

CNode* VariableOf(CNode* node) { return GetVar ? GetVar(node) : GetPLIVar(node); }
String ValueText(CNode* node) { return GetValueConstORVar ? GetValueConstORVar(node) : GetPLIValue(node); }
bool IsVariable(CNode* node) { return IsVar ? IsVar(node) : IsPLIVar(node); }

String MainEntryName() {
    const CpliProcedure* procedure = GetProcedure();
    const CpliEntry* entry = procedure ? procedure->GetMainEntry() : nullptr;
    return entry ? entry->GetEntryName() : String();
}

}  // namespace

String CoordinateName(const CNode* node) {
    const FileCoordinate& start = node->NodeStart();
    return MainEntryName() + "." + Whole(start.File() + 1) + "." + Whole(start.Line() + 1) + "." +
           Whole(start.Column() + 1);
}

String GeneratePLIPortName(CNode* site, CNode* operand) {
    if (!operand || operand->Mark() == CEmpty::ClassMark() || IsEmptySequence(operand)) return String();
    CNode* variable = VariableOf(operand);
    if (NodeIf<CpliVar>(variable) || NodeIf<CpliConst>(variable)) return ValueText(variable);
    return site ? CoordinateName(site) : String();
}

String GeneratePLIDecisionName(CNode* site, CNode* operand) {
    return site && IsVariable(operand) ? CoordinateName(site) : String();
}

extern "C" PLIBIND_API CNode* Crossweb(CNode* program, const char*) {
    InstallHooks();
    auto* root = NodeIf<CpliProgram>(program);
    if (!root) return program;
    xref::BuildRelationshipTable();
    FindDataPorts(program);
    CpliProgramBlock* block = root->GetProgramBlock();
    CNode* body = block ? block->GetBody() : nullptr;
    xref::IndexDecisions(root);
    Walks(body);
    ModuleAndFiles();
    ForgetDataPorts();
    xref::GenNextStatements(program);
    crossweb::Crossweb.ConvertToStatic();
    xref::EndWalks();
    xref::DeleteRelationshipTable();
    return program;
}
