#pragma once
// Automatic placement through Graphviz's dot, ranks left to right: every box
// gets a place, boxes do not overlap, and on a graph without cycles every
// edge runs from left to right. The layout plugin is linked in, so placement
// works on a machine where Graphviz's plugin configuration was never made.
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/Export.h"

#include <QString>

namespace diagram {

// Boxes without a size get one from their text first (SizeBoxForText).
// Sets the drawing's extent. False with `error` when the layout failed (the
// boxes then keep their places).
ZVDIAGRAMCORE_API bool AutoPlace(Diagram& diagram, QString& error);

// Lays out a two-box graph: false with the reason when the layout engine
// cannot run here.
ZVDIAGRAMCORE_API bool LayoutEngineWorks(QString& error);

}  // namespace diagram
