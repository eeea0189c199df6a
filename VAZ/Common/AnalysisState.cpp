/*
 * Creates, empties and frees the maps behind the process-wide analysis objects, and keeps the set
 * of macro environment flags. CreateInfoObjects must run before the four globals are used, since
 * they are null until then; each constructor allocates its own maps. ResetAnalysisState later
 * empties those same maps in place, so a pointer to an object or map stays valid from one program
 * to the next.
 */
#include "VAZ/Common/AnalysisState.h"

#include "baselib/Pool.h"

#include <set>

SliceInfo* spec_info = nullptr;
DCEInfo* dce_info = nullptr;
StructBasedInfo* range_info = nullptr;
StructBasedInfo* compl_info = nullptr;

namespace {

template <class Map>
Map* NewNodeMap() {
    return new Map(CompareNodes, GetKeyFromNode);
}

template <class Map>
void Empty(Map* map) {
    // The map fields are public, so a null one is skipped.
    if (map) map->Reset();
}

std::set<String>& MacroEnvFlags() {
    // Built on first use and not deleted, so code that runs during static destruction can still
    // reach it.
    static std::set<String>* flags = new std::set<String>;  // lives to the process end
    return *flags;
}

}  // namespace

// ---------------------------------------------------------------- SliceInfo

SliceInfo::SliceInfo()
    : nodeFlags1(NewNodeMap<NodeFlagMap>()),
      nodeFlags2(NewNodeMap<NodeFlagMap>()),
      nodeFlags3(NewNodeMap<NodeFlagMap>()),
      nodeLinks1(NewNodeMap<NodeLinkMap>()),
      nodeLinks2(NewNodeMap<NodeLinkMap>()) {}

SliceInfo::~SliceInfo() {
    status = 0;
    delete nodeFlags1;
    delete nodeFlags2;
    delete nodeFlags3;
    delete nodeLinks1;
    delete nodeLinks2;
}

void SliceInfo::Reset() {
    status = 0;
    Empty(nodeFlags1);
    Empty(nodeFlags2);
    Empty(nodeFlags3);
    Empty(nodeLinks1);
    Empty(nodeLinks2);
}

// ---------------------------------------------------------------- DCEInfo

DCEInfo::DCEInfo() : dceFlags(NewNodeMap<NodeFlagMap>()), dceLinks(NewNodeMap<NodeLinkMap>()) {}

DCEInfo::~DCEInfo() {
    delete dceFlags;
    delete dceLinks;
}

void DCEInfo::ResetAll() {
    Reset();
    Empty(dceFlags);
    Empty(dceLinks);
}

// ---------------------------------------------------------------- StructBasedInfo

StructBasedInfo::StructBasedInfo() : structFlags(NewNodeMap<NodeFlagMap>()) {}

StructBasedInfo::~StructBasedInfo() { delete structFlags; }

void StructBasedInfo::Reset() {
    // Reset is not virtual: called through a SliceInfo pointer, just this slice part would run,
    // leaving the nodes and structFlags as they were.
    SliceInfo::Reset();
    // The pointers are cleared; the nodes they name are not deleted here.
    workCopy = nullptr;
    copySource = nullptr;
    rangeProcedure = topNode = complementRoot = nullptr;
    Empty(structFlags);
}

// ---------------------------------------------------------------- singletons

void CreateInfoObjects() {
    MacroEnvFlags();
    if (!spec_info) spec_info = new SliceInfo;
    if (!dce_info) dce_info = new DCEInfo;
    if (!range_info) range_info = new StructBasedInfo;
    if (!compl_info) compl_info = new StructBasedInfo;
}

void ResetAnalysisState() {
    if (spec_info) spec_info->Reset();
    if (dce_info) dce_info->ResetAll();
    if (range_info) range_info->Reset();
    if (compl_info) compl_info->Reset();
    MacroEnvFlags().clear();
}

// ---------------------------------------------------------------- macro environment flags

void AddMacroEnvFlag(const String& flag) {
    if (!flag.isEmpty()) MacroEnvFlags().insert(flag);
}

String GetMacroEnvFlags() {
    String text;
    // The set sorts and drops repeats: adding B, A, B gives AB.
    for (const String& flag : MacroEnvFlags()) text += flag;
    return text;
}
