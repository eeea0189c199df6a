// The flow export's driver and its constructions pass.
#include "PLIRules/GDF/Gdf.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/GDF/FlowMaps.h"
#include "PLIRules/GDF/Ports.h"
#include "PliFlow/MemoryLayout.h"
#include "PliFlow/PliFlow.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/Erd.h"
#include "servicelib/Crossweb.h"
#include "servicelib/GdfDB.h"

#include <cstdio>

namespace {

// The data-flow layer's storage model of the export; the flow maps point
// into it while it lives.
std::unique_ptr<MemoryLayout>& Layout() {
    static std::unique_ptr<MemoryLayout> layout;
    return layout;
}

// Numbers constructs across every export of the process.
long constructNumber = 0;

// The maps outlive the layout, so their two pointers into it are cleared before it is destroyed;
// later location queries on them return empty lists.
void ReleaseLayout() {
    if (GdfMaps* maps = CurrentGdfMaps()) {
        maps->memory = nullptr;
        maps->alias = nullptr;
    }
    Layout().reset();
}

void Step(const char* title, void (*pass)(CNode*), CNode* program) {
    std::fputs(title, stdout);
    pass(program);
    std::fputs("ok\n", stdout);
}

// The node is ignored and the parameter only fits the signature Step expects; the data comes from
// the cross-reference tables, so this pass runs for a null program too.
void ExternalRelations(CNode*) {
    crossweb::CTBase tables;
    GenPliExternalRelationships(tables);
}

}  // namespace

CpliProgram* PrepareGDFMaps(CpliProgram* program) {
    StartRunSettings();
    ReleaseLayout();
    Layout() = ComputeIAMemLayout();
    auto maps = std::make_unique<GdfMaps>();
    maps->memory = &Layout()->memory;
    maps->alias = &Layout()->alias;
    // The storage preparation's maps are gone by now: the files' titles are
    // taken from the program again.
    CollectFileTitles(*maps, program);
    // The new set becomes current only once it is filled; the old set is returned and destroyed
    // here.
    SetGdfMaps(std::move(maps));
    return program;
}

void ReleaseGDFMaps() {
    ReleaseLayout();
    SetGdfMaps(nullptr);
}

// Needs current maps as soon as it meets a named declaration. A hidden node ends the walk for its
// whole subtree, while an unnamed declaration only goes without a record and its members are still
// visited.
void WriteConstructions(CNode* node) {
    if (!node || IsHiddenFromFlow(node)) return;
    auto* declaration = NodeIf<CpliDeclare>(node);
    if (declaration && !declaration->Repr.isEmpty()) {
        GdfMaps& maps = *CurrentGdfMaps();
        // The size is stored even when no location is found; WritePortRecords reads it back from
        // the declaration.
        declaration->SetSize(unsigned(GetSize(declaration)));
        String name = declaration->Repr.ToString();
        name.Upper();
        if (name == String(u"DFHEIBLK")) maps.cicsBlockDeclaration = declaration;
        const LocationList locations = maps.GetDeclareLocations(declaration);
        // Every location gets its own record and number: with constructNumber at 7 and locations
        // 16 and 48, records 7 and 8 are written, both flagged as having several locations.
        for (const LocationPair& pair : locations)
            GdfDB::AddConstruct(declaration, name, pair.location, pair.size, declaration->GetParent(),
                                constructNumber++, locations.size() > 1);
    }
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) WriteConstructions(son->Get());
}

CpliProgram* GDF(CpliProgram* program) {
    using gdf::Table;
    for (const Table table : {Table::Constructs, Table::Relations, Table::ExternalRelations})
        GdfDB::OpenTable(int(table));
    PrepareGDFMaps(program);
    if (program) {
        Step("WriteGDF_Constructions...", &WriteConstructions, program);
        Step("GenPliRelationships...", &GenPliRelationships, program);
    }
    Step("GenPliExternalRelationships...", &ExternalRelations, program);
    // The external pass still asks the maps for locations, so the layout may go only after it; the
    // maps themselves stay current.
    ReleaseLayout();
    for (const Table table : {Table::Relations, Table::Constructs, Table::ExternalRelations})
        GdfDB::CloseTable(int(table));
    Erd->Entities.Add(String(u"VAZ"), cfg->GetSourceEntityName())
        << Attr(String(u"DataRelations"), true, CErdAttr::Boolean) << Attr(String(u"DataView"), true, CErdAttr::Boolean);
    return program;
}
