#include "VAZ/Common/Load.h"

#include "VAZ/Common/AnalysisState.h"
#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/Common/SQLEntryPoints.h"
#include "VAZ/Layout/SourceItem.h"
#include "VAZ/Layout/TextLayout.h"
#include "VAZ/Nodes/Nodes.h"
#include "VAZ/Nodes/TypeRefPList.h"
#include "baselib/ObjectStore.h"
#include "baselib/Pool.h"
#include "servicelib/CrosswebIds.h"

#include <new>

VarPool* PLIVarPool = nullptr;
int CpliAttribute::SerialTag = 0;  // only this registration gives it a value

namespace {

constexpr const char* kModule = "VAZ.dll";

// A persistent support class: its record and where its tag goes.
struct SupportClass {
    SerialInfo record;
    int* tag;
};

// In registration order. Constant data: ready before any code of the library
// runs, whatever the order of its static initialisers.
const SupportClass kSupportClasses[] = {
    {{"TypeRefPEntry", &CreateTypeRefPEntry}, &TypeRefPEntry::SerialTag},
    {{"TypeRefPList", &CreateTypeRefPList}, &TypeRefPList::SerialTag},
    // Also in the node family as "pliAttribute", under which attributes are
    // stored; this name lets the store resolve the class's own name as well.
    {{"CpliAttribute", &CreateCpliAttribute}, &CpliAttribute::SerialTag},
    {{"FileLayout", &CreateFileLayout}, &FileLayout::SerialTag},
    {{"Layout", &CreateLayout}, &Layout::SerialTag},
    {{"TextEntry", &CreateTextEntry}, &TextEntry::SerialTag},
    {{"TextLayout", &CreateTextLayout}, &TextLayout::SerialTag},
    {{"KeyLex", &CreateKeyLex}, &KeyLexRecord::SerialTag},
    {{"ItemDescr", &CreateItemDescr}, &ItemDescr::SerialTag},
    {{"IncludeDescr", &CreateIncludeDescr}, &IncludeDescr::SerialTag},
    {{"SourceItem", &CreateSourceItem}, &SourceItem::SerialTag},
    {{"SourcePoolItem", &CreateSourcePoolItem}, &SourcePoolItem::SerialTag},
    {{"SourcePool", &CreateSourcePool}, &SourcePool::SerialTag},
    {{"PLIConfiguration", &CreatePLIConfiguration}, &PLIConfiguration::SerialTag},
};

void RegisterSupportClasses() {
    for (const SupportClass& c : kSupportClasses)
        if (!*c.tag) *c.tag = RegisterPersistent(kModule, c.record);
}

void CreateVarPool() {
    if (!PLIVarPool) PLIVarPool = new (std::nothrow) VarPool(String("PLIVarPool"));
}

void InstallEntryPoints() {
    InitializeEntryPoints(nullptr);
    InitializeSQLEntryPoints(nullptr);
}

// The steps in their order: classes first (no node is made or kind-tested
// before the family is registered), the entry points after the tables they
// rely on, then the analysis-state objects and the context stacks' links to
// the node classes.
void (*const kLoadSteps[])() = {
    &RegisterSupportClasses,
    &CreatePLICfg,
    [] { RegisterNodeFamily(); },
    &CreateVarPool,
    &InstallEntryPoints,
    &CreateInfoObjects,
    &RegisterContextNodeLinks,
};

bool loaded = false;

// The ELF constructor: runs when the library is loaded, after the libraries it
// links (base, services, SQL model) have run theirs.
__attribute__((constructor)) void OnLibraryLoad() { LoadVAZ(); }

}  // namespace

void LoadVAZ() {
    if (loaded) return;
    loaded = true;
    for (auto step : kLoadSteps) step();
}

void ResetProgramState() {
    ResetGeneratedNames();
    crossweb::ResetCWIDs();
    ResetAnalysisState();
}
