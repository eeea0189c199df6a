/*
 * Drives the diagram view from scenario commands: dumps its drawing, clicks toolbar buttons, drops
 * the browser's selection, right-clicks boxes and runs the batch engine. Most commands first
 * resolve the active tool window to its diagram view and stop with a "!" line when there is none;
 * the tool and batch commands work without one. Input is sent as Qt events to the real widgets, so
 * the view's own handlers run. The recording editor takes the place of the registered diagram
 * editor and prints what it is given.
 */
#include "DiagramDrive.h"

#include "components/Registry.h"
#include "components/ToolWindow.h"
#include "controls/diagramview/DVEngine.h"
#include "controls/diagramview/DiagramCanvas.h"
#include "controls/diagramview/DiagramEditor.h"
#include "controls/diagramview/DiagramViewControl.h"
#include "frontend/desk/MainWindow.h"
#include "guikit/ObjectList.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

using diagramview::DiagramViewControl;

namespace {

DiagramViewControl* View(ToolWindow* active) {
    return active ? qobject_cast<DiagramViewControl*>(active->ControlObject()) : nullptr;
}

// Rounds to the nearest whole number, halves away from zero (12.5 gives 13), so the dump carries
// no fractions of coordinates.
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
        // Roots are told by their drawn border, 3 or wider, and not by the key list printed above,
        // so the dump shows how the box really looks.
        if (box.borderWidth >= 3) marks += " root";
        if (box.selected) marks += " selected";
        print(QString("  box %1 \"%2\" at %3,%4%5").arg(box.key, box.text, Whole(box.left), Whole(box.top), marks));
    }
    for (const auto& edge : drawing.Edges())
        print(QString("  edge %1 -> %2 \"%3\"").arg(edge.from, edge.to, edge.Caption()));
}

namespace {

bool ClickDiagramButton(DiagramViewControl& view, const QString& key, const DrivePrint& print) {
    // The key is the action's object name, looked up among the toolbar's direct children; the
    // button is the widget the toolbar made for that action.
    QAction* action = view.DiagramToolBar()->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
    auto* button = action ? qobject_cast<QToolButton*>(view.DiagramToolBar()->widgetForAction(action)) : nullptr;
    if (!button) {
        print("! no button " + key + " on the drawing");
        return false;
    }
    print(QString("  button %1 \"%2\"%3").arg(key, button->toolTip(), button->isEnabled() ? "" : " (disabled)"));
    // A disabled button is clicked as well and the command still succeeds; the line printed before
    // tells the two cases apart.
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// The drag the browser starts carries its selected objects as an object list.
void DropSelection(MainWindow& window, DiagramViewControl& view, const DrivePrint& print) {
    // Both events hold only a bare pointer to this data, so it must live until the drop has been
    // delivered.
    std::unique_ptr<QMimeData> data(ObjectListMimeData(MakeObjectList({}, window.WorkspaceSelection())));
    QWidget* target = view.Canvas().viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    print(QString("  drop %1").arg(enter.isAccepted() ? "offered" : "refused"));
    // As in a real drag, a target that refuses the enter event gets no drop.
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

// A right click on a box's centre, or on the ground right of the drawing.
QString MenuItems(const QMenu& menu) {
    QStringList items;
    for (QAction* item : menu.actions()) {
        if (!item->isVisible()) continue;
        // Mnemonic marks are removed and states appended: a disabled "&Open" with a submenu reads
        // "Open (off) >".
        if (item->isSeparator()) items << "-";
        else items << QString(item->text()).remove(u'&') + (item->isEnabled() ? "" : " (off)") + (item->menu() ? " >" : "");
    }
    return items.join(" | ");
}

// Follows `choice` (captions) from the open pop-up: prints each submenu on
// the way, then chooses the last item when it is on.
void ChooseFromPopup(QMenu& popup, const QStringList& choice, const DrivePrint& print) {
    QMenu* menu = &popup;
    for (const QString& caption : choice) {
        QAction* found = nullptr;
        // Compares captions without "&", as the listing prints them. The loop runs to the end, so
        // of several visible items with one caption the last is taken.
        for (QAction* item : menu->actions())
            if (item->isVisible() && QString(item->text()).remove(u'&') == caption) found = item;
        if (!found) {
            print("! no item " + caption);
            return;
        }
        if (found->menu()) {
            menu = found->menu();
            // The submenu is not put on screen, so the signal is emitted by hand to let handlers
            // that fill or update the menu run before it is listed.
            emit menu->aboutToShow();
            print("  " + caption + ": " + MenuItems(*menu));
        } else if (!found->isEnabled()) {
            print("  (disabled)");
        } else {
            // Hidden before the trigger, as a menu closes on a real choice before its action runs.
            popup.hide();
            found->trigger();
        }
    }
}

void RightClick(DiagramViewControl& view, const QString& key, const QStringList& choice, const DrivePrint& print) {
    diagramview::DiagramCanvas& canvas = view.Canvas();
    QPoint at;
    if (key.isEmpty()) {
        const QRectF drawing = canvas.DrawingRect();
        // With no key the click goes 10 units right of the drawing's right edge and 5 below its
        // top, in scene coordinates that are then mapped to the viewport.
        at = canvas.mapFromScene(QPointF(drawing.right() + 10, drawing.top() + 5));
    } else if (const diagram::Box* box = view.Drawing().FindBox(key)) {
        // The centre in scene coordinates: a box at left 100 with width 60 is clicked at x 130.
        at = canvas.mapFromScene(QPointF(box->left + box->width / 2, box->top + box->height / 2));
    } else {
        print("! no box " + key);
        return;
    }
    // The button, then the platform's context-menu request that follows it.
    QTest::mousePress(canvas.viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(canvas.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas.viewport()->mapToGlobal(at));
    QApplication::sendEvent(canvas.viewport(), &event);
    // Reached only once the event's handler has returned, so the view has to open its menu without
    // blocking for the choice to be made here.
    QMenu* popup = view.PopupMenu();
    print(QString("  pop-up %1 %2").arg(popup->objectName(), popup->isVisible() ? "shown" : "not shown"));
    ChooseFromPopup(*popup, choice, print);
    // Closes the pop-up also when no choice was given or an item was not found, so it does not
    // stay open into the next command.
    popup->hide();
}

// A diagram editor that prints what the view hands it.
class RecordingEditor : public QObject, public diagramview::DiagramEditorLauncher {
public:
    // Static because the registry's factory creates the editor without arguments; both must be set
    // before an instance is used.
    static inline DrivePrint print;
    static inline QString workspace;
    bool OpenInEditor(const diagram::Diagram& drawing, const QString& path, QString&) override {
        print(QString("  diagram editor: %1 boxes, %2 edges, file %3")
                  .arg(drawing.BoxCount())
                  .arg(drawing.EdgeCount())
                  .arg(QDir(workspace).relativeFilePath(path)));
        return true;
    }
};

void InstallRecordingEditor(MainWindow& window, const DrivePrint& print) {
    RecordingEditor::print = print;
    RecordingEditor::workspace = QString::fromStdString(window.Front().GetZivoName(FrontEnd::kWorkspaceFolder));
    // From here on, creating a component under this id gives a recorder; nothing here restores an
    // earlier registration.
    ComponentRegistry::Instance().Register(QLatin1String(diagramview::kDiagramEditorProgId),
                                           [] { return std::unique_ptr<QObject>(new RecordingEditor); });
}

}  // namespace

bool DiagramCommand(MainWindow& window, ToolWindow* active, const QStringList& args, const DrivePrint& print) {
    // The dump reports a missing view itself and still counts as carried out, unlike the commands
    // below.
    if (args.isEmpty()) return DumpDiagram(active, print), true;
    DiagramViewControl* view = View(active);
    if (!view) {
        print("! no active diagram view");
        return false;
    }
    const QString& what = args.front();
    if (what == "button" && args.size() == 2) return ClickDiagramButton(*view, args[1], print);
    if (what == "editor" && args.size() == 1) return InstallRecordingEditor(window, print), true;
    if (what == "drop" && args.size() == 1) return DropSelection(window, *view, print), true;
    // The second argument is the box key and the rest are menu captions to follow in order.
    // Without a key, value(1) is empty and the click goes beside the drawing.
    if (what == "rightclick") return RightClick(*view, args.value(1), args.mid(2), print), true;
    if (what == "update-scope" && args.size() == 1) {
        const bool updated = view->UpdateScope();
        print(QString("  update scope: %1").arg(updated ? "done" : "no scope file"));
        return true;
    }
    return false;
}

bool BoxesCommand(ToolWindow* active, const QString& keys, const DrivePrint& print) {
    DiagramViewControl* view = View(active);
    if (!view) {
        print("! no active diagram view");
        return false;
    }
    QStringList list;
    // Empty parts are dropped and spaces trimmed: "A; B;;C" selects A, B and C.
    for (const QString& key : keys.split(u';', Qt::SkipEmptyParts)) list << key.trimmed();
    view->Canvas().SelectKeys(list);
    // The first key named becomes the current one; with no keys the current box is left as it is.
    if (!list.isEmpty()) view->Canvas().SetCurrentKey(list.front());
    return true;
}

bool ToolCommand(MainWindow& window, const QString& actionId, const DrivePrint& print) {
    // A tool that opens no window is only noted in the output, and the command succeeds either
    // way.
    if (!window.OpenToolWindow({}, actionId, {})) print("  (no window opened)");
    return true;
}

bool BatchCommand(MainWindow& window, const QStringList& args, const QString& work, const DrivePrint& print) {
    if (args.size() != 3) return false;
    std::unique_ptr<QObject> component = ComponentRegistry::Instance().Create(diagramview::DVEngine::kProgId);
    // The engine pointer is borrowed from the component, which must stay in scope until the file
    // list has been printed.
    auto* engine = qobject_cast<diagramview::DVEngine*>(component.get());
    if (!engine) {
        print("! no batch component");
        return false;
    }
    QString message;
    const int code = engine->BatchDiagram(window.Front(), args[0], args[1], args[2], message);
    // The engine's code and message are output to compare, not a verdict: the command returns true
    // whatever the code.
    print(QString("batch %1 \"%2\"").arg(code).arg(message));
    const QDir root(work);
    for (const QString& file : engine->Files()) print("  " + root.relativeFilePath(file));
    return true;
}
