// Relationship expansion over a small repository: which boxes and edges a
// build draws from its roots, how it ends on cycles, the size limit and its
// message, cancel; and the collapse of branches.
#include "tests/diagramview/core/Fixture.h"

#include <functional>

namespace diagram::testing {
namespace {

using ExpansionTest = RepositoryFixture;

struct ExpansionCase {
    const char* name;
    QStringList roots;
    QString scope;
    ExpansionOptions options;
    QStringList boxes, edges;
};

// A calls B and C, B calls C and D, D calls A (a cycle), E calls B.
TEST_F(ExpansionTest, BuildsTheBoxesAndEdgesTheScopeReaches) {
    for (const char* name : {"A", "B", "C", "D", "E"}) Program(name);
    Calls("A", "B");
    Calls("A", "C");
    Calls("B", "C");
    Calls("B", "D");
    Calls("D", "A");
    Calls("E", "B");
    ExpansionOptions mirrored;
    mirrored.toRight = false;
    mirrored.toLeft = true;
    ExpansionOptions both;
    both.toLeft = true;
    ExpansionOptions single;
    single.singleLevel = true;
    const ExpansionCase cases[] = {
        // Boxes of one relation come in the reverse order of its objects; the
        // cycle D > A adds its edge to the box drawn already and ends.
        {"cycle ends", {"PROGRAM|A"}, "Calls", {},
         {"PROGRAM|A", "PROGRAM|C", "PROGRAM|B", "PROGRAM|D"}, {"A > C", "A > B", "B > D", "B > C", "D > A"}},
        {"two-step path leaves out the entries", {"PROGRAM|E"}, "calls", single, {"PROGRAM|E", "PROGRAM|B"}, {"E > B"}},
        // Mirrored: the callers to the left, the edges still from caller to callee.
        {"mirrored edges", {"PROGRAM|C"}, "Calls", mirrored,
         {"PROGRAM|C", "PROGRAM|B", "PROGRAM|A", "PROGRAM|D", "PROGRAM|E"},
         {"B > C", "A > C", "D > A", "B > D", "E > B", "A > B"}},
        // A > B is found to the right of A and again to the left of the root B: one edge.
        {"one edge from both sides", {"PROGRAM|A", "PROGRAM|B"}, "Calls", both,
         {"PROGRAM|A", "PROGRAM|C", "PROGRAM|B", "PROGRAM|D", "PROGRAM|E"},
         {"A > C", "A > B", "B > D", "B > C", "D > A", "E > B"}},
        {"no scope draws the roots", {"PROGRAM|A", "PROGRAM|e", "PROGRAM|nosuch", "no bar"}, "(none)", {},
         {"PROGRAM|A", "PROGRAM|E"}, {}},
    };
    for (const ExpansionCase& c : cases) {
        Diagram diagram;
        const ExpansionOutcome outcome = Build(diagram, c.roots, c.scope, c.options);
        EXPECT_EQ(BoxKeys(diagram), c.boxes) << c.name;
        EXPECT_EQ(EdgeNames(diagram), c.edges) << c.name;
        EXPECT_TRUE(outcome.changed) << c.name;
        EXPECT_TRUE(outcome.placed) << c.name;
        for (const QString& root : c.roots) {
            if (const Box* box = diagram.FindBox(root)) {
                EXPECT_EQ(box->borderWidth, 3) << c.name;
            }
        }
    }
    EXPECT_TRUE(observer_.messages.isEmpty());
}

TEST_F(ExpansionTest, BoxesCarryTheObjectAndEdgesTheRelationCaption) {
    Program("A");
    Program("B");
    Calls("A", "B");
    Diagram diagram;
    Expander expander(*objects_, *scopes_);
    expander.SetEntityColours([](const QString& entity) {
        return entity == "PROGRAM" ? EntityColours{255, 65280} : EntityColours{};
    });
    expander.Build(diagram, {"program|a"}, "Calls", {}, observer_);
    const Box* b = diagram.FindBox("PROGRAM|B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->tag, "PROGRAM|B");
    EXPECT_EQ(b->text, "B");
    EXPECT_EQ(b->icon, "PROGRAM");
    EXPECT_EQ(b->textColor, 255);
    EXPECT_EQ(b->color, 65280);
    EXPECT_EQ(b->borderWidth, 1);
    EXPECT_TRUE(b->toolTip.endsWith(" \"B\"")) << b->toolTip.toStdString();
    ASSERT_EQ(diagram.EdgeCount(), 1);
    const Edge& edge = diagram.Edges().front();
    EXPECT_EQ(edge.key, EdgeKey("PROGRAM|A", "CallsProgram", "PROGRAM|B"));
    EXPECT_EQ(edge.Caption(), "calls");
}

// Two relations between the same two objects are two edges; the same
// relation is one, and an empty root list leaves the drawing unchanged.
TEST_F(ExpansionTest, DifferentRelationsGiveTheirOwnEdges) {
    Program("A");
    Diagram diagram;
    // A program has its entry and calls it: two relations, two edges.
    Calls("A", "A");
    Build(diagram, {"PROGRAM|A"}, "Entries");
    EXPECT_EQ(diagram.EdgeCount(), 2);
    EXPECT_EQ(BoxKeys(diagram), (QStringList{"PROGRAM|A", "PROGRAMENTRY|A"}));
    const ExpansionOutcome nothing = Build(diagram, {}, "Entries");
    EXPECT_FALSE(nothing.changed);
    EXPECT_EQ(diagram.BoxCount(), 0);
}

TEST_F(ExpansionTest, TheProjectRestrictionKeepsRelationsInsideTheProject) {
    for (const char* name : {"A", "B", "C"}) Program(name);
    Calls("A", "B");
    Calls("A", "C");
    const std::string project = objects_->NewObject("FOLDER", "Bank").id;
    objects_->Link(ids_["A"], "BelongsTo", project);
    objects_->Link(ids_["C"], "BelongsTo", project);
    ExpansionOptions restricted;
    restricted.project = QString::fromStdString(project);
    Diagram diagram;
    Build(diagram, {"PROGRAM|A"}, "Calls", restricted);
    EXPECT_EQ(BoxKeys(diagram), (QStringList{"PROGRAM|A", "PROGRAM|C"}));
}

// A fan of copybooks around the limit: a relation whose objects would pass
// 3000 boxes stops before drawing any of them; roots are not tested, so a
// root met at exactly 3000 boxes is still drawn and the next box stops.
TEST_F(ExpansionTest, TheBoxLimitStopsWithItsMessageOnce) {
    // Written as one source's records: one transaction for thousands of objects.
    ProgramRecords fan;
    fan.source = "Fan.pli";
    fan.entities.push_back({"VAZ", "Fan.pli", {}, {}});
    for (const char* name : {"Hub", "Big", "X", "Y"}) fan.entities.push_back({"COPYBOOK", name, {}, {}});
    for (int i = 0; i < kDiagramLimit - 1; ++i) {
        fan.entities.push_back({"COPYBOOK", "C" + std::to_string(i), {}, {}});
        fan.relations.push_back({"COPYBOOK", "Hub", "COPYBOOK", "C" + std::to_string(i), "CopybookIncludesCopybook"});
    }
    fan.relations.push_back({"COPYBOOK", "Big", "COPYBOOK", "Hub", "CopybookIncludesCopybook"});
    WriteRecords(fan);
    struct {
        const char* name;
        QStringList roots;
        int boxes;
        int messages;
    } cases[] = {
        {"up to the limit", {"COPYBOOK|Hub"}, kDiagramLimit, 0},
        {"root beyond the limit", {"COPYBOOK|Hub", "COPYBOOK|X", "COPYBOOK|Y"}, kDiagramLimit + 1, 1},
        {"relation past the limit", {"COPYBOOK|X", "COPYBOOK|Hub"}, 2, 1},
    };
    for (const auto& c : cases) {
        observer_.messages.clear();
        Diagram diagram;
        const ExpansionOutcome outcome = Build(diagram, c.roots, "Copybook's copies");
        EXPECT_EQ(diagram.BoxCount(), c.boxes) << c.name;
        EXPECT_EQ(observer_.messages.size(), c.messages) << c.name;
        EXPECT_EQ(outcome.tooComplex, c.messages > 0) << c.name;
        EXPECT_EQ(outcome.placed, diagram.BoxCount() <= kDiagramLimit) << c.name;
    }
    // From Big the hub's 2999 copies come one level further: 3001 boxes.
    observer_.messages.clear();
    Diagram diagram;
    Build(diagram, {"COPYBOOK|Big"}, "Copybook's copies");
    EXPECT_EQ(observer_.messages, QStringList{"Diagram is too complex."});
    EXPECT_EQ(BoxKeys(diagram), (QStringList{"COPYBOOK|Big", "COPYBOOK|Hub"}));
}

TEST_F(ExpansionTest, CancelStopsEveryLevelAndKeepsWhatWasDrawn) {
    for (const char* name : {"A", "B", "C", "D"}) Program(name);
    Calls("A", "B");
    Calls("B", "C");
    Calls("C", "D");
    observer_.cancelAfter = 3;
    Diagram diagram;
    const ExpansionOutcome outcome = Build(diagram, {"PROGRAM|A", "PROGRAM|D"}, "Calls");
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_GE(diagram.BoxCount(), 1);
    EXPECT_LT(diagram.BoxCount(), 4);
}

TEST_F(ExpansionTest, ExpandingSelectedBoxesGrowsTheDrawingWithoutClearingIt) {
    for (const char* name : {"A", "B", "C"}) Program(name);
    Calls("A", "B");
    Calls("B", "C");
    Diagram diagram;
    ExpansionOptions single;
    single.singleLevel = true;
    Build(diagram, {"PROGRAM|A"}, "Calls", single);
    ASSERT_EQ(diagram.BoxCount(), 2);
    Expander expander(*objects_, *scopes_);
    EXPECT_FALSE(expander.ExpandBoxes(diagram, {"PROGRAM|B"}, "(none)", {}, observer_).changed);
    const ExpansionOutcome grown = expander.ExpandBoxes(diagram, {"PROGRAM|B"}, "Calls", {}, observer_);
    EXPECT_TRUE(grown.changed);
    EXPECT_EQ(EdgeNames(diagram), (QStringList{"A > B", "B > C"}));
    EXPECT_EQ(diagram.FindBox("PROGRAM|A")->borderWidth, 3);
}

// Collapse on hand-made drawings: edges by "FROM>TO".
struct CollapseCase {
    const char* name;
    QStringList edges, selected;
    bool towardsLeft;
    QStringList boxesLeft, rootsLeft;
};

void Draw(Diagram& diagram, const QStringList& edges) {
    for (const QString& edge : edges) {
        const QStringList ends = edge.split('>');
        for (const QString& end : ends) diagram.AddBox(Box{.key = "P|" + end});
        diagram.AddEdge(Edge{.key = edge, .from = "P|" + ends[0], .to = "P|" + ends[1]});
    }
}

TEST(CollapseTest, RemovesTheBranchOnOneSideAndKeepsTheSelectedBoxes) {
    const CollapseCase cases[] = {
        {"three callers", {"A>S", "B>S", "C>S", "X>A", "S>R"}, {"P|S"}, true, {"P|S", "P|R"}, {"P|S", "P|R"}},
        {"a caller linked elsewhere stays", {"A>S", "B>S", "B>T"}, {"P|S"}, true, {"P|S", "P|B", "P|T"},
         {"P|S", "P|B", "P|T"}},
        {"right side", {"S>A", "A>B", "C>S"}, {"P|S"}, false, {"P|S", "P|C"}, {"P|S", "P|C"}},
        {"cycle ends and the selected box stays", {"A>B", "B>C", "C>A"}, {"P|A"}, false, {"P|A"}, {"P|A"}},
        {"two boxes linked both ways", {"A>B", "B>A"}, {"P|B"}, true, {"P|B"}, {"P|B"}},
        {"self loop", {"A>A", "A>B"}, {"P|A"}, false, {"P|A"}, {"P|A"}},
        {"root key of a removed box goes", {"R>S"}, {"P|S"}, true, {"P|S"}, {"P|S"}},
    };
    for (const CollapseCase& c : cases) {
        Diagram diagram;
        Draw(diagram, c.edges);
        KeyList roots;
        for (const Box& box : diagram.Boxes()) roots.Add(box.key);
        const bool changed = Collapse(diagram, c.selected, c.towardsLeft, roots);
        QStringList left;
        for (const Box& box : diagram.Boxes()) left << box.key;
        left.sort();
        QStringList expected = c.boxesLeft;
        expected.sort();
        EXPECT_EQ(left, expected) << c.name;
        QStringList rootsLeft = roots.Keys();
        rootsLeft.sort();
        QStringList expectedRoots = c.rootsLeft;
        expectedRoots.sort();
        EXPECT_EQ(rootsLeft, expectedRoots) << c.name;
        EXPECT_TRUE(changed) << c.name;
    }
    Diagram untouched;
    Draw(untouched, {"A>B"});
    KeyList roots;
    EXPECT_FALSE(Collapse(untouched, {"P|A"}, true, roots));
}

}  // namespace
}  // namespace diagram::testing
