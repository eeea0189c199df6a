#pragma once
// The separate diagram editor that the diagram view hands a drawing to (its
// Edit menu's Diagram Editor and the drawing's "Edit" button). This system
// has no such editor of its own: one plugs in by registering a component
// that implements this protocol under kDiagramEditorProgId in the component
// registry. The view looks it up there each time and, when none is
// registered, says so in a message box.
#include "controls/diagramview/Export.h"

#include <QString>

namespace diagram {
class Diagram;
}

namespace diagramview {

inline constexpr char kDiagramEditorProgId[] = "ZvDiagramView.DiagramEditorLauncher";

class ZVDIAGRAMVIEW_API DiagramEditorLauncher {
public:
    virtual ~DiagramEditorLauncher() = default;
    // Opens `drawing` in the editor, to be kept in the diagram file `path`
    // (the current project's "diagram.dgm.xml"); false with `error` when the
    // editor could not take it. The drawing belongs to the view: an editor
    // that keeps it copies it.
    virtual bool OpenInEditor(const diagram::Diagram& drawing, const QString& path, QString& error) = 0;
};

}  // namespace diagramview
