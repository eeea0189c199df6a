/*
 * Works the main window's menus and the query viewer's result grid for scenarios. Menus are walked
 * by caption without being shown, while the grid commands look up the table named grRes in a tool
 * window and read its model, click its header or select its rows. Two further commands go past the
 * widgets: one deletes an object directly in the repository, the other opens a query viewer and
 * calls its methods by name. Commands print the reason when they cannot find what they need and
 * then return false.
 */
#include "ViewerDrive.h"

#include "components/Registry.h"
#include "components/ToolWindow.h"
#include "frontend/desk/MainWindow.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

namespace {

// Reduces "&Delete\tDel" to "Delete", the form in which scenarios name items.
QString Bare(QString text) { return text.remove(u'&').section(u'\t', 0, 0); }

QAction* FindItem(const QList<QAction*>& actions, const QString& caption) {
    for (QAction* action : actions)
        if (action->isVisible() && !action->isSeparator() && Bare(action->text()) == caption) return action;
    return nullptr;
}

// The menu bar is searched by visible caption, the pop-ups after it by object name, since a pop-up
// menu has no caption on screen.
QMenu* TopMenu(MainWindow& window, ToolWindow* active, const QString& caption) {
    if (QAction* top = FindItem(window.menuBar()->actions(), caption); top && top->menu()) return top->menu();
    // The active tool window's own pop-ups first: every viewer has one of each name.
    if (QMenu* popup = active ? active->Widget()->findChild<QMenu*>(caption) : nullptr) return popup;
    return window.findChild<QMenu*>(caption);
}

// Null when there is no active tool window or it has no result grid; callers must test for both
// this and a missing model.
QTableView* Grid(ToolWindow* active) { return active ? active->Widget()->findChild<QTableView*>("grRes") : nullptr; }

}  // namespace

// Follows the path through the submenus. The first item without a submenu is triggered and ends
// the walk; if each step is a submenu, the last menu's items are printed instead.
bool MenuCommand(MainWindow& window, ToolWindow* active, const QString& path, const DrivePrint& print) {
    const QStringList parts = path.split(" > ");
    QMenu* menu = TopMenu(window, active, parts.front());
    if (!menu) {
        print("! no menu " + parts.front());
        return false;
    }
    // The menu never appears on screen, so the signal is sent by hand to let it bring its items
    // and their enabled state up to date before they are searched.
    emit menu->aboutToShow();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QAction* item = FindItem(menu->actions(), parts[i]);
        if (!item) {
            print("! no item " + parts[i] + " in " + parts.mid(0, i).join(" > "));
            return false;
        }
        if (!item->menu()) {
            // A disabled item is an outcome the scenario can expect, so it is printed and the
            // command still succeeds.
            if (!item->isEnabled()) {
                print("  (disabled)");
                return true;
            }
            item->trigger();
            return true;
        }
        // Every level is announced before the next round looks into it, for the same reason as the
        // top one.
        menu = item->menu();
        emit menu->aboutToShow();
    }
    QStringList items;
    for (QAction* item : menu->actions()) {
        if (!item->isVisible()) continue;
        if (item->isSeparator()) items << "-";
        else items << Bare(item->text()) + (item->isEnabled() ? "" : " (off)") + (item->menu() ? " >" : "");
    }
    print("menu " + path + ": " + items.join(" | "));
    return true;
}

namespace {

// Prints the captions and then one line a row, such as "  * 3 | A | B" for a selected third row.
// The grid must have a model; the caller checks this.
void DumpOneGrid(QTableView& grid, const QString& title, const DrivePrint& print) {
    QAbstractItemModel& model = *grid.model();
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column) {
        // Hidden columns are left out here and in the rows below, so that cells and captions stay
        // in step.
        if (grid.isColumnHidden(column)) continue;
        const QString caption = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The header's picture key: "Sort.Down" after an ascending sort, "Sort.Up" after a descending one.
        const QString mark = model.headerData(column, Qt::Horizontal, Qt::UserRole).toString();
        headers << caption + (mark == "Sort.None" || mark.isEmpty() ? QString() : " [" + mark + "]");
    }
    print(title + ": " + headers.join(" | "));
    const QItemSelectionModel* selection = grid.selectionModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        bool selected = false;
        for (int column = 0; column < model.columnCount(); ++column) {
            if (grid.isColumnHidden(column)) continue;
            cells << model.index(row, column).data().toString();
            // One selected visible cell is enough to mark the row.
            selected = selected || selection->isSelected(model.index(row, column));
        }
        // All three values go into a single arg call: chained calls would also replace a "%1" that
        // happens to stand in a cell's text.
        print(QString("  %1%2 | %3")
                  .arg(selected ? "* " : "", model.headerData(row, Qt::Vertical, Qt::DisplayRole).toString().trimmed(),
                       cells.join(" | ")));
    }
}

}  // namespace

void DumpGrids(const QList<ToolWindow*>& windows, ToolWindow* active, const DrivePrint& print) {
    // Windows without a result grid are passed over in silence; the closing line appears only if
    // none had one.
    bool any = false;
    for (ToolWindow* window : windows) {
        QTableView* grid = Grid(window);
        if (!grid || !grid->model()) continue;
        any = true;
        DumpOneGrid(*grid, QString("grid%1 %2").arg(window == active ? " *" : "", window->Caption()), print);
    }
    if (!any) print("grid: (none)");
}

// Sorts as a user would, by a double click on the header of the visible column with exactly this
// caption.
bool HeaderCommand(ToolWindow* active, const QString& caption, const DrivePrint& print) {
    QTableView* grid = Grid(active);
    if (!grid || !grid->model()) return print("! no grid"), false;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (grid->isColumnHidden(column) ||
            grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() != caption)
            continue;
        QHeaderView* header = grid->horizontalHeader();
        // The position is in viewport coordinates and so allows for scrolling: a section at 100
        // that is 60 wide is hit at 130. The middle keeps clear of the edges, where a header
        // resizes its columns.
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, centre);  // the button goes up again
        return true;
    }
    print("! no column " + caption);
    return false;
}

bool RowsCommand(ToolWindow* active, int first, int last, const DrivePrint& print) {
    QTableView* grid = Grid(active);
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    // Rows count from 1 and both ends are included. An empty model refuses every range, since last
    // is at least 1 and the row count is 0.
    if (!model || first < 1 || last < first || last > model->rowCount()) return print("! no such rows"), false;
    grid->setFocus();
    // Moves the cursor without touching the selection, so that the select call below makes the
    // only change to it. Rows 2 to 4 become model rows 1 to 3, over all columns.
    grid->selectionModel()->setCurrentIndex(model->index(first - 1, 0), QItemSelectionModel::NoUpdate);
    grid->selectionModel()->select(QItemSelection(model->index(first - 1, 0),
                                                  model->index(last - 1, model->columnCount() - 1)),
                                   QItemSelectionModel::ClearAndSelect);
    return true;
}

// Deletes through the repository itself, with no menu or confirmation on the way here. The object
// is looked up by type and name, but deleted by its id.
bool DeleteCommand(MainWindow& window, const QString& type, const QString& name, const DrivePrint& print) {
    ObjectModel* repository = window.Front().Repository();
    // Without a repository the lookup yields nullopt, so that case ends in the same message as an
    // unknown object.
    const auto object = repository ? repository->FindObject(type.toStdString(), name.toStdString()) : std::nullopt;
    if (!object) return print("! no object " + type + " " + name), false;
    repository->DeleteObjects({object->id});
    return true;
}

bool ViewerCommand(MainWindow& window, const QString& queryXml, const DrivePrint& print) {
    ToolWindow* tool = window.OpenToolWindow(QString(), QStringLiteral("QueryRep"), QString());
    if (!tool || !tool->ControlObject()) return print("! no query viewer opened"), false;
    QString error;
    QVariant accepted;
    // Two things can fail: the call itself, which leaves its reason in the error text, and the
    // viewer's answer, which must convert to true.
    if (!InvokeByName(tool->ControlObject(), QStringLiteral("SetRXP"), {queryXml}, &accepted, error) ||
        !accepted.toBool())
        return print("! the viewer refused the query " + error), false;
    // The query is run only once it has been accepted; the outcome of this call is not examined.
    InvokeByName(tool->ControlObject(), QStringLiteral("RefreshQuery"), {}, nullptr, error);
    // Later commands on the grid work on the active tool window, so the viewer is brought forward
    // last.
    tool->Activate();
    return true;
}
