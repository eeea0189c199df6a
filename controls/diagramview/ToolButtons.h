#pragma once
// The diagram view's entries of the main window's Tool band, in the order
// they go in front of the main window's own last three buttons, the buttons
// of the drawing's own toolbar, and their pictures.
#include "controls/diagramview/Export.h"

#include <QIcon>
#include <QString>

#include <span>

namespace diagramview {

enum class ButtonStyle { Plain, Check, Separator, DropDown };

struct DropDownEntry {
    const char* key;
    int text;  // string number
};

struct ToolButton {
    const char* key;  // null for a separator
    ButtonStyle style;
    int tooltip;      // string number, 0 for none
    std::span<const DropDownEntry> entries;
};

ZVDIAGRAMVIEW_API std::span<const ToolButton> ToolButtons();

// The drawing's own toolbar, in its order: "Print", "Save", "Copy",
// "Search" and "Edit" with their tips; each key is also its picture's.
struct DiagramButton {
    const char* key;
    int tooltip;  // string number
};
ZVDIAGRAMVIEW_API std::span<const DiagramButton> DiagramButtons();
ZVDIAGRAMVIEW_API QIcon ButtonImage(const QString& key);

}  // namespace diagramview
