// The states of the commands on the browsers' selection, and of the method
// items, from plain facts.
#include "frontend/desk/CommandStates.h"
#include "frontend/desk/CustomizeMenu.h"
#include "methods/Methods.h"
#include "repository/Model.h"

#include <gtest/gtest.h>

namespace {

struct StateCase {
    const char* what;
    BrowserState state;
    BrowserCommands expected;
};

SelectionFacts Facts(bool legacy, bool seed, bool seedOrGenerated, bool sourced) {
    return {legacy, seed, seedOrGenerated, sourced};
}
const SelectionFacts kProgram = Facts(true, true, true, true);  // a registered source
const SelectionFacts kGeneratedOnly = Facts(false, false, true, false);

BrowserState Tree(CurrentNode node, bool projectScope, bool hasChildren, SelectionFacts facts, int selected = 1) {
    BrowserState state;
    state.current = node;
    state.projectScope = projectScope;
    state.hasChildren = hasChildren;
    state.facts = facts;
    state.selectedCount = selected;
    return state;
}
BrowserState With(BrowserState state, void (*change)(BrowserState&)) {
    change(state);
    return state;
}

// reload, delete, invalidate, export, select all, select by state, delete caption
BrowserCommands Expect(bool reload, bool remove, bool invalidate, bool exportSources, bool selectAll, bool byState,
                       int caption = 575) {
    return {reload, remove, invalidate, exportSources, selectAll, byState, caption};
}

TEST(CommandStatesTest, FollowTheCurrentNodeAndTheSelectedTypes) {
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
    for (const StateCase& c : cases) EXPECT_EQ(CommandsFor(c.state), c.expected) << c.what;
}

TEST(CommandStatesTest, FactsSkipTheProjectOnlyInProjectScope) {
    RepositoryModel model;
    std::string error;
    ASSERT_TRUE(model.Parse("entity FOLDER COMPOSITE\nentity VAZ SEED LEGACY\n  source Source\n  attr Source text\n"
                            "entity REPORT GENERATED\n",
                            error))
        << error;
    EXPECT_EQ(FactsOf(model, {"FOLDER"}, true), SelectionFacts{});
    EXPECT_EQ(FactsOf(model, {"VAZ"}, true), SelectionFacts{}) << "the first name stands for the project";
    EXPECT_EQ(FactsOf(model, {"FOLDER", "VAZ"}, true), Facts(true, true, true, true));
    EXPECT_EQ(FactsOf(model, {"VAZ", "REPORT"}, false), Facts(true, true, true, true));
    EXPECT_EQ(FactsOf(model, {"REPORT", "UNKNOWN"}, false), kGeneratedOnly);
}

TEST(CommandStatesTest, MethodItemsFollowTheirActions) {
    auto action = [](const char* id, std::vector<std::string> types) {
        MethodAction made;
        made.id = id;
        made.types = std::move(types);
        return made;
    };
    const MethodAction anywhere = action("Query", {});
    const MethodAction programs = action("VerifyAll", {"VAZ"});
    const MethodAction workspaceWide = action("WebGen", {"FOLDER", "VAZ"});
    struct {
        const MethodAction& action;
        bool open;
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
    const std::pair<const char*, const char*> cases[] = {
        // row, which separators show (1) in order
        {"a-b", "1"},     {"-a-b-", "010"}, {"a--b", "10"},  {"a-x-b", "10"},
        {"x-x", "0"},     {"a-x", "0"},     {"--", "00"},    {"a-b-x-c", "110"},
    };
    for (const auto& [row, expected] : cases) {
        std::vector<bool> separator, visible;
        for (const char* c = row; *c; ++c) {
            separator.push_back(*c == '-');
            visible.push_back(*c != 'x' && *c != '-');
        }
        const std::vector<bool> shown = SeparatorVisibility(separator, visible);
        std::string got;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (separator[i]) got += shown[i] ? '1' : '0';
        EXPECT_EQ(got, expected) << row;
    }
}

}  // namespace
