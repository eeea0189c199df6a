/*
 * Builds the editor's repository queries by putting escaped values into fixed XML templates, runs
 * them, and caches the object ids of whole entity types. The query functions take full ids such as
 * "DATAPORT#12" but place only the number in the text, while IdSetCache puts the type back in
 * front of the numbers a query returns. ExecuteQuery is the common way to the repository and turns
 * a failing run into an empty result. Ids and type names are folded to upper case for lookup, so
 * their spelling does not create second entries.
 */
#include "controls/decisioneditor/core/DecisionQueries.h"

#include "controls/decisioneditor/core/DecisionModel.h"

#include "repository/ObjectModel.h"
#include "workspace/Strings.h"


namespace decisions {

namespace {

// A value inside an attribute quoted with apostrophes.
std::string XmlValue(const std::string& value) {
    // Each input character is looked at once, so the ampersand of an inserted entity is not
    // escaped again.
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Escapes the values before they are placed, so the markup of the template itself stays as it is.
// The first value replaces %1, the second %2.
std::string Fill(const char* text, const std::vector<std::string>& values) {
    std::vector<std::string> escaped;
    escaped.reserve(values.size());
    for (const std::string& value : values) escaped.push_back(XmlValue(value));
    return FillPlaceholders(text, escaped);
}

// Opens three nested elements (the source object, its related part and the DECISION) and leaves
// them open; kResolvedPart or kUnresolvedPart must follow to close them. It holds no placeholder,
// so DecisionsQuery joins it in without Fill.
constexpr const char* kDecisionColumns =
    "<object global='false'><fetchid as='pID'/><fetchdisplay as='pName'/><fetchtype as='pType'/><related><reltype>"
    "<relset flag='PRODUCE'/></reltype><fetchtype as='RefType'/><object><objecttype><type name='DECISION'/>"
    "</objecttype><fetchid as='dID'/><fetchattr name='AKA' as='AKA'/><fetchattr name='DecisionType' "
    "as='DecisionType'/><fetchattr name='VariableName' as='VariableName'/><fetchattr name='CWID' as='CWID'/>"
    "<fetchattr name='Completed' as='Completed'/><fetchattr name='Dead' as='Dead'/>";

// Selects by the relation (%2) and the type of the object at its far end (%1); the decision's own
// DecisionType is fetched but not tested here.
constexpr const char* kResolvedPart =
    "<related><reltype><rel name='%2'/></reltype><fetchtype as='Resolution'/><object><objecttype><type name='%1'/>"
    "</objecttype><fetchid as='tID'/><fetchattr name='Name' as='tName'/><fetchtype as='tType'/></object></related>"
    "</object></related></object>\r\n";

// Has no target to fetch from, so constants supply Resolution, tID, tName and tType under the same
// names as in kResolvedPart. The two must keep the same columns, since both halves answer one
// query. An empty tID marks a decision without a target, while tType still carries the wanted
// type.
constexpr const char* kUnresolvedPart =
    "<cond><and><attr name='DecisionType' op='=' arg='%1'/><hasrelated negate='true'><reltype><rel name='%2'/>"
    "</reltype></hasrelated></and></cond><fetchconst type='TYPE' value='' as='Resolution'/><fetchconst type='ID' "
    "value='' as='tID'/><fetchconst type='CHAR,30' value='' as='tName'/><fetchconst type='TYPE' value='%1' "
    "as='tType'/></object></related></object>\r\n";

// No relation is tested, so decisions with and without a target are both returned.
constexpr const char* kCheckDecisions =
    "<query name='Check Decisions'><object><objecttype><type name='DECISION'/></objecttype><cond><attr "
    "name='DecisionType' op='=' arg='%1'/></cond><fetchid as='dID'/></object></query>";

// Two object branches in one query: ports related to the program itself, then ports reached
// through its decisions. Both test the same program id and must name their columns alike.
constexpr const char* kProgramDataPorts =
    "<query name='Program Data Ports'><object><objecttype><type name='PROGRAM'/></objecttype><cond><id "
    "equals='%1'/></cond><related><object><objecttype><type name='DATAPORT'/></objecttype><fetchtype "
    "as='Type'/><fetchid as='ID'/><fetchdisplay as='Label'/></object></related></object><object><objecttype>"
    "<type name='PROGRAM'/></objecttype><cond><id equals='%1'/></cond><related><object><objecttype><type "
    "name='DECISION'/></objecttype><related><object><objecttype><type name='DATAPORT'/></objecttype>"
    "<fetchtype as='Type'/><fetchid as='ID'/><fetchdisplay as='Label'/></object></related></object></related>"
    "</object></query>";

constexpr const char* kPrepareCollection =
    "<query name='Prepare Collection'><object global='%1'><objecttype><type name='%2'/></objecttype><fetchid "
    "as='ID'/></object></query>";

// Markup put in place of %2 in the two reference type queries; it must not pass through XmlValue,
// which would turn its tags into plain text.
constexpr const char* kAccessDecisionRelations =
    "<or><rel name='ReadsDataPortDecision'/><rel name='InsertsDataPortDecision'/><rel "
    "name='UpdatesDataPortDecision'/><rel name='DeletesDataPortDecision'/></or>";

constexpr const char* kDecisionReferenceType =
    "<query name='Decision Reference Type'><object><objecttype><type name='PROGRAM'/></objecttype><related>"
    "<reltype>%2</reltype><fetchtype as='RelName'/><object><objecttype><type name='DECISION'/></objecttype>"
    "<cond><id equals='%1'/></cond></object></related></object></query>";

// The first branch reaches the port through a decision and takes the shared relations as %2; the
// second spells out the four direct relations. Both use %1 for the port's number.
constexpr const char* kPortReferenceType =
    "<query name='Port Reference Type'><object><objecttype><type name='PROGRAM'/></objecttype><related>"
    "<fetchtype as='RelName'/><reltype>%2</reltype><object><objecttype><type name='DECISION'/></objecttype>"
    "<related><object><objecttype><type name='DATAPORT'/></objecttype><cond><id equals='%1'/></cond></object>"
    "</related></object></related></object><object><objecttype><type name='PROGRAM'/></objecttype><related>"
    "<fetchtype as='RelName'/><reltype><or><rel name='ReadsDataPort'/><rel name='InsertsDataPort'/><rel "
    "name='UpdatesDataPort'/><rel name='DeletesDataPort'/></or></reltype><object><objecttype><type "
    "name='DATAPORT'/></objecttype><cond><id equals='%1'/></cond></object></related></object></query>";

constexpr const char* kOneDecision =
    "<query><object><objecttype><type name='DECISION'/></objecttype><cond><id equals='%1'/></cond><fetchid "
    "as='dID'/><fetchattr name='AKA' as='AKA'/><fetchattr name='DecisionType' as='DecisionType'/><fetchattr "
    "name='VariableName' as='VariableName'/><fetchattr name='CWID' as='CWID'/><fetchattr name='Completed' "
    "as='Completed'/><fetchattr name='Dead' as='Dead'/></object></query>";

// The access relations are a fixed part of the text, not a value.
std::string WithAccessRelations(const char* text, const std::string& id) {
    // Filled in two passes. The first puts the relations in unescaped and replaces %1 by itself,
    // so that the placeholder survives; the second puts the escaped id number there.
    return Fill(FillPlaceholders(text, {"%1", kAccessDecisionRelations}).c_str(), {NumberOfId(id)});
}

}  // namespace

std::string MakeKey(const std::string& type, long long number) { return type + "#" + std::to_string(number); }

std::string NumberOfId(const std::string& id) {
    // "DATAPORT#12" gives "12". Text without "#" gives an empty number, which the query builders
    // place as an empty id.
    const auto hash = id.find('#');
    return hash == std::string::npos ? std::string() : id.substr(hash + 1);
}

std::string DecisionsQuery(const std::string& decisionType, const std::string& relationEnd) {
    const std::vector<std::string> values{decisionType, relationEnd};
    return "<query name='Decisions'>" + std::string(kDecisionColumns) + Fill(kResolvedPart, values) +
           kDecisionColumns + Fill(kUnresolvedPart, values) + "</query>";
}

std::string CheckDecisionsQuery(const std::string& decisionType) { return Fill(kCheckDecisions, {decisionType}); }

std::string ProgramDataPortsQuery(const std::string& programId) {
    return Fill(kProgramDataPorts, {NumberOfId(programId)});
}

std::string PrepareCollectionQuery(const std::string& type, const std::string& scope) {
    // An empty scope asks for a global query, so the scope passed here and the one given to
    // ExecuteQuery have to agree, as they do in IdSetCache::Ids.
    return Fill(kPrepareCollection, {scope.empty() ? "true" : "false", type});
}

std::string DecisionReferenceTypeQuery(const std::string& decisionId) {
    return WithAccessRelations(kDecisionReferenceType, decisionId);
}

std::string PortReferenceTypeQuery(const std::string& portId) {
    return WithAccessRelations(kPortReferenceType, portId);
}

std::string DecisionQuery(const std::string& decisionId) { return Fill(kOneDecision, {NumberOfId(decisionId)}); }

std::optional<repository_query::RecordSet> ExecuteQuery(const ObjectModel& objects, const std::string& text,
                                                        const std::string& scope, std::string& error) {
    try {
        // Only RepositoryError is turned into an empty set; other exceptions pass through to the
        // caller.
        return repository_query::ExecuteQuery(objects, text, scope, error);
    } catch (const RepositoryError&) {
        // A failing run is not reported: the caller sees no rows.
        return repository_query::RecordSet();
    }
}

bool IdSet::Add(const std::string& id) {
    // The folded id decides whether it is new, but the list keeps the first spelling: after
    // "DATAPORT#12", adding "dataport#12" returns false and changes nothing.
    if (!index_.try_emplace(FoldedText(id), ids_.size()).second) return false;
    ids_.push_back(id);
    return true;
}

bool IdSet::Contains(const std::string& id) const { return index_.count(FoldedText(id)) != 0; }

const IdSet& IdSetCache::Ids(const ObjectModel& objects, const std::string& type, const std::string& scope) {
    // The entry is made before the query runs, so a type without rows, or whose query failed, is
    // kept as an empty set and not asked for again until Drop or Clear. The returned reference
    // stays valid while other types are added, because std::map does not move its entries.
    auto [entry, added] = sets_.try_emplace(FoldedText(type));
    if (!added) return entry->second;
    ++fills_;
    // A cache that is not scoped ignores the caller's scope and loads the whole workspace.
    const std::string queryScope = scoped_ ? scope : std::string();
    std::string error;
    // The ID column holds the bare number, so the type is put in front to give the key form: 12
    // becomes "DATAPORT#12".
    if (auto rows = ExecuteQuery(objects, PrepareCollectionQuery(type, queryScope), queryScope, error))
        for (std::size_t row = 0; row < rows->Size(); ++row) entry->second.Add(type + "#" + rows->Value(row, "ID"));
    return entry->second;
}

// The next Ids call for the type runs the query again. References handed out earlier for this type
// end here.
void IdSetCache::Drop(const std::string& type) { sets_.erase(FoldedText(type)); }

}  // namespace decisions
