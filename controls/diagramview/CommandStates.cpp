/*
 * Turns the state of a drawing into the enabled flag of each listed button and menu item. The
 * rules are data: CommandStates walks the table once and reads, for each row, the one flag of
 * DrawingState that the row points to. Nothing is kept between calls, so the same state gives the
 * same list.
 */
#include "controls/diagramview/CommandStates.h"

namespace diagramview {
namespace {

using Condition = bool DrawingState::*;

// One row: the command `name` on `target` is enabled exactly when the flag `condition` points to
// is true.
struct Rule {
    Condition condition;
    CommandTarget target;
    const char* name;
};

constexpr CommandTarget kButton = CommandTarget::ToolButton;
constexpr CommandTarget kMenu = CommandTarget::Menu;
constexpr CommandTarget kMain = CommandTarget::MainMenu;

// A command offered both as button and as menu item needs a row for each, with the same condition,
// or the two would disagree. The flags are not combined: a selection row does not look at
// notEmpty, so the caller has to fill in each flag correctly.
constexpr Rule kRules[] = {
    {&DrawingState::notEmpty, kButton, "ZvDiagramView.LocateDiagram"},
    {&DrawingState::notEmpty, kButton, "ZvDiagramView.AutoPlace"},
    {&DrawingState::notEmpty, kButton, "ZvDiagramView.Zoom"},
    {&DrawingState::notEmpty, kMain, "mnuFileSave"},
    {&DrawingState::notEmpty, kMain, "mnuFileSaveAs"},
    {&DrawingState::notEmpty, kMenu, "mnuLocate"},
    {&DrawingState::notEmpty, kMenu, "mnuAutoPlace"},
    {&DrawingState::notEmpty, kMenu, "mnuZoom"},
    {&DrawingState::notEmpty, kMenu, "mnuCopyToClipboard"},
    {&DrawingState::notEmpty, kMenu, "mnuClear"},
    {&DrawingState::notEmpty, kMenu, "mnuPopClear"},
    {&DrawingState::notEmpty, kMenu, "mnuSelectAll"},
    {&DrawingState::notEmpty, kMenu, "mnuDiagramEditor"},
    {&DrawingState::selection, kButton, "ZvDiagramView.Expand"},
    {&DrawingState::selection, kButton, "ZvDiagramView.Cut"},
    {&DrawingState::selection, kButton, "ZvDiagramView.Copy"},
    {&DrawingState::selection, kButton, "ZvDiagramView.Delete"},
    {&DrawingState::selection, kButton, "ZvDiagramView.Properties"},
    {&DrawingState::selection, kMenu, "mnuExpand"},
    {&DrawingState::selection, kMenu, "mnuCollapse"},
    {&DrawingState::selection, kMenu, "mnuCut"},
    {&DrawingState::selection, kMenu, "mnuCopy"},
    {&DrawingState::selection, kMenu, "mnuDelete"},
    {&DrawingState::selection, kMenu, "mnuSetRoot"},
    {&DrawingState::selection, kMenu, "mnuProperties"},
    {&DrawingState::selection, kMenu, "mnuUnselectAll"},
    {&DrawingState::clipboardList, kButton, "ZvDiagramView.Paste"},
    {&DrawingState::clipboardList, kMenu, "mnuPaste"},
    {&DrawingState::rebuildKeys, kButton, "ZvDiagramView.Refresh"},
    {&DrawingState::rebuildKeys, kMenu, "mnuReset"},
    {&DrawingState::edges, kButton, "ZvDiagramView.Report"},
    {&DrawingState::edges, kMenu, "mnuReport"},
};

}  // namespace

std::vector<CommandState> CommandStates(const DrawingState& state) {
    std::vector<CommandState> states;
    states.reserve(std::size(kRules));
    // With only notEmpty set, "mnuSelectAll" comes out enabled, "mnuCopy" and "mnuReport"
    // disabled. Disabled commands are listed too, so the receiver can switch them off. The names
    // point to string literals and outlive the list.
    for (const Rule& rule : kRules) states.push_back({rule.target, rule.name, state.*rule.condition});
    return states;
}

}  // namespace diagramview
