// Local dead code: within every outermost procedure, the internal procedures
// that no chain of calls starting at it reaches.
#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "PLIRules/Util/SliceContext.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/StringPList.h"
#include "pliflow/PliFlow.h"
#include "servicelib/DataSerializer.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

constexpr int msgDeadListUnreadable = 19259;
const char16_t* const kDeadsRoot = u"Deads";

using DeadCodeList = std::map<String, bool>;

bool FileExists(const String& name) {
    std::string path;
    return !name.isEmpty() && ProjectFilePath(name, path) && ::access(path.c_str(), F_OK) == 0;
}

DeadCodeList LoadDeadCodeList() {
    DeadCodeList list;
    const String file = PLIRulesCfg->LocalDeadCodeFileName;
    if (!FileExists(file)) return list;
    ErrorTable->Suspend();
    CDataSerializer serializer;
    const bool loaded = serializer.Load(file);
    std::unique_ptr<Persistent> restored(loaded ? serializer.GetRestored(String(kDeadsRoot)) : nullptr);
    ErrorTable->Resume();
    auto* names = dynamic_cast<StringPList*>(restored.get());
    if (!loaded || (restored && !names)) {
        ErrorTable->Error(FileCoordinate(), msgDeadListUnreadable);
        return list;
    }
    if (names)
        for (const String& name : *names) list[name] = true;
    return list;
}

void StoreDeadCodeList(const DeadCodeList& list) {
    StringPList names;
    for (const auto& [name, dead] : list)
        if (dead) names.Add(name);
    CDataSerializer serializer;
    serializer.Register(String(kDeadsRoot), &names);
    serializer.Store(PLIRulesCfg->LocalDeadCodeFileName);
}

bool IsInternal(const CNode* procedure) { return GetParentProcedure(procedure) != nullptr; }

// The procedures an entry declaration leads to: internal entries only.
std::vector<CpliProcedure*> Callees(const CNode* procedure) {
    std::vector<CpliProcedure*> callees;
    for (CpliDeclare* declare : GetCalledProcedures(procedure)) {
        auto* control = NodeIf<CpliControlDeclare>(declare);
        auto* entry = control ? NodeIf<CpliEntry>(control->GetImplementation()) : nullptr;
        if (entry && entry->GetProcedure()) callees.push_back(entry->GetProcedure());
    }
    return callees;
}

// Every procedure a chain of calls from `outermost` reaches; the callees of
// outermost procedures met on the way are not followed.
std::unordered_set<const CNode*> Reached(const CNode* outermost) {
    std::unordered_set<const CNode*> reached;
    std::vector<const CNode*> pending{outermost};
    while (!pending.empty()) {
        const CNode* caller = pending.back();
        pending.pop_back();
        for (CpliProcedure* callee : Callees(caller))
            if (reached.insert(callee).second && IsInternal(callee)) pending.push_back(callee);
    }
    return reached;
}

bool Below(const CNode* node, const CNode* ancestor) {
    for (const CNode* at = TreeInfo::GetParent(node); at; at = TreeInfo::GetParent(at))
        if (at == ancestor) return true;
    return false;
}

void ReportDead(CpliProcedure* dead, CpliProcedure* owner) {
    dead->SetAttribute(kOmittedAttribute);
    dce_info->dceFlags->Insert(dead, true);
    dce_info->dceLinks->Insert(dead, owner);
    const FileCoordinate& at = dead->NodeStart();
    std::printf("Dead internal: %s (%d, %d, %d)\n", GetProcedureEntryName(dead).ToConstChar().c_str(), at.File(),
                at.Line(), at.Column());
}

}  // namespace

String GetProcedureEntryName(const CNode* procedure) { return SliceContext::GetProcedureName(procedure); }

bool IsListedDead(const String& name) {
    static const DeadCodeList list = LoadDeadCodeList();
    const auto found = list.find(name);
    return found != list.end() && found->second;
}

extern "C" CpliProgram* LocalDeadCode(CpliProgram* program) {
    DeadCodeList list = LoadDeadCodeList();
    // The procedure table is in tree order, a procedure before the ones
    // nested in it.
    const std::vector<CpliProcedure*>& procedures = program ? GetProcedures() : std::vector<CpliProcedure*>{};
    for (CpliProcedure* outermost : procedures) {
        if (IsInternal(outermost)) continue;
        const auto reached = Reached(outermost);
        bool anyDead = false;
        for (CpliProcedure* inner : procedures) {
            if (!IsInternal(inner) || !Below(inner, outermost) || reached.count(inner)) continue;
            ReportDead(inner, outermost);
            anyDead = true;
        }
        list[GetProcedureEntryName(outermost)] = anyDead;
    }
    StoreDeadCodeList(list);
    return program;
}
