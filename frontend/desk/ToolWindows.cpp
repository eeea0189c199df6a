/*
 * Hosts tool controls, created by component name, in the subwindows of an MDI area and passes them
 * activation, file commands, state changes and close queries. ToolWindows::Open makes a
 * LoaderWindow, whose Load creates and starts the control, and then lists it in running_. A change
 * of active subwindow goes through SubWindowActivated to the windows' timers, whose ticks set or
 * clear the shared activeToolControl_ that file commands are sent to. Closing asks the control
 * first, and Forget then drops the window from the shared state. SaveChangedSources offers the
 * modified windows in a SaveChangesDialog, which sends the save commands itself.
 */
#include "frontend/desk/ToolWindows.h"

#include "components/Registry.h"
#include "dialogs/DialogService.h"
#include "guikit/HelpPage.h"
#include "guikit/PaneGeometry.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/Options.h"
#include "workspace/QtText.h"
#include "workspace/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The help page's topic of each kind of tool window, by its component.
const char* HelpTopicOfComponent(const QString& progId) {
    // A component missing from this table yields null, and Open then sets no help topic.
    static const std::pair<const char*, const char*> kTopics[] = {
        {"ZvCodeEditor.EditorControl", "source-editor"},   {"ZvDiagramView.DiagramViewControl", "diagrams"},
        {"zvQueryRep.ObjectList", "queries"},               {"ZvTargetView.TargetViewControl", "target-view"},
        {"ZvBMSEdit.BMSEditControl", "bms-maps"},           {"ZvDefaultView.DefaultView", "object-pages"},
        {"ZvView.ViewControl", "object-pages"},
    };
    for (const auto& [component, topic] : kTopics)
        if (progId == QLatin1String(component)) return topic;
    return nullptr;
}

const QString kStateSection = QStringLiteral("Main Window");
const QString kStateKey = QStringLiteral("MDIWindowState");
constexpr int kTimerMs = 10;


// A call into a control: what it throws counts as a failed call.
template <class Call>
bool Guarded(Call&& call) {
    // A variable the call was to assign keeps its earlier value when the call throws, so callers
    // set their fallback before calling.
    try {
        call();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The stored state of the next tool window: "0" normal or "2" maximised;
// anything else reads as normal (a minimised state is never stored). Until
// the user chooses, windows open maximised: a source's long lines and a
// view's columns need the room.
ToolWindowState StoredWindowState() {
    bool ok = false;
    const int value = UserSettings::Value(kStateSection, kStateKey, QStringLiteral("2")).toInt(&ok);
    return ok && value == int(ToolWindowState::Maximized) ? ToolWindowState::Maximized : ToolWindowState::Normal;
}

void StoreWindowState(ToolWindowState state) {
    if (state != ToolWindowState::Minimized)
        UserSettings::SetValue(kStateSection, kStateKey, QString::number(int(state)));
}
}  // namespace

// ---------------------------------------------------------------- LoaderWindow

LoaderWindow::LoaderWindow(ToolWindows& windows) : windows_(windows) {
    setWindowTitle(QStringLiteral("Loader"));
    // An accepted close therefore deletes the window by itself, which is why pointers kept across
    // a close are QPointers.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmMdiOcxLoader"));
    // A document's icon, not the toolkit's default, in the window's title bar.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    // Both timers repeat until their tick handler stops them, so a tick that finds a mouse button
    // down just returns and tries again 10 ms later.
    for (QTimer* timer : {&activateTimer_, &deactivateTimer_})
        timer->setInterval(kTimerMs);
    connect(&activateTimer_, &QTimer::timeout, this, &LoaderWindow::ActivationTick);
    connect(&deactivateTimer_, &QTimer::timeout, this, &LoaderWindow::DeactivationTick);
}

// Covers windows destroyed without an accepted close. After a close, Forget has already run and
// finds nothing listed, so windowsChanged is not emitted twice.
LoaderWindow::~LoaderWindow() { windows_.Forget(this); }

FrontEnd& LoaderWindow::refFrontEnd() { return windows_.frame_.frontEnd; }
ToolWindowHost& LoaderWindow::Host() { return windows_.frame_.host; }

// An action the registry knows decides the component by its progId; without one, controlName is
// used. True is returned only when InitControl answered 0. A failed start closes the window from
// in here, so the caller must expect it to be gone, while an empty component name returns false
// with the window still open.
bool LoaderWindow::Load(const QString& controlName, const QString& actionId, const QString& objectId) {
    action_.reset();
    if (const MethodAction* action = actionId.isEmpty() ? nullptr : windows_.frame_.methods.Action(actionId.toStdString()))
        action_ = ToolAction{Text(action->id), Text(action->param), Text(action->progId)};
    objectId_ = objectId;
    progId_ = action_ ? action_->progId : controlName;
    if (progId_.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The stored state applies before the control starts, so it lays out
    // its content once in the size it is shown in.
    lastState_ = StoredWindowState();
    if (lastState_ == ToolWindowState::Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    windows_.frame_.enableClose(true);
    control_ = ComponentRegistry::Instance().Create(progId_);
    toolControl_ = ProtocolOf<ToolControl>(control_.get());
    defaultView_ = control_ && QLatin1String(control_->metaObject()->className()) == QLatin1String("DefaultView");
    // The -1 remains when no control could be created or it does not offer the ToolControl
    // protocol, and that counts as a failed start.
    int answer = -1;
    if (toolControl_) {
        answer = 0;  // a control whose start fails by throwing counts as started
        Guarded([&] { answer = toolControl_->InitControl(*this); });
    }
    QApplication::restoreOverrideCursor();
    if (answer != 0) {
        // Cleared before the close so that closeEvent sends this control nothing: Send then
        // answers 0 for the close query and the window closes without asking.
        toolControl_ = nullptr;
        close();
        return false;
    }
    return true;
}

void LoaderWindow::SetContent(QWidget* content) { setWidget(content); }

ToolWindowState LoaderWindow::WindowState() const {
    // Minimised is tested first because Qt's window state flags can be set together with
    // maximised.
    if (isMinimized())
        return ToolWindowState::Minimized;
    return isMaximized() ? ToolWindowState::Maximized : ToolWindowState::Normal;
}

void LoaderWindow::SetWindowState(ToolWindowState state) {
    switch (state) {
    case ToolWindowState::Normal: showNormal(); break;
    case ToolWindowState::Minimized: showMinimized(); break;
    case ToolWindowState::Maximized: showMaximized(); break;
    }
}

void LoaderWindow::Activate() {
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
}

// Returns `failed` when there is no control or the call throws, so each caller chooses what a
// failure means: closeEvent passes 0, which lets the window close, and the activation ticks pass
// the previous answer, which keeps it.
int LoaderWindow::Send(int envId, int p1, int p2, int failed) {
    int answer = failed;
    if (toolControl_)
        Guarded([&] { answer = toolControl_->ExternalCommand(envId, p1, p2, 0); });
    return answer;
}

bool LoaderWindow::MouseButtonDown() const { return windows_.mouseButtonDown(); }

void LoaderWindow::Activated() {
    // Stopping the opposite timer means that of two quick changes only the latest is sent to the
    // control.
    deactivateTimer_.stop();
    activateTimer_.start();
}

void LoaderWindow::Deactivated() {
    activateTimer_.stop();
    deactivateTimer_.start();
}

void LoaderWindow::ActivationTick() {
    if (MouseButtonDown())
        return;
    activateTimer_.stop();
    // Set before the command is sent, so the control already is the active one while it handles
    // its activation.
    windows_.activeToolControl_ = toolControl_;
    lastAnswer_ = Send(ToolControl::kActivate, 0, 0, lastAnswer_);
    // After the control's answer, which may have shown or hidden its menu.
    Host().MergeControlMenu(toolControl_ ? toolControl_->MergedMenu() : nullptr);
}

void LoaderWindow::DeactivationTick() {
    if (MouseButtonDown())
        return;
    deactivateTimer_.stop();
    lastAnswer_ = Send(ToolControl::kDeactivate, 0, 0, lastAnswer_);
    // When the user moves from one window to another, the new window's ActivationTick may already
    // have run. Its menu and file commands must then stay, so they are reset only while this
    // control is still the active one.
    if (toolControl_ && windows_.activeToolControl_ == toolControl_) {
        windows_.activeToolControl_ = nullptr;
        Host().MergeControlMenu(nullptr);
        for (auto command : {ToolControl::kSave, ToolControl::kSaveAs, ToolControl::kPrint})
            Host().EnableFileCommand(command, false);
    }
}

void LoaderWindow::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    NoteWindowState();
}

void LoaderWindow::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        NoteWindowState();
}

// Reached from both resize and state change events; the comparison with lastState_ keeps one
// change from being reported twice. Load sets lastState_ to the stored state, so opening a window
// in that state is no change either. A minimised state is told to the control but not stored.
void LoaderWindow::NoteWindowState() {
    if (!isVisible() || !toolControl_)
        return;
    const ToolWindowState state = WindowState();
    if (state == lastState_)
        return;
    Send(ToolControl::kWindowStateChanged, 0, int(state), 0);
    lastState_ = state;
    StoreWindowState(state);
}

void LoaderWindow::closeEvent(QCloseEvent* event) {
    const ToolWindowState state = WindowState();
    lastAnswer_ = 0;
    // Any answer other than 0 refuses the close. A missing control or one that throws counts as 0.
    lastAnswer_ = Send(ToolControl::kQueryClose, 0, 0, 0);
    const bool closes = lastAnswer_ == 0;
    if (closes) {
        if (toolControl_ && mdiArea() && mdiArea()->activeSubWindow() == this) {
            // The control's last command is its deactivation; it waits for
            // the mouse buttons like any other.
            Deactivated();
            // Events are handled in a nested loop here while the window is still listed. It ends
            // once DeactivationTick has stopped the timer, and so waits as long as a mouse button
            // is held; WaitForMoreEvents sleeps between events instead of spinning.
            while (deactivateTimer_.isActive())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        activateTimer_.stop();
        deactivateTimer_.stop();
        // Must come before toolControl_ is cleared, because Forget compares the window's control
        // with activeToolControl_ to drop it and its menu.
        windows_.Forget(this);
        toolControl_ = nullptr;
        action_.reset();
        objectId_.clear();
        progId_.clear();
    }
    // The state read at the start is stored whether or not the close is refused.
    StoreWindowState(state);
    if (!closes) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (!defaultView_)
        windows_.frame_.focusProjectBox();
}

// ---------------------------------------------------------------- ToolWindows

ToolWindows::ToolWindows(Frame frame) : frame_(std::move(frame)) {
    // The timer ticks of the loader windows ask this, and hold back activation and deactivation
    // while the left or right button is down.
    mouseButtonDown = [] { return (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)) != 0; };
    connect(&frame_.mdi, &QMdiArea::subWindowActivated, this, &ToolWindows::SubWindowActivated);
}

ToolWindows::~ToolWindows() {
    // The windows, also those closed and not yet deleted, must not reach
    // back here once this is gone.
    running_.clear();
    // Each deletion below runs Forget, which still calls enableClose. Functions that do nothing
    // are put in place rather than empty ones, since calling an empty std::function throws. Forget
    // may also use the host, which therefore has to outlive this object.
    frame_.enableClose = [](bool) {};
    frame_.focusProjectBox = [] {};
    for (LoaderWindow* window : frame_.mdi.findChildren<LoaderWindow*>())
        delete window;
}

LoaderWindow* ToolWindows::NewWindow() {
    auto* window = new LoaderWindow(*this);
    frame_.mdi.addSubWindow(window);
    return window;
}

ToolWindow* ToolWindows::Open(const QString& progId, const QString& actionId, const QString& objectId) {
    // A QPointer, because a Load that fails may close the window and have it deleted; whatever is
    // left of it is deleted below.
    QPointer<LoaderWindow> window = NewWindow();
    if (!window->Load(progId, actionId, objectId)) {
        if (window)
            delete window.data();
        return nullptr;
    }
    // Listed before PrepareControl, so ActiveProcessList and FindWindow already see the window
    // while its control prepares. A PrepareControl that throws does not stop the window from being
    // shown.
    running_.append(window);
    if (const char* topic = HelpTopicOfComponent(window->ProgID())) SetHelpTopic(*window, topic);
    Guarded([&] { window->refToolControl()->PrepareControl(); });
    if (window->isMaximized()) {
        window->showMaximized();
    } else {
        // A normal window takes most of the free area, cascaded from the last one.
        const QSize area = frame_.mdi.viewport()->size();
        // Five steps of 24 pixels, then over again: the third listed window is placed at 48, the
        // sixth at 0. In an area of 1000 by 700 the window becomes 800 by 560, and it is not made
        // smaller than 480 by 320.
        const int offset = 24 * (int(running_.size() - 1) % 5);
        window->resize(qMax(area.width() * 4 / 5, 480), qMax(area.height() * 4 / 5, 320));
        window->move(offset, offset);
        window->show();
    }
    frame_.mdi.setActiveSubWindow(window);
    emit windowsChanged();
    return window;
}

// The list is a copy, so callers can close windows while they walk it, which changes running_.
QList<ToolWindow*> ToolWindows::ActiveProcessList() const {
    QList<ToolWindow*> list;
    for (const QPointer<LoaderWindow>& window : running_)
        if (window)
            list.append(window.data());
    return list;
}

// Action ids must match in case, object ids need not. A window opened without a known action has
// no action and is not found here.
ToolWindow* ToolWindows::FindWindow(const QString& actionId, const QString& objectId) const {
    for (ToolWindow* window : ActiveProcessList())
        if (window->refAction() && window->refAction()->id == actionId &&
            window->refObjectID().compare(objectId, Qt::CaseInsensitive) == 0)
            return window;
    return nullptr;
}

// Can run twice for one window, from closeEvent and from the destructor. The second call finds
// nothing listed and emits no signal.
void ToolWindows::Forget(LoaderWindow* window) {
    const bool listed = running_.removeAll(window) > 0;
    if (current_ == window)
        current_ = nullptr;
    if (window->refToolControl() && activeToolControl_ == window->refToolControl()) {
        activeToolControl_ = nullptr;
        frame_.host.MergeControlMenu(nullptr);
    }
    frame_.enableClose(!running_.isEmpty());
    if (listed)
        emit windowsChanged();
}

void ToolWindows::SubWindowActivated(QMdiSubWindow* window) {
    // Null when no subwindow is active or when it is not a LoaderWindow; the current one is then
    // deactivated and none takes its place. Closing is still enabled for a subwindow of another
    // kind, as that test uses `window`.
    auto* loader = qobject_cast<LoaderWindow*>(window);
    if (loader == current_)
        return;
    if (current_)
        current_->Deactivated();
    current_ = loader;
    if (loader)
        loader->Activated();
    frame_.enableClose(window != nullptr);
    emit windowsChanged();
}

// Goes to the control whose activation tick ran last, not straight to the MDI area's active
// subwindow; without an active control the command is dropped.
void ToolWindows::SendFileCommand(ToolControl::FileCommand command) {
    if (ToolControl* control = activeToolControl_)
        Guarded([&] { control->ExternalCommand(ToolControl::kFileCommand, -1, command, 0); });
}

// Returns 0 when nothing is offered or the user chose Yes or No, and -1 when the form was
// cancelled. With `all` false only windows that belong to an object are offered; with true,
// diagrams and the like are too.
int ToolWindows::SaveChangedSources(bool all) {
    QList<ToolWindow*> offered;
    for (ToolWindow* window : ActiveProcessList()) {
        ToolControl* control = window->refToolControl();
        if (!control)
            continue;
        Guarded([&] { control->HideEditorDialogs(); });
        bool modified = false;
        // A control that throws when asked counts as unmodified and is not offered.
        if (!Guarded([&] { modified = control->Modified(); }) || !modified)
            continue;
        if (all || !window->refObjectID().isEmpty())
            offered.append(window);
    }
    if (offered.isEmpty())
        return 0;
    QWidget* owner = frame_.host.MainWidget();
    // The form is owned by the main window, and could stay out of sight if its owner were
    // minimised.
    if (owner && owner->isMinimized())
        owner->showNormal();
    SaveChangesDialog dialog(frame_.frontEnd, frame_.userOptions ? frame_.userOptions() : nullptr, offered, owner);
    frame_.exec(dialog);
    return dialog.RetCode();
}

// Closes the latest window first and stops at the first that stays. With three windows of which
// the second refuses, the third is gone, the list still holds two after the second Unload, and the
// result is false with the first left untouched. Events are processed after each Unload so that a
// pending close can take effect before the count.
bool ToolWindows::CloseAll() {
    QList<ToolWindow*> list = ActiveProcessList();
    for (auto window = list.rbegin(); window != list.rend(); ++window) {
        const qsizetype before = ActiveProcessList().size();
        if (ToolControl* control = (*window)->refToolControl())
            Guarded([&] { control->SetModStatusOnCloseCheck(false); });
        (*window)->Unload();
        QCoreApplication::processEvents();
        if (ActiveProcessList().size() >= before)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- SaveChangesDialog

namespace {

// The texts of the form, with the frontend's string table winning.
QString FormText(const FrontEnd& frontEnd, int number, const char* english) {
    const QString text = Text(frontEnd.Strings().Text(number));
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}
}  // namespace

SaveChangesDialog::SaveChangesDialog(FrontEnd& frontEnd, OptionsDocument* userOptions, const QList<ToolWindow*>& windows,
                                     QWidget* parent)
    : QDialog(parent), frontEnd_(frontEnd), userOptions_(userOptions), windows_(windows) {
    setObjectName(QStringLiteral("SaveFiles"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);
    // The product name is put in after the lookup, so a text from the string table can carry %1 as
    // well.
    setWindowTitle(FormText(frontEnd, 264, "%1 - Save changes").replace(QLatin1String("%1"), DialogService::ProductName()));
    auto* layout = new QVBoxLayout(this);
    // A diagram among them is no source: the question names changes then.
    const bool sourcesOnly = std::all_of(windows.begin(), windows.end(),
                                         [](const ToolWindow* window) { return !window->refObjectID().isEmpty(); });
    auto* label = new QLabel(sourcesOnly ? FormText(frontEnd, 118, "Do you wish to save source changes for the following objects?")
                                         : tr("Do you wish to save the changes of the following windows?"),
                             this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    layout->addWidget(label);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lvFiles"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->setHeaderLabels({FormText(frontEnd, 113, "Entity Type"), FormText(frontEnd, 114, "Object Name")});
    layout->addWidget(list_);
    const QDir icons(Text(frontEnd.GetZivoName(FrontEnd::kIconFolder)));
    // Rows are added in the order of windows_, and Yes relies on row i belonging to windows_[i],
    // so the list must not be sorted or have rows left out.
    for (ToolWindow* window : windows_) {
        auto* row = new QTreeWidgetItem(list_);
        std::optional<ObjectRef> object;
        if (ObjectModel* repository = frontEnd.Repository(); repository && !window->refObjectID().isEmpty())
            object = repository->Object(window->refObjectID().toStdString());
        const ModelEntityType* type = object ? frontEnd.Model().Entity(object->type) : nullptr;
        // Also taken when no repository is open or it does not know the window's object id.
        if (!object) {
            // A window of no object (a diagram): the command that made it
            // stands for the type, its caption for the name.
            const MethodsRegistry* methods = frontEnd.Methods();
            const MethodAction* action =
                methods && window->refAction() ? methods->Action(window->refAction()->id.toStdString()) : nullptr;
            if (action) row->setText(0, Text(action->caption));
            row->setText(1, window->Caption());
        } else {
            row->setText(0, type ? Text(type->caption) : Text(object->type));
            row->setText(1, Text(object->name));
            if (type && !type->icon.empty() && QFileInfo::exists(icons.filePath(Text(type->icon))))
                row->setIcon(0, QIcon(icons.filePath(Text(type->icon))));
        }
        row->setSelected(true);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(FormText(frontEnd, 117, "&Yes"), QDialogButtonBox::YesRole);
    QPushButton* no = buttons->addButton(FormText(frontEnd, 116, "&No"), QDialogButtonBox::NoRole);
    QPushButton* cancel = buttons->addButton(FormText(frontEnd, 115, "Cancel"), QDialogButtonBox::RejectRole);
    yes->setObjectName(QStringLiteral("cmdYes"));
    no->setObjectName(QStringLiteral("cmdNo"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &SaveChangesDialog::Yes);
    // No ends with the same 0 as Yes, so a caller can go on after either; only Cancel gives -1.
    connect(no, &QPushButton::clicked, this, [this] { Finish(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(-1); });
    layout->addWidget(buttons);
    SizeColumns();
    // A fixed border: the list scrolls when the windows are many.
    setFixedSize(qMax(sizeHint().width(), 420), sizeHint().height());
}

// Each column its widest text and 650 twips more; the last takes what is
// left of the list's width besides.
void SaveChangesDialog::SizeColumns() {
    // A twip is 1/1440 inch, so at 96 dpi 650 twips are about 43 pixels.
    const int padding = PaneGeometry(logicalDpiX()).ToPixels(650);
    for (int column = 0; column < list_->columnCount(); ++column) {
        list_->resizeColumnToContents(column);
        list_->setColumnWidth(column, list_->columnWidth(column) + padding);
    }
    list_->header()->setStretchLastSection(true);
}

// 0 accepts the form. Any other code goes through reject, which stores -1 whatever was passed.
void SaveChangesDialog::Finish(int retCode) {
    if (retCode != 0)
        return reject();
    retCode_ = 0;
    accept();
}

// Qt also calls this for Esc and the title bar's close button, so both count as Cancel.
void SaveChangesDialog::reject() {
    retCode_ = -1;
    QDialog::reject();
}

void SaveChangesDialog::Yes() {
    hide();
    // The window under the form is painted before the saves take their time.
    if (QWidget* owner = parentWidget())
        owner->repaint();
    // One save after another: the editor's re-verification question would
    // come once per window, so it is off meanwhile.
    const int verify = EditorVerifyOption(userOptions_, 0);
    EditorVerifyOption(userOptions_, 2);
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        // Rows the user deselected are skipped, so their changes stay unsaved.
        if (!list_->topLevelItem(i)->isSelected())
            continue;
        if (ToolControl* control = windows_[i]->refToolControl())
            Guarded([&] { control->ExternalCommand(ToolControl::kFileCommand, -1, ToolControl::kSave, 0); });
    }
    EditorVerifyOption(userOptions_, verify);
    Finish(0);
}

// One function both reads and writes the option. A mode of 0 or less reads it: 1 for "Yes", 2 for
// "No", 3 for "Ask" and 0 for any other text. Modes 1 to 3 write the matching text and save the
// document. Without a document or without the option in it, the answer is 2, as for "No", and
// nothing is written.
int SaveChangesDialog::EditorVerifyOption(OptionsDocument* userOptions, int mode) {
    pugi::xml_node option = userOptions ? userOptions->Select("//CASE[@ID='Editor']//LIST[@NAME='Verify']") : pugi::xml_node();
    if (!option)
        return 2;
    static const char* const kValues[] = {"Yes", "No", "Ask"};
    if (mode <= 0) {
        const std::string value = option.attribute("VALUE").as_string();
        for (int i = 0; i < 3; ++i)
            if (value == kValues[i])
                return i + 1;
        return 0;
    }
    if (mode <= 3) {
        // An option element that has no VALUE attribute yet gets one.
        pugi::xml_attribute value = option.attribute("VALUE");
        (value ? value : option.append_attribute("VALUE")).set_value(kValues[mode - 1]);
    }
    std::string error;
    userOptions->Save(error);
    return 0;
}
