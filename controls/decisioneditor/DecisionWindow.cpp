// The window's life: start-up, the close question and the unload, the
// progress members, the caption, the panes and the view commands.
#include "controls/decisioneditor/DecisionWindow.h"
#include "controls/decisioneditor/DockSplitter.h"
#include "controls/decisioneditor/EditorLayout.h"
#include "controls/decisioneditor/EditorTexts.h"
#include "controls/decisioneditor/HostResolution.h"
#include "controls/decisioneditor/ProgressBand.h"

#include "controls/decisioneditor/core/DecisionSession.h"
#include "controls/decisioneditor/core/History.h"
#include "dialogs/DialogService.h"
#include "guikit/ActivityLogView.h"
#include "guikit/HelpPage.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/PaneGeometry.h"
#include "guikit/TakeKeyboard.h"
#include "services/registration/Registration.h"
#include "repository/Repository.h"
#include "workspace/FrontEnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace decisioneditor {

// The editor's activity log: its own pane shows every entry, and each goes
// on to the workbench's log as well.
class EditorLog : public ActivityLog {
public:
    EditorLog(ActivityLogView& view, ActivityLog& workbench) : view_(view), workbench_(workbench) {}
    void Open(const std::string& title) override {
        view_.Open(title);
        workbench_.Open(title);
    }
    void Add(const std::string& operation, int kind, const std::string& objectId, const std::string& text,
             const std::string& detail) override {
        view_.Add(operation, kind, objectId, text, detail);
        workbench_.Add(operation, kind, objectId, text, detail);
    }
    void Close(int kind) override {
        view_.Close(kind);
        workbench_.Close(kind);
    }

private:
    ActivityLogView& view_;
    ActivityLog& workbench_;
};

namespace {
QPointer<DecisionWindow>& CurrentWindow() {
    static QPointer<DecisionWindow> window;
    return window;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

DecisionWindow* DecisionWindow::Current() { return CurrentWindow().data(); }

DecisionWindow::DecisionWindow(FrontEnd& frontEnd, const QString& actionId, QWidget* owner)
    : QMainWindow(owner, Qt::Window), frontEnd_(frontEnd), actionId_(actionId) {
    setObjectName(QStringLiteral("frmMain"));
    SetHelpTopic(*this, "decision-editor");
    setAttribute(Qt::WA_DeleteOnClose);
    LoadEditorTexts(frontEnd);
    setWindowTitle(ToolName());
    PlaceOnScreen(owner);
    BuildBands();
    BuildMenus();
    BuildLists();
    BuildPanes();
    LoadWindowTexts();
    FitBandToToolbar(*tbView_);
    FitBandToToolbar(*tbEdit_);
    SetUndoEnabled(false);
    InitialArrangement();
    const int target = TargetButtonValue(
        ReadSetting(QLatin1String(kSettingsSection), QStringLiteral("DecisionTargets"), QStringLiteral("Project")),
        ToolButton(QStringLiteral("View"), QStringLiteral("Target"))->isChecked() ? 1 : 0);
    ToolButton(QStringLiteral("View"), QStringLiteral("Target"))->setChecked(target == 1);
    Command(QStringLiteral("mnuViewProjectRestricted"))->setChecked(target == 1);
    log_ = std::make_unique<EditorLog>(*logView_, frontEnd_.Log());
    ConnectCommands();
    ClearSourcePane();
    ArrangePanes();
    CurrentWindow() = this;
    // The workspace closes only after this window, by its own close.
    frontEnd_.AddWorkspaceWindow(this, [this] { return AskForWorkspace(); });
}

// The designed size is small for the lists' columns: the window takes most
// of the screen the workbench is on, centred there (a window system that
// places nothing would leave it in the screen's corner), never less than
// the designed size.
void DecisionWindow::PlaceOnScreen(QWidget* owner) {
    const PaneGeometry geometry(logicalDpiX());
    const QSize designed(geometry.ToPixels(13410), geometry.ToPixels(6825));
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(designed);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize wanted = QSize(area.width() * 4 / 5, area.height() * 4 / 5).expandedTo(designed).boundedTo(area.size());
    resize(wanted);
    move(area.center() - QPoint(wanted.width() / 2, wanted.height() / 2));
}

DecisionWindow::~DecisionWindow() {
    if (!unloaded_) Unload();  // leaves the front end's workspace windows too
    if (CurrentWindow() == this) CurrentWindow() = nullptr;
}

QAction* DecisionWindow::Command(const QString& name) const {
    const auto found = commands_.find(name);
    return found == commands_.end() ? nullptr : found->second;
}

QAction* DecisionWindow::ToolButton(const QString& band, const QString& key) const {
    const KeyedToolBar* toolbar = band == QLatin1String("View") ? tbView_ : tbEdit_;
    return toolbar ? toolbar->Button(key) : nullptr;
}

QLabel* DecisionWindow::BandCaption(const QString& band) const {
    const auto found = bandCaptions_.find(band);
    return found == bandCaptions_.end() ? nullptr : found->second;
}

QString DecisionWindow::SourceBar() const { return cwWorkspace_->text(); }

void DecisionWindow::CloseFromCode() {
    closing_ = true;
    close();
}

// The workspace is going: the user's close question, in front of the user;
// the window closes only once every window of the program has answered.
std::function<void()> DecisionWindow::AskForWorkspace() {
    if (unloaded_) return [] {};
    // The caret goes back where the user left it, not to the window's first
    // field, whichever window the box hands the keyboard back to first.
    keptField_ = focusWidget();
    TakeKeyboard(*this, keptField_);
    const CloseAnswer answer = AskClose(true);
    if (answer == CloseAnswer::Stay) {
        // The question's box gave the keyboard back to the window that
        // asked: the window the user kept stays in front.
        ComeForward();
        return {};
    }
    // The answer waits until every window of the program has answered. When
    // a later question (a source's Save Changes) keeps the program open, the
    // close is dropped unrun: then this window comes forward again, the one
    // the user goes on with, instead of staying behind the main window.
    struct PendingClose {
        QPointer<DecisionWindow> window;
        CloseAnswer answer = CloseAnswer::Close;
        bool ran = false;
        ~PendingClose() {
            if (!ran && window) QTimer::singleShot(0, window, [window = window] { window->ComeForward(); });
        }
    };
    auto pending = std::make_shared<PendingClose>();
    pending->window = this;
    pending->answer = answer;
    return [pending] {
        pending->ran = true;
        if (pending->window) pending->window->CloseAsAnswered(pending->answer);
    };
}

void DecisionWindow::ComeForward() {
    if (!unloaded_) TakeKeyboard(*this, keptField_);
}

void DecisionWindow::CloseAsAnswered(CloseAnswer answer) {
    if (unloaded_) return;
    if (answer == CloseAnswer::Discard) DiscardChanges();
    answered_ = true;
    close();
    answered_ = false;
}

bool DecisionWindow::LoadCancelled() const { return session_ && session_->loadCancelled; }

bool DecisionWindow::Init() {
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    ObjectModel* repository = frontEnd_.Repository();
    if (!repository) return false;
    decisions::SessionServices services;
    // One registration service for the run, made on first use.
    services.unregister = [this](const std::string& id) {
        if (!registration_) registration_ = std::make_unique<RegistrationService>();
        registration_->Unregister(frontEnd_, id);
    };
    services.cancelPressed = [this] {
        progress_->Tick();
        return CancelPressed();
    };
    services.resolve = [this](const std::vector<std::string>& programs, std::string& error) {
        return ResolveThroughHost(frontEnd_, programs, error);
    };
    session_ = std::make_unique<decisions::DecisionSession>(*repository, frontEnd_.QueryScope(), services);
    connect(session_.get(), &decisions::DecisionSession::decisionRowsChanged, this, &DecisionWindow::DecisionRowsChanged);
    connect(session_.get(), &decisions::DecisionSession::targetRowsChanged, this, &DecisionWindow::TargetRowsChanged);
    const std::string project = frontEnd_.GetZivoName(FrontEnd::kCurrentProject);
    std::string error;
    const std::optional<std::string> historyPath = decisions::History::PathOf(frontEnd_);
    if (historyPath) history_ = decisions::History::Open(*historyPath, error);
    if (!history_) {
        // The editor cannot record what it changes: say why, then close; the
        // start's one log entry carries the reason.
        if (error.empty()) error = "the current project has no folder for its history";
        startFailure_ = error;
        QApplication::restoreOverrideCursor();
        Message(Q(error), 3);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
    setWindowTitle(ToolName() + QStringLiteral(" - ") + QFileInfo(Q(frontEnd_.GetZivoName(FrontEnd::kOpenWorkspace))).completeBaseName() +
                   QStringLiteral(" (") + Q(project) + QLatin1Char(')'));
    LoadEntityIcons();
    FillDecisionTypes();
    if (!ReloadDecisions()) return false;
    if (lvDecisions_->topLevelItemCount() == 0) {
        QApplication::restoreOverrideCursor();
        Message(DeText(506), 2);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        DisableWithoutDecisions();
    }
    return true;
}

void DecisionWindow::DisableWithoutDecisions() {
    for (const char* name : {"mnuEdit", "mnuView", "mnuExecute", "mnuEditLinkNew", "mnuFileDelete", "mnuFileExport",
                             "mnuFileImport", "mnuFileSave"})
        Command(QLatin1String(name))->setEnabled(false);
    for (QAction* button : tbEdit_->actions()) button->setEnabled(false);
    lvObjects_->setEnabled(false);
    lvDecisions_->setEnabled(false);
    cbxEntities_->setEnabled(false);
    cwSource_->setEnabled(false);
}

void DecisionWindow::RestoreModifications() {
    if (!history_) return;
    std::string error;
    auto rows = history_->ReplayableRows(error);
    // What the lists show already (saved before the editor closed) is not offered again.
    if (rows) rows = decisions::History::Outstanding(session_->Objects(), *rows);
    if (!rows) {
        // Only the editor's own entries are replayed; one foreign row refuses the whole history.
        Message(DeText(541, {Q(error)}), 3);
    } else if (!rows->empty() &&
               Question(DeCountText(540, 548, rows->size()), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 4) ==
                   QLatin1String("&Yes")) {
        decisions::History::Replay(session_->Objects(), *rows);
    }
    SelectDecision();
}

// ---- progress --------------------------------------------------------------

void DecisionWindow::ShowProgressBar(int maximum) {
    if (bandProgress_->isHidden()) bandProgress_->show();
    progress_->StartMainBar(maximum);
    QCoreApplication::processEvents();
}

void DecisionWindow::ShowAdditionalProgressBar(int maximum) {
    if (bandProgress_->isHidden()) bandProgress_->show();
    progress_->StartAdditionalBar(maximum);
}

void DecisionWindow::IncreaseProgressBar(int step) { progress_->StepMainBar(step); }
void DecisionWindow::IncreaseAdditionalProgressBar(int step) { progress_->StepAdditionalBar(step); }
void DecisionWindow::SetProgressBar(int value) { progress_->SetMainValue(value); }
void DecisionWindow::SetAdditionalProgressBar(int value) { progress_->SetAdditionalValue(value); }

void DecisionWindow::HideProgressBar() {
    progress_->StopMainBar();
    bandProgress_->hide();
}

void DecisionWindow::HideAdditionalProgressBar() {
    progress_->StopAdditionalBar();
    if (!progress_->MainBarRunning()) bandProgress_->hide();
}

bool DecisionWindow::CancelPressed() const { return progress_->MainBarRunning() && progress_->CancelRequested(); }
bool DecisionWindow::ProgressVisible() const { return !bandProgress_->isHidden(); }

void DecisionWindow::SetBusy(bool busy) {
    // While a long operation runs the lists and the editing tools rest.
    if (busy && splitter_->PaneVisible(QStringLiteral("Source"))) cwSource_->setEnabled(false);
    if (!busy && splitter_->PaneVisible(QStringLiteral("Source"))) cwSource_->setEnabled(true);
    lvObjects_->setEnabled(!busy);
    lvDecisions_->setEnabled(!busy);
    tbEdit_->setEnabled(!busy);
    cbxEntities_->setEnabled(!busy);
}

// ---- caption ---------------------------------------------------------------

void DecisionWindow::UpdateStatusBar(const QString& text, int mode) {
    if (mode == 1) {
        captionBase_ = ToolName() + QStringLiteral(" - ") +
                       QFileInfo(Q(frontEnd_.GetZivoName(FrontEnd::kOpenWorkspace))).completeBaseName() + QStringLiteral(" (") +
                       Q(frontEnd_.GetZivoName(FrontEnd::kCurrentProject)) + QLatin1Char(')');
        if (!text.isEmpty()) captionBase_ += QStringLiteral(" - ") + text;
        setWindowTitle(captionBase_);
        return;
    }
    setWindowTitle(text.isEmpty() ? captionBase_ : captionBase_ + QStringLiteral(" [") + text + QLatin1Char(']'));
}

// ---- closing ---------------------------------------------------------------

DecisionWindow::CloseAnswer DecisionWindow::AskClose(bool fromUser) {
    if (LoadCancelled()) return CloseAnswer::Close;
    if (fromUser && (startupInProgress_ || ProgressVisible())) return CloseAnswer::Stay;
    if (!session_ || !session_->Changes().HasUnsavedChanges()) return CloseAnswer::Close;
    const QString answer = Question(DeText(507), {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}, 2);
    // Yes saves as File > Save does: the editor is clean afterwards, so a
    // later Cancel elsewhere leaves nothing to ask about again (or to take
    // back from the repository while the history keeps it).
    if (answer == QLatin1String("&Yes")) return SaveChanges() ? CloseAnswer::Close : CloseAnswer::Stay;
    if (answer == QLatin1String("&No")) return CloseAnswer::Discard;
    return CloseAnswer::Stay;
}

void DecisionWindow::DiscardChanges() {
    session_->ignoreEvents = true;
    session_->UndoAll();
    session_->ignoreEvents = false;
}

bool DecisionWindow::CloseAllowed(bool fromUser) {
    const CloseAnswer answer = AskClose(fromUser);
    if (answer == CloseAnswer::Discard) DiscardChanges();
    return answer != CloseAnswer::Stay;
}

void DecisionWindow::closeEvent(QCloseEvent* event) {
    if (!answered_ && !CloseAllowed(!closing_)) {
        closing_ = false;
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void DecisionWindow::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    if (CurrentWindow() == this) CurrentWindow() = nullptr;  // closing: the next start makes a new window
    frontEnd_.RemoveWorkspaceWindow(this);
    history_.reset();
    if (!isMinimized())
        WriteSetting(QLatin1String(kSettingsSection), QStringLiteral("DecisionSplitter"), KeepLayoutText(splitter_->LayoutText()));
    const QString target = TargetSetting(ToolButton(QStringLiteral("View"), QStringLiteral("Target"))->isChecked() ? 1 : 0);
    if (!target.isEmpty()) WriteSetting(QLatin1String(kSettingsSection), QStringLiteral("DecisionTargets"), target);
    // Nothing of the workspace is kept past the close: it may close next.
    session_.reset();
    records_.reset();
    registration_.reset();
}

// ---- layout ----------------------------------------------------------------

void DecisionWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!session_ || session_->ignoreEvents) return;
    const PaneGeometry geometry(logicalDpiX());
    const auto smallest = MinimumWindowSize(geometry.ToTwips(width()), geometry.ToTwips(height()), isMinimized());
    if (!smallest) return;
    session_->ignoreEvents = true;
    resize(geometry.ToPixels(smallest->width), geometry.ToPixels(smallest->height));
    session_->ignoreEvents = false;
}

void DecisionWindow::keyPressEvent(QKeyEvent* event) {
    // Keys in the source pane go to its view (searching, moving); others to the window.
    if (splitter_->ActivePane() == QLatin1String("Source")) cwSource_->setFocus();
    QMainWindow::keyPressEvent(event);
}

void DecisionWindow::ArrangePanes() {
    const auto follow = [this](const char* key) {
        const bool visible = splitter_->PaneVisible(QLatin1String(key));
        ToolButton(QStringLiteral("View"), QLatin1String(key))->setChecked(visible);
        return visible;
    };
    follow("Log");
    follow("Decisions");
    if (follow("Source")) {
        if (lvDecisions_->topLevelItemCount() == 0)
            ClearSourcePane();
        else if (const decisions::DecisionRow* row = FocusedRow())
            ShowSourceOf(row);
    }
    if (follow("Objects") && splitter_->ActivePane() == QLatin1String("Objects")) lvObjects_->setFocus();
}

void DecisionWindow::ViewToolClicked(const QString& key) {
    if (startupInProgress_) return;
    const bool pressed = ToolButton(QStringLiteral("View"), key)->isChecked();
    if (key == QLatin1String("Source")) {
        if (pressed)
            Command(QStringLiteral("mnuViewSource"))->trigger();
        else
            splitter_->SetPaneVisible(key, false);
    } else if (key == QLatin1String("Log")) {
        splitter_->SetPaneVisible(key, pressed);
    } else if (key == QLatin1String("Target")) {
        ToggleRestriction();
    }
}

void DecisionWindow::ClearSourcePane() {
    cwSource_->hide();
    cwWorkspace_->setEnabled(false);
    splitter_->Pane(QStringLiteral("Source"))->SetCaption(DeText(532));
}

void DecisionWindow::ShowSourcePane(const QString& name) {
    cwSource_->show();
    cwSource_->setEnabled(true);
    cwWorkspace_->show();
    cwWorkspace_->setEnabled(true);
    splitter_->Pane(QStringLiteral("Source"))->SetCaption(DeText(533) + name);
}

const Repository* DecisionWindow::Records() {
    if (!recordsTried_) {
        recordsTried_ = true;
        std::string error;
        records_ = Repository::Open(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder) + "/" + FrontEnd::kRepositoryFile,
                                    frontEnd_.Model(), error, Repository::Access::Read);
    }
    return records_.get();
}

// ---- messages --------------------------------------------------------------

void DecisionWindow::Message(const QString& text, int icon) {
    DialogService::MessageBox(text, ProductName(), {QStringLiteral("OK")},
                              icon == 3 ? DialogIcon::Critical : icon == 1 ? DialogIcon::Information : DialogIcon::Warning);
}

QString DecisionWindow::Question(const QString& text, const QStringList& buttons, int icon) {
    return DialogService::MessageBox(text, ProductName(), buttons, icon == 4 ? DialogIcon::Question : DialogIcon::Warning);
}

}  // namespace decisioneditor
