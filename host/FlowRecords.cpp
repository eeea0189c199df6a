// The flow tables of a rules gdf run, as records with node labels.
#include "FlowRecords.h"

#include "VAZ/Nodes/Nodes.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

#include <set>

namespace {

std::string Narrow(const String& text) { return text.ToConstChar(); }

// A label's text stays on one short line.
constexpr std::size_t kLabelLength = 60;

// Declarations give their own representation and other `CpliNode` family nodes their stripped
// header; the rest get an empty text. Only the first line is kept, and the length is tested after
// that cut, so a long second line adds no dots. A 70-byte line becomes 60 bytes plus "...", 63 in
// all.
std::string LabelText(CNode* node) {
    String text;
    if (auto* declaration = NodeIf<CpliDeclare>(node)) text = declaration->Repr.ToString();
    else if (node->Family() == CpliNode::iFamily) text = NodeAs<CpliNode>(node)->GenHeader().Strip();
    std::string narrow = Narrow(text);
    const std::size_t line = narrow.find_first_of("\r\n");
    if (line != std::string::npos) narrow.erase(line);
    if (narrow.size() > kLabelLength) narrow = narrow.substr(0, kLabelLength) + "...";
    return narrow;
}

// An id without a node still gets a record, so the printed text shows "unknown" for it rather than
// losing the label.
FlowNodeRecord Label(unsigned id) {
    CNode* node = crossweb::GetNodeByCWID(id);
    if (!node) return {id, "unknown", ""};
    return {id, node->Name(), LabelText(node)};
}

}  // namespace

// Copies the tables into records row by row, keeping their order, and gathers the node ids met on
// the way. Labels are made last, because the set of ids is complete only after the final table.
FlowRecords TakeFlowRecords() {
    const gdf::Tables tables = GdfDB::TakeFlowTables();
    FlowRecords flow;
    std::set<unsigned> ids;
    // Passes the id through unchanged while noting it, so a field can be filled and registered in
    // one expression. Zero means no node and gets no label.
    auto named = [&](unsigned id) {
        if (id) ids.insert(id);
        return id;
    };
    for (const gdf::Construct& c : tables.constructs)
        flow.constructs.push_back({named(c.node), named(c.parent), Narrow(c.name), c.location, c.size, c.number,
                                   c.several});
    for (const gdf::Relation& r : tables.relations)
        flow.relations.push_back({r.kind, named(r.from), named(r.to), named(r.fromExpr), named(r.toExpr),
                                  r.fromLocation, r.fromSize, r.toLocation, r.toSize});
    for (const gdf::ExtRelation& e : tables.extRelations)
        flow.extRelations.push_back({named(e.port), named(e.declaration), named(e.data), GdfDB::DirText(e.direction),
                                     GdfDB::EntityText(e.entity), GdfDB::PortText(e.portKind), Narrow(e.portName),
                                     Narrow(e.program), e.position, e.location, e.size, e.dynamic});
    for (const gdf::ControlFlow& c : tables.controlFlow) flow.controlFlow.push_back({c.kind, named(c.from), named(c.to)});
    for (const gdf::Dependency& d : tables.dependencies)
        flow.dependencies.push_back({d.type, named(d.left), named(d.right), named(d.leftDeclaration),
                                     named(d.rightDeclaration), d.leftLocation, d.leftSize, d.rightLocation,
                                     d.rightSize});
    for (const gdf::ControlDependence& c : tables.controlDependences)
        flow.controlDependences.push_back({named(c.dependent), named(c.branch), named(c.condition)});
    // Port values carry their ids as text; one that does not parse becomes 0, which is then
    // treated as no node.
    auto id = [&](const String& text) {
        unsigned number = 0;
        return crossweb::ParseCWID(text, number) ? named(number) : 0u;
    };
    for (const gdf::PortValue& v : tables.portValues)
        flow.portValues.push_back({id(v.call), id(v.argument), Narrow(v.value), Narrow(v.direction), Narrow(v.kind),
                                   Narrow(v.third), Narrow(v.procedure), v.index});
    flow.nodes.reserve(ids.size());
    // The set drops repeats and runs in ascending order, so a node named by several tables is
    // labelled once and the label order does not depend on the order of the rows.
    for (const unsigned id : ids) flow.nodes.push_back(Label(id));
    return flow;
}
