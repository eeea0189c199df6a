#include "DiagramDrive.h"

#include "components/Registry.h"
#include "components/ToolWindow.h"
#include "controls/diagramview/DVEngine.h"
#include "controls/diagramview/DiagramCanvas.h"
#include "controls/diagramview/DiagramViewControl.h"
#include "frontend/desk/MainWindow.h"

#include <QDir>

#include <cmath>

using diagramview::DiagramViewControl;

namespace {

DiagramViewControl* View(ToolWindow* active) {
    return active ? qobject_cast<DiagramViewControl*>(active->ControlObject()) : nullptr;
}

QString Whole(double value) { return QString::number(std::lround(value)); }

}  // namespace

void DumpDiagram(ToolWindow* active, const DrivePrint& print) {
    DiagramViewControl* view = View(active);
    if (!view) {
        print("! no active diagram view");
        return;
    }
    const auto& state = view->State();
    const auto& drawing = view->Drawing();
    print(QString("diagram \"%1\" scope \"%2\", %3 boxes, %4 edges%5")
              .arg(view->Caption(), state.currentScope)
              .arg(drawing.BoxCount())
              .arg(drawing.EdgeCount())
              .arg(state.modified ? ", modified" : ""));
    print("  roots: " + state.rootKeys.Keys().join(", "));
    for (const auto& box : drawing.Boxes()) {
        QString marks;
        if (box.borderWidth >= 3) marks += " root";
        if (box.selected) marks += " selected";
        print(QString("  box %1 \"%2\" at %3,%4%5").arg(box.key, box.text, Whole(box.left), Whole(box.top), marks));
    }
    for (const auto& edge : drawing.Edges())
        print(QString("  edge %1 -> %2 \"%3\"").arg(edge.from, edge.to, edge.Caption()));
}

bool BoxesCommand(ToolWindow* active, const QString& keys, const DrivePrint& print) {
    DiagramViewControl* view = View(active);
    if (!view) {
        print("! no active diagram view");
        return false;
    }
    QStringList list;
    for (const QString& key : keys.split(u';', Qt::SkipEmptyParts)) list << key.trimmed();
    view->Canvas().SelectKeys(list);
    if (!list.isEmpty()) view->Canvas().SetCurrentKey(list.front());
    return true;
}

bool ToolCommand(MainWindow& window, const QString& actionId, const DrivePrint& print) {
    if (!window.OpenToolWindow({}, actionId, {})) print("  (no window opened)");
    return true;
}

bool BatchCommand(MainWindow& window, const QStringList& args, const QString& work, const DrivePrint& print) {
    if (args.size() != 3) return false;
    std::unique_ptr<QObject> component = ComponentRegistry::Instance().Create(diagramview::DVEngine::kProgId);
    auto* engine = qobject_cast<diagramview::DVEngine*>(component.get());
    if (!engine) {
        print("! no batch component");
        return false;
    }
    QString message;
    const int code = engine->BatchDiagram(window.Front(), args[0], args[1], args[2], message);
    print(QString("batch %1 \"%2\"").arg(code).arg(message));
    const QDir root(work);
    for (const QString& file : engine->Files()) print("  " + root.relativeFilePath(file));
    return true;
}
