/*
 * Shows a diagram of repository objects in a tool window and carries out the commands of its
 * menus, its own toolbar, the shared tool band and drops. Commands change state_ (roots, scope,
 * directions) or drawing_ and put the result on screen through BuildDiagram or ShowDrawing. The
 * canvas points at drawing_, so the editing commands call Detach before they change it and
 * ShowDrawing afterwards. For a window InitControl comes first, as it sets process_ and frontEnd_;
 * ExternalCommand then takes the host's activate, deactivate, file and close messages.
 * UpdateCommandStates brings buttons and menu entries in line with the drawing.
 */
#include "controls/diagramview/DiagramViewControl.h"

#include "components/Registry.h"
#include "controls/diagramview/DiagramCanvas.h"
#include "controls/diagramview/DiagramClipboard.h"
#include "controls/diagramview/DiagramEditor.h"
#include "controls/diagramview/DiagramFiles.h"
#include "controls/diagramview/DiagramOutput.h"
#include "controls/diagramview/LocateWindow.h"
#include "controls/diagramview/ScopeEditor.h"
#include "controls/diagramview/ToolButtons.h"
#include "controls/diagramview/ViewShared.h"
#include "controls/diagramview/core/Batch.h"
#include "controls/diagramview/core/DiagramDocument.h"
#include "controls/diagramview/core/DiagramReport.h"
#include "controls/diagramview/core/Expansion.h"
#include "controls/diagramview/core/Placement.h"
#include "controls/diagramview/core/Scopes.h"
#include "dialogs/DialogService.h"
#include "guikit/MenuText.h"
#include "guikit/ObjectList.h"
#include "guikit/ToolBand.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/Settings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace diagramview {
namespace {

// The initializer registers the class under kProgId while the library's static objects are set up;
// the constant is there to make that call happen.
const bool kRegistered = RegisterComponent<DiagramViewControl>(DiagramViewControl::kProgId);

constexpr char kSettingsSection[] = "Diagram View";
// The dynamic property in which menus and actions keep the number of their text. ApplyCaptions
// reads it, so an entry without it keeps the text it was given.
constexpr char kCaptionId[] = "ZvCaptionId";
constexpr int kTwipsPerPixel = 15;

// The type is read from the id itself, without asking a repository, so this also works for ids
// that no repository knows.
bool IsFolder(const QString& id) {
    return QString::fromStdString(ObjectModel::TypeOfId(id.toStdString())).compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) == 0;
}

// Letter case and surrounding blanks do not matter: " TRUE " is true, while "1" or an empty value
// gives the fallback.
bool ReadBoolSetting(const QString& key, bool fallback) {
    const QString text = UserSettings::Value(kSettingsSection, key, fallback ? "True" : "False").trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return fallback;  // a value of another form is left for the default
}

// A scope entry's caption as the scope has it ("&" is doubled in the menu).
QString ScopeCaptionOf(const QAction* item) { return QString(item->text()).replace(QLatin1String("&&"), QLatin1String("&")); }

}  // namespace

QString DiagramViewControl::Text(int id, const QString& value) { return ViewText(id, value); }

DiagramViewControl::DiagramViewControl(QWidget* parent) : QWidget(parent) {
    setObjectName("DiagramViewControl");
    canvas_ = new DiagramCanvas(this);
    // The drawing's own toolbar stands above it, the scope box beside its
    // buttons, where the scope of the next build is chosen.
    zez_ = new QToolBar(this);
    zez_->setObjectName("DiagramToolBar");
    zez_->setIconSize(QSize(16, 16));
    zez_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    cmbScopes_ = new QComboBox(this);
    cmbScopes_->setObjectName("cmbScopes");
    cmbScopes_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbScopes_->setMinimumContentsLength(16);
    scopeLabel_ = new QLabel(this);
    scopeLabel_->setBuddy(cmbScopes_);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 4, 0);
    bar->addWidget(zez_);
    bar->addSpacing(8);
    bar->addWidget(scopeLabel_);
    bar->addWidget(cmbScopes_);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(canvas_);
    canvas_->setAcceptDrops(true);
    // A graphics view gets its drag and drop events on the viewport, not on itself, so the filter
    // has to sit there for eventFilter to see them.
    canvas_->viewport()->installEventFilter(this);
    // One second. The states are polled because the clipboard's content and the rebuild keys can
    // change without a signal from the canvas; kActivate starts the timer and kDeactivate stops
    // it.
    tmState_.setInterval(1000);
    connect(&tmState_, &QTimer::timeout, this, [this] { UpdateCommandStates(); });
    connect(canvas_, &DiagramCanvas::selectionChanged, this, [this] { UpdateCommandStates(); });
    connect(canvas_, &DiagramCanvas::viewChanged, this, [this] { UpdateCommandStates(); });
    // Only the user's own moves come through this signal. Commands that change the drawing set the
    // flag themselves.
    connect(canvas_, &DiagramCanvas::changed, this, [this] { state_.modified = true; });
    // The search can also end by Escape in its field, so the menu entry and the button follow the
    // canvas. setChecked does not emit triggered, so ToggleQuickSearch is not started again from
    // here.
    connect(canvas_, &DiagramCanvas::quickSearchChanged, this, [this](bool on) {
        if (QAction* item = findChild<QAction*>("mnuQuickSearch")) item->setChecked(on);
        if (QAction* button = zez_->findChild<QAction*>("Search", Qt::FindDirectChildrenOnly)) button->setChecked(on);
    });
    connect(canvas_, &DiagramCanvas::contextMenuRequested, this, [this](const QPoint& at) {
        if (process_) process_->ZOrder();
        // Brings the entries up to date before the menu opens, as the right click may just have
        // changed the selection and the timer could be up to a second late.
        UpdateCommandStates();
        mnuPopUp_->popup(at);
    });
    // The activated signal comes only from a choice by the user, so the setCurrentText calls in
    // ChooseScope and RefreshScopeList do not lead back here.
    connect(cmbScopes_, &QComboBox::activated, this, [this](int index) {
        if (frontEnd_) ChooseScope(cmbScopes_->itemText(index));
    });
    // Both calls need the canvas, the scope box and its label in place: ApplyCaptions sets the
    // placeholder of the canvas's search field and goes through the menus that BuildMenus has just
    // made.
    BuildMenus();
    ApplyCaptions();
}

// The buttons and the Diagram menu stand in widgets of the main window, so they are taken out
// while this object is still whole. The canvas is a child widget and is deleted only by the
// QWidget base, after the member drawing_ has gone, hence the Detach here.
DiagramViewControl::~DiagramViewControl() {
    if (QToolBar* toolbar = ToolBand()) toolband::Release(nullptr, *toolbar, this);
    ShowDiagramMenu(false);
    canvas_->Detach();
    TearDown();
}

// Makes a menu entry without text; ApplyCaptions fills it in from the stored number. The name must
// be the one by which ApplyState and the findChild calls look the entry up. An empty command
// leaves the entry unconnected.
QAction* DiagramViewControl::AddItem(QMenu* menu, int caption, const char* name, std::function<void()> command,
                                     const QString& shortcut) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(name);
    action->setProperty(kCaptionId, caption);
    if (!shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(shortcut));
        // The shortcut works only while the view or one of its children has the focus, so Ctrl+C
        // in another window is not caught. Adding the action to the view itself is what makes the
        // shortcut count here, even with the menu closed.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    if (command) connect(action, &QAction::triggered, this, std::move(command));
    return action;
}

// Makes the Edit, Diagram and popup menus once, from the constructor. They are children of the
// view, so findChild reaches their entries by name whether or not a menu bar shows them at the
// time.
void DiagramViewControl::BuildMenus() {
    const auto submenu = [this](QMenu* parent, int caption, const char* name) {
        QMenu* menu = parent->addMenu(QString());
        menu->setObjectName(name);
        menu->setProperty(kCaptionId, caption);
        // The entry that opens the submenu is a QAction of its own. It bears the name too, because
        // ApplyState looks for actions and not for menus.
        menu->menuAction()->setObjectName(name);
        return menu;
    };
    mnuEdit_ = new QMenu(this);
    mnuEdit_->setObjectName("mnuEdit");
    mnuEdit_->setProperty(kCaptionId, 101);
    AddItem(mnuEdit_, 102, "mnuDiagramEditor", [this] { OpenDiagramEditor(); });
    mnuEdit_->addSeparator();
    AddItem(mnuEdit_, 103, "mnuCut", [this] { Cut(); }, "Ctrl+X");
    AddItem(mnuEdit_, 104, "mnuCopy", [this] { Copy(); }, "Ctrl+C");
    AddItem(mnuEdit_, 105, "mnuPaste", [this] { Paste(); }, "Ctrl+V");
    mnuEdit_->addSeparator();
    AddItem(mnuEdit_, 106, "mnuSelectAll", [this] { SelectAll(); }, "Ctrl+A");
    AddItem(mnuEdit_, 107, "mnuUnselectAll", [this] { UnselectAll(); }, "Ctrl+U");
    mnuEdit_->addSeparator();
    AddItem(mnuEdit_, 108, "mnuClear", [this] { Clear(); });

    mnuDiagram_ = new QMenu(this);
    mnuDiagram_->setObjectName("mnuDiagram");
    mnuDiagram_->setProperty(kCaptionId, 109);
    mnuScope_ = submenu(mnuDiagram_, 110, "mnuScope");
    AddItem(mnuScope_, 111, "mnuScopeNew", [this] { NewScope(); });
    AddItem(mnuScope_, 112, "mnuScopeEdit", [this] { EditScope(false); });
    AddItem(mnuScope_, 113, "mnuScopeView", [this] { EditScope(true); });
    AddItem(mnuScope_, 114, "mnuScopeDelete", [this] { DeleteScope(); });
    // The scope entries that RefreshScopeList adds are appended to this menu and so come after the
    // separator.
    scopeSeparator_ = mnuScope_->addSeparator();
    QAction* restriction = AddItem(mnuDiagram_, 116, "mnuProjectRestriction", [this] { ToggleProjectRestriction(); });
    restriction->setCheckable(true);
    mnuDiagram_->addSeparator();
    AddItem(mnuDiagram_, 117, "mnuQuickSearch", [this] { ToggleQuickSearch(); })->setCheckable(true);
    QMenu* zoom = submenu(mnuDiagram_, 118, "mnuZoom");
    AddItem(zoom, 119, "mnuFitToWindow", [this] { FitToWindow(); });
    AddItem(zoom, 120, "mnuRestoreOriginalSize", [this] { RestoreOriginalSize(); });
    AddItem(mnuDiagram_, 121, "mnuLocate", [this] { Locate(); });
    mnuDiagram_->addSeparator();
    AddItem(mnuDiagram_, 122, "mnuAutoPlace", [this] { AutoPlace(); });
    AddItem(mnuDiagram_, 123, "mnuCopyToClipboard", [this] { CopyDiagram(); });
    AddItem(mnuDiagram_, 124, "mnuBulkExport", [this] { SaveMultiple(); });
    AddItem(mnuDiagram_, 125, "mnuProjectInclude", [this] { IncludeIntoProject(); });
    mnuDiagram_->addSeparator();
    QAction* right = AddItem(mnuDiagram_, 126, "mnuAutoExpandRight", [this] { SetMirrored(false); });
    right->setCheckable(true);
    // The entry is kept out of sight: the one for the left alone switches the direction, to
    // mirrored when expandLeft is off and back when it is on. ApplyState still keeps the check
    // mark of both.
    right->setVisible(false);
    QAction* left = AddItem(mnuDiagram_, 127, "mnuAutoExpandLeft", [this] {
        SetMirrored(!state_.expandLeft);
    });
    left->setCheckable(true);
    AddItem(mnuDiagram_, 128, "mnuReset", [this] { Rebuild(); });
    AddItem(mnuDiagram_, 172, "mnuReport", [this] { ShowReport(); });

    // Expand and Collapse are shown: they are how a user grows and trims a drawing.
    mnuPopUp_ = new QMenu(this);
    mnuPopUp_->setObjectName("mnuPopUp");
    mnuPopUp_->setProperty(kCaptionId, 129);
    QMenu* expand = submenu(mnuPopUp_, 130, "mnuExpand");
    AddItem(expand, 131, "mnuExpandLeft", [this] { ExpandSelected(true, false); });
    AddItem(expand, 132, "mnuExpandRight", [this] { ExpandSelected(false, true); });
    QMenu* collapse = submenu(mnuPopUp_, 133, "mnuCollapse");
    AddItem(collapse, 134, "mnuCollapseLeft", [this] { CollapseSelected(true); });
    AddItem(collapse, 135, "mnuCollapseRight", [this] { CollapseSelected(false); });
    mnuPopUp_->addSeparator();
    AddItem(mnuPopUp_, 136, "mnuSetRoot", [this] { SetRoot(); });
    AddItem(mnuPopUp_, 137, "mnuDelete", [this] { DeleteSelected(); }, "Del");
    AddItem(mnuPopUp_, 138, "mnuPopClear", [this] { Clear(); });
    mnuPopUp_->addSeparator();
    AddItem(mnuPopUp_, 139, "mnuProperties", [this] { ShowProperties(); });
}

// May run again at any time, as InitControl does, since each text is looked up anew by its number.
// Scope entries carry no number and keep their captions.
void DiagramViewControl::ApplyCaptions() {
    for (QMenu* menu : findChildren<QMenu*>()) {
        if (const QVariant id = menu->property(kCaptionId); id.isValid()) menu->setTitle(Text(id.toInt()));
        // An action that opens a submenu is passed over because setTitle on the menu already sets
        // its text.
        for (QAction* action : menu->actions())
            if (const QVariant id = action->property(kCaptionId); id.isValid() && !action->menu())
                action->setText(Text(id.toInt()));
    }
    cmbScopes_->setToolTip(Text(100));
    scopeLabel_->setText(Text(100) + u':');
    canvas_->QuickSearchField()->setPlaceholderText(Text(526));
}

// The drawing's own toolbar: its five buttons with their tips.
void DiagramViewControl::FillDiagramButtons() {
    // InitControl can run more than once for a view, so the old buttons go first; deleting an
    // action also takes it off the toolbar. Without this the buttons would be there twice after
    // UpdateScope.
    qDeleteAll(zez_->actions());
    for (const DiagramButton& button : DiagramButtons()) {
        const QString key = QLatin1String(button.key);
        QAction* action = zez_->addAction(ButtonImage(key), Text(button.tooltip));
        // The key is the picture's name, the object name and the command at once: the
        // quickSearchChanged handler finds "Search" by it and OnDiagramButton looks it up in its
        // table.
        action->setObjectName(key);
        action->setToolTip(Text(button.tooltip));
        // The search button shows whether the search is on.
        action->setCheckable(key == QLatin1String("Search"));
        // The search may be on already when the buttons are made again, so the new button takes
        // its state from the canvas.
        action->setChecked(action->isCheckable() && canvas_->QuickSearch());
        connect(action, &QAction::triggered, this, [this, key] { OnDiagramButton(key); });
    }
}

QMenu* DiagramViewControl::MergedMenu() { return mnuEdit_; }

// Null until InitControl has set process_, so the callers test it before use.
ToolWindowHost* DiagramViewControl::Host() const { return process_ ? &process_->Host() : nullptr; }

// Attaches the view to its tool window and starts it in the mode that the action's parameter
// names. "Popup" draws the workspace selection, "Load" asks for a diagram file, and any other
// value leaves the drawing as it is. The result is 0, or 1 when a chosen file could not be loaded.
// UpdateScope calls this again for the same window, so each step has to bear repetition.
int DiagramViewControl::InitControl(ToolWindow& process) {
    quiet_ = false;
    modStatusOnCloseCheck_ = true;
    // The window gets the view as its content only once; a restart in the same window skips this.
    if (process_ != &process) process.SetContent(this);
    process_ = &process;
    frontEnd_ = &process.refFrontEnd();
    // Counted against ViewEnded in TearDown, which the started_ flag set below allows to run. A
    // restart therefore has to call TearDown before it comes here.
    ViewShared::Instance().ViewStarted(*frontEnd_);
    ApplyCaptions();
    // The number is drawn once and kept, so a restarted view keeps its number and does not use up
    // another.
    if (!diagramNumber_) diagramNumber_ = ViewShared::Instance().NextDiagramNumber();
    started_ = true;
    process.SetRefObjectID(QString());
    FillDiagramButtons();
    state_.diagramFile = Text(565) + QString::number(diagramNumber_);
    // Comes before the caption and the start modes: it fills the scope list, settles the current
    // scope and sets the directions and the restriction with which StartPopup builds.
    LoadSettings();
    SetWindowCaption();
    const QString mode = process.refAction() ? process.refAction()->param : QString();
    if (mode.compare(QLatin1String("Popup"), Qt::CaseInsensitive) == 0) StartPopup();
    else if (mode.compare(QLatin1String("Load"), Qt::CaseInsensitive) == 0) return StartLoad();
    return 0;
}

// Without a host there are no roots to add, but the diagram is still built, which shows whatever
// the roots already held.
void DiagramViewControl::StartPopup() {
    if (ToolWindowHost* host = Host()) AddRoots(host->WorkspaceSelection());
    BuildDiagram();
}

// The box keys of the objects become roots; folders and ids the repository
// does not know are passed over, a key already there stays once.
void DiagramViewControl::AddRoots(const QStringList& objectIds) {
    // Only the root keys change here; the caller has to run BuildDiagram for the objects to
    // appear.
    for (const QString& id : objectIds)
        if (!IsFolder(id))
            if (const QString key = BoxKeyOf(id); !key.isEmpty()) state_.AddStartKey(key);
}

// A cancelled dialog counts as success and leaves the view empty but open. Only a file that was
// chosen and could not be read gives 1.
int DiagramViewControl::StartLoad() {
    QString path = state_.diagramFile;
    int filterIndex = 0;
    QString folder = OutputFolder();
    const QString filter = Text(529, QStringLiteral("(*.dgm.xml)")) + QStringLiteral("|*.dgm.xml");
    if (!DialogService::FileDialog(Text(528), kOpenDialog, filter, path, filterIndex, folder)) return 0;
    return LoadDiagramFile(path) ? 0 : 1;
}

// Reads a diagram document into drawing_ and shows it as it was saved, without expanding anything.
// A failure goes to the log with the reader's error text, not into a message box, and leaves
// diagramFile and the caption alone.
bool DiagramViewControl::LoadDiagramFile(const QString& path) {
    QString error;
    if (!diagram::LoadDiagramDocument(path, drawing_, error)) {
        frontEnd_->Log().Add(Text(528).toStdString(), 2, {}, Text(530, path).toStdString(), error.toStdString());
        return false;
    }
    state_.diagramFile = path;
    // Each box of the file becomes a start key, so a later build begins from all of them and not
    // from an empty list of roots.
    for (const diagram::Box& box : drawing_.Boxes()) state_.AddStartKey(box.key);
    state_.scopeSignature = ViewShared::Instance().Scopes().RelationSignature(state_.currentScope);
    ShowDrawing();
    SetWindowCaption();
    return true;
}

// Takes the host's messages. The answer 0 means done or not concerned, and -1 refuses: for any
// message while the report is open, and for a close query that the user cancels or whose save does
// not succeed.
int DiagramViewControl::ExternalCommand(int envId, int param1, int param2, const QVariant&) {
    if (reportBusy_) return -1;
    ToolWindowHost* host = Host();
    switch (envId) {
    case kActivate:
        if (host)
            for (auto command : {kSave, kSaveAs, kPrint}) host->EnableFileCommand(command, true);
        ShowDiagramMenu(true);
        MergeToolButtons(true);
        if (host && !quiet_) host->UpdateStatusBar(QString(), 2);
        // The timer runs only while the window is active, so views in the background do not poll.
        tmState_.start();
        canvas_->setFocus();
        break;
    case kDeactivate:
        tmState_.stop();
        // The text is cleared only while the band is still this view's, so the test must come
        // before MergeToolButtons(false) gives the band up.
        if (host && OwnsToolBand() && !quiet_) host->UpdateStatusBar(QString(), 2);
        ShowDiagramMenu(false);
        MergeToolButtons(false);
        break;
    case kFileCommand:
        if (param1 == 0) break;
        if (param2 == kSave || param2 == kSaveAs) SaveView();
        else if (param2 == kPrint) PrintView();
        break;
    case kQueryClose: {
        // The settings are written before the question, so they are kept even when the user then
        // cancels the close.
        SaveSettings();
        if (state_.modified && modStatusOnCloseCheck_) {
            QString answer = DialogService::QuestionBox(Text(521) + "\r\n" + Text(522),
                                                              DialogService::ProductName(), {"&Yes", "&No", "Cancel"});
            // remove changes the answer in place, so "&Yes" has become "Yes" for the comparison
            // further down as well. An empty answer counts as Cancel.
            if (answer.remove(u'&').compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0 || answer.isEmpty())
                return -1;
            if (answer.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0) {
                SaveView();
                // SaveView leaves the flag set when its dialog was cancelled or the file could not
                // be written. The window then stays open, so the changes are not lost.
                if (state_.modified) return -1;
            }
        }
        // From here on the close goes ahead, after "No", a successful save or with nothing to
        // save. The band, the status text and the menu bar are given back while the host is still
        // there.
        tmState_.stop();
        ClearScopeList();
        cmbScopes_->setEnabled(false);
        if (QToolBar* toolbar = ToolBand()) toolband::Release(host, *toolbar, this);
        if (host && !quiet_) host->UpdateStatusBar(QString(), 2);
        ShowDiagramMenu(false);
        break;
    }
    default: break;
    }
    return 0;
}

// Ends what InitControl started. The flag lets ViewEnded run once for each ViewStarted, although
// both UpdateScope and the destructor call this, and the destructor also for a view that was never
// started.
void DiagramViewControl::TearDown() {
    if (!started_) return;
    started_ = false;
    ViewShared::Instance().ViewEnded();
}

// Settings: the scope, the directions and the project restriction are
// written; a new view always starts expanding to the right only.
void DiagramViewControl::LoadSettings() {
    RefreshScopeList();
    state_.SetMirrored(false);
    state_.projectRestriction = ReadBoolSetting("ProjectRestriction", true);
    // A stored zoom that is not a whole number, such as "wide", gives 100 and not the 0 that toInt
    // returns for it.
    bool number = false;
    const int zoom = UserSettings::Value(kSettingsSection, "Zoom", "100").toInt(&number);
    canvas_->SetZoom(number ? zoom : 100);
}

// The flags are written as the words that ReadBoolSetting accepts; another spelling would be read
// back as the default.
void DiagramViewControl::SaveSettings() {
    const auto flag = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    UserSettings::SetValue(kSettingsSection, "Scope", state_.currentScope);
    UserSettings::SetValue(kSettingsSection, "AutoExpandLeft", flag(state_.expandLeft));
    UserSettings::SetValue(kSettingsSection, "AutoExpandRight", flag(state_.expandRight));
    UserSettings::SetValue(kSettingsSection, "ProjectRestriction", flag(state_.projectRestriction));
    UserSettings::SetValue(kSettingsSection, "Zoom", QString::number(canvas_->Zoom()));
}

// Tool band ---------------------------------------------------------------

QToolBar* DiagramViewControl::ToolBand() const { return process_ ? process_->Host().ToolBar() : nullptr; }

// The tool band belongs to the host and can be in other hands. Code that changes its buttons, the
// host's file commands or the status text on leaving asks this first.
bool DiagramViewControl::OwnsToolBand() const { return toolband::Holds(ToolBand(), this); }

// Puts the view's buttons on the host's tool band or takes them off. It does nothing before
// InitControl, without a tool control, or when the host has no toolbar.
void DiagramViewControl::MergeToolButtons(bool merge) {
    if (!process_ || !process_->refToolControl()) return;
    ToolWindowHost& host = process_->Host();
    QToolBar* toolbar = host.ToolBar();
    if (!toolbar) return;
    if (!merge) {
        // The file commands are switched off only when Release reports that it gave something up;
        // otherwise they may by now serve whoever holds the band.
        if (toolband::Release(&host, *toolbar, this))
            for (auto command : {kSave, kSaveAs, kPrint}) host.EnableFileCommand(command, false);
        return;
    }
    // Take names the action in front of which the new buttons go. Inserting each one before that
    // same action keeps them in the order of the ToolButtons table.
    QAction* before = toolband::Take(host, *toolbar);
    for (const ToolButton& button : ToolButtons()) {
        QAction* action = nullptr;
        if (button.style == ButtonStyle::Separator) {
            action = toolbar->insertSeparator(before);
        } else {
            action = toolband::MakeButton(*toolbar, button.key, ButtonImage(button.key), Text(button.tooltip));
            action->setCheckable(button.style == ButtonStyle::Check);
            // The lambdas run long after this loop, so they get the key by value.
            const QString key = button.key;
            if (button.style == ButtonStyle::DropDown) {
                auto* menu = new QMenu(toolbar);
                menu->setObjectName(key);
                for (const DropDownEntry& entry : button.entries) {
                    QAction* item = menu->addAction(Text(entry.text));
                    item->setObjectName(entry.key);
                    const QString entryKey = entry.key;
                    connect(item, &QAction::triggered, this, [this, entryKey] { OnToolButton(entryKey); });
                }
                action->setMenu(menu);
                // The list is the band's child too: it goes with its button.
                connect(action, &QObject::destroyed, menu, &QObject::deleteLater);
            } else {
                connect(action, &QAction::triggered, this, [this, key] { OnToolButton(key); });
            }
            toolbar->insertAction(before, action);
            // A click on the body of a drop-down button opens its list too.
            if (auto* tool = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)); tool && action->menu())
                tool->setPopupMode(QToolButton::InstantPopup);
        }
    }
    // Show is given this view as the holder, and ApplyState leaves the band's buttons alone until
    // OwnsToolBand is true. Updating the states before this call would leave the new buttons as
    // they were made.
    toolband::Show(host, *toolbar, this, Text(520));
    UpdateCommandStates();
}

// Runs the command that belongs to a button or drop-down entry of the band; a key that is not in
// the table does nothing. A click that arrives after the band has passed to another holder is
// ignored.
void DiagramViewControl::OnToolButton(const QString& key) {
    if (!OwnsToolBand()) return;
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"ZvDiagramView.Refresh", [this] { Rebuild(); }},
        {"ZvDiagramView.AutoPlace", [this] { AutoPlace(); }},
        {"ZvDiagramView.LocateDiagram", [this] { Locate(); }},
        {"ZvDiagramView.Delete", [this] { DeleteSelected(); }},
        {"ZvDiagramView.Properties", [this] { ShowProperties(); }},
        {"ZvDiagramView.Project", [this] { ToggleProjectRestriction(); }},
        {"ZvDiagramView.Cut", [this] { Cut(); }},
        {"ZvDiagramView.Copy", [this] { Copy(); }},
        {"ZvDiagramView.Paste", [this] { Paste(); }},
        {"ZvDiagramView.Report", [this] { ShowReport(); }},
        {"ZvDiagramView.ExpandLeft", [this] { ExpandSelected(true, false); }},
        {"ZvDiagramView.ExpandRight", [this] { ExpandSelected(false, true); }},
        {"ZvDiagramView.CollapseLeft", [this] { CollapseSelected(true); }},
        {"ZvDiagramView.CollapseRight", [this] { CollapseSelected(false); }},
        {"ZvDiagramView.FitToWindow", [this] { FitToWindow(); }},
        {"ZvDiagramView.OriginalSize", [this] { RestoreOriginalSize(); }},
    };
    for (const auto& [name, command] : commands)
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return command();
}

// These buttons stand on the view's own toolbar, so the command runs without asking who holds the
// tool band.
void DiagramViewControl::OnDiagramButton(const QString& key) {
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Copy", [this] { CopyDiagram(); }},
        {"Print", [this] { PrintView(); }},
        {"Save", [this] { SaveView(); }},
        {"Edit", [this] { OpenDiagramEditor(); }},
        {"Search", [this] { ToggleQuickSearch(); }},
    };
    for (const auto& [name, command] : commands)
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return command();
}

void DiagramViewControl::ShowDiagramMenu(bool show) {
    // The host shows the Edit menu in its menu bar; the Diagram menu stands
    // beside it, in front of the main window's View menu, while active.
    auto* main = Host() ? qobject_cast<QMainWindow*>(Host()->MainWidget()) : nullptr;
    // Without a host, or with a host whose main widget is not a QMainWindow, there is no menu bar
    // to change.
    if (!main) return;
    QMenuBar* bar = main->menuBar();
    // Taking the menu out first serves both directions: hiding ends here, and showing puts it
    // afresh in front of the View menu.
    bar->removeAction(mnuDiagram_->menuAction());
    if (!show) return;
    QAction* view = nullptr;
    for (QAction* action : bar->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String("mnuView")) view = action;
    // With no View menu found the position is null, and insertAction then appends the Diagram menu
    // at the end.
    bar->insertAction(view, mnuDiagram_->menuAction());
}

// Command states ------------------------------------------------------------

void DiagramViewControl::UpdateCommandStates() {
    // Gathers what the table in CommandStates needs to know. This runs on each tick of the timer
    // as well as after commands, so it only reads and opens nothing.
    DrawingState state;
    state.notEmpty = drawing_.BoxCount() > 0;
    state.selection = canvas_->HasSelection();
    state.clipboardList = OffersObjectList(QApplication::clipboard()->mimeData());
    state.rebuildKeys = !state_.rebuildKeys.IsEmpty();
    state.edges = drawing_.EdgeCount() > 0;
    state.projectRestriction = state_.projectRestriction;
    ApplyState(state);
}

// Carries the table's answers over to three places: buttons on the tool band, entries of the
// view's menus and the host's file commands. A name that is not found is passed over.
void DiagramViewControl::ApplyState(const DrawingState& state) {
    QToolBar* toolbar = OwnsToolBand() ? ToolBand() : nullptr;
    ToolWindowHost* host = Host();
    for (const CommandState& command : CommandStates(state)) {
        const QString name = QLatin1String(command.name);
        switch (command.target) {
        case CommandTarget::ToolButton:
            // Here and for the menu entries the state is set only when it differs, so a tick that
            // changes nothing does not touch the widgets.
            if (toolbar)
                if (QAction* button = toolbar->findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
                    if (button->isEnabled() != command.enabled) button->setEnabled(command.enabled);
            break;
        case CommandTarget::Menu:
            if (QAction* item = findChild<QAction*>(name))
                if (item->isEnabled() != command.enabled) item->setEnabled(command.enabled);
            break;
        case CommandTarget::MainMenu:
            // The host's file commands are shared between windows, so they are set only while this
            // view holds the band. A name other than "mnuFileSave" stands for Save As.
            if (host && OwnsToolBand())
                host->EnableFileCommand(name == QLatin1String("mnuFileSave") ? kSave : kSaveAs, command.enabled);
            break;
        }
    }
    if (toolbar)
        if (QAction* project = toolbar->findChild<QAction*>("ZvDiagramView.Project", Qt::FindDirectChildrenOnly))
            project->setChecked(state.projectRestriction);
    // The marks are set from state_ and not left to the click that toggled them, so they stay
    // right when a command is refused or a setting is loaded. setChecked does not start the
    // command.
    if (QAction* item = findChild<QAction*>("mnuProjectRestriction")) item->setChecked(state.projectRestriction);
    if (QAction* item = findChild<QAction*>("mnuAutoExpandLeft")) item->setChecked(state_.expandLeft);
    if (QAction* item = findChild<QAction*>("mnuAutoExpandRight")) item->setChecked(state_.expandRight);
}

// Scopes ------------------------------------------------------------------

void DiagramViewControl::ClearScopeList() {
    // The entries leave the menu at once but are deleted only when control is back in the event
    // loop, as one of them may be in the middle of its own signal.
    for (QAction* item : scopeItems_) {
        mnuScope_->removeAction(item);
        item->deleteLater();
    }
    scopeItems_.clear();
    cmbScopes_->clear();
    // With no entries left this hides the box and its label until RefreshScopeList fills them
    // again.
    LayoutScopeCombo();
}

// The time of the workspace's own scope file as text; empty when there is none.
QString DiagramViewControl::ScopeFileTime() const {
    const QFileInfo file(QDir(QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFolder)))
                             .filePath(diagram::ScopeDocument::FileName()));
    // Milliseconds are kept so that two saves within one second still give different texts for
    // UpdateScope to compare.
    return file.exists() ? file.lastModified().toString(Qt::ISODateWithMs) : QString();
}

// Reads the scope definitions again and fills both the menu and the box from the same list, so the
// two offer the same captions in the same order. It does not rebuild the drawing.
void DiagramViewControl::RefreshScopeList() {
    if (!frontEnd_) return;
    ViewShared& shared = ViewShared::Instance();
    shared.ReloadScopes(*frontEnd_);
    // Noted together with the reload, so that UpdateScope sees a difference only when the file has
    // changed since this list was made.
    scopeFileTime_ = ScopeFileTime();
    ClearScopeList();
    const QString none = Text(141);
    const std::vector<diagram::ScopeListEntry> list = shared.Scopes().ScopeList(none);
    const bool found = std::any_of(list.begin(), list.end(), [&](const diagram::ScopeListEntry& entry) {
        return entry.caption.compare(state_.currentScope, Qt::CaseInsensitive) == 0;
    });
    // A scope that was deleted or renamed is no longer in the list, so the view falls back to the
    // entry for no scope.
    if (!found) state_.currentScope = none;
    auto* group = new QActionGroup(mnuScope_);
    for (const diagram::ScopeListEntry& entry : list) {
        // Scope captions are shown as written: no access key, "&" kept.
        QAction* item = mnuScope_->addAction(MenuItemText(entry.caption));
        item->setObjectName("mnuScopeList");
        item->setData(entry.name);
        item->setCheckable(true);
        item->setChecked(entry.caption.compare(state_.currentScope, Qt::CaseInsensitive) == 0);
        group->addAction(item);
        // The list ends with this method, so the lambda holds a copy of the caption.
        const QString caption = entry.caption;
        connect(item, &QAction::triggered, this, [this, caption] { ChooseScope(caption); });
        scopeItems_ << item;
        cmbScopes_->addItem(entry.caption);
    }
    cmbScopes_->setEnabled(true);
    cmbScopes_->setCurrentText(state_.currentScope);
    SetWindowCaption();
    LayoutScopeCombo();
}

// Brings the view up to date when the workspace's scope file has changed. False means that the
// view is not started or there is no such file; true comes back also when the file is unchanged
// and nothing was done.
bool DiagramViewControl::UpdateScope() {
    if (!frontEnd_ || !process_) return false;
    const QString time = ScopeFileTime();
    if (time.isEmpty()) return false;
    if (time == scopeFileTime_) return true;
    // Copies, because Clear empties both lists. They are put back after InitControl, where they
    // also replace any roots that its start mode has gathered.
    const diagram::KeyList roots = state_.rootKeys, rebuild = state_.rebuildKeys;
    const auto checked = std::find_if(scopeItems_.begin(), scopeItems_.end(), [](QAction* item) { return item->isChecked(); });
    // Taken before ClearScopeList removes the entries. It is the menu's form of the caption, with
    // "&" doubled, and is compared with other menu texts below; ScopeCaptionOf then turns the
    // result back into the plain caption.
    const QString remembered = checked == scopeItems_.end() ? QString() : (*checked)->text();
    Clear();
    ClearScopeList();
    // Has to come before InitControl, which reports a new start: the shared state would otherwise
    // count this view twice.
    TearDown();
    InitControl(*process_);
    state_.rootKeys = roots;
    state_.rebuildKeys = rebuild;
    if (scopeItems_.isEmpty()) return true;
    const auto same = std::find_if(scopeItems_.begin(), scopeItems_.end(), [&](QAction* item) {
        return !remembered.isEmpty() && item->text().compare(remembered, Qt::CaseInsensitive) == 0;
    });
    // The first entry stands in when the remembered scope is no longer in the file.
    ChooseScope(ScopeCaptionOf(same == scopeItems_.end() ? scopeItems_.front() : *same));
    return true;
}

// Makes a listed scope the current one and keeps menu, box and window caption in step; a caption
// that is not in the list changes nothing. The drawing stays as it is, and the scope takes effect
// with the next build or expansion.
void DiagramViewControl::ChooseScope(const QString& caption) {
    for (QAction* item : scopeItems_) {
        if (ScopeCaptionOf(item).compare(caption, Qt::CaseInsensitive) == 0) {
            item->setChecked(true);
            state_.currentScope = caption;
            cmbScopes_->setCurrentText(caption);
            SetWindowCaption();
            return;
        }
    }
}

// The scope lists are refreshed only when EditScopes returns true. All of them are, not just this
// view's, because the scope definitions are shared.
void DiagramViewControl::NewScope() {
    if (!frontEnd_) return;
    if (EditScopes(*frontEnd_, Host() ? Host()->MainWidget() : this, {}, ScopeEditMode::New))
        RefreshAllScopeLists(Host());
}

// The entry for no scope has no definition behind it, so there is nothing to edit or view. The
// list shows captions while the editor wants the name, hence the lookup; an empty name ends the
// command.
void DiagramViewControl::EditScope(bool readOnly) {
    if (!frontEnd_ || state_.currentScope.compare(Text(141), Qt::CaseInsensitive) == 0) return;
    const QString name = diagram::ScopeNameOfCaption(ViewShared::Instance().Scopes().ScopeList(Text(141)), state_.currentScope);
    if (name.isEmpty()) return;
    if (EditScopes(*frontEnd_, Host() ? Host()->MainWidget() : this, name,
                   readOnly ? ScopeEditMode::View : ScopeEditMode::Edit))
        RefreshAllScopeLists(Host());
}

// Works like EditScope up to the mode. When RefreshScopeList no longer finds the deleted caption,
// it makes the entry for no scope the current one.
void DiagramViewControl::DeleteScope() {
    if (!frontEnd_ || state_.currentScope.compare(Text(141), Qt::CaseInsensitive) == 0) return;
    const QString name = diagram::ScopeNameOfCaption(ViewShared::Instance().Scopes().ScopeList(Text(141)), state_.currentScope);
    if (name.isEmpty()) return;
    if (EditScopes(*frontEnd_, Host() ? Host()->MainWidget() : this, name, ScopeEditMode::Delete))
        RefreshAllScopeLists(Host());
}

// Worked out afresh from state_ and the shared scopes on each call, so whatever changes the file
// name, the scope or the roots has to call SetWindowCaption afterwards.
QString DiagramViewControl::Caption() const {
    diagram::ViewTexts texts{Text(141), Text(564), Text(542), Text(565)};
    return diagram::ViewCaption(state_, ViewShared::Instance().Scopes(), texts);
}

void DiagramViewControl::SetWindowCaption() {
    if (process_) process_->SetCaption(Caption());
}

// The scope box is there once the view has its scope list.
void DiagramViewControl::LayoutScopeCombo() {
    const bool shown = cmbScopes_->count() > 0;
    cmbScopes_->setVisible(shown);
    scopeLabel_->setVisible(shown);
}

// Building ----------------------------------------------------------------

bool DiagramViewControl::CanRun() const {
    // Besides an open repository this needs that no expansion is running. The flag lies in the
    // shared instance, so an expansion in one view also holds off a build in another.
    return frontEnd_ && frontEnd_->Repository() && !ViewShared::Instance().Expanding();
}

// Turns the view's settings into options for one run. The project stays empty when the restriction
// is off. With the restriction on, frontEnd_ is used without a test, so callers make sure of it
// first.
diagram::ExpansionOptions DiagramViewControl::Options(bool singleLevel) const {
    diagram::ExpansionOptions options;
    options.toRight = state_.expandRight;
    options.toLeft = state_.expandLeft;
    if (state_.projectRestriction) options.project = QString::fromStdString(frontEnd_->CurrentProjectId());
    options.singleLevel = singleLevel;
    return options;
}

// Attaches the canvas to drawing_ again after a Detach. The picture function uses frontEnd_ when
// it is called, so it has to be set before a drawing with boxes is shown.
void DiagramViewControl::ShowDrawing() {
    canvas_->Show(drawing_, [this](const QString& entity) { return ViewShared::Instance().EntityIcon(*frontEnd_, entity); });
}

// Draws the diagram from the root keys with the current scope and settings. When CanRun says no it
// returns before touching anything, so the old drawing stays on show.
void DiagramViewControl::BuildDiagram() {
    if (!CanRun()) return;
    ViewShared& shared = ViewShared::Instance();
    // The expander adds and removes boxes in drawing_, which the canvas must not be pointing at
    // meanwhile.
    canvas_->Detach();
    diagram::ExpansionOutcome outcome;
    {
        // Lives only in this inner block, so the running state has ended before the result is
        // shown and the command states are updated.
        ExpansionScope running(*frontEnd_, quiet_, true, Host());
        diagram::Expander expander(*frontEnd_->Repository(), shared.Scopes());
        expander.SetTooComplexText(Text(531));
        outcome = expander.Build(drawing_, state_.rootKeys.Keys(), state_.currentScope, Options(false),
                                 running.Observer());
    }
    state_.scopeSignature = shared.Scopes().RelationSignature(state_.currentScope);
    // The flag is only ever set here: a build that changes nothing must not hide earlier changes
    // that are still unsaved.
    if (outcome.changed) state_.modified = true;
    ShowDrawing();
    SetWindowCaption();
    UpdateCommandStates();
    // After a full build "found nothing" means that no edge was drawn, since the roots themselves
    // appear as boxes even when the scope adds nothing.
    SayScopeOutcome(outcome, drawing_.EdgeCount() == 0, 582);
}

// A scope that adds nothing says so in the status text, rather than
// leaving the drawing as it was without a word; one that adds something
// takes away what an earlier scope said.
void DiagramViewControl::SayScopeOutcome(const diagram::ExpansionOutcome& outcome, bool foundNothing, int textId) {
    ToolWindowHost* host = Host();
    // An expansion that was too complex or cancelled says nothing about what the scope would have
    // found, so the status text is left alone.
    if (!host || quiet_ || outcome.tooComplex || outcome.cancelled) return;
    if (!foundNothing) host->UpdateStatusBar(QString(), 2);
    else if (ViewShared::Instance().Scopes().FindByCaption(state_.currentScope))
        host->UpdateStatusBar(Text(textId, state_.currentScope), 2);
}

void DiagramViewControl::Rebuild() {
    state_.Rebuild();
    BuildDiagram();
}

// The selected boxes become the roots and the diagram is built from them; with nothing selected
// the present roots stay.
void DiagramViewControl::SetRoot() {
    const QStringList keys = drawing_.SelectedKeys();
    if (keys.isEmpty()) return;
    state_.MakeRoots(keys);
    BuildDiagram();
}

void DiagramViewControl::ToggleProjectRestriction() {
    state_.projectRestriction = !state_.projectRestriction;
    BuildDiagram();
    // BuildDiagram updates the states too, but returns early when no build can run; the check
    // marks must follow the flag even then.
    UpdateCommandStates();
}

void DiagramViewControl::SetMirrored(bool mirrored) {
    state_.SetMirrored(mirrored);
    BuildDiagram();
}

// Grows the present drawing from the selected boxes in the directions of the command, where
// BuildDiagram starts from the roots in the directions of the view. The project restriction
// applies in both.
void DiagramViewControl::ExpandSelected(bool toLeft, bool toRight) {
    const QStringList keys = drawing_.SelectedKeys();
    if (keys.isEmpty() || !CanRun()) return;
    diagram::ExpansionOptions options = Options(false);
    // Replaces what Options took from the view: Expand Left goes left even while the view itself
    // expands to the right only.
    options.toLeft = toLeft;
    options.toRight = toRight;
    canvas_->Detach();
    diagram::ExpansionOutcome outcome;
    {
        ExpansionScope running(*frontEnd_, quiet_, true, Host());
        diagram::Expander expander(*frontEnd_->Repository(), ViewShared::Instance().Scopes());
        expander.SetTooComplexText(Text(531));
        outcome = expander.ExpandBoxes(drawing_, keys, state_.currentScope, options, running.Observer());
    }
    if (outcome.changed) state_.modified = true;
    ShowDrawing();
    UpdateCommandStates();
    // The drawing usually has edges already, so here "found nothing" means that this run changed
    // nothing.
    SayScopeOutcome(outcome, !outcome.changed, 583);
}

// The root keys go along to Collapse, and the flag is set only when it reports a change. No
// repository is needed, so this also works when CanRun would say no.
void DiagramViewControl::CollapseSelected(bool towardsLeft) {
    const QStringList keys = drawing_.SelectedKeys();
    if (keys.isEmpty()) return;
    // The focus belongs to the canvas and not to the drawing, so it is noted before Detach and set
    // again once the drawing is back on show.
    const QString current = canvas_->CurrentKey();
    canvas_->Detach();
    if (diagram::Collapse(drawing_, keys, towardsLeft, state_.rootKeys)) state_.modified = true;
    ShowDrawing();
    canvas_->SetCurrentKey(current);
    UpdateCommandStates();
}

// Editing -----------------------------------------------------------------

QString DiagramViewControl::BoxKeyOf(const QString& objectId) const {
    ObjectModel* repository = frontEnd_ ? frontEnd_->Repository() : nullptr;
    const auto object = repository ? repository->Object(objectId.toStdString()) : std::nullopt;
    return object ? diagram::BoxKey(QString::fromStdString(object->type), QString::fromStdString(object->name))
                  : QString();
}

// The way back from BoxKeyOf, looking the object up by its type and name. It is empty for a key
// that cannot be split and for an object that is no longer in the repository, so callers test the
// result.
QString DiagramViewControl::ObjectIdOf(const QString& boxKey) const {
    ObjectModel* repository = frontEnd_ ? frontEnd_->Repository() : nullptr;
    QString entity, name;
    if (!repository || !diagram::SplitBoxKey(boxKey, entity, name)) return {};
    const auto object = repository->FindObject(entity.toStdString(), name.toStdString());
    return object ? QString::fromStdString(object->id) : QString();
}

// With nothing selected an empty list still goes onto the clipboard and replaces what was there.
void DiagramViewControl::Copy() {
    QStringList ids;
    for (const QString& key : drawing_.SelectedKeys())
        if (const QString id = ObjectIdOf(key); !id.isEmpty()) ids << id;  // a box whose object went is left out
    QApplication::clipboard()->setMimeData(ObjectListForClipboard(ids));
}

void DiagramViewControl::Cut() {
    Copy();
    // The keys are copied out first, since removing a box would change the selection that the loop
    // runs over. The root keys stay, unlike in DeleteSelected, so a later build starts from a cut
    // root again.
    const QStringList keys = drawing_.SelectedKeys();
    if (keys.isEmpty()) return;
    canvas_->Detach();
    for (const QString& key : keys)
        if (drawing_.RemoveBox(key)) state_.modified = true;
    ShowDrawing();
    UpdateCommandStates();
}

void DiagramViewControl::Paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ObjectModel* repository = frontEnd_ ? frontEnd_->Repository() : nullptr;
    if (!data || !repository) return;
    const auto exists = [repository](const QString& id) { return repository->Object(id.toStdString()).has_value(); };
    const QStringList ids = PastedObjectIds(ReadObjectList(*data, exists), exists, IsFolder);
    // A list with nothing usable in it, such as folders only, ends here without a rebuild.
    // DropObjects goes on and builds in that case.
    if (ids.isEmpty()) return;
    AddRoots(ids);
    BuildDiagram();
}

// Drops: an object list of the workbench (the browsers drag one) while a
// workspace is open.
bool DiagramViewControl::AcceptsDrop(const QMimeData* data) const {
    return frontEnd_ && frontEnd_->Repository() && OffersObjectList(data);
}

// The objects the drop carries (the browser drags its selection) become new
// roots and the drawing is built anew from all roots, also when none of them
// could be drawn.
void DiagramViewControl::DropObjects(const QMimeData& data) {
    if (!AcceptsDrop(&data)) return;
    ObjectModel* repository = frontEnd_->Repository();
    const auto exists = [repository](const QString& id) { return repository->Object(id.toStdString()).has_value(); };
    AddRoots(PastedObjectIds(ReadObjectList(data, exists), exists, IsFolder));
    BuildDiagram();
}

// Handles drags and drops over the drawing before the canvas sees them; true means that the event
// goes no further, also for data that is turned down. Other events take their normal way.
bool DiagramViewControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != canvas_->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag-enter event is derived from the drag-move event, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (AcceptsDrop(drag->mimeData())) {
            // Reported as a copy so that the source of the drag does not take its objects for
            // moved and remove them.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!AcceptsDrop(drop->mimeData())) return true;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        DropObjects(*drop->mimeData());
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

// Takes the selected boxes out of both key lists as well, so that they do not come back as roots
// with the next build. The repository objects themselves are not touched.
void DiagramViewControl::DeleteSelected() {
    const QStringList keys = drawing_.SelectedKeys();
    if (keys.isEmpty()) return;
    canvas_->Detach();
    for (const QString& key : keys) {
        drawing_.RemoveBox(key);
        state_.rootKeys.Remove(key);
        state_.rebuildKeys.Remove(key);
        state_.modified = true;
    }
    ShowDrawing();
    UpdateCommandStates();
}

void DiagramViewControl::SelectAll() { canvas_->SelectAll(); }
void DiagramViewControl::UnselectAll() { canvas_->UnselectAll(); }

void DiagramViewControl::Clear() {
    state_.rootKeys.Clear();
    state_.rebuildKeys.Clear();
    canvas_->Detach();
    drawing_.Clear();
    ShowDrawing();
    UpdateCommandStates();
    // Comes last: an emptied drawing has nothing to save, so closing the window will not ask.
    state_.modified = false;
}

// Goes by the focused box and not by the selection, so one object is shown even when several boxes
// are selected. A box whose object is gone shows nothing.
void DiagramViewControl::ShowProperties() {
    const QString id = ObjectIdOf(canvas_->CurrentKey());
    if (!id.isEmpty() && Host()) Host()->ShowObjectProperties(id);
}

// Offers the objects of the whole drawing to the host for the current project, whatever is
// selected. Boxes whose object is not found are left out.
void DiagramViewControl::IncludeIntoProject() {
    ObjectModel* repository = frontEnd_ ? frontEnd_->Repository() : nullptr;
    if (!repository || !Host()) return;
    QStringList ids;
    for (const diagram::Box& box : drawing_.Boxes()) {
        // A box with a tag is looked up by the tag, which then holds a box key, and not by its own
        // key.
        QString id = ObjectIdOf(box.tag.isEmpty() ? box.key : box.tag);
        if (id.isEmpty()) continue;
        // An object that names another by "Sid" stands for that one.
        if (const auto sid = repository->Attribute(id.toStdString(), "Sid"); sid && !sid->empty())
            if (repository->Object(*sid)) id = QString::fromStdString(*sid);
        // Tested after the replacement by "Sid": two boxes that stand for the same object give one
        // id.
        if (!ids.contains(id)) ids << id;
    }
    Host()->CopyObjectsToProject(ids);
}

void DiagramViewControl::CopyDiagram() { CopyPictureToClipboard(*canvas_); }

void DiagramViewControl::ToggleQuickSearch() {
    canvas_->SetQuickSearch(!canvas_->QuickSearch());
    // The state is read back from the canvas and not assumed, so the mark shows what the canvas
    // has really done.
    if (QAction* item = findChild<QAction*>("mnuQuickSearch")) item->setChecked(canvas_->QuickSearch());
}

// Hands the drawing to the diagram editor registered as a component, to be
// kept as "diagram.dgm.xml" in the current project's folder; says so when
// there is none. The busy cursor goes on every way out.
void DiagramViewControl::OpenDiagramEditor() {
    if (!frontEnd_) return;
    // Restores the cursor in its destructor, so an exception cannot leave the wait cursor on. The
    // inner block ends before the message box opens, so the box has the normal cursor.
    struct BusyCursor {
        BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    };
    QString message;
    {
        BusyCursor busy;
        const std::string project = frontEnd_->GetZivoName(FrontEnd::kCurrentProject);
        const auto path = frontEnd_->WorkspacePath("Projects/" + project + "/diagram." + kDiagramExtension);
        QString error;
        try {
            // The component owns the launcher and is deleted at the end of the try block, so the
            // launcher pointer must not be kept beyond it.
            std::unique_ptr<QObject> component = ComponentRegistry::Instance().Create(QLatin1String(kDiagramEditorProgId));
            auto* launcher = ProtocolOf<DiagramEditorLauncher>(component.get());
            // A missing launcher gets text 584 and is shown as information, while all other
            // failures get text 585 and a warning. Without a path or a current project the editor
            // is not called, and the message has no detail line.
            if (!launcher) message = Text(584, QLatin1String(kDiagramEditorProgId));
            else if (!path || project.empty() || !launcher->OpenInEditor(drawing_, QString::fromStdString(*path), error))
                message = error.isEmpty() ? Text(585) : Text(585) + "\n" + error;
        } catch (const std::exception& failure) {
            // An editor's failure ends the hand-off here, never the program.
            message = Text(585) + "\n" + QString::fromUtf8(failure.what());
        }
    }
    if (!message.isEmpty())
        DialogService::MessageBox(message, DialogService::ProductName(), {"OK"},
                                  message == Text(584, QLatin1String(kDiagramEditorProgId)) ? DialogIcon::Information
                                                                                          : DialogIcon::Warning);
}

void DiagramViewControl::FitToWindow() { canvas_->FitToWindow(); }
void DiagramViewControl::RestoreOriginalSize() { canvas_->SetZoom(100); }

void DiagramViewControl::Locate() {
    LocateWindow window(*canvas_, Text(171), Host() ? Host()->MainWidget() : this);
    window.Display();
}

void DiagramViewControl::AutoPlace() {
    if (drawing_.BoxCount() == 0) return;
    QString error;
    canvas_->Detach();
    const bool placed = diagram::AutoPlace(drawing_, error);
    // The drawing goes back on the canvas whether or not the placing worked, and before the
    // message box opens, so that a failure does not leave an empty view behind it.
    ShowDrawing();
    if (!placed) {
        DialogService::MessageBox(error, DialogService::ProductName(), {"OK"}, DialogIcon::Critical);
        return;
    }
    state_.modified = true;
}

// Uses frontEnd_ without a test, so it may be called only once the view has one. The folder is
// only named here; SaveView and SaveMultiple create it.
QString DiagramViewControl::OutputFolder() const {
    return QString::fromStdString(frontEnd_->GetZivoName(FrontEnd::kWorkspaceFolder)) + "/Output";
}

// Writes the report into the output folder first and shows it only when that worked. A drawing
// without edges has nothing to report and ends the command without a message.
void DiagramViewControl::ShowReport() {
    if (!frontEnd_ || drawing_.EdgeCount() == 0) return;
    diagram::ReportTexts texts;
    texts.captions = QStringList{Text(567), Text(568), Text(569), Text(570), Text(571)};
    texts.titleTemplate = Text(572);
    const diagram::DiagramReport report = diagram::MakeDiagramReport(drawing_, frontEnd_->Model(), state_.currentScope, texts);
    QString error;
    if (!diagram::WriteDiagramReport(report, OutputFolder(), lastReport_, error)) {
        DialogService::MessageBox(error, report.title, {"OK"}, DialogIcon::Critical);
        return;
    }
    // While the report is on show the window takes no commands.
    reportBusy_ = true;
    // As long as the dialog is open ExternalCommand answers -1, which refuses a close query too,
    // so the host does not close the view underneath its own dialog.
    QDialog dialog(Host() ? Host()->MainWidget() : this);
    dialog.setObjectName("DiagramReport");
    dialog.setWindowTitle(report.title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new QTextBrowser(&dialog);
    page->setHtml(diagram::ReportHtml(report));
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    DialogService::ExecModal(dialog, lastReport_);
    reportBusy_ = false;
}

// Saving and printing -------------------------------------------------------

bool DiagramViewControl::SaveDrawingTo(const QString& path, QString& error) {
    return WriteDiagramFile(*canvas_, drawing_, path, error);
}

// Asks for a destination and writes the drawing in the format of its extension. The flag it leaves
// in state_.modified tells the close query in ExternalCommand whether the save succeeded.
void DiagramViewControl::SaveView() {
    if (!frontEnd_) return;
    QString folder = OutputFolder();
    QDir().mkpath(folder);
    // The proposal is always a diagram document in the output folder: a diagramFile of
    // "C:/x/BANK.svg" gives the base name "BANK" and so "BANK.dgm.xml".
    const QString name = SplitDestination(QFileInfo(state_.diagramFile).fileName()).baseName;
    QString path = QDir(folder).filePath(name + "." + kDiagramExtension);
    int filterIndex = 1;
    bool saved = false;
    if (DialogService::FileDialog(Text(502), kSaveAsDialog, DiagramFileFilter(), path, filterIndex, folder)) {
        // An extension that is not known is taken as part of the name: "BANK.v2" with the SVG
        // filter chosen becomes "BANK.v2.svg".
        if (!KnownExtension(SplitDestination(path).extension)) path += "." + FilterExtension(filterIndex);
        QString error;
        saved = SaveDrawingTo(path, error);
        if (!saved)
            DialogService::MessageBox(path + "\n" + error, Text(502), {"OK"}, DialogIcon::Critical);
    }
    state_.modified = !saved;
    // Only the base name is kept, without folder or extension, so the next save proposes the
    // output folder again.
    if (saved) state_.diagramFile = SplitDestination(path).baseName;
    SetWindowCaption();
}

void DiagramViewControl::PrintView() { PrintPreview(*canvas_, Host() ? Host()->MainWidget() : this, Text(501)); }

// Draws each object selected in the workspace into a file of its own, with the current scope and
// settings. The drawing on show takes no part and stays as it is.
void DiagramViewControl::SaveMultiple() {
    ToolWindowHost* host = Host();
    ObjectModel* repository = frontEnd_ ? frontEnd_->Repository() : nullptr;
    if (!host || !repository) return;
    const QStringList selection = host->WorkspaceSelection();
    QStringList ids;
    for (const QString& id : selection)
        if (!IsFolder(id)) ids << id;
    if (ids.isEmpty()) {
        // A selection of folders only gets a message, while an empty selection ends the command
        // silently.
        if (!selection.isEmpty())
            DialogService::MessageBox(Text(532), DialogService::ProductName(), {"OK"}, DialogIcon::Information);
        return;
    }
    QString name = Text(533);
    int filterIndex = 1;
    // The folder is a member that the dialog is handed, so the next call starts from it; the
    // output folder serves only the first time.
    if (saveMultipleFolder_.isEmpty()) saveMultipleFolder_ = OutputFolder();
    QDir().mkpath(saveMultipleFolder_);
    if (!DialogService::FileDialog(Text(534), kSaveAsDialog | kDisableFileName, DiagramFileFilter(), name, filterIndex,
                                   saveMultipleFolder_))
        return;
    Destination destination = SplitDestination(name);
    // Only the folder and the extension of the answer are used, since the files are named after
    // their objects. A name without a known extension takes the one of the chosen filter.
    if (!KnownExtension(destination.extension)) destination.extension = FilterExtension(filterIndex);
    diagram::FileRunRequest request;
    request.objectIds = ids;
    request.scopeCaption = state_.currentScope;
    request.folder = destination.folder;
    request.extension = destination.extension;
    request.options = Options(false);
    request.naming = diagram::FileRunRequest::Naming::ByDisplayName;
    ViewFileWriter writer;
    // Stays in force until the method returns, so it covers the whole run; the progress counts one
    // step for each object.
    ExpansionScope running(*frontEnd_, quiet_, true, Host());
    running.ShowProgress(int(ids.size()));
    const diagram::FileRunOutcome outcome = diagram::DrawObjectsIntoFiles(
        *repository, ViewShared::Instance().Scopes(), request, writer, running.Observer(), BatchTexts());
    for (const QString& line : outcome.trace) frontEnd_->Log().Add(Text(534).toStdString(), 0, {}, line.toStdString(), {});
}

bool DiagramViewControl::ZvDisplayDiagram(const QStringList& c, const QString& scopeName) {
    return frontEnd_ && DisplayDiagram(*frontEnd_, c, scopeName);
}

// Draws objects into files without any window or message. The list holds the folder, the
// extension, "true" or another word for the project restriction, and then the object ids:
// "D:/out", "svg", "true", id1, id2 gives up to two files. With three entries or fewer there is no
// object, so it returns false.
bool DiagramViewControl::DisplayDiagram(FrontEnd& frontEnd, const QStringList& c, const QString& scopeName) {
    if (c.size() <= 3 || !frontEnd.Repository()) return false;
    frontEnd_ = &frontEnd;
    ViewShared& shared = ViewShared::Instance();
    shared.ReloadScopes(frontEnd);
    const QString caption = diagram::ScopeCaptionOfName(shared.Scopes().ScopeList(Text(141)), scopeName);
    // An unknown scope name ends the call before quiet_ and the restriction are changed, so there
    // is nothing to put back.
    if (caption.isEmpty()) return false;
    const bool wasQuiet = std::exchange(quiet_, true);
    const bool restricted = state_.projectRestriction;
    diagram::FileRunRequest request;
    request.objectIds = c.mid(3);
    request.scopeCaption = caption;
    request.folder = c[0];
    request.extension = c[1];
    // Options reads the restriction from state_, so the caller's choice is put there for this one
    // call; the user's own setting comes back below.
    state_.projectRestriction = c[2].compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    // Each object is expanded by a single level only, where SaveMultiple draws the full expansion.
    request.options = Options(true);
    request.naming = diagram::FileRunRequest::Naming::ById;
    ViewFileWriter writer;
    diagram::FileRunOutcome outcome;
    {
        ExpansionScope running(frontEnd, true, false);
        outcome = diagram::DrawObjectsIntoFiles(*frontEnd.Repository(), shared.Scopes(), request, writer,
                                                running.Observer(), BatchTexts());
    }
    for (const QString& line : outcome.trace) frontEnd.Log().Add("Diagram", 0, {}, line.toStdString(), {});
    quiet_ = wasQuiet;
    state_.projectRestriction = restricted;
    // True as soon as one file is reported, so a caller who needs every object drawn cannot tell
    // that from the result; details of the run are in the log.
    return !outcome.files.isEmpty();
}

}  // namespace diagramview
