// The flow export on small programs: relation kinds and their merging, the
// storage layout and alias answers, the external storage preparation.
#include "RulesTestSupport.h"

#include "PLIRules/GDF/FlowMaps.h"
#include "PLIRules/GDF/Gdf.h"
#include "PLIRules/GDF/Usage.h"
#include "PliFlow/MemoryLayout.h"
#include "baselib/Erd.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

namespace {

// Runs small PL/I programs through the flow analysis and compares what comes out with exact
// expected text or offsets. Tests reach the results by two paths: Export fills the shared flow
// tables, which are then turned into text, while Layout computes a memory layout that Locations
// queries by name. Both wrap the body in a main procedure P, and PliFlow must run before either
// result is taken. The tables, flow maps and node ids are global state, so they are cleared
// between tests. The two FlowKinds tests need none of this and call the kind-merging functions
// directly.
class FlowDatabaseTest : public RulesTest {
protected:
    void TearDown() override {
        SetGdfMaps(nullptr);
        GdfDB::ResetFlowTables();
        crossweb::ResetCWIDs();
        RulesTest::TearDown();
    }

    // Parses P: PROC OPTIONS(MAIN); <body> END P; prepares and exports it.
    const gdf::Tables& Export(const std::string& body) {
        CpliProgram* program = Analyse("P: PROC OPTIONS(MAIN);\n" + body + "\nEND P;\n");
        // Comes before PliFlow because the preparation can add declarations and assignments to the
        // program, and the flow analysis has to see them.
        PrepareExternalStorage(program);
        PliFlow(program);
        GdfDB::ResetFlowTables();
        // GDF prints while it exports; the capture keeps that text out of the test log, and the
        // result is dropped because the tables are what gets checked.
        testing::internal::CaptureStdout();
        GDF(program);
        testing::internal::GetCapturedStdout();
        // Hands out the shared tables, not a copy: whatever a test still needs after the next
        // ResetFlowTables it must copy out first.
        return GdfDB::FlowTables();
    }

    static std::string NameOf(unsigned id) {
        CNode* node = crossweb::GetNodeByCWID(id);
        if (auto* declaration = NodeIf<CpliDeclare>(node)) return String(declaration->Repr).ToConstChar();
        if (auto* constant = NodeIf<CpliConst>(node)) return String(constant->Value.ToString()).ToConstChar();
        // An id that leads to neither a declaration nor a constant shows up as "?" in the relation
        // text, so the comparison fails readably instead of crashing.
        return "?";
    }

    // "KIND FROM->TO; " for every relation, in order.
    std::string Relations(const gdf::Tables& tables) const {
        std::string text;
        for (const gdf::Relation& r : tables.relations)
            text += std::string(gdf::RelationKindName(r.kind)) + ' ' + NameOf(r.from) + "->" + NameOf(r.to) + "; ";
        return text;
    }

    // Needs an earlier Layout call, since layout_ is null until then. The maps object is temporary
    // and merely points into layout_.
    LocationList Locations(const std::string& name) const {
        GdfMaps maps;
        maps.memory = &layout_->memory;
        maps.alias = &layout_->alias;
        return maps.GetDeclareLocations(Declaration(name));
    }

    void Layout(const std::string& body, bool prepare = true) {
        CpliProgram* program = Analyse("P: PROC OPTIONS(MAIN);\n" + body + "\nEND P;\n");
        // With prepare false, pointers that have no address get no storage made up for them, so a
        // test can see how the layout alone answers.
        if (prepare) PrepareExternalStorage(program);
        PliFlow(program);
        // Takes no program: it works from the state PliFlow has just left, so the order of these
        // two calls matters.
        layout_ = ComputeIAMemLayout();
    }

    std::unique_ptr<MemoryLayout> layout_;
};

// The first two numbers are the kinds already held, with -1 for an empty slot, and the third is
// the new operator's kind. Two empty slots take the new kind. In {8, -1, 7} the kinds differ but
// both are arithmetic, giving 8; in {10, -1, 8} they are not, giving 6.
TEST(FlowKinds, MergeKindsFollowsItsRulesInOrder) {
    struct Case {
        int x, y, k, merged;
    } const cases[] = {
        {-1, -1, 8, 8},  // a fresh set takes the operator's kind
        {8, -1, 8, 8},   {8, 8, 8, 8},   {-1, 7, 7, 7},  // the same kind stays
        {8, -1, 7, 8},   {7, 8, 7, 8},   {-1, 8, 7, 8},  // arithmetic mixes are multiplicative
        {10, -1, 8, 6},  {6, 6, 7, 6},   {2, -1, 7, 6},  // anything else is mixed
        {-1, 6, 10, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeKinds(c.x, c.y, c.k), c.merged) << c.x << ' ' << c.y << ' ' << c.k;
}

// Here -1 gives way to the other side, so {10, -1} stays 10. Of two different known kinds, 7 and 8
// give 8 in either order, and other pairs such as {4, 7} fall to 6.
TEST(FlowKinds, CombineKindsKeepsAKnownSide) {
    struct Case {
        int a, b, combined;
    } const cases[] = {{-1, -1, -1}, {7, 7, 7}, {-1, 8, 8}, {10, -1, 10}, {7, 8, 8}, {8, 7, 8}, {4, 7, 6}, {10, 11, 6}};
    for (const Case& c : cases) EXPECT_EQ(CombineKinds(c.a, c.b), c.combined) << c.a << ' ' << c.b;
}

// The whole relation text is compared, so an extra, missing or reordered relation fails as well as
// a wrong kind. In Y * Z + W, Y and Z sit under the product and become MULTIPLICATIVE, while W
// meets just the sum and becomes ADDITIVE.
TEST_F(FlowDatabaseTest, StatementsWriteTheirRelationKinds) {
    struct Case {
        const char* body;
        const char* relations;
    } const cases[] = {
        {"DCL (A, B) FIXED BIN(31); A = B;", "DIRECT B->A; "},
        {"DCL A FIXED DEC(9,2); DCL B FIXED DEC(7,2); A = B;", "CONVERSION B->A; "},
        {"DCL A FIXED BIN(31); A = 5;", "CONST_SCALAR 5->A; "},
        {"DCL V(3) FIXED BIN(31); V(2) = 5;", "CONST_OTHER 5->V; "},
        {"DCL (V, W)(3) FIXED BIN(31);\nDCL (I, J) FIXED BIN(31);\nV(I) = W(J);",
         "WHOLE_ARRAY W->V; DIRECT W->V; "},
        {"DCL (V, W)(3) FIXED BIN(31); V = W;", "WHOLE_ARRAY W->V; "},
        // The step the parser gives a TO without BY is not the program's data.
        {"DCL (I, N) FIXED BIN(31); DO I = 1 TO N; END;", "CONST_SCALAR 1->I; DIRECT N->I; "},
        {"DCL Q FIXED BIN(31); IF Q < 5 THEN Q = 0;", "CONST_COMPARED 5->Q; CONST_SCALAR 0->Q; "},
        {"DCL (X, Y) FIXED BIN(31); IF X * 2 = Y THEN;", "COMPUTED_COMPARISON Y->X; CONST_COMPARED 2->Y; "},
        {"DCL (X, Y) FIXED BIN(31); IF X > Y THEN;", "COMPARISON Y->X; "},
        // The exponent is not data of the result.
        {"DCL (X, Y, N) FIXED BIN(31); X = Y ** N;", "MULTIPLICATIVE Y->X; "},
        {"DCL (X, Y, Z, W) FIXED BIN(31);\nX = Y * Z + W;", "MULTIPLICATIVE Y->X; MULTIPLICATIVE Z->X; ADDITIVE W->X; "},
        {"DCL X FIXED BIN(31) INIT(7);", "CONST_DECLARE 7->X; "},
        // Plain structure assignment: one relation for the wholes, none per
        // member; a conversion only where a member's type changes.
        {"DCL 1 S, 2 A CHAR(1), 2 B CHAR(1);\nDCL 1 T, 2 C CHAR(1), 2 D CHAR(1);\nS = T;", "DIRECT T->S; "},
        {"DCL 1 S, 2 A CHAR(1), 2 B CHAR(2);\nDCL 1 T, 2 C CHAR(1), 2 D CHAR(1);\nS = T;", "CONVERSION T->S; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const gdf::Tables& tables = Export(c.body);
        EXPECT_EQ(Relations(tables), c.relations);
        // TearDown runs once, after the last row, so each row clears the maps and tables itself
        // before the next program is analysed.
        SetGdfMaps(nullptr);
        GdfDB::ResetFlowTables();
    }
}

TEST_F(FlowDatabaseTest, DeclaredLikeRelatesTheModelToTheNewStructure) {
    const gdf::Tables& tables = Export("DCL 1 S, 2 A CHAR(1), 2 B CHAR(2); DCL 1 T LIKE S; T = S;");
    // Searches for the one relation instead of comparing everything, because the assignment T = S
    // may add relations of its own.
    EXPECT_NE(Relations(tables).find("LIKE S->T; "), std::string::npos) << Relations(tables);
}

TEST_F(FlowDatabaseTest, EveryNamedDeclarationGetsAConstructInOrder) {
    const gdf::Tables& tables = Export("DCL A CHAR(4); DCL 1 S, 2 X CHAR(2), 2 Y CHAR(3); DCL F FILE;");
    std::string text;
    for (const gdf::Construct& c : tables.constructs)
        text += String(c.name).ToConstChar() + std::string("@") + std::to_string(c.location) + ':' +
                std::to_string(c.size) + ' ';
    // Locations count from 1 here. A takes 1 to 4, so S starts at 5 with size 2 + 3 = 5; X shares
    // its start and Y follows at 5 + 2 = 7. The file F has size 0 and stands at the next free
    // place, 5 + 5 = 10.
    EXPECT_EQ(text, "A@1:4 S@5:5 X@5:2 Y@7:3 F@10:0 ");
    // Numbering goes on across exports of one process.
    const long last = tables.constructs.back().number;
    GdfDB::ResetFlowTables();
    testing::internal::CaptureStdout();
    GDF(program_);
    testing::internal::GetCapturedStdout();
    // Must be an ASSERT: front() on an empty vector is undefined.
    ASSERT_FALSE(GdfDB::FlowTables().constructs.empty());
    EXPECT_EQ(GdfDB::FlowTables().constructs.front().number, last + 1);
}

TEST_F(FlowDatabaseTest, TheExportMarksTheSourceWithFlowData) {
    // Empties the entity store first, so that a matching entity can only come from the export
    // below.
    Erd->Reset();
    Export("DCL A CHAR(1);");
    const CErdEntity* entity = nullptr;
    for (const CErdEntity& item : Erd->Entities.Items())
        if (item.Kind() == String(u"VAZ")) entity = &item;
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(entity->FindAttr(String(u"DataRelations")), nullptr);
    EXPECT_NE(entity->FindAttr(String(u"DataView")), nullptr);
}

TEST_F(FlowDatabaseTest, BasedStorageLiesOnWhatItsPointerAddresses) {
    Layout(R"(DCL X CHAR(8); DCL Q POINTER; DCL B CHAR(8) BASED(Q);
DCL C CHAR(10); DCL D CHAR(2) DEFINED C POSITION(3);
DCL 1 U UNION, 2 U1 FIXED BIN(31), 2 U2 CHAR(4);
Q = ADDR(X);)");
    EXPECT_EQ(Locations("B"), Locations("X"));
    ASSERT_EQ(Locations("D").size(), 1u);
    // POSITION counts from 1, so POSITION(3) lies 3 - 1 = 2 bytes after the start of C.
    EXPECT_EQ(Locations("D")[0].location, Locations("C")[0].location + 2);
    EXPECT_EQ(Locations("U1")[0].location, Locations("U2")[0].location);
}

TEST_F(FlowDatabaseTest, WhereTheAliasAnswerCannotTellTheLayoutAnswers) {
    // Only a null pointer, and a pointer the caller passes: BASED storage
    // stays where the layout put it (no storage made up for the pointers).
    Layout(R"(DCL Q POINTER; DCL B CHAR(4) BASED(Q); Q = NULL();
CALL S(Q);
S: PROC(R); DCL R POINTER; DCL C CHAR(4) BASED(R); C = 'A'; END S;)",
           false);
    for (const char* name : {"B", "C"}) {
        SCOPED_TRACE(name);
        const MemLayoutEntry* entry = layout_->memory.Find(Declaration(name));
        ASSERT_NE(entry, nullptr);
        // The expected answer is a single pair: the first location the layout gave the variable,
        // and its 4 bytes from CHAR(4).
        EXPECT_EQ(Locations(name), (LocationList{{long(entry->locations.front()), 4}}));
    }
}

// B's address depends on B itself, so following it naively would never finish. Returning from
// Layout at all is the main check; the lookup then confirms that B still has a place.
TEST_F(FlowDatabaseTest, AStorageBasedOnItsOwnAddressEndsThePreparation) {
    Layout("DCL Q POINTER; DCL B CHAR(4) BASED(ADDR(B)); Q = ADDR(B);");
    EXPECT_NE(layout_->memory.Find(Declaration("B")), nullptr);
}

TEST_F(FlowDatabaseTest, StorageOfUnknownSizeTakesPartInNoRelation) {
    const gdf::Tables& tables = Export("CALL S('AB');\nS: PROC(T); DCL T CHAR(*); DCL U CHAR(4); U = T; END S;");
    // T is CHAR(*), so its length is unknown here and U = T must leave no relation into U,
    // whatever the source.
    EXPECT_EQ(Relations(tables).find("->U"), std::string::npos) << Relations(tables);
}

TEST_F(FlowDatabaseTest, APointerWithoutAddressPointsAtExternalStorage) {
    Layout("DCL LP POINTER;\nDCL 1 INFO BASED(LP), 2 CODE CHAR(4), 2 N FIXED BIN(31);\nINFO.CODE = 'X';");
    ASSERT_NE(Declaration("LP_External_Storage"), nullptr);
    EXPECT_EQ(Locations("INFO")[0].location, Locations("LP_External_Storage")[0].location);
    // N follows CODE, which is CHAR(4), hence 4 bytes after the start of INFO.
    EXPECT_EQ(Locations("N")[0].location, Locations("INFO")[0].location + 4);
    // The procedure's entry stays its first statement.
    ASSERT_NE(Procedure("P"), nullptr);
    EXPECT_NE(Procedure("P")->GetMainEntry(), nullptr);
    // A second preparation finds the address assigned and adds nothing.
    PrepareExternalStorage(program_);
    int storages = 0;
    Find(program_, [&](CNode* n) {
        auto* d = NodeIf<CpliDeclare>(n);
        storages += d && String(d->Repr) == String(u"LP_External_Storage");
        // Returning false keeps the search going through the whole tree, so that every declaration
        // of that name is counted and a duplicate cannot hide.
        return false;
    });
    EXPECT_EQ(storages, 1);
}

// Covers two ways a pointer gets its address without a plain assignment: from ADDR(X) passed as
// the argument for Q, and from ALLOCATE with SET(Q).
TEST_F(FlowDatabaseTest, PointersGivenAnAddressGetNoExternalStorage) {
    const char* const bodies[] = {
        "DCL X CHAR(4); CALL S(ADDR(X));\n"
        "S: PROC(Q); DCL Q POINTER; DCL B CHAR(4) BASED(Q); B = 'A'; END S;",
        "DCL Q POINTER; DCL B CHAR(4) BASED(Q); ALLOCATE B SET(Q);",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Layout(body);
        EXPECT_EQ(Declaration("Q_External_Storage"), nullptr);
    }
}

TEST_F(FlowDatabaseTest, TheLinearLayoutGivesOffsetsAndSizes) {
    Layout(R"(DCL A CHAR(4); DCL B CHAR(8); DCL 1 S, 2 X CHAR(20); DCL C CHAR(1);
DCL 1 U UNION, 2 U1 CHAR(3), 2 U2 CHAR(5); DCL E CHAR(1);
DCL 1 N, 2 N1 CHAR(2), 2 NU UNION, 3 NU1 CHAR(4), 3 NU2 CHAR(6);
DCL F CHAR(1);
DCL D CHAR(2) DEFINED B POSITION(3);)");
    // Storage is packed in declaration order. B ends at 4 + 8 = 12, where S starts; U takes max(3,
    // 5) = 5 bytes from 33, so E is at 38. N is 2 + max(4, 6) = 8 bytes from 39, which puts F at
    // 47. D overlays B at 4 + (3 - 1) = 6 and takes no room of its own.
    struct Expected {
        const char* name;
        unsigned offset, size;
    } const expected[] = {{"A", 0, 4}, {"B", 4, 8}, {"S", 12, 20}, {"X", 12, 20}, {"C", 32, 1},
                          // A union is as large as its largest member, also within a structure.
                          {"U", 33, 5}, {"U1", 33, 3}, {"U2", 33, 5}, {"E", 38, 1}, {"N", 39, 8},
                          {"N1", 39, 2}, {"NU", 41, 6}, {"NU1", 41, 4}, {"NU2", 41, 6}, {"F", 47, 1},
                          {"D", 6, 2}};
    // Offsets from A's: the procedure's own entry constant comes first.
    ASSERT_NE(Declaration("A"), nullptr);
    const unsigned base = Declaration("A")->GetOffset();
    for (const Expected& e : expected) {
        CpliDeclare* declaration = Declaration(e.name);
        ASSERT_NE(declaration, nullptr) << e.name;
        // The subtraction is unsigned, so a variable placed before A would wrap to a huge number
        // and fail the comparison.
        EXPECT_EQ(declaration->GetOffset() - base, e.offset) << e.name;
        EXPECT_EQ(declaration->GetSize(), e.size) << e.name;
    }
}

}  // namespace
