// The query viewer's selection, its query menus and its object commands.
#include "controls/queryviewer/ObjectList.h"

#include "controls/queryviewer/PageModel.h"
#include "controls/queryviewer/QueryInstance.h"
#include "dialogs/DialogService.h"
#include "repository/QueryApplicability.h"
#include "guikit/MenuText.h"
#include "guikit/ObjectList.h"
#include "methods/Methods.h"
#include "workspace/FrontEnd.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include <algorithm>
#include <limits>
#include <unordered_set>

using queryviewer::SortMark;

namespace {

// Name of the dynamic property that holds a query menu item's index in querySet_, counted from 0.
constexpr char kQueryNumber[] = "ZvQueryNumber";

// Adds `text` unless it is there already (any case).
void AddOnce(QStringList& list, std::unordered_set<QString>& seen, const QString& text) {
    // insert() reports false when the case-folded text is known already, so the list keeps the
    // first spelling met and the order of arrival: "Abc#7" followed by "ABC#7" leaves just
    // "Abc#7".
    if (seen.insert(text.toCaseFolded()).second) list << text;
}

// Leaves the menu with one disabled entry, which shows that no query applies. It must stay the
// first action: RebuildQueryMenus hides it through actions().front() once a real query is added.
void ResetQueryMenu(QMenu& menu) {
    menu.clear();
    QAction* none = menu.addAction(ObjectList::Text(menu.objectName() == "mnuEditQueryRep" ? 109 : 131));
    none->setObjectName(menu.objectName() == "mnuEditQueryRep" ? "mnuEditQuery0" : "mnuPopUpQuery0");
    none->setEnabled(false);
}

}  // namespace

// Gives the rectangle that encloses all the selected ranges, not the ranges themselves. With cells
// of rows 0-1 in column 0 and rows 4-5 in column 2 selected, the result is rows 0-5 and columns
// 0-2, so the cells between them count as selected too. On false the four outputs are left as they
// were.
bool ObjectList::SelectedRange(int& top, int& bottom, int& left, int& right) const {
    const QItemSelection selection = grRes_->selectionModel()->selection();
    if (selection.isEmpty()) return false;
    // Start values outside every range, so that the first range sets all four bounds.
    top = left = std::numeric_limits<int>::max();
    bottom = right = -1;
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    return true;
}

// Calls visit(type, id) for the object of each selected cell's level, column
// by column from the left, row by row from the top.
template <class Visit>
void ObjectList::ForEachSelectedKey(Visit visit) const {
    // The bounds are page rows and page columns. Rows still have to pass through ListRow to reach
    // the record in result_, while columns have the same index in both.
    int top = 0, bottom = 0, left = 0, right = 0;
    if (result_.RowCount() == 0 || !SelectedRange(top, bottom, left, right)) return;
    for (int column = left; column <= right; ++column) {
        // levels_ may be shorter than the result is wide; a column beyond its end counts as level
        // 0, naming no object.
        const int level = column < static_cast<int>(levels_.size()) ? levels_[column] : 0;
        if (level <= 0) continue;
        // The object's type and id stand in key columns of their own, found by a caption made from
        // the level. The selected cell's own text is never read, so any column of a level leads to
        // the same object.
        const int typeColumn = result_.FindColumn(queryviewer::TypeKeyCaption(level));
        const int idColumn = result_.FindColumn(queryviewer::IdKeyCaption(level));
        if (typeColumn < 0 || idColumn < 0) continue;
        for (int row = top; row <= bottom; ++row) {
            if (!model_->HasRecord(row)) continue;
            const std::size_t listRow = model_->ListRow(row);
            visit(result_.Cell(listRow, typeColumn), result_.Cell(listRow, idColumn));
        }
    }
}

QStringList ObjectList::SelectedObjects() const {
    QStringList ids;
    std::unordered_set<QString> seen;
    // Two selected columns of one level visit the same keys again, and AddOnce drops the repeats.
    // Type "T" and id "12" become "T#12".
    ForEachSelectedKey([&](const QString& type, const QString& id) { AddOnce(ids, seen, type + u'#' + id); });
    return ids;
}

QStringList ObjectList::SelectedEntityNames() const {
    QStringList types;
    std::unordered_set<QString> seen;
    ForEachSelectedKey([&](const QString& type, const QString&) {
        if (!type.trimmed().isEmpty()) AddOnce(types, seen, type);
    });
    return types;
}

// Brings the pop-up's Edit and View items and both query menus into line with the selection.
// OnCellDoubleClick and OnCellContextMenu later read the visibility set here instead of working
// out the choice again. While filling_ is set nothing is touched.
void ObjectList::OnSelectionChanged() {
    if (filling_) return;
    // Hidden before anything else, so that the early return below leaves no item from the previous
    // selection.
    for (QAction* action : {mnuPopUpSep0_, mnuPopUpEditObj_, mnuPopUpViewObj_}) action->setVisible(false);
    RebuildQueryMenus();
    const QStringList types = SelectedEntityNames();
    const MethodsRegistry* methods = frontEnd_ ? frontEnd_->Methods() : nullptr;
    if (types.isEmpty() || !methods) return;
    // The first selected type alone decides between Edit and View.
    const std::string first = types.front().toStdString();
    const auto applies = [&](const char* id) {
        const MethodAction* action = methods->Action(id);
        return action && action->AppliesTo(first);
    };
    // Edit wins over View, so at most one of them shows, and the separator appears only together
    // with one.
    if (applies("EditAll")) mnuPopUpEditObj_->setVisible(true);
    else if (applies("ViewAll")) mnuPopUpViewObj_->setVisible(true);
    mnuPopUpSep0_->setVisible(mnuPopUpEditObj_->isVisible() || mnuPopUpViewObj_->isVisible());
}

// Both menus are emptied first and then filled with the same queries, so a return on the way
// leaves each with its disabled entry alone.
void ObjectList::RebuildQueryMenus() {
    ResetQueryMenu(*mnuEditQueryRep_);
    ResetQueryMenu(*mnuPopUpQueryRep_);
    if (!frontEnd_ || !frontEnd_->Repository()) return;
    // Read at every change, so an edited query set is offered at the next one.
    std::string error;
    // The new set replaces the old one even when loading fails; querySet_ is then null and
    // RunQuery does nothing. The item numbers stay valid because the menus are rebuilt along with
    // the set they index.
    querySet_ = repository_query::QuerySet::Load(
        frontEnd_->GetZivoName(FrontEnd::kTemplatesFolder) + "/" + repository_query::kQuerySetFile, error);
    if (!querySet_) {
        DialogService::MessageBox(QString::fromStdString(error), QStringLiteral("XML error"), {"OK"},
                                  DialogIcon::Critical);
        return;
    }
    const QStringList types = SelectedEntityNames();
    for (std::size_t number = 0; number < querySet_->Size() && !types.isEmpty(); ++number) {
        const pugi::xml_node query = querySet_->Query(number);
        // One matching type is enough: with types A and B selected, a query that applies to B
        // alone is offered.
        const bool applies = std::any_of(types.begin(), types.end(), [&](const QString& type) {
            return repository_query::QueryAppliesToType(query, type.toStdString(), frontEnd_->Model());
        });
        if (!applies) continue;
        const QString caption = MenuItemText(QString::fromStdString(querySet_->Name(number)));
        for (QMenu* menu : {mnuEditQueryRep_, mnuPopUpQueryRep_}) {
            // Repeated for each query that applies, but only the first call changes anything; the
            // entry returns with the next ResetQueryMenu.
            menu->actions().front()->setVisible(false);
            QAction* item = menu->addAction(caption);
            item->setProperty(kQueryNumber, static_cast<int>(number));
            // The number is captured by value, since the loop variable is gone by the time the
            // item is clicked.
            connect(item, &QAction::triggered, this, [this, number] { RunQuery(static_cast<int>(number)); });
        }
    }
}

void ObjectList::RunQuery(int number) {
    ToolWindowHost* host = Host();
    if (!host || !querySet_ || number < 0 || static_cast<std::size_t>(number) >= querySet_->Size()) return;
    // Text and selection are copied before the window opens, because a selection change in this
    // viewer replaces querySet_.
    const QString text = QString::fromStdString(querySet_->Text(static_cast<std::size_t>(number)));
    const QStringList selected = SelectedObjects();
    ToolWindow* window = host->OpenToolWindow(QString(), QStringLiteral("QueryRep"), QString());
    auto* viewer = window ? qobject_cast<ObjectList*>(window->ControlObject()) : nullptr;
    // The query must be set before RefreshQuery runs it. The cast gives null when the window holds
    // another kind of control.
    if (!viewer || !viewer->SetRXP(text)) return;
    viewer->RefreshQuery(selected);
}

void ObjectList::SelectAll() {
    const int rows = model_->rowCount(), columns = model_->columnCount();
    // An empty page has no cell to build a selection from; rows - 1 would be -1.
    if (rows == 0 || columns == 0) return;
    // NoUpdate moves the current cell without touching the selection, which the next call then
    // replaces in one step. The model holds one page, so "all" means the rows of that page.
    grRes_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
    grRes_->selectionModel()->select(QItemSelection(model_->index(0, 0), model_->index(rows - 1, columns - 1)),
                                     QItemSelectionModel::ClearAndSelect);
}

void ObjectList::UnselectAll() {
    grRes_->selectionModel()->clear();
    // Called directly so that the menus are reset even when nothing was selected and clear() has
    // no change to signal.
    OnSelectionChanged();
}

void ObjectList::CopyObjects() {
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(ObjectListMimeData(MakeObjectList({}, SelectedObjects())));
}

void ObjectList::DeleteObjects() {
    // The main window asks and deletes; the rows go when the repository reports each deletion.
    if (ToolWindowHost* host = Host()) host->DeleteFromWorkspace(SelectedObjects());
}

void ObjectList::IncludeIntoProject() {
    const QStringList ids = SelectedObjects();
    if (ToolWindowHost* host = Host(); host && !ids.isEmpty()) host->CopyObjectsToProject(ids);
}

void ObjectList::ExcludeFromProject() {
    const QStringList ids = SelectedObjects();
    if (ToolWindowHost* host = Host(); host && !ids.isEmpty()) host->ExcludeObjectsFromProject(ids);
}

void ObjectList::ShowProperties() {
    // The list is built once before the loop, so a selection that changes while properties are
    // shown does not alter which objects are visited.
    if (ToolWindowHost* host = Host())
        for (const QString& id : SelectedObjects()) host->ShowObjectProperties(id);
}

// Hands over all the selected objects in one call, although the Edit or View item was chosen by
// the first type alone.
void ObjectList::RunObjectAction(const QString& actionId) {
    const QStringList ids = SelectedObjects();
    if (ToolWindowHost* host = Host(); host && !ids.isEmpty()) host->ExecuteAction(actionId, ids);
}

// Why an object of a file type cannot be opened: it has no source (a member
// that was found nowhere) or its file is gone; empty when it can.
QString ObjectList::WhyNotOpened(const QString& objectId) const {
    ObjectModel* repository = frontEnd_ ? frontEnd_->Repository() : nullptr;
    const auto object = repository ? repository->Object(objectId.toStdString()) : std::nullopt;
    const ModelEntityType* type = object ? frontEnd_->Model().Entity(object->type) : nullptr;
    // An unknown object, or one whose type has no source attribute, gives no reason against
    // opening, so the double click goes ahead.
    if (!type || type->sourceAttribute.empty()) return {};
    const std::string source = repository->Attribute(object->id, type->sourceAttribute).value_or(std::string());
    const QString name = QString::fromStdString(object->name);
    if (source.empty())
        return QStringLiteral("%1 has no source file to open: it was not found where its includer was verified.").arg(name);
    const auto path = frontEnd_->WorkspacePath(source);
    if (!path || !QFileInfo::exists(QString::fromStdString(*path)))
        return QStringLiteral("The source file of %1 (%2) is missing.").arg(name, QString::fromStdString(source));
    return {};
}

// A double click opens the row's object: in its editor or viewer, else its
// page; a row that names no object says so.
void ObjectList::OnCellDoubleClick() {
    // Only the first object is checked for a source, yet the action that follows receives every
    // selected one.
    const QStringList ids = SelectedObjects();
    const QString why = ids.isEmpty() ? QStringLiteral("This row names no object of the repository to open.")
                                      : WhyNotOpened(ids.front());
    if (!why.isEmpty()) {
        DialogService::MessageBox(why, Text(513), {"OK"}, DialogIcon::Information);
        return;
    }
    if (mnuPopUpEditObj_->isVisible()) RunObjectAction("EditAll");
    else if (mnuPopUpViewObj_->isVisible()) RunObjectAction("ViewAll");
    else RunObjectAction("ViewObject");
}

void ObjectList::OnCellContextMenu(const QPoint& position) {
    if (!grRes_->indexAt(position).isValid()) return;
    // The commands act on the cells already selected.
    QAction* preferred = mnuPopUpEditObj_->isVisible()   ? mnuPopUpEditObj_
                         : mnuPopUpViewObj_->isVisible() ? mnuPopUpViewObj_
                                                         : nullptr;
    // Null clears the default left by an earlier selection.
    mnuPopUpEdit_->setDefaultAction(preferred);
    mnuPopUpEdit_->popup(grRes_->viewport()->mapToGlobal(position));
}

void ObjectList::OnHeaderContextMenu(const QPoint& position) {
    QHeaderView* header = grRes_->horizontalHeader();
    // -1 to the right of the last column.
    const int column = header->logicalIndexAt(position);
    const int rows = model_->rowCount();
    if (column < 0 || rows == 0) return;
    // The whole column becomes the selection before the pop-up opens, so its commands act on that
    // column's objects.
    grRes_->selectionModel()->setCurrentIndex(model_->index(0, column), QItemSelectionModel::NoUpdate);
    grRes_->selectionModel()->select(QItemSelection(model_->index(0, column), model_->index(rows - 1, column)),
                                     QItemSelectionModel::ClearAndSelect);
    mnuPopUpList_->popup(header->mapToGlobal(position));
}

void ObjectList::OnObjectDeleted(const QString& objectId) {
    std::size_t removed = 0;
    std::unordered_set<int> levelsDone;
    for (const int level : levels_) {
        // Several columns can share a level, and one removal per level is enough: levels 1, 1, 0,
        // 2 lead to two searches, for 1 and 2.
        if (level <= 0 || !levelsDone.insert(level).second) continue;
        const int typeColumn = result_.FindColumn(queryviewer::TypeKeyCaption(level));
        const int idColumn = result_.FindColumn(queryviewer::IdKeyCaption(level));
        if (typeColumn >= 0 && idColumn >= 0) removed += result_.RemoveObject(typeColumn, idColumn, objectId);
    }
    if (removed == 0) return;
    const std::size_t rows = result_.RowCount();
    // Records count from 1. With records 21 to 40 on show and 35 rows left, the page becomes 21 to
    // 35. With no rows left, last is 0 and below first, which PageModel::SetPage takes as an empty
    // page.
    std::size_t first = std::max<std::size_t>(1, firstRecord_), last = std::min(lastRecord_, rows);
    // A page wholly past the new end would show nothing: show the last page.
    if (first > last && rows > 0) first = queryviewer::PreviousPage(1, pageSize_, rows).first, last = rows;
    FillPage(first, last, false);
    if (OwnsToolBand()) ShowRecordStatus();
}
