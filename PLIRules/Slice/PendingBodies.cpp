// TEMPORARY: stand-ins until the slice project model and entry renaming land.
#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/Util/SliceContext.h"
#include "PLIRules/Util/SliceProjectModel.h"
#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Generation/Invalidator.h"
#include "VAZ/Nodes/Nodes.h"

#include <map>

namespace {
// Tracks which programs belong to which source, and renames procedure entries in place by adding a
// suffix. Source names are upper-cased on the way into each map access, so lookups ignore their
// case. Renaming shares one process-wide table with UnsuffixedName: it holds the name an entry had
// before its first rename, and later renames start from that name instead of the current one.
String Key(String s) { return s.Upper(); }
std::map<const CNode*, String>& Unsuffixed() {
    static std::map<const CNode*, String> names;
    return names;
}
}  // namespace

SliceProjectModel::SliceProjectModel() = default;
SliceProjectModel::~SliceProjectModel() = default;
// Indexing alone creates an empty set for a new source; programs already recorded for a known one
// stay.
void SliceProjectModel::AddSource(const String& source) { ProgramsBySource[Key(source)]; }
void SliceProjectModel::RemoveSource(const String& source) { ProgramsBySource.erase(Key(source)); }
void SliceProjectModel::AddProgram(const String& source, const String& program) { ProgramsBySource[Key(source)].insert(program); }
bool SliceProjectModel::HasProgram(const String& source, const String& program) const {
    auto it = ProgramsBySource.find(Key(source));
    return it != ProgramsBySource.end() && it->second.count(program);
}
// Null means the source has no record, which differs from an empty set. The result points into the
// map, so it lasts only as long as that record.
const NameSet* SliceProjectModel::GetEntries(const String& source) const {
    auto it = EntriesBySource.find(Key(source));
    return it == EntriesBySource.end() ? nullptr : &it->second;
}
bool SliceProjectModel::AddCallClosure(const String&) { return false; }
void SliceProjectModel::CollectAllPrograms() {}
void SliceProjectModel::CollectEntries() {}
void SliceProjectModel::CollectProgramSources() {}
void SliceProjectModel::CollectCallers(const String&) {}
bool SourceOfProgram(const String&, String&) { return false; }
NameSet CalledPrograms(const String&) { return {}; }

// An entry that was never renamed has no record, so its current Repr is the answer.
String SliceContext::UnsuffixedName(const CpliControlDeclare* d) {
    auto it = Unsuffixed().find(d);
    return it == Unsuffixed().end() ? String(d->Repr) : it->second;
}

void SliceContext::RenameEntries(CNode* node, const String& suffix, SliceInfo*, const NameSet*, bool skipProcedures,
                                 Invalidator* invalidator, bool alsoOmitted, const NameSet*) {
    const String tail = RunCfg->NameSeparator + DashesToUnderscores(suffix);
    CpliBlock* block = nullptr;
    if (auto* p = NodeIf<CpliProgram>(node)) block = p->GetProgramBlock();
    else block = NodeIf<CpliBlock>(node);
    if (!block || !block->GetSubBlocks() || skipProcedures) return;
    // Only procedures directly in this block are renamed; those nested deeper keep their names.
    for (NodeRefPEntry* e = block->GetSubBlocks()->First(); e; e = e->Next()) {
        auto* procedure = NodeIf<CpliProcedure>(e->GetItem() ? e->GetItem()->Get() : nullptr);
        if (!procedure || (procedure->GetAttribute(kOmittedAttribute) && !alsoOmitted)) continue;
        for (NodeRefPEntry* s = procedure->GetSubEntries()->First(); s; s = s->Next()) {
            auto* d = NodeIf<CpliControlDeclare>(s->GetItem()->Get());
            if (!d) continue;
            const String first = UnsuffixedName(d);
            // Record the name before Repr changes. With P and tail _A, Repr becomes P_A; a later
            // tail _B gives P_B, not P_A_B.
            Unsuffixed()[d] = first;
            d->Repr = first + tail;
            if (invalidator) invalidator->Invalidate(d, Invalidator::Touch);
        }
        CNode* last = procedure->GetBody()->Last() ? procedure->GetBody()->Last()->Get() : nullptr;
        // In PL/I an END may repeat the procedure's name, so it is touched along with the entries.
        if (auto* end = NodeIf<CpliEnd>(last); end && invalidator) invalidator->Invalidate(end, Invalidator::Touch);
    }
}
