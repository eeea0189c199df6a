/*
 * Shows an object's component list below a read-only source pane and lets the user view, open,
 * search, print and export its files. InitControl connects the view to its tool window and loads
 * the list; after that, list signals, menu items, tool buttons and keys lead to the same few
 * methods. Rows of list_view_ and list_.entries share their index, so LoadObjectList fills them
 * together. The toolbar and the find dialog are shared with other windows: ExternalCommand takes
 * them over on activation and lets go of them on deactivation or close.
 */
#include "controls/targetview/TargetViewControl.h"

#include "components/Registry.h"
#include "controls/codeeditor/FindDialog.h"
#include "controls/codeeditor/PaneFind.h"
#include "controls/codeeditor/PaneOptions.h"
#include "controls/codeeditor/ToolbarImages.h"
#include "controls/targetview/TargetExport.h"
#include "controls/targetview/TargetTexts.h"
#include "dialogs/DialogService.h"
#include "guikit/DesktopOpener.h"
#include "guikit/ToolBand.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/Settings.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace targetview {

namespace {

const bool kRegistered = RegisterComponent<TargetViewControl>(TargetViewControl::kProgId);

constexpr const char* kSettingsSection = "ZvTargetView";
constexpr const char* kSplitterRate = "SplitterRate";
// Bytes read from the start of a file to judge whether it is text.
constexpr int kSampleSize = 1000;

struct ToolButton {
    const char* key;
    int tooltip;  // 0: a separator
};
// Buttons in toolbar order. The keys are also compared in ButtonImage, UpdateCommandStates and
// OnToolButton, so a new or renamed key has to be carried through there.
constexpr ToolButton kToolButtons[] = {
    {"ZvTargetView.Open", 517},  {"ZvTargetView.Export", 512}, {"ZvTargetView.View", 518},
    {"ZvTargetView.Sep1", 0},    {"ZvTargetView.Print", 519},  {"ZvTargetView.Find", 520},
};

// Print and Find show the source editor's pictures of the same commands (a
// style's "file" and "list" pictures said nothing, and View's magnifier
// looked like Find); View Source a page of text.
QIcon ButtonImage(const QStyle& style, const QString& key) {
    if (key == QLatin1String("ZvTargetView.Open")) return style.standardIcon(QStyle::SP_DialogOpenButton);
    if (key == QLatin1String("ZvTargetView.Export")) return style.standardIcon(QStyle::SP_DialogSaveButton);
    if (key == QLatin1String("ZvTargetView.Print")) return ToolbarImage(QStringLiteral("ZvCodeEditor.Print"));
    if (key == QLatin1String("ZvTargetView.Find")) return ToolbarImage(QStringLiteral("ZvCodeEditor.Find"));
    // Any other key gets the drawn page. Its four lines lie at heights 4.5, 7, 9.5 and 12, inside
    // the sheet that reaches from 1.5 to 14.5.
    return toolband::PaintedImage(QPen(QColor(40, 60, 110), 1), [](QPainter& p) {
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (int line = 0; line < 4; ++line) p.drawLine(QPointF(4.5, 4.5 + 2.5 * line), QPointF(11.5, 4.5 + 2.5 * line));
    });
}

// Returns the first bytes of the file, or nothing when it cannot be read. LooksLikeText takes an
// empty sample for text, so for an unreadable file the outcome rests on the pane's LoadFile.
QByteArray Sample(const QString& path) {
    // Only a regular file: opening a FIFO would wait for a writer.
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.read(kSampleSize) : QByteArray();
}

}  // namespace

// Builds the widgets and wires their signals, but sets no captions, as the string table is loaded
// in InitControl. Signals may arrive before that, which is why the handlers test process_ first.
TargetViewControl::TargetViewControl(QWidget* parent) : QWidget(parent) {
    setObjectName("TargetViewControl");
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName("Splitter");
    pane_ = new ZvtEdit2(splitter_);
    pane_->setObjectName("ZvtEdit");
    pane_->SetReadOnly(true);
    list_view_ = new QListWidget(splitter_);
    list_view_->setObjectName("List");
    list_view_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_view_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    BuildMenu();

    // A click on the row that is already current does not change the row, so the click is
    // connected as well as the row change. ShowSelectedEntry copes with both coming for one click.
    connect(list_view_, &QListWidget::itemClicked, this, [this] { ShowSelectedEntry(); });
    connect(list_view_, &QListWidget::currentRowChanged, this, [this] { ShowSelectedEntry(); });
    connect(list_view_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelectedEntry(); });
    connect(list_view_, &QListWidget::customContextMenuRequested, this, [this] { ShowListMenu(); });
    // Tab leaves the pane for the list; other keys go through OnKey, as the list's keys do, so the
    // shortcuts work in both.
    connect(pane_, &ZvtEdit2::KeyPressed, this, [this](int key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_Tab) list_view_->setFocus();
        else OnKey(key, modifiers);
    });
    connect(pane_, &ZvtEdit2::PaneActivated, this, [this] {
        if (process_) process_->ZOrder();
    });
    connect(pane_, &ZvtEdit2::MouseButton, this, [this](int button, int, int, int) {
        if (process_) process_->ZOrder();
        if (button == 2) ShowPaneMenu();
    });
    connect(pane_, &ZvtEdit2::SelectionChanged, this, [this] {
        FindDialog* dialog = Find(false);
        // Replace All moves the selection again and again; following each change would reset the
        // search in the middle of it.
        if (dialog && dialog->ReplaceAllRunning()) return;
        UpdateCommandStates();
        // A selection made by the search itself must not reset the search, or the next step would
        // lose its anchor. A selection by the user does reset it, unless the find dialog is
        // locked.
        if (pane_->SelectionIsSearchResult()) return;
        if (dialog && dialog->isVisible()) dialog->SetZvtEdit(pane_);
        if (!dialog || !dialog->Locked()) ResetSearch();
    });
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { SaveSplitterRate(); });
}

TargetViewControl::~TargetViewControl() {
    // The workspace may have closed before the window went.
    if (repository_ && subscription_ && frontEnd_ && frontEnd_->Repository() == repository_)
        repository_->Unsubscribe(subscription_);
    // The find dialog can outlive this view, so it must not keep a pointer to the pane that is
    // about to go.
    if (FindDialog* dialog = Find(false); dialog && dialog->GetZvtEdit() == pane_) dialog->SetZvtEdit(nullptr);
}

// Builds the one context menu that serves both the list and the pane; ShowListMenu and
// ShowPaneMenu hide what does not fit before they open it. The items have no text until
// InitControl sets it.
void TargetViewControl::BuildMenu() {
    mnuExport_ = new QMenu(this);
    mnuExport_->setObjectName("mnuExport");
    auto add = [this](const char* name, std::function<void()> command) {
        QAction* item = mnuExport_->addAction(QString());
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, std::move(command));
        return item;
    };
    mnuOpenFile_ = add("mnuOpenFile", [this] { OpenSelectedEntry(); });
    mnuViewFile_ = add("mnuViewFile", [this] { ShowSourcePane(!SourcePaneShown()); });
    mnuViewFile_->setCheckable(true);
    mnuViewFile_->setChecked(true);
    sep_ = mnuExport_->addSeparator();
    mnuPrint_ = add("mnuPrint", [this] { PrintPane(); });
    mnuPrint_->setVisible(false);
    mnuFind_ = add("mnuFind", [this] { ShowFindDialog(true); });
    sep1_ = mnuExport_->addSeparator();
    sep1_->setVisible(false);
    mnuExportModel_ = add("mnuExportModel", [this] { ExportTargets(); });
}

// Attaches the view to its tool window and shows the object. Returns 0 when the list is shown, 1
// when the window has no object, and -1 when the object or its list cannot be read.
int TargetViewControl::InitControl(ToolWindow& process) {
    process_ = &process;
    frontEnd_ = &process.refFrontEnd();
    // Has to come before the first Text call below.
    LoadTexts(*frontEnd_);
    process.SetContent(this);
    mnuExport_->setTitle(Text(100));
    const std::pair<QAction*, int> captions[] = {{mnuOpenFile_, 101}, {mnuViewFile_, 102}, {mnuPrint_, 103},
                                                 {mnuFind_, 104},     {mnuExportModel_, 105}};
    for (const auto& [item, id] : captions) item->setText(Text(id));
    repository_ = frontEnd_->Repository();
    // The test of subscription_ keeps a second call from subscribing twice, as the destructor
    // gives back just one subscription.
    if (repository_ && !subscription_)
        subscription_ = repository_->Subscribe([this](const RepositoryEvent& event) {
            if (event.kind == RepositoryEventKind::Deleted || event.kind == RepositoryEventKind::Modified)
                OnRepositoryEvent(::Text(event.objectId), event.kind == RepositoryEventKind::Deleted);
        });
    objectId_ = process.refObjectID();
    if (objectId_.isEmpty()) return 1;
    // Saved options reach the open pane at once through this subscription.
    if (OptionsDocument* options = process.Host().UserOptions())
        optionsSubscription_ = options->OnSaved([this] { ApplyEditorOptions(); });
    ApplyEditorOptions();
    // The panes get their share once the window has its size.
    QTimer::singleShot(0, this, [this] { RestoreSplitterRate(); });
    if (!LoadObjectList()) return -1;
    const auto object = repository_->Object(objectId_.toStdString());
    const MethodsRegistry* methods = frontEnd_->Methods();
    const MethodAction* action =
        methods && process.refAction() ? methods->Action(process.refAction()->id.toStdString()) : nullptr;
    const QString name = object ? ::Text(object->name) : objectId_;
    process.SetCaption(action ? ::Text(action->caption) + QStringLiteral(" (") + name + u')' : name);
    // Making row 0 current already shows it through the row signal. The explicit call after it
    // then finds the path in shownPath_ and does not load a text file twice.
    if (list_view_->count() > 0) list_view_->setCurrentRow(0);
    ShowSelectedEntry();
    UpdateCommandStates();
    return 0;
}

// Reads the object's list anew and fills the rows from it. On false the view is left with no rows
// and no entries; InitControl then reports -1 and OnRepositoryEvent closes the window.
bool TargetViewControl::LoadObjectList() {
    // Clearing the rows may signal a row change. ShowSelectedEntry tests the row against
    // list_.entries, so it does nothing then.
    list_view_->clear();
    list_ = {};
    const std::string id = objectId_.toStdString();
    const ModelEntityType* type = frontEnd_->Model().Entity(ObjectModel::TypeOfId(id));
    if (!repository_ || !repository_->Object(id) || !type) return false;
    const std::string attribute = ListAttribute(*type);
    if (attribute.empty()) return false;
    QString error;
    std::optional<ComponentList> list = ReadComponentList(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFolder),
                                                          repository_->Attribute(id, attribute).value_or(""), error);
    if (!list) {
        DialogService::MessageBox(error, DialogService::ProductName(), {QStringLiteral("OK")}, DialogIcon::Critical);
        return false;
    }
    list_ = std::move(*list);
    for (const ComponentEntry& entry : list_.entries) list_view_->addItem(entry.text);
    return true;
}

// Loads the current entry into the pane. A note, a name without a path or a missing file leaves
// the pane as it was; a folder and a file that is not text get a placeholder instead.
void TargetViewControl::ShowSelectedEntry() {
    ResetSearch();
    const int row = list_view_->currentRow();
    if (row < 0 || std::size_t(row) >= list_.entries.size()) return;
    const ComponentEntry& entry = list_.entries[std::size_t(row)];
    const QFileInfo info(entry.path);
    if (entry.path.isEmpty() || !info.exists()) return;
    if (info.isDir()) return ApplyEditorOptions(), ShowPlaceholder(538);
    // Skips the file already shown, so a second signal for the same row neither reloads it nor
    // loses the scroll position.
    if (entry.path.compare(shownPath_, Qt::CaseInsensitive) == 0) return;
    ApplyEditorOptions();
    if (!LooksLikeText(Sample(entry.path)) || !pane_->LoadFile(entry.path, entry.language)) return ShowPlaceholder(537);
    shownPath_ = entry.path;
    pane_->SetReadOnly(true);
}

// Puts a message in place of a file's text. The message is not an edit, so the modified flag is
// taken back before the pane is locked again.
void TargetViewControl::ShowPlaceholder(int textId) {
    pane_->SetReadOnly(false);
    pane_->setText(Text(textId, {QStringLiteral("\n"), QStringLiteral("\n")}));
    pane_->SetModified(false);
    pane_->SetReadOnly(true);
    // Without this, going back to the file shown before would match shownPath_ and leave the
    // placeholder standing.
    shownPath_.clear();
}

void TargetViewControl::SelectEntry(int row) {
    list_view_->setCurrentRow(row);
    ShowSelectedEntry();
}

void TargetViewControl::OpenSelectedEntry() {
    const int row = list_view_->currentRow();
    if (row < 0 || std::size_t(row) >= list_.entries.size()) return;
    const ComponentEntry& entry = list_.entries[std::size_t(row)];
    // Serves the message below; what is opened is entry.path, even when it is empty.
    const QString file = entry.path.isEmpty() ? list_.folder + u'/' + entry.text : entry.path;
    const DesktopOpenResult result = OpenOnDesktop(entry.path);
    if (result == DesktopOpenResult::Opened) return;
    const bool missing = result == DesktopOpenResult::Missing;
    DialogService::MessageBox(Text(535, {file}) + u'\n' + Text(missing ? 523 : 532), Text(536),
                              {QStringLiteral("OK")}, missing ? DialogIcon::Critical : DialogIcon::Warning);
}

// The menu item's check mark is the stored state. The pane's isVisible would not do, as it is also
// false while the whole window is hidden.
bool TargetViewControl::SourcePaneShown() const { return mnuViewFile_->isChecked(); }

// Shows or hides the source pane and brings the menu, toolbar and find dialog into line. Showing
// it also restores a minimized window, where the pane could not be seen.
void TargetViewControl::ShowSourcePane(bool show) {
    if (show && process_ && process_->WindowState() == ToolWindowState::Minimized)
        process_->SetWindowState(ToolWindowState::Normal);
    if (show != pane_->isVisible()) {
        pane_->setVisible(show);
        if (show) RestoreSplitterRate();
    }
    // Must come before UpdateCommandStates, which reads this check mark.
    mnuViewFile_->setChecked(show);
    if (!show)
        if (FindDialog* dialog = Find(false); dialog && dialog->isVisible() && dialog->GetZvtEdit() == pane_) {
            dialog->hide();
            dialog->SetZvtEdit(nullptr);
        }
    UpdateCommandStates();
}

void TargetViewControl::PrintPane() {
    if (SourcePaneShown()) pane_->PrintText();
}

// Find and Print follow the visibility of the pane. The toolbar and the file commands belong to
// the host, so they are touched only while this view holds the tool band.
void TargetViewControl::UpdateCommandStates() {
    const bool shown = SourcePaneShown();
    mnuFind_->setEnabled(shown);
    mnuPrint_->setEnabled(shown);
    if (QToolBar* toolbar = OwnsToolBand() ? process_->Host().ToolBar() : nullptr) {
        for (QAction* button : toolbar->actions()) {
            const QString key = button->objectName();
            if (key == QLatin1String("ZvTargetView.Find") || key == QLatin1String("ZvTargetView.Print"))
                button->setEnabled(shown);
            else if (key == QLatin1String("ZvTargetView.View"))
                button->setChecked(shown);
        }
        process_->Host().EnableFileCommand(kPrint, shown);
    }
}

void TargetViewControl::ApplyEditorOptions() {
    if (const OptionsDocument* options = process_ ? process_->Host().UserOptions() : nullptr)
        ApplyPaneOptions(*pane_, *options);
}

// Divides the splitter by the saved share of the pane, 0.7 when none is saved. A value that is no
// number or does not lie between 0 and 1 is ignored, as neither part may be squeezed out.
void TargetViewControl::RestoreSplitterRate() {
    bool numeric = false;
    const double rate = UserSettings::Value(kSettingsSection, kSplitterRate, QStringLiteral("0.7")).toDouble(&numeric);
    if (!numeric || rate <= 0 || rate >= 1 || !pane_->isVisibleTo(this)) return;
    const int height = std::max(splitter_->height(), 100);
    // The list gets the remainder, so rounding loses no pixel: a rate of 0.25 at height 401 gives
    // 100 and 301.
    splitter_->setSizes({int(rate * height), height - int(rate * height)});
}

void TargetViewControl::SaveSplitterRate() {
    // A hidden pane or a splitter without height has no meaningful share, and the division needs a
    // height above zero.
    if (!frontEnd_ || !pane_->isVisible() || splitter_->height() <= 0) return;
    UserSettings::SetValue(kSettingsSection, kSplitterRate,
                           QString::number(double(pane_->height()) / double(splitter_->height())));
}

void TargetViewControl::ExportTargets() {
    if (objectId_.isEmpty() || !frontEnd_) return;
    // A new exporter has a batch size of 1 and no shared choice, so the user is asked for this
    // object alone and no earlier answer carries over.
    TargetExport exporter;
    exporter.RunOne(*frontEnd_, objectId_);
}

void TargetViewControl::ShowListMenu() {
    if (process_) process_->ZOrder();
    // Leaves Open, the first separator and Export. Open is the default action, matching the double
    // click. exec returns when the menu closes, and the items are then shown again because the
    // pane's menu uses the same ones.
    for (QAction* item : {mnuViewFile_, mnuPrint_, mnuFind_, sep1_}) item->setVisible(false);
    mnuExport_->setDefaultAction(mnuOpenFile_);
    mnuExport_->exec(QCursor::pos());
    mnuExport_->setDefaultAction(nullptr);
    for (QAction* item : {mnuViewFile_, mnuPrint_, mnuFind_, sep1_}) item->setVisible(true);
}

// The pane's counterpart of ShowListMenu: hides the Open and View items and the separator after
// them while the menu is up.
void TargetViewControl::ShowPaneMenu() {
    for (QAction* item : {mnuViewFile_, mnuOpenFile_, sep_}) item->setVisible(false);
    mnuPrint_->setVisible(true);
    mnuFind_->setVisible(true);
    mnuExport_->exec(QCursor::pos());
    for (QAction* item : {mnuViewFile_, mnuOpenFile_, mnuPrint_, mnuFind_}) item->setVisible(true);
    sep_->setVisible(ObjectModel::TypeOfId(objectId_.toStdString()) != "COMPONENT");
}

// Find support: the shared dialog of the source editor, reached through
// its find server.
FindDialog* TargetViewControl::Find(bool make) const {
    // One pointer for all views of the process. It turns null by itself when the dialog is
    // destroyed, and a later call with make then asks the server for another.
    static QPointer<FindDialog> dialog;
    if (dialog || !make) return dialog;
    // Created on the first call that needs it and kept from then on. A failed creation is not
    // tried again, as a static is initialised once.
    static std::unique_ptr<QObject> server = ComponentRegistry::Instance().Create(QStringLiteral("ZvCodeEditor.FindServer"));
    // Without the find server the view has no Find: its commands do nothing.
    if (auto* finder = ProtocolOf<FindServer>(server.get()))
        dialog = qobject_cast<FindDialog*>(finder->GetFind(frontEnd_, process_ ? &process_->Host() : nullptr));
    return dialog;
}

bool TargetViewControl::FindTextInEditor(const QString& text, bool down, bool matchCase, bool wholeWord,
                                         bool scrollTo, bool wrapSearch, int& startX, int& startY, int& stopX,
                                         int& stopY, int searchMode) {
    FindDialog* dialog = Find(false);
    // The range goes in and comes back through the four references, which are written whether or
    // not the text was found, so the caller can continue from them.
    PaneRange region{startX, startY, stopX, stopY};
    const bool found = panefind::SearchStep(
        *pane_, anchor_, text, down, matchCase, wholeWord, scrollTo, wrapSearch, region, searchMode,
        dialog && dialog->ReplaceAllRunning(), [&] {
            DialogService::MessageBox(Text(539), DialogService::ProductName(), {QStringLiteral("OK")},
                                      DialogIcon::Information);
            pane_->setFocus();
            if (dialog) dialog->ResetRange();
            ResetSearch();
        });
    startX = region.startX;
    startY = region.startY;
    stopX = region.stopX;
    stopY = region.stopY;
    return found;
}

void TargetViewControl::ShowFindDialog(bool find) {
    if (!SourcePaneShown()) return;
    if (FindDialog* dialog = Find(true)) panefind::ShowFindDialog(*dialog, *pane_, find);
}

void TargetViewControl::FindAgain(bool selectedText) {
    if (FindDialog* dialog = Find(true)) panefind::FindAgain(*dialog, *pane_, *this, selectedText);
}

void TargetViewControl::HideEditorDialogs() {
    if (FindDialog* dialog = Find(false); dialog && dialog->isVisible()) dialog->hide();
}

// Shortcuts common to the pane and the list. Ctrl+F3 searches for the selected text, F3 alone
// repeats the last search.
void TargetViewControl::OnKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_F) ShowFindDialog(true);
    else if (ctrl && key == Qt::Key_H) ShowFindDialog(false);
    else if (key == Qt::Key_F3) FindAgain(ctrl);
    else if (ctrl && key == Qt::Key_P) PrintPane();
}

// Return and Enter open the entry and are used up here. Other keys try the shortcuts and still
// reach the list, so the arrow keys keep moving the selection.
bool TargetViewControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenSelectedEntry();
            return true;
        }
        OnKey(key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

// Ids are compared without regard to case. A deleted object closes the window; a modified one
// takes over the event's spelling of the id and reads the list again, closing the window if that
// fails.
void TargetViewControl::OnRepositoryEvent(const QString& objectId, bool deleted) {
    if (!process_ || objectId.compare(objectId_, Qt::CaseInsensitive) != 0) return;
    if (deleted) return CloseWindow();
    objectId_ = objectId;
    if (!LoadObjectList()) CloseWindow();
}

void TargetViewControl::CloseWindow() {
    // Not from inside the repository's notification: the window goes after it.
    QTimer::singleShot(0, this, [this] {
        if (process_) process_->Unload();
    });
}

// Answers the host's window events. The find dialog follows the active view: it is pointed at the
// pane on activation and let go on deactivation, but only if it still refers to this pane, so
// another view's hold on it is kept.
int TargetViewControl::ExternalCommand(int envId, int param1, int param2, const QVariant&) {
    ToolWindowHost* host = process_ ? &process_->Host() : nullptr;
    FindDialog* dialog = Find(false);
    switch (envId) {
    case kActivate:
        if (host) {
            // The pane is read-only, so there is nothing to save.
            host->EnableFileCommand(kSave, false);
            host->EnableFileCommand(kSaveAs, false);
            host->EnableFileCommand(kPrint, SourcePaneShown());
            MergeToolButtons(true);
            host->UpdateStatusBar(QString(), 2);
        }
        if (dialog && dialog->isVisible() && pane_->isVisible()) dialog->SetZvtEdit(pane_);
        pane_->setFocus();
        break;
    case kDeactivate:
        MergeToolButtons(false);
        if (dialog && dialog->isVisible() && dialog->GetZvtEdit() == pane_) dialog->SetZvtEdit(nullptr);
        break;
    case kFileCommand:
        if (param1 != 0 && param2 == kPrint) PrintPane();
        break;
    case kQueryClose:
        if (dialog && dialog->GetZvtEdit() == pane_) {
            dialog->hide();
            dialog->SetZvtEdit(nullptr);
        }
        MergeToolButtons(false);
        // Zeroes the subscription as it is given back, so the destructor does not give it back
        // again.
        if (repository_ && subscription_) repository_->Unsubscribe(std::exchange(subscription_, 0));
        break;
    default: break;
    }
    return 0;
}

bool TargetViewControl::OwnsToolBand() const {
    return toolband::Holds(process_ ? process_->Host().ToolBar() : nullptr, this);
}

// Puts this view's buttons on the host's toolbar or takes them off. The file commands are switched
// off on removal only if Release reports success, so a late call does not disturb a window that
// has taken the band since.
void TargetViewControl::MergeToolButtons(bool merge) {
    if (!process_ || !process_->refToolControl()) return;
    ToolWindowHost& host = process_->Host();
    QToolBar* toolbar = host.ToolBar();
    if (!toolbar) return;
    if (!merge) {
        if (toolband::Release(&host, *toolbar, this)) {
            host.UpdateStatusBar(QString(), 2);
            for (const FileCommand command : {kPrint, kSave, kSaveAs}) host.EnableFileCommand(command, false);
        }
        return;
    }
    // The buttons are inserted before this action, which keeps them in the order of the table.
    QAction* before = toolband::Take(host, *toolbar);
    for (const ToolButton& button : kToolButtons) {
        if (!button.tooltip) {
            QAction* separator = toolbar->insertSeparator(before);
            separator->setObjectName(button.key);
            continue;
        }
        QAction* action = toolband::MakeButton(*toolbar, button.key, ButtonImage(*style(), QLatin1String(button.key)),
                                               Text(button.tooltip));
        action->setCheckable(button.tooltip == 518);  // View Source: pressed while the pane is shown
        const QString key = button.key;
        connect(action, &QAction::triggered, this, [this, key] { OnToolButton(key); });
        toolbar->insertAction(before, action);
    }
    toolband::Show(host, *toolbar, this, Text(521));
    // Comes after Show, since the button states are set only once OwnsToolBand holds.
    UpdateCommandStates();
}

// Runs the command that belongs to the key, provided this view still holds the band. The view
// button toggles from the menu's check mark and not from its own, which UpdateCommandStates then
// sets to match.
void TargetViewControl::OnToolButton(const QString& key) {
    if (!OwnsToolBand()) return;
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"ZvTargetView.Open", [this] { OpenSelectedEntry(); }},
        {"ZvTargetView.Export", [this] { ExportTargets(); }},
        {"ZvTargetView.View", [this] { ShowSourcePane(!SourcePaneShown()); }},
        {"ZvTargetView.Print", [this] { PrintPane(); }},
        {"ZvTargetView.Find", [this] { ShowFindDialog(true); }},
    };
    for (const auto& [name, command] : commands)
        if (key == QLatin1String(name)) return command();
}

}  // namespace targetview
