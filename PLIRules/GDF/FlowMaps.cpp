/*
 * Keeps the one current set of flow maps and answers where a declaration or reference lies in
 * storage. A query takes a parameter's own slot first, then the alias answer; a reference falls
 * back to its declaration, and a declaration to the storage layout. The memory and alias pointers
 * are set from outside, and a null one simply gives no answer. The code also tells which nodes the
 * export skips and gathers OPEN titles by file.
 */
#include "PLIRules/GDF/FlowMaps.h"

#include "PLIRules/Util/SliceContext.h"
#include "PliFlow/MemoryLayout.h"
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>

namespace {

std::unique_ptr<GdfMaps>& Current() {
    static std::unique_ptr<GdfMaps> current;
    return current;
}

// Addresses are the low 32 bits of a location.
long Address(long long location) { return long(std::uint32_t(location)); }

long EntrySize(const MemLayoutEntry* entry) { return entry ? Address(entry->size) : 0; }

// A parameter's own slot, whatever the alias answer says; nullopt for any
// other declaration.
bool ParameterPair(const MemLayoutEntry* entry, LocationList& out) {
    if (!entry || !entry->declaration || !entry->declaration->parameter || entry->locations.empty()) return false;
    out.push_back({Address(entry->locations.front()), EntrySize(entry)});
    return true;
}


// A member copied into a structure declared LIKE another, at any depth.
bool IsPlacedByLike(CNode* node) {
    auto* declaration = NodeIf<CpliDeclare>(node);
    // The climb starts at the parent, so a declaration that itself carries LIKE does not count;
    // only what lies beneath it does.
    for (CpliDeclare* up = declaration ? declaration->GetParent() : nullptr; up; up = up->GetParent()) {
        CpliStructureConstructor* structure = SliceContext::GetStructureConstructor(up);
        if (structure && structure->GetLike()) return true;
    }
    return false;
}

}  // namespace

bool IsHiddenFromFlow(CNode* node) { return node && (node->GetAttributes() & kFlowHidden) && !IsPlacedByLike(node); }

void CollectFileTitles(GdfMaps& maps, CNode* node) {
    if (!node) return;
    if (auto* open = NodeIf<CpliOpen>(node)) {
        auto* file = NodeIf<CpliVar>(open->GetFile());
        // An OPEN without a TITLE, or whose file has no declaration, adds nothing; several OPENs
        // of one file append in walk order, repeats included.
        if (CNode* title = open->GetTitle(); title && file && file->GetDeclare())
            maps.fileTitles[file->GetDeclare()].push_back(title);
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) CollectFileTitles(maps, son->Get());
}

GdfMaps* CurrentGdfMaps() { return Current().get(); }

std::unique_ptr<GdfMaps> SetGdfMaps(std::unique_ptr<GdfMaps> maps) {
    // After the swap the parameter holds the replaced set, so a caller that ignores the result
    // destroys it.
    std::swap(Current(), maps);
    return maps;
}

LocationList GdfMaps::GetLayoutLocations(const CpliDeclare* declaration) const {
    LocationList out;
    const MemLayoutEntry* entry = memory ? memory->Find(declaration) : nullptr;
    if (!entry) return out;
    for (const long long location : entry->locations)
        if (Address(location) > 0) out.push_back({Address(location), EntrySize(entry)});
    return out;
}

LocationList GdfMaps::GetDeclareLocations(const CpliDeclare* declaration) const {
    LocationList out;
    const MemLayoutEntry* entry = memory ? memory->Find(declaration) : nullptr;
    if (ParameterPair(entry, out)) return out;
    std::vector<long long> answer = alias ? alias->GetVarLocations(declaration, nullptr) : std::vector<long long>{};
    std::erase_if(answer, [](long long value) {
        return value == CFSAliasAnalyzer::kUnknown || value == CFSAliasAnalyzer::kNowhere;
    });
    if (answer.empty()) return GetLayoutLocations(declaration);
    // The order is that of the full 64-bit values, before the cut to 32 bits: 0x100000008 sorts
    // after 0x10, so the addresses come out as 16, 8.
    std::sort(answer.begin(), answer.end());
    for (const long long value : answer)
        if (Address(value) > 0) out.push_back({Address(value), EntrySize(entry)});
    return out;
}

LocationList GdfMaps::GetReferenceLocations(const CpliVar* reference) const {
    LocationList out;
    const CpliDeclare* declaration = reference ? reference->GetDeclare() : nullptr;
    const MemLayoutEntry* entry = memory && declaration ? memory->Find(declaration) : nullptr;
    if (ParameterPair(entry, out)) return out;
    std::vector<long long> answer =
        alias && reference ? alias->GetVarLocations(reference, currentStatement) : std::vector<long long>{};
    std::sort(answer.begin(), answer.end());
    for (const long long value : answer) {
        // One unknown value discards the pairs gathered so far and widens the result to the whole
        // declaration.
        if (value == CFSAliasAnalyzer::kUnknown) return GetDeclareLocations(declaration);
        if (value != CFSAliasAnalyzer::kNowhere && Address(value) > 0) out.push_back({Address(value), EntrySize(entry)});
    }
    // An empty answer falls back to the declaration, but one made up of kNowhere values returns an
    // empty list.
    return answer.empty() ? GetDeclareLocations(declaration) : out;
}
