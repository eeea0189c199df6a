#pragma once
// The default view (ProgID "ZvDefaultView.DefaultView"): an object whose
// source has no view of the workbench is handed to the desktop's program
// for its file type; a diagram file (".dgm.xml") opens in the diagram view.
// It never keeps its window: InitControl answers -1 in every case, so the
// tool window closes at once. Each failure is told in one message box.
#include "components/Protocols.h"
#include "components/ToolWindow.h"
#include "controls/defaultview/Export.h"

#include <QObject>
#include <QString>

namespace defaultview {

class ZVDEFAULTVIEW_API DefaultView : public QObject, public ToolControl {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvDefaultView.DefaultView";
    static constexpr const char* kDiagramProgId = "ZvDiagramView.DiagramViewControl";

    int InitControl(ToolWindow& process) override;
    int ExternalCommand(int, int, int, const QVariant&) override { return 0; }

    // The view's numbered texts with %1 filled.
    static QString Text(int id, const QString& value = {});

private:
    // Opens the object's source; false after a message.
    bool OpenSource(ToolWindow& process, const QString& objectId);
    bool OpenDiagram(ToolWindow& process, const QString& path);
};

}  // namespace defaultview
