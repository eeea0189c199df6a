// The states of the commands on the browsers' selection, and of the method
// items, from plain facts.
#include "frontend/desk/CommandStates.h"
#include "frontend/desk/CustomizeMenu.h"
#include "frontend/desk/ListSearch.h"
#include "repository/ObjectModel.h"
#include "methods/Methods.h"
#include "repository/Model.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// One row of the table below: the label printed when the row fails, the state handed to
// CommandsFor, and the whole set of commands it must answer, compared in one piece with the delete
// caption included.
struct StateCase {
    const char* what;
    BrowserState state;
    BrowserCommands expected;
};

// The four flags are passed on by position and have one type, so two swapped arguments still
// compile and only show up as failing rows.
SelectionFacts Facts(bool legacy, bool seed, bool seedOrGenerated, bool sourced) {
    return {legacy, seed, seedOrGenerated, sourced};
}
const SelectionFacts kProgram = Facts(true, true, true, true);  // a registered source
// Sets seedOrGenerated without seed, which tells the two flags apart: with it Delete and
// Invalidate stay on, while Reload, Export, Copy, Include and Exclude are off.
const SelectionFacts kGeneratedOnly = Facts(false, false, true, false);

// The base state of the rows. It fills in the node, scope, children, facts and count, and leaves
// the other members at BrowserState's own defaults, which a row then changes through With or a
// small lambda. The count defaults to one, so rows with nothing current have to pass 0 themselves.
BrowserState Tree(CurrentNode node, bool projectScope, bool hasChildren, SelectionFacts facts, int selected = 1) {
    BrowserState state;
    state.current = node;
    state.projectScope = projectScope;
    state.hasChildren = hasChildren;
    state.facts = facts;
    state.selectedCount = selected;
    return state;
}
// Works on its own copy, so a state shared by several rows stays as it was. The change is a plain
// function pointer, which a lambda converts to only when it captures nothing.
BrowserState With(BrowserState state, void (*change)(BrowserState&)) {
    change(state);
    return state;
}

// reload, delete, invalidate, export, select all, select by state, delete caption
BrowserCommands Expect(bool reload, bool remove, bool invalidate, bool exportSources, bool selectAll, bool byState,
                       int caption = 575) {
    // The caption follows the node rather than the scope alone: the rows want 574 for type nodes
    // and for the workspace root, and 575 for the project root and for objects, even for a program
    // listed in the workspace. Rows that leave it out therefore check for 575.
    return {reload, remove, invalidate, exportSources, selectAll, byState, caption};
}

TEST(CommandStatesTest, FollowTheCurrentNodeAndTheSelectedTypes) {
    // Neighbouring rows differ in one fact, to show what that fact decides. Roots carry empty
    // facts and still get Reload and Export, so having children decides there. A sourceless object
    // loses Delete and Export; componentType brings Delete back, and with two objects selected the
    // flag no longer counts. A hidden browser takes away just the two select commands, and a list
    // without anything verifiable just the selection by state.
    const StateCase cases[] = {
        {"tree, nothing current", Tree(CurrentNode::None, true, false, {}, 0), Expect(false, false, false, false, false, false)},
        {"project root with children", Tree(CurrentNode::Root, true, true, {}), Expect(true, true, true, true, true, true, 575)},
        {"empty project root: delete stays", Tree(CurrentNode::Root, true, false, {}),
         Expect(false, true, true, false, false, false, 575)},
        {"empty workspace root", Tree(CurrentNode::Root, false, false, {}), Expect(false, false, true, false, false, false, 574)},
        {"workspace root with children", Tree(CurrentNode::Root, false, true, {}), Expect(true, true, true, true, true, true, 574)},
        {"type node of sources", With(Tree(CurrentNode::Type, true, true, kProgram), [](BrowserState& s) { s.typeExportable = true; }),
         Expect(true, true, true, true, true, true, 574)},
        {"type node without export", Tree(CurrentNode::Type, true, true, kProgram), Expect(true, true, true, false, true, true, 574)},
        {"generated objects", Tree(CurrentNode::Object, true, false, kGeneratedOnly), Expect(false, true, true, false, true, true)},
        {"a registered program", Tree(CurrentNode::Object, true, false, kProgram), Expect(true, true, true, true, true, true)},
        {"an object without its source",
         With(Tree(CurrentNode::Object, true, false, kProgram), [](BrowserState& s) { s.sourceless = true; }),
         Expect(true, false, true, false, true, true)},
        {"a component without its source",
         With(Tree(CurrentNode::Object, true, false, kProgram), [](BrowserState& s) { s.sourceless = s.componentType = true; }),
         Expect(true, true, true, false, true, true)},
        {"several objects, one sourceless flag ignored",
         With(Tree(CurrentNode::Object, true, false, kProgram, 2), [](BrowserState& s) { s.sourceless = true; }),
         Expect(true, true, true, true, true, true)},
        {"a relation node", Tree(CurrentNode::Other, true, true, kProgram), Expect(true, false, true, true, true, true)},
        {"browser hidden", With(Tree(CurrentNode::Object, true, false, kProgram), [](BrowserState& s) { s.browserVisible = false; }),
         Expect(true, true, true, true, false, false)},
        {"list, nothing focused",
         With(Tree(CurrentNode::None, true, false, {}, 0), [](BrowserState& s) { s.tree = false; }),
         Expect(false, false, false, false, true, true)},
        {"list of nothing verifiable",
         With(Tree(CurrentNode::Object, false, false, kGeneratedOnly), [](BrowserState& s) { s.tree = false; s.verifiableListed = false; }),
         Expect(false, true, true, false, true, false)},
        {"list, a program", With(Tree(CurrentNode::Object, false, false, kProgram), [](BrowserState& s) { s.tree = false; }),
         Expect(true, true, true, true, true, true)},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names every failing row by its
    // label.
    for (const StateCase& c : cases) EXPECT_EQ(CommandsFor(c.state), c.expected) << c.what;
}

// Include into Project and Exclude from Project take seed objects; Exclude
// needs a project as the scope; a node no object command works on, and one
// object that never got its source, offer neither.
TEST(CommandStatesTest, MembershipFollowsTheSeedTypesAndTheScope) {
    // No flag set at all, where kGeneratedOnly still has seedOrGenerated. Both must end at neither
    // command, so being generated does not make an object a candidate for membership.
    const SelectionFacts analysisMade = Facts(false, false, false, false);
    // The expected pair is Include, then Exclude. The same program gets {true, false} in the
    // workspace and {true, true} in a project's list, so the scope touches Exclude alone. A root
    // goes by its children and not by its empty facts, and a relation node gets neither although
    // its facts are those of a program.
    const std::tuple<const char*, BrowserState, MembershipCommands> cases[] = {
        {"nothing current", Tree(CurrentNode::None, true, false, {}, 0), {false, false}},
        {"project root with children", Tree(CurrentNode::Root, true, true, {}), {true, true}},
        {"workspace root with children", Tree(CurrentNode::Root, false, true, {}), {true, false}},
        {"empty root", Tree(CurrentNode::Root, true, false, {}), {false, false}},
        {"type node of sources", Tree(CurrentNode::Type, true, true, kProgram), {true, true}},
        {"a program in the workspace", Tree(CurrentNode::Object, false, false, kProgram), {true, false}},
        {"an object no seed type has", Tree(CurrentNode::Object, true, false, analysisMade), {false, false}},
        {"generated objects", Tree(CurrentNode::Object, true, false, kGeneratedOnly), {false, false}},
        {"an object without its source",
         With(Tree(CurrentNode::Object, true, false, kProgram), [](BrowserState& s) { s.sourceless = true; }), {false, false}},
        {"a relation node", Tree(CurrentNode::Other, true, true, kProgram), {false, false}},
        {"list, a program", With(Tree(CurrentNode::Object, true, false, kProgram), [](BrowserState& s) { s.tree = false; }),
         {true, true}},
    };
    for (const auto& [what, state, expected] : cases) EXPECT_EQ(MembershipFor(state), expected) << what;
}

// Copy takes seed objects; Paste a list on the clipboard. The tree offers
// neither without a current node or while it is hidden; the list pastes with
// nothing focused.
TEST(CommandStatesTest, CopyAndPasteFollowTheSeedTypesAndTheClipboard) {
    // Both helpers take the state by value and return the changed copy, so they can be nested:
    // hidden(list(...)) gives a list whose browser is not shown.
    const auto list = [](BrowserState s) { s.tree = false; return s; };
    const auto hidden = [](BrowserState s) { s.browserVisible = false; return s; };
    // The expected pair is Copy, then Paste; the boolean before it says whether the clipboard
    // holds a list. Generated objects can't be copied but don't stop a paste. The last row against
    // the hidden tree shows that visibility counts for the tree alone: the same program gives
    // {true, true} in a hidden list and {false, false} in a hidden tree.
    const std::tuple<const char*, BrowserState, bool, ClipboardCommands> cases[] = {
        {"tree, nothing current", Tree(CurrentNode::None, true, false, {}, 0), true, {false, false}},
        {"a program, a list to paste", Tree(CurrentNode::Object, true, false, kProgram), true, {true, true}},
        {"a program, nothing to paste", Tree(CurrentNode::Object, true, false, kProgram), false, {true, false}},
        {"generated objects", Tree(CurrentNode::Object, true, false, kGeneratedOnly), true, {false, true}},
        {"the tree hidden", hidden(Tree(CurrentNode::Object, true, false, kProgram)), true, {false, false}},
        {"list, nothing focused", list(Tree(CurrentNode::None, true, false, {}, 0)), true, {false, true}},
        {"list, hidden, a program", hidden(list(Tree(CurrentNode::Object, true, false, kProgram))), true, {true, true}},
    };
    for (const auto& [what, state, clipboardHasList, expected] : cases)
        EXPECT_EQ(ClipboardCommandsFor(state, clipboardHasList), expected) << what;
}

// Expand Subtree for one node with children or several nodes, Save Subtree
// for one expanded node; the list saves and never expands.
TEST(CommandStatesTest, SubtreeCommandsFollowTheNodesSelected) {
    const auto expanded = [](BrowserState s) { s.expanded = true; return s; };
    // The expected pair is Expand, then Save. A single leaf gives {false, false}, but three
    // selected nodes without children give {true, false}: whether there are children is asked for
    // a single node, not for several. The same three in the list give {false, true}.
    const std::tuple<const char*, BrowserState, SubtreeCommands> cases[] = {
        {"nothing selected", Tree(CurrentNode::None, true, false, {}, 0), {false, false}},
        {"a collapsed node with children", Tree(CurrentNode::Type, true, true, kProgram), {true, false}},
        {"an expanded node", expanded(Tree(CurrentNode::Type, true, true, kProgram)), {true, true}},
        {"a leaf", Tree(CurrentNode::Object, true, false, kProgram), {false, false}},
        {"several nodes", Tree(CurrentNode::Object, true, false, kProgram, 3), {true, false}},
        {"the list", With(Tree(CurrentNode::Object, true, false, kProgram, 3), [](BrowserState& s) { s.tree = false; }),
         {false, true}},
    };
    for (const auto& [what, state, expected] : cases) EXPECT_EQ(SubtreeCommandsFor(state), expected) << what;
}

// Include into Project and Exclude from Project copy and empty the project
// on its own root; everywhere else they include and exclude.
TEST(CommandStatesTest, ProjectCaptionsFollowTheNodeAndTheScope) {
    // Both captions change together, and it takes a root node and the project scope at once: the
    // workspace root fails on the scope, the type node of a project on the node, and both get 569
    // and 571.
    const std::tuple<const char*, BrowserState, ProjectCaptions> cases[] = {
        {"project root", Tree(CurrentNode::Root, true, true, {}), {568, 570}},
        {"workspace root", Tree(CurrentNode::Root, false, true, {}), {569, 571}},
        {"object in a project", Tree(CurrentNode::Object, true, false, kProgram), {569, 571}},
        {"type node", Tree(CurrentNode::Type, true, true, kProgram), {569, 571}},
        {"list in a project", With(Tree(CurrentNode::Object, true, false, kProgram), [](BrowserState& s) { s.tree = false; }),
         {569, 571}},
    };
    for (const auto& [what, state, captions] : cases) EXPECT_EQ(CaptionsFor(state), captions) << what;
}

// Edit, View and Show Errors of one object follow its actions and whether
// its source and its ".errors" file are there; Quick Diagram needs a
// project and an object node; Properties the browser shown.
TEST(CommandStatesTest, OpenItemsFollowTheActionsAndTheFiles) {
    // The base facts: the three actions apply and the source is there, kept in a file. errorsExist
    // is left unset, so the first row expects Show Errors neither shown nor enabled although its
    // action applies.
    OpenFacts program;
    program.editApplies = program.viewApplies = program.errorsApplies = true;
    program.hasSource = program.sourceExists = program.fileSource = true;
    // Copies the base facts before changing them, so the rows don't affect one another and each
    // names just what differs from a program with its source.
    const auto facts = [&](void (*change)(OpenFacts&)) {
        OpenFacts changed = program;
        change(changed);
        return changed;
    };
    const BrowserState object = Tree(CurrentNode::Object, true, false, kProgram);
    const BrowserState listed = With(object, [](BrowserState& s) { s.tree = false; });
    using I = ItemState;
    // In an ItemState the first flag is shown and the second enabled: for a missing source file
    // the tree expects View as {true, false}, still there but off, and the list {false, false},
    // gone. The default item is Edit when that is enabled, else View, else none. So a missing
    // source that is not kept in a file, with Edit {true, false} and View {true, true}, prefers
    // View.
    struct Case {
        const char* what;
        BrowserState state;
        OpenFacts open;
        ItemState edit, view, errors;
        DefaultItem preferred;
    } const cases[] = {
        {"a program with its source", object, program, I{true, true}, I{true, true}, I{false, false}, DefaultItem::Edit},
        {"with its error file", object, facts([](OpenFacts& f) { f.errorsExist = true; }), I{true, true}, I{true, true},
         I{true, true}, DefaultItem::Edit},
        {"source file missing", object, facts([](OpenFacts& f) { f.sourceExists = false; }), I{true, false},
         I{true, false}, I{false, false}, DefaultItem::None},
        {"missing, not kept in a file: View stays", object,
         facts([](OpenFacts& f) { f.sourceExists = f.fileSource = false; }), I{true, false}, I{true, true}, I{false, false},
         DefaultItem::View},
        {"no source path", object, facts([](OpenFacts& f) { f.hasSource = f.sourceExists = false; }), I{true, false},
         I{true, false}, I{false, false}, DefaultItem::None},
        {"the list hides View of a missing file", listed, facts([](OpenFacts& f) { f.sourceExists = false; }),
         I{true, false}, I{false, false}, I{false, false}, DefaultItem::None},
        {"no action applies", object, OpenFacts{}, I{}, I{}, I{}, DefaultItem::None},
        {"errors only where Show Errors applies", object,
         facts([](OpenFacts& f) { f.errorsExist = true, f.errorsApplies = false; }), I{true, true}, I{true, true}, I{},
         DefaultItem::Edit},
        {"two objects: none of them", With(object, [](BrowserState& s) { s.selectedCount = 2; }), program, I{}, I{}, I{},
         DefaultItem::None},
        {"a type node: none", Tree(CurrentNode::Type, true, true, kProgram), program, I{}, I{}, I{}, DefaultItem::None},
    };
    for (const Case& c : cases) {
        // The count of type names and the offer of the diagram method stay fixed here; the second
        // table varies them.
        const OpenCommands commands = OpenCommandsFor(c.state, c.open, 2, true);
        EXPECT_EQ(commands.edit, c.edit) << c.what;
        EXPECT_EQ(commands.view, c.view) << c.what;
        EXPECT_EQ(commands.showErrors, c.errors) << c.what;
        // The default item is worked out from the commands just computed and not from the facts,
        // so it can't name an item that this row expects to be disabled.
        EXPECT_EQ(DefaultItemOf(commands), c.preferred) << c.what;
    }

    // Second table, for the commands that don't hang on the source: the file facts stay those of
    // the base program throughout, while the node, scope, visibility and offer change.
    struct Other {
        const char* what;
        BrowserState state;
        // The count goes with the scope: the rows give an object 2 in a project and 1 in the
        // workspace, a root 1, and nothing current 0.
        int typeNames;
        // offered is an input, the other three are expected. properties and propertiesItem part in
        // one row: with three objects selected the first stays on and the second goes off. The
        // diagram is expected on the project's root as well as on an object, and a hidden browser
        // takes away both Properties but leaves the diagram.
        bool offered, diagram, properties, propertiesItem;
    } const others[] = {
        {"an object of a project", object, 2, true, true, true, true},
        {"diagram method not offered", object, 2, false, false, true, true},
        {"whole workspace: no diagram", Tree(CurrentNode::Object, false, false, kProgram), 1, true, false, true, true},
        {"a relation node", Tree(CurrentNode::Other, true, false, kProgram), 2, true, false, false, false},
        {"the project's root", Tree(CurrentNode::Root, true, true, {}), 1, true, true, true, true},
        {"the workspace's root", Tree(CurrentNode::Root, false, true, {}), 1, true, false, false, false},
        {"several objects: the menu's item only", With(object, [](BrowserState& s) { s.selectedCount = 3; }), 2, true,
         true, true, false},
        {"browser hidden", With(object, [](BrowserState& s) { s.browserVisible = false; }), 2, true, true, false, false},
        {"nothing current", Tree(CurrentNode::None, true, false, {}, 0), 0, true, false, false, false},
    };
    for (const Other& c : others) {
        const OpenCommands commands = OpenCommandsFor(c.state, program, c.typeNames, c.offered);
        EXPECT_EQ(commands.quickDiagram, c.diagram) << c.what;
        EXPECT_EQ(commands.properties, c.properties) << c.what;
        EXPECT_EQ(commands.propertiesItem, c.propertiesItem) << c.what;
    }
}

// The list's searches: narrow the list, add to it, or replace it; names
// by wildcards in any letter case, each object once.
TEST(ListSearchTest, ModesNarrowAddOrReplace) {
    // Each object is given by its id, type and name. The searches return ids, and the order of
    // this list matters to the results below.
    const std::vector<ObjectRef> scope = {
        {"VAZ#1", "VAZ", "PAYROLL.pli"}, {"VAZ#2", "VAZ", "BILLING.pli"}, {"PLIINCLUDE#3", "PLIINCLUDE", "PAYREC.pli"}};
    // Holds one of the two objects that "pay*" matches and leaves out the other, VAZ#1, so the
    // three modes must give three different answers to the same criteria.
    const std::vector<std::string> listed = {"VAZ#2", "PLIINCLUDE#3"};
    // The criteria are a type and a name pattern, and an empty one sets no condition: this one
    // takes names of every type, the next one every name of a type.
    const ListCriteria pay{{}, QStringLiteral("pay*")};
    const ListCriteria programs{QStringLiteral("VAZ"), {}};
    using Ids = std::vector<std::string>;
    EXPECT_EQ(SearchList(ListSearchMode::Narrow, listed, scope, pay), Ids{"PLIINCLUDE#3"});
    // The listed ids keep their places and the new match is appended; PLIINCLUDE#3 matches too but
    // is not added a second time. The parentheses keep the macro from splitting the braced list at
    // its commas.
    EXPECT_EQ(SearchList(ListSearchMode::Add, listed, scope, pay), (Ids{"VAZ#2", "PLIINCLUDE#3", "VAZ#1"}));
    // The old list plays no part here: the result comes in the order of the scope, so VAZ#1 stands
    // first where Add put it last.
    EXPECT_EQ(SearchList(ListSearchMode::Replace, listed, scope, pay), (Ids{"VAZ#1", "PLIINCLUDE#3"}));
    EXPECT_EQ(SearchList(ListSearchMode::Replace, listed, scope, programs), (Ids{"VAZ#1", "VAZ#2"}));
    // Type and name must both fit. The question mark stands for the one letter B, and BILLING.pli
    // matches although the pattern ends in capitals.
    EXPECT_EQ(SearchList(ListSearchMode::Replace, listed, scope, {QStringLiteral("VAZ"), QStringLiteral("?ILLING.PLI")}),
              Ids{"VAZ#2"});
    EXPECT_EQ(SearchList(ListSearchMode::Narrow, listed, scope, {}), listed) << "no criteria keep everything";
}

// FactsOf turns type names into flags by looking them up in the model, and in project scope it
// leaves out the first name.
TEST(CommandStatesTest, FactsSkipTheProjectOnlyInProjectScope) {
    RepositoryModel model;
    std::string error;
    // Three types suffice: a composite one that sets no flag, a seed and legacy one with a source,
    // and a generated one. A failed parse ends the test, since the lookups after it would have no
    // types to find.
    ASSERT_TRUE(model.Parse("entity FOLDER COMPOSITE\nentity VAZ SEED LEGACY\n  source Source\n  attr Source text\n"
                            "entity REPORT GENERATED\n",
                            error))
        << error;
    // With the first name left out nothing remains, and an empty selection gives no flags.
    EXPECT_EQ(FactsOf(model, {"FOLDER"}, true), SelectionFacts{});
    // The first name is skipped by its place and not by its type: VAZ would set all four flags if
    // it were counted, as the next line shows when it comes second.
    EXPECT_EQ(FactsOf(model, {"VAZ"}, true), SelectionFacts{}) << "the first name stands for the project";
    EXPECT_EQ(FactsOf(model, {"FOLDER", "VAZ"}, true), Facts(true, true, true, true));
    // Outside a project the first name counts. One type having a flag is enough: REPORT is no
    // seed, yet the seed flag stays set because of VAZ.
    EXPECT_EQ(FactsOf(model, {"VAZ", "REPORT"}, false), Facts(true, true, true, true));
    // A name the model does not know adds nothing and does not spoil the flags of the others.
    EXPECT_EQ(FactsOf(model, {"REPORT", "UNKNOWN"}, false), kGeneratedOnly);
}

TEST(CommandStatesTest, MethodItemsFollowTheirActions) {
    // Sets just the id and the types, the two things the rows vary; the id also labels a failing
    // row.
    auto action = [](const char* id, std::vector<std::string> types) {
        MethodAction made;
        made.id = id;
        made.types = std::move(types);
        return made;
    };
    // The three kinds of action: one without types, one for a single type, and one that lists
    // FOLDER as well.
    const MethodAction anywhere = action("Query", {});
    const MethodAction programs = action("VerifyAll", {"VAZ"});
    const MethodAction workspaceWide = action("WebGen", {"FOLDER", "VAZ"});
    // The action is held by reference, so the rows share the three locals above, which outlive the
    // table.
    struct {
        const MethodAction& action;
        bool open;
        // The selected types. An action without types is enabled even with nothing open. The
        // others need an open workspace and one match among the selected types, so PLIINCLUDE with
        // VAZ is enough for VerifyAll. With an empty selection VerifyAll is off, while WebGen,
        // which lists FOLDER, is on.
        std::vector<std::string> types;
        bool enabled;
    } const cases[] = {
        {anywhere, false, {}, true},      {programs, false, {"VAZ"}, false}, {workspaceWide, false, {}, false},
        {programs, true, {}, false},      {workspaceWide, true, {}, true},   {programs, true, {"PLIINCLUDE", "VAZ"}, true},
        {programs, true, {"PLIINCLUDE"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MethodItemEnabled(c.action, c.open, c.types), c.enabled) << c.action.id << " open=" << c.open;
}

// A row of buttons: "-" a separator, a letter a visible button, "x" a hidden one.
TEST(CustomizeMenuTest, SeparatorsShowOnlyBetweenVisibleButtons) {
    // A separator needs a visible button before it, after the last separator shown, and another
    // one somewhere behind it. In "a-x-b" the first separator shows; the second has just the
    // hidden x since then and stays away, which gives "10". In "a-x" no visible button follows, so
    // "0".
    const std::pair<const char*, const char*> cases[] = {
        // row, which separators show (1) in order
        {"a-b", "1"},     {"-a-b-", "010"}, {"a--b", "10"},  {"a-x-b", "10"},
        {"x-x", "0"},     {"a-x", "0"},     {"--", "00"},    {"a-b-x-c", "110"},
    };
    for (const auto& [row, expected] : cases) {
        // Two lists of equal length, one entry for each character of the row. A separator is
        // entered as not visible, so it is the first list that tells it from a hidden button.
        std::vector<bool> separator, visible;
        for (const char* c = row; *c; ++c) {
            separator.push_back(*c == '-');
            visible.push_back(*c != 'x' && *c != '-');
        }
        const std::vector<bool> shown = SeparatorVisibility(separator, visible);
        std::string got;
        // Collects the answers at the separators' places and passes over those for buttons, so
        // "a-b-x-c" with its seven places comes out as the three digits "110". A result shorter
        // than the row would lack digits and fail the comparison.
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (separator[i]) got += shown[i] ? '1' : '0';
        EXPECT_EQ(got, expected) << row;
    }
}

}  // namespace
