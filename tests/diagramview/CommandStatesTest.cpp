// Each condition of the drawing enables exactly its own buttons and menu
// items, and nothing else.
#include "controls/diagramview/CommandStates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using diagramview::CommandStates;
using diagramview::DrawingState;

namespace {

// Collecting into a set makes the order of the commands irrelevant and folds repeated names into
// one, which the size check in the last test relies on.
std::set<std::string> Enabled(const DrawingState& state) {
    std::set<std::string> names;
    for (const auto& command : CommandStates(state))
        if (command.enabled) names.insert(command.name);
    return names;
}

struct Case {
    // A pointer to member lets each row name the one flag that the loop switches on.
    bool DrawingState::*condition;
    std::set<std::string> enabled;
};

}  // namespace

TEST(CommandStatesTest, EachConditionEnablesItsOwnCommands) {
    const Case cases[] = {
        {&DrawingState::notEmpty,
         {"ZvDiagramView.LocateDiagram", "ZvDiagramView.AutoPlace", "ZvDiagramView.Zoom", "mnuFileSave", "mnuFileSaveAs",
          "mnuLocate", "mnuAutoPlace", "mnuZoom", "mnuCopyToClipboard", "mnuClear", "mnuPopClear", "mnuSelectAll",
          "mnuDiagramEditor"}},
        {&DrawingState::selection,
         {"ZvDiagramView.Expand", "ZvDiagramView.Cut", "ZvDiagramView.Copy", "ZvDiagramView.Delete",
          "ZvDiagramView.Properties", "mnuExpand", "mnuCollapse", "mnuCut", "mnuCopy", "mnuDelete", "mnuSetRoot",
          "mnuProperties", "mnuUnselectAll"}},
        {&DrawingState::clipboardList, {"ZvDiagramView.Paste", "mnuPaste"}},
        {&DrawingState::rebuildKeys, {"ZvDiagramView.Refresh", "mnuReset"}},
        {&DrawingState::edges, {"ZvDiagramView.Report", "mnuReport"}},
        {&DrawingState::projectRestriction, {}},
    };
    EXPECT_TRUE(Enabled({}).empty());
    for (const Case& c : cases) {
        // A fresh state for each row keeps the flag of one row from adding its commands to the
        // next.
        DrawingState state;
        state.*c.condition = true;
        EXPECT_EQ(Enabled(state), c.enabled);
    }
}

TEST(CommandStatesTest, EveryCommandIsSetOnEveryRun) {
    // A command left out of a run would keep a stale state.
    DrawingState all{true, true, true, true, true, true};
    EXPECT_EQ(CommandStates(all).size(), CommandStates({}).size());
    // The set is as large as the list only if every command is enabled and no name occurs twice.
    // The row for projectRestriction expects an empty set, so that flag adds nothing here.
    EXPECT_EQ(Enabled(all).size(), CommandStates(all).size());
}
