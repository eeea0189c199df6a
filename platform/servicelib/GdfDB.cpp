/*
 * Keeps two independent stores in process-wide memory: named lists of text records, and the flow
 * tables. A list is written and read through the one list that is open, and its new records reach
 * the store when it is closed. Rows enter a flow table only between OpenTable and CloseTable; the
 * nodes they name are turned into cross-reference ids on the way in, so the rows hold no node
 * pointers. Port values are read back through a single shared cursor, and TakeFlowTables hands all
 * the tables over and leaves the store empty.
 */
#include "servicelib/GdfDB.h"

#include "servicelib/CrosswebIds.h"

#include <array>
#include <bitset>
#include <vector>
#include <iterator>
#include <optional>

namespace {

// The list now open. Its new records wait in `written`, apart from the stored ones, so reading
// while it is open sees the list as it was last stored. `readAt` is the index after the last
// record read.
struct OpenList {
    String name;
    std::vector<String> written;
    bool wroteAny = false;
    std::size_t readAt = 0;
};

std::map<String, std::vector<String>>& Lists() {
    static std::map<String, std::vector<String>> lists;
    return lists;
}

std::optional<OpenList>& Current() {
    static std::optional<OpenList> current;
    return current;
}

// Reads from the stored lists, not from the records waiting in the open list. When there is no
// such record, `text` and the reading position stay as they were, so asking again past the end
// fails again.
bool ReadAt(std::size_t at, String& text) {
    auto& current = Current();
    if (!current) return false;
    const auto found = Lists().find(current->name);
    if (found == Lists().end() || at >= found->second.size()) return false;
    text = found->second[at];
    current->readAt = at + 1;
    return true;
}

}  // namespace

// Closing first stores what was added to the list open until now; without it those records would
// be lost when the current list is replaced.
void GdfDB::OpenCWList(const String& name) {
    CloseCWList();
    Current() = OpenList{name, {}, false, 0};
}

void GdfDB::AddCWLRecord(const String& text) {
    if (!Current()) return;
    Current()->written.push_back(text);
    Current()->wroteAny = true;
}

void GdfDB::CloseCWList() {
    auto& current = Current();
    if (!current) return;
    auto& lists = Lists();
    // Records written replace the whole stored list and are not appended to it. A list opened only
    // for reading keeps its stored records, and a new name closed without records is stored as an
    // empty list, so it still appears in CWLists.
    if (current->wroteAny || !lists.count(current->name)) lists[current->name] = std::move(current->written);
    current.reset();
}

bool GdfDB::GetCWLFirstRec(String& text) { return ReadAt(0, text); }

// Straight after OpenCWList the position is 0, so this returns the first record even without a
// call of GetCWLFirstRec.
bool GdfDB::GetCWLNextRec(String& text) { return Current() && ReadAt(Current()->readAt, text); }

const std::map<String, std::vector<String>>& GdfDB::CWLists() { return Lists(); }

// The open list is dropped, not closed: closing it would put its records back into the store.
void GdfDB::ResetCWLists() {
    Current().reset();
    Lists().clear();
}

// Bypasses the open list. If a list of this name is open and has new records, closing it later
// replaces the records set here.
void GdfDB::SetCWList(const String& name, std::vector<String> records) { Lists()[name] = std::move(records); }

String GdfDB::GetRestoredCWID(unsigned number) { return crossweb::CWIDToString(number); }

// The flow tables.

namespace {

// Where the port-value cursor stands and what it looks for.
struct PortValueCursor {
    String call, direction;
    std::size_t next = 0;
};

// The rows, the tables open for writing and the reading cursor. `open` is indexed by the table's
// number, so a number of 8 or more would need a larger bitset.
struct FlowState {
    gdf::Tables tables;
    std::bitset<8> open;
    PortValueCursor cursor;
};

FlowState& Flow() {
    static FlowState state;
    return state;
}

// Guards the calls that take a plain int: bitset's set, reset and test throw for a position out of
// range. The range relies on Constructs being the first table and PortValues the last.
bool IsFlowTable(int table) {
    return table >= int(gdf::Table::Constructs) && table <= int(gdf::Table::PortValues);
}

bool Open(gdf::Table table) { return Flow().open.test(std::size_t(table)); }

// A null node is stored as id 0, so optional ends of a row, such as a missing parent, need no
// check by the caller.
unsigned Id(CNode* node) { return node ? crossweb::CreateCWID(node) : 0; }

template <class Kind, std::size_t N>
Kind KindOf(const std::array<std::pair<const char*, Kind>, N>& table, const String& text, Kind otherwise) {
    for (const auto& [name, kind] : table)
        if (text.isSame(String(name))) return kind;
    return otherwise;
}

// The reverse of KindOf over the same table, so a name and its kind are kept in one place. A kind
// without an entry gives an empty string.
template <class Kind, std::size_t N>
const char* TextOf(const std::array<std::pair<const char*, Kind>, N>& table, Kind kind) {
    for (const auto& [name, candidate] : table)
        if (candidate == kind) return name;
    return "";
}

constexpr std::array<std::pair<const char*, gdf::Dir::Type>, 3> kDirections{
    {{"IN", gdf::Dir::In}, {"OUT", gdf::Dir::Out}, {"INOUT", gdf::Dir::InOut}}};
constexpr std::array<std::pair<const char*, gdf::Entity::Type>, 2> kEntities{
    {{"PROGRAMENTRY", gdf::Entity::ProgramEntry}, {"DATAPORT", gdf::Entity::DataPort}}};
constexpr std::array<std::pair<const char*, gdf::Port::Type>, 8> kPorts{{{"FILE", gdf::Port::File},
                                                                         {"CONSOLE", gdf::Port::Console},
                                                                         {"CALL", gdf::Port::Call},
                                                                         {"USING", gdf::Port::Using},
                                                                         {"MAP", gdf::Port::Map},
                                                                         {"PROGRAM", gdf::Port::Program},
                                                                         {"TABLE", gdf::Port::Table},
                                                                         {"IMS", gdf::Port::Ims}}};

// The position is the kind's number: 0 is CONST_SCALAR, 4 is DIRECT, 12 is LIKE. A name inserted
// in the middle would shift the meaning of all those after it.
constexpr const char* kRelationKindNames[] = {
    "CONST_SCALAR", "CONST_DECLARE", "CONST_OTHER", "CONST_COMPARED", "DIRECT", "CONVERSION",  "MIXED",
    "ADDITIVE",     "MULTIPLICATIVE", "WHOLE_ARRAY", "COMPARISON",    "COMPUTED_COMPARISON", "LIKE"};

// Looked up by number, not by position, so the order here is free. Two texts differ from their
// enumerators: Jump is GOTO and Sequence is NEXT.
constexpr std::array<std::pair<int, const char*>, 4> kFlowKindNames{{{int(gdf::FlowKind::Branch), "BRANCH"},
                                                                       {int(gdf::FlowKind::Call), "CALL"},
                                                                       {int(gdf::FlowKind::Jump), "GOTO"},
                                                                       {int(gdf::FlowKind::Sequence), "NEXT"}}};

}  // namespace

const char* gdf::FlowKindName(int kind) {
    for (const auto& [number, name] : kFlowKindNames)
        if (number == kind) return name;
    return "UNKNOWN";
}

const char* gdf::RelationKindName(int kind) {
    constexpr int count = int(std::size(kRelationKindNames));
    return kind >= 0 && kind < count ? kRelationKindNames[kind] : "UNKNOWN";
}

void GdfDB::OpenTable(int table) {
    if (IsFlowTable(table)) Flow().open.set(std::size_t(table));
}

void GdfDB::CloseTable(int table) {
    if (IsFlowTable(table)) Flow().open.reset(std::size_t(table));
}

bool GdfDB::IsTableOpen(int table) { return IsFlowTable(table) && Flow().open.test(std::size_t(table)); }

// Like the other Add functions that take nodes, it returns before Id is called when its table is
// closed, so no ids are created for rows that are not kept. The last two strings are accepted but
// not stored.
void GdfDB::AddConstruct(CNode* node, const String& name, long location, long size, CNode* parent, long number,
                         bool several, const String&, const String&) {
    if (!Open(gdf::Table::Constructs)) return;
    Flow().tables.constructs.push_back({Id(node), name, location, size, Id(parent), number, several});
}

void GdfDB::AddRelation(int kind, CNode* from, CNode* to, CNode* fromExpr, CNode* toExpr, long fromLocation,
                        long fromSize, long toLocation, long toSize) {
    if (!Open(gdf::Table::Relations)) return;
    Flow().tables.relations.push_back(
        {kind, Id(from), Id(to), Id(fromExpr), Id(toExpr), fromLocation, fromSize, toLocation, toSize});
}

void GdfDB::AddExtRelation(CNode* port, CNode* declaration, CNode* data, Dir::Type direction, Entity::Type entity,
                           Port::Type portKind, const String& portName, long position, const String& program,
                           bool dynamic, int location, int size, const String&, const String&) {
    if (!Open(gdf::Table::ExternalRelations)) return;
    Flow().tables.extRelations.push_back({Id(port), Id(declaration), Id(data), direction, entity, portKind, portName,
                                          position, program, dynamic, location, size});
}

void GdfDB::AddControlFlow(int kind, CNode* from, CNode* to, CNode*) {
    if (!Open(gdf::Table::ControlFlow)) return;
    Flow().tables.controlFlow.push_back({kind, Id(from), Id(to)});
}

void GdfDB::AddControlDep(CNode* dependent, CNode* branch, CNode* condition) {
    if (!Open(gdf::Table::ControlDependences)) return;
    Flow().tables.controlDependences.push_back({Id(dependent), Id(branch), Id(condition)});
}

void GdfDB::AddDependency(int type, CNode* left, CNode* right, CNode* leftDeclaration, CNode* rightDeclaration,
                          long leftLocation, long leftSize, long rightLocation, long rightSize) {
    if (!Open(gdf::Table::Dependencies)) return;
    Flow().tables.dependencies.push_back({type, Id(left), Id(right), Id(leftDeclaration), Id(rightDeclaration),
                                          leftLocation, leftSize, rightLocation, rightSize});
}

void GdfDB::AddPortValues(SPortValueItem record) {
    if (!Open(gdf::Table::PortValues)) return;
    Flow().tables.portValues.push_back(std::move(record));
}

// Removes the call's rows of every direction. Erasing moves the later rows down, so the cursor's
// index no longer fits and goes back to 0; its call and direction stay, and the next
// MoveNextPortValue searches again from the first row.
void GdfDB::DeletePortValuesInfo(CNode* call) {
    const String id = crossweb::GetCWID(call);
    if (id.isEmpty()) return;
    auto& values = Flow().tables.portValues;
    std::erase_if(values, [&](const gdf::PortValue& value) { return value.call == id; });
    Flow().cursor.next = 0;
}

namespace {

// The cursor steps past the row it returns. With rows IN, OUT, IN of one call and direction IN,
// the first search returns row 0 and leaves the cursor at 1, the second skips row 1 and returns
// row 2, and the third fails with `record` unchanged.
bool MovePortValue(GdfDB::SPortValueItem& record) {
    PortValueCursor& cursor = Flow().cursor;
    const auto& values = Flow().tables.portValues;
    for (; cursor.next < values.size(); ++cursor.next) {
        const gdf::PortValue& value = values[cursor.next];
        if (value.call != cursor.call || value.direction != cursor.direction) continue;
        record = value;
        ++cursor.next;
        return true;
    }
    return false;
}

}  // namespace

// `record` is both question and answer: its call and direction choose the rows, then the row found
// overwrites it. MoveNextPortValue goes by the copy in the cursor, so what its record holds on
// entry does not matter.
bool GdfDB::MoveFirstPortValue(SPortValueItem& record) {
    Flow().cursor = {record.call, record.direction, 0};
    return MovePortValue(record);
}

bool GdfDB::MoveNextPortValue(SPortValueItem& record) { return MovePortValue(record); }

GdfDB::Dir::Type GdfDB::GetDirType(const String& text) { return KindOf(kDirections, text, Dir::Unknown); }
GdfDB::Entity::Type GdfDB::GetEntityType(const String& text) { return KindOf(kEntities, text, Entity::None); }
GdfDB::Port::Type GdfDB::GetPortType(const String& text) { return KindOf(kPorts, text, Port::Unknown); }

// USING, CALL and PROGRAM give ProgramEntry. Everything else counts as a data port, including a
// text that GetPortType does not know.
GdfDB::Entity::Type GdfDB::GetEntityTypeByPortType(const String& portKind) {
    const Port::Type port = GetPortType(portKind);
    return port == Port::Using || port == Port::Call || port == Port::Program ? Entity::ProgramEntry
                                                                                : Entity::DataPort;
}

const char* GdfDB::DirText(Dir::Type type) { return TextOf(kDirections, type); }
const char* GdfDB::EntityText(Entity::Type type) { return TextOf(kEntities, type); }
const char* GdfDB::PortText(Port::Type type) { return TextOf(kPorts, type); }

const gdf::Tables& GdfDB::FlowTables() { return Flow().tables; }

// Moving alone would leave the cursor and the open flags behind. After the reset every table is
// closed, so OpenTable is needed again before new rows are kept.
gdf::Tables GdfDB::TakeFlowTables() {
    gdf::Tables taken = std::move(Flow().tables);
    ResetFlowTables();
    return taken;
}

void GdfDB::ResetFlowTables() {
    Flow().tables = {};
    Flow().cursor = {};
    Flow().open.reset();
}
