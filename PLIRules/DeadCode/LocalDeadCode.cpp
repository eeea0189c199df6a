// Local dead code: within every outermost procedure, the internal procedures
// that no chain of calls starting at it reaches.
#include "PLIRules/Config/PLIRulesConfiguration.h"
#include "PLIRules/Driver.h"
#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"
#include "baselib/StringPList.h"
#include "servicelib/DataSerializer.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int msgDeadListUnreadable = 19259;
const char16_t* const kDeadsRoot = u"Deads";

using DeadCodeList = std::map<String, bool>;

// An empty name, or one that ProjectFilePath cannot turn into a path, counts as a missing file, so
// an unconfigured list is simply treated as absent.
bool FileExists(const String& name) {
    std::string path;
    return !name.isEmpty() && ProjectFilePath(name, path) && ::access(path.c_str(), F_OK) == 0;
}

// A missing file gives an empty list without a message. Names in the file are entered as true; the
// file holds no false entries because StoreDeadCodeList drops them.
DeadCodeList LoadDeadCodeList() {
    DeadCodeList list;
    const String file = PLIRulesCfg->LocalDeadCodeFileName;
    if (!FileExists(file)) return list;
    // Messages are suspended while the file is read, so a failed load shows up as the single
    // message 19259 below. Resume has to come before that message is raised.
    ErrorTable->Suspend();
    CDataSerializer serializer;
    const bool loaded = serializer.Load(file);
    std::unique_ptr<Persistent> restored(loaded ? serializer.GetRestored(String(kDeadsRoot)) : nullptr);
    ErrorTable->Resume();
    auto* names = dynamic_cast<StringPList*>(restored.get());
    // A file that loads but holds nothing under the root is accepted as an empty list; one whose
    // root has another type is reported as unreadable.
    if (!loaded || (restored && !names)) {
        ErrorTable->Error(FileCoordinate(), msgDeadListUnreadable);
        return list;
    }
    if (names)
        for (const String& name : *names) list[name] = true;
    return list;
}

// Leaving out false entries is how a procedure that has lost its dead code disappears from the
// file.
void StoreDeadCodeList(const DeadCodeList& list) {
    StringPList names;
    for (const auto& [name, dead] : list)
        if (dead) names.Add(name);
    CDataSerializer serializer;
    serializer.Register(String(kDeadsRoot), &names);
    serializer.Store(PLIRulesCfg->LocalDeadCodeFileName);
}

// Every procedure a chain of uses from `outermost` reaches: calls and entry
// values alike (the one rule of NameProcedures); what outermost procedures
// met on the way name is not followed.
std::unordered_set<const CNode*> Reached(const ProcedureNames& names, const CpliProcedure* outermost) {
    // The set doubles as the visited mark, so recursion among internal procedures ends. If A holds
    // B and C, A calls B and B calls C, pending goes A, B, C and the result is {B, C}.
    std::unordered_set<const CNode*> reached;
    std::vector<const CpliProcedure*> pending{outermost};
    while (!pending.empty()) {
        const CpliProcedure* caller = pending.back();
        pending.pop_back();
        const auto named = names.named.find(caller);
        if (named == names.named.end()) continue;
        for (CpliProcedure* callee : named->second)
            if (reached.insert(callee).second && names.enclosing.at(callee)) pending.push_back(callee);
    }
    return reached;
}

// The internal procedures of each outermost procedure, in tree order.
std::unordered_map<const CpliProcedure*, std::vector<CpliProcedure*>> InternalProcedures(const ProcedureNames& names) {
    // If A holds B and B holds C, the map gives A for all three, and the result lists B and C
    // under A. A procedure met before its encloser would make at() throw.
    std::unordered_map<const CpliProcedure*, const CpliProcedure*> outermostOf;
    std::unordered_map<const CpliProcedure*, std::vector<CpliProcedure*>> internal;
    for (CpliProcedure* procedure : names.procedures) {
        const CpliProcedure* enclosing = names.enclosing.at(procedure);
        // Pre-order: the enclosing procedure is known before what it holds.
        const CpliProcedure* outermost = enclosing ? outermostOf.at(enclosing) : procedure;
        outermostOf.emplace(procedure, outermost);
        if (enclosing) internal[outermost].push_back(procedure);
    }
    return internal;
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
    // The file is read on the first call and kept for the life of the process, so a list stored
    // after that call does not change the answers.
    static const DeadCodeList list = LoadDeadCodeList();
    const auto found = list.find(name);
    return found != list.end() && found->second;
}

extern "C" CpliProgram* LocalDeadCode(CpliProgram* program) {
    // Starting from the stored list keeps the entries of other programs; the loop overwrites those
    // of this program's outermost procedures, with false where nothing is dead.
    DeadCodeList list = LoadDeadCodeList();
    // Procedures in tree order, a procedure before the ones nested in it.
    const ProcedureNames names = NameProcedures(program);
    auto internal = InternalProcedures(names);
    for (CpliProcedure* outermost : names.procedures) {
        if (names.enclosing.at(outermost)) continue;
        const auto reached = Reached(names, outermost);
        bool anyDead = false;
        for (CpliProcedure* inner : internal[outermost]) {
            if (reached.count(inner)) continue;
            ReportDead(inner, outermost);
            anyDead = true;
        }
        list[GetProcedureEntryName(outermost)] = anyDead;
    }
    StoreDeadCodeList(list);
    return program;
}
