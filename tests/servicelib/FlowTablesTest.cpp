// The flow tables of the services library: records only into open tables,
// nodes by cross-reference id, kinds from their texts.
#include "servicelib/GdfDB.h"

#include "baselib/Node.h"
#include "baselib/NodeArena.h"
#include "servicelib/CrosswebIds.h"

#include <gtest/gtest.h>

namespace {

// The flow tables and cross-reference ids are reached through static calls, so they outlive a
// single test. This fixture clears both after each test and supplies an arena for the nodes.
class FlowTablesTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so records and ids are dropped while the arena still
    // exists. Without it, tables left open by one test would still take records in the next.
    void TearDown() override {
        GdfDB::ResetFlowTables();
        crossweb::ResetCWIDs();
    }

    // Must stay declared before scope_: the scope is built on the arena, and members are destroyed
    // in reverse order.
    NodeArena arena_;
    NodeArena::Scope scope_{arena_};
};

TEST_F(FlowTablesTest, RecordsGoOnlyIntoOpenTablesAndNameNodesById) {
    auto* declaration = new CNode();
    auto* constant = new CNode();
    // No table is open yet, so this record is dropped. Its number 0 tells it apart from the later
    // ones.
    GdfDB::AddConstruct(declaration, String(u"LOST"), 1, 4, nullptr, 0, false);
    GdfDB::OpenTable(int(gdf::Table::Constructs));
    GdfDB::OpenTable(int(gdf::Table::Relations));
    GdfDB::OpenTable(7);  // not a flow table: nothing happens
    EXPECT_FALSE(GdfDB::IsTableOpen(7));
    GdfDB::OpenTable(int(gdf::Table::ControlDependences));
    GdfDB::AddConstruct(declaration, String(u"A"), 1, 4, nullptr, 7, true);
    GdfDB::AddRelation(0, constant, declaration, constant, declaration, 0, 2, 1, 4);
    GdfDB::AddExtRelation(declaration, declaration, declaration, GdfDB::Dir::In, GdfDB::Entity::DataPort,
                          GdfDB::Port::File, String(u"F"), 0, String(u"P"), false, 1, 4);  // table 5 is closed
    GdfDB::AddControlDep(declaration, constant, nullptr);
    GdfDB::AddControlFlow(0, constant, declaration);  // table 2 is closed
    GdfDB::AddDependency(0, constant, declaration, nullptr, declaration, 0, 2, 1, 4);  // so is table 3
    GdfDB::CloseTable(int(gdf::Table::Constructs));
    GdfDB::AddConstruct(declaration, String(u"LATE"), 1, 4, nullptr, 8, false);

    // The three AddConstruct calls carried the numbers 0, 7 and 8; only 7 arrived while the table
    // was open, hence the single record checked below.
    const gdf::Tables tables = GdfDB::TakeFlowTables();
    ASSERT_EQ(tables.constructs.size(), 1u);
    // The record holds an id, not the node pointer. Asking again for the same node has to give the
    // same id for this to match.
    EXPECT_EQ(tables.constructs[0].node, crossweb::CreateCWID(declaration));
    EXPECT_EQ(tables.constructs[0].number, 7);
    EXPECT_TRUE(tables.constructs[0].several);
    // A null parent is stored as id 0.
    EXPECT_EQ(tables.constructs[0].parent, 0u);
    ASSERT_EQ(tables.relations.size(), 1u);
    EXPECT_EQ(tables.relations[0].from, crossweb::CreateCWID(constant));
    EXPECT_TRUE(tables.extRelations.empty());
    ASSERT_EQ(tables.controlDependences.size(), 1u);
    EXPECT_EQ(tables.controlDependences[0].branch, crossweb::CreateCWID(constant));
    EXPECT_EQ(tables.controlDependences[0].condition, 0u);  // under no condition
    EXPECT_TRUE(tables.controlFlow.empty());
    EXPECT_TRUE(tables.dependencies.empty());
    // Taken: empty and closed again.
    EXPECT_TRUE(GdfDB::FlowTables().IsEmpty());
    // Relations was not closed by hand, so taking the tables is what closed it.
    EXPECT_FALSE(GdfDB::IsTableOpen(int(gdf::Table::Relations)));
}

TEST_F(FlowTablesTest, KindsComeFromTheirTextsWhateverTheCase) {
    EXPECT_EQ(GdfDB::GetDirType(String(u"inout")), GdfDB::Dir::InOut);
    EXPECT_EQ(GdfDB::GetDirType(String(u"SIDEWAYS")), GdfDB::Dir::Unknown);
    EXPECT_EQ(GdfDB::GetEntityType(String(u"ProgramEntry")), GdfDB::Entity::ProgramEntry);
    // Empty text gives None for an entity but Unknown for a port, as checked two lines on.
    EXPECT_EQ(GdfDB::GetEntityType(String()), GdfDB::Entity::None);
    EXPECT_EQ(GdfDB::GetPortType(String(u"console")), GdfDB::Port::Console);
    EXPECT_EQ(GdfDB::GetPortType(String(u"")), GdfDB::Port::Unknown);
    struct Case {
        const char16_t* port;
        GdfDB::Entity::Type entity;
    } const cases[] = {{u"USING", GdfDB::Entity::ProgramEntry}, {u"CALL", GdfDB::Entity::ProgramEntry},
                       {u"PROGRAM", GdfDB::Entity::ProgramEntry}, {u"FILE", GdfDB::Entity::DataPort},
                       {u"TABLE", GdfDB::Entity::DataPort}};
    for (const Case& c : cases) EXPECT_EQ(GdfDB::GetEntityTypeByPortType(String(c.port)), c.entity);
    // Round trip: the text written for a port kind has to read back as that same kind.
    for (const auto port : {GdfDB::Port::File, GdfDB::Port::Map, GdfDB::Port::Using})
        EXPECT_EQ(GdfDB::GetPortType(String(GdfDB::PortText(port))), port);
    // 12 still has a name, while 13 and -1 lie outside the named kinds and give a fixed text.
    EXPECT_STREQ(gdf::RelationKindName(12), "LIKE");
    EXPECT_STREQ(gdf::RelationKindName(13), "UNKNOWN");
    EXPECT_STREQ(gdf::RelationKindName(-1), "UNKNOWN");
}

TEST_F(FlowTablesTest, PortValuesAreReplacedPerCallAndWalkedByCallAndDirection) {
    auto* call = new CNode();
    auto* other = new CNode();
    // Port values are keyed by the text form of the call's id, so the node is turned into that
    // text before records are built or searched.
    const String callId = crossweb::CWIDToString(crossweb::CreateCWID(call));
    const String otherId = crossweb::CWIDToString(crossweb::CreateCWID(other));
    auto value = [](const String& at, const char* text, const char* direction, int index) {
        return GdfDB::SPortValueItem{at, String(text), String(), String(direction), index, String(u"Data"), String(),
                                     String(u"P")};
    };
    GdfDB::AddPortValues(value(callId, "'LOST'", "OUT", 0));  // table 6 is closed
    GdfDB::OpenTable(int(gdf::Table::PortValues));
    // The calls and directions are interleaved on purpose: a walk has to skip records that do not
    // match. The two OUT values of the first call share index 1, and both are kept.
    for (const auto& record : {value(callId, "'GU  '", "OUT", 1), value(otherId, "1", "OUT", 0),
                               value(callId, "'A'", "IN", 0), value(callId, "'GN  '", "OUT", 1)})
        GdfDB::AddPortValues(record);

    // The record is search key and cursor in one: call and direction are set first, then each move
    // fills in the next matching value. The same record must be passed on to MoveNextPortValue.
    // Values are joined by a blank in the order found.
    auto walk = [](const String& at, const char* direction) {
        GdfDB::SPortValueItem record;
        record.call = at;
        record.direction = String(direction);
        std::string found;
        for (bool more = GdfDB::MoveFirstPortValue(record); more; more = GdfDB::MoveNextPortValue(record))
            found += (found.empty() ? "" : " ") + record.value.ToConstChar();
        return found;
    };
    EXPECT_EQ(walk(callId, "OUT"), "'GU  ' 'GN  '");
    EXPECT_EQ(walk(callId, "IN"), "'A'");
    EXPECT_EQ(walk(String(u"00000099"), "OUT"), "");
    // A call's values are replaced: the old ones go, the other call's stay.
    GdfDB::DeletePortValuesInfo(call);
    // The node is passed here, not its id text, yet the records stored under that text are gone.
    EXPECT_EQ(walk(callId, "OUT"), "");
    EXPECT_EQ(walk(otherId, "OUT"), "1");
    // Four records were stored and three belonged to the deleted call, two OUT and one IN, so one
    // remains. The deletion therefore covers both directions.
    EXPECT_EQ(GdfDB::TakeFlowTables().portValues.size(), 1u);
}

}  // namespace
