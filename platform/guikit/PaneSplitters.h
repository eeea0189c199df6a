#pragma once
// Splitter widgets for a PaneSplit layout, and the layout they show now.
#include "guikit/Export.h"
#include "guikit/PaneSplit.h"

#include <functional>

class QWidget;

// Nested QSplitters for `layout`; `pane` gives the widget of each pane.
// The parts keep their shares as the window grows or shrinks.
GUIKIT_API QWidget* BuildSplitters(const PaneSplit& layout, const std::function<QWidget*(const QString& name)>& pane);
// The layout of splitters BuildSplitters made; `name` names a pane's
// widget. A split whose part is hidden keeps the share it was built with.
GUIKIT_API PaneSplit ReadSplitters(QWidget* root, const std::function<QString(QWidget* pane)>& name);
