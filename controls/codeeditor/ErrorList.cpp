/*
 * Shows an object's error file as rows under or instead of the edit pane, and leads from a row to
 * its source line. ShowErrors loads the file and places or removes the view; clicks, Enter and the
 * next and previous commands find the window of the row's source and have the editor there mark
 * the line. Each row keeps its raw line as a tag, from which the target is read again. Watcher and
 * repository events meet in OnRepositoryEvent, and Refresh uses the size and date stamps to skip a
 * file that is already loaded.
 */
#include "controls/codeeditor/ErrorList.h"

#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "workspace/ErrorFile.h"
#include "workspace/FrontEnd.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>

namespace {

constexpr int kTagRole = Qt::UserRole;
constexpr int kIconKeyRole = Qt::UserRole + 1;
constexpr const char* kEditSource = "EditSource";
constexpr const char* kViewSource = "ViewSource";

// One filter for the process, built on first use, so two editors listing the same file hold back
// the same lines and their row numbers agree. ShowIn relies on this when it passes an index to
// another editor.
SeverityFilter& Filter() {
    static SeverityFilter filter;
    return filter;
}

bool Shown(const QString& category) {
    for (const auto& [key, shown] : Filter())
        if (key.compare(category, Qt::CaseInsensitive) == 0) return shown;
    // A category the filter does not mention is shown, so an empty filter hides nothing.
    return true;
}

QIcon IconOf(const QString& key) {
    QStyle* style = QApplication::style();
    if (key == QLatin1String("error")) return style->standardIcon(QStyle::SP_MessageBoxCritical);
    if (key == QLatin1String("note")) return style->standardIcon(QStyle::SP_MessageBoxInformation);
    return style->standardIcon(QStyle::SP_MessageBoxWarning);  // warning, attention
}

// Blanks and letter case do not count, so " Error " gives "error". A word that is not among
// kIconKeys also becomes "error", which shows an unknown severity as a serious one.
QString IconKeyOf(const QString& severity) {
    const QString key = severity.trimmed().toLower();
    for (const char* known : ErrorList::kIconKeys)
        if (key == QLatin1String(known)) return key;
    return QStringLiteral("error");
}

// The editor window of an object opened by `actionId`: the control's
// ProgID, the object's id in any letter case.
ToolWindow* SourceWindow(ToolWindowHost& host, const QString& actionId, const QString& objectId) {
    for (ToolWindow* window : host.ActiveProcessList()) {
        const ToolAction* action = window->refAction();
        // A window without an action passes this test whichever action id is asked for; the ProgID
        // and object id still have to match.
        if (action && action->id != actionId) continue;
        if (window->ProgID() != QLatin1String(EditorControl::kProgId)) continue;
        if (window->refObjectID().compare(objectId, Qt::CaseInsensitive) == 0) return window;
    }
    return nullptr;
}

EditorControl* ControlOf(ToolWindow* window) {
    return window ? qobject_cast<EditorControl*>(window->ControlObject()) : nullptr;
}

// The list's keys: Enter chooses like a double-click; the others (the
// editor's keys, the context menu) go to `onKey`, which says whether it
// took the key. The right button's release opens the context menu.
class ErrorListView final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> onEnter;
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> onKey;
    std::function<void()> onContextMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Without a current row Enter is not taken here and goes on to onKey like any other key.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() && onEnter) {
            onEnter();
            return;
        }
        if (onKey && onKey(event->key(), event->modifiers())) return;
        QTreeWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tree handles the release first, so the menu opens on a view that has finished its
        // own mouse handling.
        QTreeWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::RightButton && onContextMenu) onContextMenu();
    }
};

// Where a diagnostic stands: "line 12", or "ACCTSTR.inc line 3" when it
// lies in another member than the listed object (`listedName`).
QString PlaceOf(const ErrorLineFields& fields, const QString& listedName) {
    const QString line = QStringLiteral("line ") + fields.line.trimmed();
    // The short form is also used when the listed object's name is unknown, since there is then
    // nothing to compare the member with.
    if (listedName.isEmpty() || listedName.compare(fields.objectName, Qt::CaseInsensitive) == 0) return line;
    return fields.objectName + QLatin1Char(' ') + line;
}

}  // namespace

ErrorList::ErrorList(EditorControl& control) : control_(control) {
    auto* view = new ErrorListView;
    view->setObjectName("ErrorListView");
    view->setColumnCount(3);  // category, line, message
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->hide();
    view->onEnter = [this] { ItemChosen(false); };
    // The list opens its own menu on the right button's release.
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->onKey = [this](int key, Qt::KeyboardModifiers modifiers) { return OnKey(key, modifiers); };
    view->onContextMenu = [this] {
        if (ToolWindow* own = control_.refProcess()) own->ZOrder();
        control_.ShowErrorListMenu();
    };
    list_ = view;
    connect(view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ItemClicked(item); });
    connect(view, &QTreeWidget::itemDoubleClicked, this, [this] { ItemChosen(true); });
    connect(&watcher_, &FileWatcher::resourceModified, this, [this](const QString& resource) {
        // The prefix "errfile:" has 8 characters, so "errfile:42" passes on the object id "42".
        // Other resource kinds are ignored here.
        if (resource.startsWith(QLatin1String("errfile:"))) OnRepositoryEvent(resource.mid(8));
    });
    if (QAction* viewErrors = control_.Menu().mnuErrors) {
        viewErrors->setCheckable(true);
        // Uses triggered, which setChecked does not emit, so ShowErrors can tick or clear the
        // action without coming back here. The local copy is needed because ShowErrors takes the
        // flag by reference and lowers it when there is nothing to show.
        connect(viewErrors, &QAction::triggered, this, [this](bool checked) {
            bool show = checked;
            ShowErrors(control_.zvtErrorObjectID(), show, 1, false);
        });
    }
}

ErrorList::~ErrorList() {
    // The repository's callback holds this object's address, so it has to be withdrawn before the
    // object goes.
    if (subscription_ && control_.frontEnd() && control_.frontEnd()->Repository())
        control_.frontEnd()->Repository()->Unsubscribe(subscription_);
    // Outside the splitter the view has no parent that would delete it, so it is deleted here.
    delete list_.data();
}

QWidget* ErrorList::View() { return list_; }

void ErrorList::SetSeverityFilter(SeverityFilter filter) { Filter() = std::move(filter); }

bool ErrorList::HasItems() const { return list_ && list_->topLevelItemCount() > 0; }

void ErrorList::SelectFirst() { SelectIndex(1); }

QStringList ErrorList::Describe() const {
    QStringList lines;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        lines.append(item->data(0, kIconKeyRole).toString() + "|" + item->text(0) + "|" + item->text(1) + "|" +
                     item->text(2));
    }
    return lines;
}

QString ErrorList::ErrorFilePath(const QString& objectId) const {
    FrontEnd* frontEnd = control_.frontEnd();
    const QString source = control_.SourcePathOf(objectId);
    if (!frontEnd || source.isEmpty()) return {};
    const auto path = frontEnd->WorkspacePath((source + kErrorFileSuffix).toStdString());
    return path ? QString::fromStdString(*path) : QString();
}

// Fills the list from the object's error file and returns 1 when the list ends up empty, otherwise
// 0. A missing file counts as empty and leaves the stamps as they were.
int ErrorList::LoadErrorFile(const QString& objectId) {
    const QString path = ErrorFilePath(objectId);
    bool heldBack = false;
    QStringList kept;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const QFileInfo info(path);
        // These stamps tell Refresh which state of the file is in the list. They are taken before
        // reading, so a file that grows in the meantime differs from them at the next check.
        control_.szErrorsSize = QString::number(info.size());
        control_.szErrorsDate = info.lastModified().toString(Qt::ISODateWithMs);
        for (const QString& line : ReadErrorFile(path)) {
            if (Shown(GetErrorField(line, 6))) kept.append(line);
            else heldBack = true;
        }
    }
    list_->clear();
    for (const QString& line : kept) AddErrorItem(line);
    // The notice goes in front of the errors and counts as a row: a file with 3 lines, all held
    // back, gives a list of 1 row and the result 0, so the list is still shown. With a notice
    // present, index 1 is the notice and the first error has index 2.
    if (heldBack) {
        auto* notice = new QTreeWidgetItem({QString(), QString(), editor::Text(540)});
        notice->setIcon(0, IconOf("attention"));
        notice->setData(0, kIconKeyRole, QStringLiteral("attention"));
        notice->setData(0, kTagRole, QString::fromLatin1(kNoticeTag));
        list_->insertTopLevelItem(0, notice);
    }
    WatchListedObject();
    return list_->topLevelItemCount() == 0 ? 1 : 0;
}

void ErrorList::AddErrorItem(const QString& line) {
    // An empty line gets no row, so row numbers need not equal line numbers in the error file.
    if (line.isEmpty()) return;
    const auto fields = ParseErrorLine(line);
    const QString iconKey = fields ? IconKeyOf(fields->severity) : QStringLiteral("error");
    QString listedName;
    // The name is looked up from the control's error object id, which is why ShowErrors sets that
    // id before it loads the file.
    if (FrontEnd* frontEnd = control_.frontEnd(); frontEnd && frontEnd->Repository())
        if (auto object = frontEnd->Repository()->Object(control_.zvtErrorObjectID().toStdString()))
            listedName = QString::fromStdString(object->name);
    // The category's word is its text; a line that does not parse shows whole.
    auto* item = new QTreeWidgetItem({fields ? fields->category : QString(), fields ? PlaceOf(*fields, listedName) : QString(),
                                      fields ? fields->message : line});
    item->setIcon(0, IconOf(iconKey));
    item->setData(0, kIconKeyRole, iconKey);
    // Keeps the raw line, not the displayed texts, because the type, name, line and column fields
    // are read from it when the row is chosen.
    item->setData(0, kTagRole, line);
    list_->addTopLevelItem(item);
}

// Shows or hides the list for an object. `show` works both ways: it comes back false when the file
// has nothing to list. `selLine` counts rows from 1, and `stealth` keeps a minimized window as it
// is, which the refreshes after a file change use.
void ErrorList::ShowErrors(const QString& objectId, bool& show, int selLine, bool stealth) {
    EditMenu& menu = control_.Menu();
    if (show) {
        control_.SetErrorObjectID(objectId);
        control_.szErrorSourceFile = control_.SourcePathOf(objectId);
        if (LoadErrorFile(objectId) == 1) show = false;
    }
    ToolWindow* window = control_.refProcess();
    if (!show) {
        // An errors-only window has nothing left without its list, so the whole window is
        // unloaded. In an editor with a pane the view just leaves the splitter and is kept for the
        // next time.
        if (control_.Mode() == EditorMode::ShowErrors) {
            if (window) window->Unload();
        } else if (list_->parentWidget() == &control_.Splitter()) {
            list_->hide();
            list_->setParent(nullptr);
            for (QAction* item : {menu.mnuPrevError, menu.mnuNextError, menu.mnuFilter})
                if (item) item->setEnabled(false);
            if (menu.mnuErrors) menu.mnuErrors->setChecked(false);
        }
        return;
    }
    if (!stealth && window && !window->Host().ProgressWorking() && window->WindowState() == ToolWindowState::Minimized)
        window->SetWindowState(ToolWindowState::Normal);
    // The parent tells whether the list is already in the splitter; a reload of a visible list
    // therefore skips the insertion and does not reset the splitter's proportions.
    if (control_.Mode() != EditorMode::ShowErrors && list_->parentWidget() != &control_.Splitter()) {
        control_.ZvtEdit().show();
        control_.Splitter().addWidget(list_);
        list_->show();
        control_.RestoreSplitterRate();
        if (menu.mnuErrorView) menu.mnuErrorView->setEnabled(true);
        if (menu.mnuErrors) menu.mnuErrors->setChecked(true);
        if (menu.mnuFilter) menu.mnuFilter->setEnabled(true);
    }
    // Comes last because it needs the loaded rows, and it sets the previous and next actions
    // again, which hiding the list had switched off.
    SelectIndex(selLine);
}

void ErrorList::SelectIndex(int index) {
    // An index outside the list, such as 0, keeps the current row; scrolling and the navigation
    // actions are still brought up to date.
    if (index >= 1 && index <= list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(index - 1));
    if (QTreeWidgetItem* current = list_->currentItem()) list_->scrollToItem(current);
    UpdateErrorNavigation();
}

void ErrorList::UpdateErrorNavigation() {
    // The index counts from 0 and is -1 when no row is chosen. With 3 rows, -1 enables next alone,
    // 1 enables both and 2 enables previous alone; an empty list disables both, as -1 is not below
    // -1.
    const int index = ChosenIndex();
    EditMenu& menu = control_.Menu();
    if (menu.mnuPrevError) menu.mnuPrevError->setEnabled(index > 0);
    if (menu.mnuNextError) menu.mnuNextError->setEnabled(index < list_->topLevelItemCount() - 1);
}

// Takes the mark's line number by reference and sets it to -1, which stands for no mark. The
// number is translated to an index anew each time, and if the line is no longer found the mark is
// simply forgotten.
void ErrorList::ClearErrorMark(int& line) {
    if (line < 0) return;
    const int index = control_.ZvtEdit().LineIndexFromNumber(line);
    if (index >= 0) control_.ZvtEdit().SetLineClass(index, 0);
    line = -1;
}

void ErrorList::CheckErrorList2(const QString& objectId) {
    // Copies: a refresh may change the listed object.
    const QString edited = control_.zvtEditedObjectID(), listed = control_.zvtErrorObjectID();
    // When both ids are the same object, the second call finds the stamps the first one stored and
    // does nothing more.
    if (!edited.isEmpty()) Refresh(edited, objectId);
    if (!listed.isEmpty()) Refresh(listed, objectId);
}

void ErrorList::Refresh(const QString& id, const QString& changed) {
    if (id != changed) return;
    const QString path = ErrorFilePath(id);
    const bool errorsOnly = control_.Mode() == EditorMode::ShowErrors;
    QAction* errorView = control_.Menu().mnuErrorView;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const QFileInfo info(path);
        // Several events can report the same write; equal stamps mean that this state is already
        // in the list, and the user's chosen row is left alone.
        if (QString::number(info.size()) == control_.szErrorsSize &&
            info.lastModified().toString(Qt::ISODateWithMs) == control_.szErrorsDate)
            return;
        // Reloads in place, because ShowErrors would unload an errors-only window if the new list
        // were empty.
        if (errorsOnly) {
            LoadErrorFile(id);
        } else {
            ClearErrorMark(control_.nCurrentError);
            control_.ZvtEdit().ClearMarks();
            bool show = true;
            ShowErrors(id, show, 1, true);
        }
        if (errorView) errorView->setEnabled(true);
        return;
    }
    if (list_->isVisible()) {
        if (!errorsOnly) ClearErrorMark(control_.nCurrentError);
        bool show = false;
        ShowErrors(id, show, 1, true);
        if (errorView) errorView->setEnabled(false);
    }
    // With the stamps gone, an error file that comes back is loaded even if its size and date are
    // the same as before.
    control_.szErrorsDate.clear();
    control_.szErrorsSize.clear();
}

// Marks the source line of row `index` (from 1) in this editor's pane and places the caret there.
// A row without a line number changes nothing, not even the selection.
void ErrorList::DisplayErrorIndex(int index) {
    if (index < 1 || index > list_->topLevelItemCount()) return;
    const QString line = list_->topLevelItem(index - 1)->data(0, kTagRole).toString();
    const auto lineNo = ErrorNumber(GetErrorField(line, 3));
    if (!lineNo) return;
    SelectIndex(index);
    ZvtEdit2& pane = control_.ZvtEdit();
    ClearErrorMark(control_.nCurrentError);
    const int lineIndex = pane.LineIndexFromNumber(*lineNo - 1);
    // The old mark has been cleared by now, so leaving here keeps nCurrentError at -1.
    if (lineIndex < 0 || !pane.SetLineClass(lineIndex, kErrorLine)) return;
    const auto column = ErrorNumber(GetErrorField(line, 4));
    // Columns are shifted the same way: column 8 gives an empty selection at 7. With a column that
    // is missing or 0 the line is marked and the caret is not moved.
    if (column && *column > 0) {
        pane.SetSelection({*column - 1, lineIndex, *column - 1, lineIndex});
        pane.GotoPosition(*column - 1, lineIndex, true);
        pane.ShowCaretFromFirstColumn();  // the located line whole
    }
    pane.setFocus();
    control_.nCurrentError = *lineNo - 1;
}

// Finds the window that holds the source a diagnostic line names, and opens one if asked. Null
// means that the object is unknown, its lookup failed, or no window for it is open or could be
// opened.
ToolWindow* ErrorList::GetErrorSourceWindow(const QString& line, bool openIfClosed) {
    FrontEnd* frontEnd = control_.frontEnd();
    ToolWindow* own = control_.refProcess();
    if (!frontEnd || !frontEnd->Repository() || !own) return nullptr;
    const std::string type = GetErrorField(line, 1).toStdString(), name = GetErrorField(line, 2).toStdString();
    std::optional<ObjectRef> object;
    try {
        object = frontEnd->Repository()->FindObject(type, name);
        // The object may be stored under its name with a trailing dot, so that spelling is tried
        // second.
        if (!object) object = frontEnd->Repository()->FindObject(type, name + ".");
    } catch (const RepositoryError&) {
    }
    if (!object) return nullptr;
    const QString id = QString::fromStdString(object->id);
    ToolWindowHost& host = own->Host();
    const auto find = [&] {
        // A window opened for editing is preferred to one that only views the source.
        ToolWindow* window = SourceWindow(host, kEditSource, id);
        return window ? window : SourceWindow(host, kViewSource, id);
    };
    ToolWindow* window = find();
    if (!window && openIfClosed) {
        host.ExecuteAction(kEditSource, {id});
        // Searched again because the action may have opened nothing; the result is then still
        // null.
        window = SourceWindow(host, kEditSource, id);
    }
    return window;
}

// Removes this editor's mark unless the line is its own, and shows item
// `index` (from 1) in the editor of `window`, which lists this file first.
void ErrorList::ShowIn(ToolWindow* window, int index) {
    ToolWindow* own = control_.refProcess();
    if (window != own) ClearErrorMark(control_.nCurrentError);
    EditorControl* other = ControlOf(window);
    if (!other) return;
    // The other editor must list the same object first, otherwise `index` would point into a
    // different list.
    if (other != &control_ && other->zvtErrorObjectID() != control_.zvtErrorObjectID())
        other->ShowErrors(control_.zvtErrorObjectID(), true, index);
    if (index >= 1) other->DisplayErrorIndex(index);
}

void ErrorList::ItemClicked(QTreeWidgetItem* item) {
    if (!item) return;
    ToolWindow* window = GetErrorSourceWindow(item->data(0, kTagRole).toString(), false);
    const QTreeWidgetItem* current = list_->currentItem();
    ShowIn(window, current ? list_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(current)) + 1 : 0);
    // Locating the error puts the focus into the pane; a single click gives it back to the list,
    // so the arrow keys go on working there.
    if (window && list_->isVisible()) list_->setFocus();
    UpdateErrorNavigation();
}

// A double-click (`activate`) or Enter on the selected item.
void ErrorList::ItemChosen(bool activate) {
    QTreeWidgetItem* current = list_->currentItem();
    if (!current) return;
    const QString tag = current->data(0, kTagRole).toString();
    // The notice line leads to the user options, where the filter is set.
    if (tag == QLatin1String(kNoticeTag)) {
        ClearErrorMark(control_.nCurrentError);
        if (ToolWindow* own = control_.refProcess()) own->Host().ShowUserOptions();
        return;
    }
    const int index = list_->indexOfTopLevelItem(current) + 1;
    // Unlike a single click, this opens the source when no window has it yet.
    ToolWindow* window = GetErrorSourceWindow(tag, true);
    ShowIn(window, index);
    if (window) {
        if (activate) window->Activate();
        else window->ZOrder();
    }
}

void ErrorList::LocateError(int index) {
    if (index < 1 || index > list_->topLevelItemCount()) return;
    list_->clearSelection();
    // Made current first, because ItemChosen works on the current row and takes no index.
    list_->setCurrentItem(list_->topLevelItem(index - 1));
    ItemChosen(true);
}

// The view puts its cursor on the first row when it takes the focus; only a
// chosen (selected) row is the error the user is at, so Next from a list
// nobody chose in goes to the first error, whenever the focus arrived.
int ErrorList::ChosenIndex() const {
    QTreeWidgetItem* current = list_->currentItem();
    return current && current->isSelected() ? list_->indexOfTopLevelItem(current) : -1;
}

void ErrorList::GoToNextError() {
    // Without a chosen row this is -1 + 1 = 0, the first row; on the last row there is no next one
    // and just the focus moves.
    const int next = ChosenIndex() + 1;
    if (next < list_->topLevelItemCount()) {
        list_->setCurrentItem(list_->topLevelItem(next));
        ItemClicked(list_->currentItem());
        list_->scrollToItem(list_->currentItem());
    }
    // ItemClicked may have left the focus in the list, so it is settled after that call.
    FocusAfterNavigation();
}

void ErrorList::GoToPreviousError() {
    const int chosen = ChosenIndex();
    const int previous = chosen >= 0 ? chosen - 1 : -1;
    if (previous >= 0) {
        list_->setCurrentItem(list_->topLevelItem(previous));
        ItemClicked(list_->currentItem());
        list_->scrollToItem(list_->currentItem());
    }
    FocusAfterNavigation();
}

// In an errors-only window the list is all there is: it keeps the focus.
void ErrorList::FocusAfterNavigation() {
    if (control_.ZvtEdit().isHidden()) list_->setFocus();
    else control_.ZvtEdit().setFocus();
}

// The editor's keys work in the list too. The search keys act on the
// edit pane, so they need it shown (not in an errors-only window); the
// error keys (Ctrl+. and Ctrl+, as in the pane) need an item to go to.
bool ErrorList::OnKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool paneShown = !control_.ZvtEdit().isHidden();
    if (ctrl && key == Qt::Key_E) {
        if (paneShown) control_.ZvtEdit().setFocus();
    } else if ((modifiers & Qt::ShiftModifier) && key == Qt::Key_F10) {
        control_.ShowErrorListMenu();
    } else if (ctrl && (key == Qt::Key_F || key == Qt::Key_H)) {
        if (paneShown) control_.ShowFindDialog(key == Qt::Key_F);
    } else if (key == Qt::Key_F3) {
        if (paneShown) control_.FindAgain(ctrl);
    } else if (ctrl && key == Qt::Key_Period) {
        // The action's enabled state, kept by UpdateErrorNavigation, answers whether there is a
        // next row. The key counts as taken even when there is none.
        if (control_.Menu().mnuNextError && control_.Menu().mnuNextError->isEnabled()) GoToNextError();
    } else if (ctrl && key == Qt::Key_Comma) {
        if (control_.Menu().mnuPrevError && control_.Menu().mnuPrevError->isEnabled()) GoToPreviousError();
    } else {
        // Keys not handled here, such as the arrows, go back to the tree's own handling.
        return false;
    }
    return true;
}

// Subscribes to the repository once, on the first load, and moves the file watch whenever the
// listed object changes. Called after each load, so an unchanged object returns early.
void ErrorList::WatchListedObject() {
    FrontEnd* frontEnd = control_.frontEnd();
    if (!frontEnd || !frontEnd->Repository()) return;
    if (!subscription_)
        subscription_ = frontEnd->Repository()->Subscribe([this](const RepositoryEvent& event) {
            if (event.kind == RepositoryEventKind::ChangedElsewhere) {
                // Another process (a verify) changed the repository: both
                // objects may have a new error file.
                for (const QString& id : {control_.zvtEditedObjectID(), control_.zvtErrorObjectID()})
                    if (!id.isEmpty()) OnRepositoryEvent(id);
            } else if (event.kind == RepositoryEventKind::Modified || event.kind == RepositoryEventKind::Deleted) {
                OnRepositoryEvent(QString::fromStdString(event.objectId));
            }
        });
    const QString listed = control_.zvtErrorObjectID();
    if (listed == watchedId_) return;
    if (!watchedId_.isEmpty()) watcher_.Unwatch(watchedId_);
    // Cleared before the checks, so an object whose source has no workspace path is not taken for
    // watched and is tried again at the next load.
    watchedId_.clear();
    const auto source = frontEnd->WorkspacePath(control_.SourcePathOf(listed).toStdString());
    if (listed.isEmpty() || !source) return;
    watcher_.Watch(listed, QString::fromStdString(*source));
    watchedId_ = listed;
}

// Refreshes the list and then the text. Both steps check the id and the stamps themselves, so an
// event about another object has no effect.
void ErrorList::OnRepositoryEvent(const QString& objectId) {
    CheckErrorList2(objectId);
    control_.ReloadIfSourceChanged(objectId);
}

// Runs during static initialisation through kInstalled below and replaces any factory set before;
// the returned one is dropped.
void ErrorList::Install() {
    SetEditorErrorsFactory([](EditorControl& control) { return std::make_unique<ErrorList>(control); });
}

namespace {
// Every new editor gets its error list.
const bool kInstalled = (ErrorList::Install(), true);
}  // namespace
