#pragma once
// Which of the diagram view's buttons and menu items are enabled, checked or
// pressed for a state of the drawing: one table, applied by the view every
// second and after every change of the drawing.
#include "controls/diagramview/Export.h"

#include <QString>

#include <vector>

namespace diagramview {

// What the rules look at.
struct DrawingState {
    bool notEmpty = false;        // the drawing holds a box
    bool selection = false;       // at least one box is selected
    bool clipboardList = false;   // the clipboard offers an object list
    bool rebuildKeys = false;     // the view has had a root
    bool edges = false;           // the drawing holds an edge
    bool projectRestriction = false;
};

enum class CommandTarget { ToolButton, Menu, MainMenu };

struct CommandState {
    CommandTarget target;
    const char* name;   // the button's key or the menu item's object name
    bool enabled;
};

// Every enabled state the rules set, in table order.
ZVDIAGRAMVIEW_API std::vector<CommandState> CommandStates(const DrawingState& state);

}  // namespace diagramview
