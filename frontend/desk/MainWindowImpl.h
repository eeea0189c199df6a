#pragma once
// What the main window's parts share: the window's state (Impl) and the
// fixed menus. Internal to the workbench library; only MainWindow*.cpp include it.
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/QueryMenus.h"
#include "frontend/desk/BrowserKeys.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "dialogs/DialogService.h"
#include "frontend/desk/ExplorerWindow.h"
#include "frontend/desk/CommandLock.h"
#include "frontend/desk/HeldKeys.h"
#include "frontend/desk/ListSearch.h"
#include "frontend/desk/MethodDispatch.h"
#include "frontend/desk/ObjectNames.h"
#include "frontend/desk/PaneFrame.h"
#include "frontend/desk/ProjectCommands.h"
#include "frontend/desk/CommandStates.h"
#include "frontend/desk/CustomizeMenu.h"
#include "frontend/desk/SourceCommands.h"
#include "frontend/desk/SourceWatch.h"
#include "frontend/desk/RecentSources.h"
#include "frontend/desk/ToolWindows.h"
#include "frontend/desk/WindowServices.h"
#include "guikit/ActivityLogView.h"
#include "guikit/DesktopOpener.h"
#include "guikit/HelpPage.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/MenuText.h"
#include "guikit/MethodsMenu.h"
#include "guikit/ObjectDetails.h"
#include "guikit/ObjectList.h"
#include "guikit/ProgressControl.h"
#include "guikit/RepositoryBrowser.h"
#include "guikit/Selection.h"
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "services/content/Registrator.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/Settings.h"
#include "workspace/WorkspaceFiles.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <tuple>

namespace mainwindow {
inline const QString kProductName = DialogService::ProductName();
constexpr const char* kLayoutFile = "Layout.ini";
constexpr int kRecentCount = 5;

// The fixed menus. An item: object name, caption, shortcut, toolbar key and
// picture (empty when it has no button). "-" is a separator.
struct FixedItem {
    const char* name;
    const char* caption;
    const char* shortcut = "";
    const char* toolbarKey = "";
    const char* picture = "";
};
struct FixedMenu {
    const char* name;
    const char* caption;
    std::vector<FixedItem> items;
};
const std::vector<FixedMenu>& FixedMenus();

}  // namespace mainwindow

using namespace mainwindow;

struct MainWindow::Impl : MethodDispatchHost {
    Impl(MainWindow& window, const MethodsRegistry& methods, MethodExecutor& executor)
        : window(window), methods(methods), executor(executor), directShell(window) {}

    MainWindow& window;
    const MethodsRegistry& methods;
    MethodExecutor& executor;
    PlainDialogs plainDialogs;
    DirectWorkspaceShell directShell;
    WindowDialogs* dialogs = &plainDialogs;
    WorkspaceShell* shell = &directShell;

    PaneFrame* frame = nullptr;
    ProgressControl* progress = nullptr;
    QLabel* statusPanes[3] = {};
    QComboBox* projectCombo = nullptr;
    std::unique_ptr<CoolBar> coolBar;
    MethodsMenu methodsMenu;
    QMenu* browserPopup = nullptr;
    // The pop-up's method entries and the method items they stand for.
    std::vector<std::pair<QAction*, const MethodItem*>> popupMethodItems;
    void FillPopupMethodItems();
    // The Project band's Options drop-down.
    QMenu* optionsMenu = nullptr;
    // The active tool control's menu shown in place of the Edit menu.
    QPointer<QMenu> mergedMenu;
    std::map<QString, QAction*> toolbarKeys;
    std::map<QString, std::function<void()>> handlers;
    QString runningAction;
    std::unique_ptr<ToolWindows> tools;
    KeyedToolBar* toolBand = nullptr;
    QLabel* toolStatus = nullptr;
    OptionsDocument* userOptions = nullptr;
    std::vector<std::function<void(bool)>> methodWaiters;
    bool fastInvalidation = false;
    bool browsersHeld = false;  // a long run's hold: no refresh until it ends
    bool locked = false;
    bool browserOperationRunning = false;
    // The widget that held the focus when a lock took it away.
    QPointer<QWidget> focusBeforeLock;
    BrowserKeys* browserKeys = nullptr;
    QMenu* objectInfoPopup = nullptr;
    bool objectInfoPopupFromMouse = false;
    // The dialogs the window's parts ask through: a question in the middle
    // of a run holds its progress (the window unlocked) while it is open.
    struct HoldingDialogs : WindowDialogs {
        explicit HoldingDialogs(Impl& impl) : impl(impl) {}
        QString Message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                        const QStringList& buttons) override {
            const auto hold = impl.HoldProgress();
            return impl.dialogs->Message(parent, icon, title, text, buttons);
        }
        int Exec(QDialog& dialog) override {
            const auto hold = impl.HoldProgress();
            return impl.dialogs->Exec(dialog);
        }
        Impl& impl;
    } holdingDialogs{*this};
    QStringList recent;
    std::unique_ptr<RecentSourcesMenu> recentSources;
    bool recentSourcesStale = false;
    ProjectCommands* projects = nullptr;
    SourceCommands* sources = nullptr;
    SourceWatch* sourceWatch = nullptr;
    bool sourcesAdded = false;
    bool projectsStale = false;
    int subscription = 0;
    bool refreshPending = false;
    bool browsersStale = false;  // changes the browsers missed while the pane was closed
    std::unique_ptr<QObject> optionsWatcher;  // "JavaIntake.Daemon" while a workspace is open

    FrontEnd& Front() { return window.frontEnd_; }
    ObjectModel* Repository() { return Front().Repository(); }
    RepositoryTree& Tree() { return *frame->Tree(); }
    RepositoryList& List() { return *frame->List(); }
    bool TreeActive() const { return frame->ActiveBrowser() != QLatin1String("List"); }
    // The single-document mode ("IDE" = "SDI") has no browser panes here:
    // each request opens a further Repository Browser window of its own,
    // owned by this window and gone when closed.
    void ShowBrowser(const QString& view) {
        if (UserSettings::Value(QStringLiteral("Debug"), QStringLiteral("IDE"), QStringLiteral("MDI")) != QLatin1String("SDI")) {
            frame->ShowBrowser(view);
            frame->ActivatePane(PaneFrame::Pane::Repository, true);
            return;
        }
        auto* explorer = new ExplorerWindow(QString::fromStdString(Front().GetZivoName(FrontEnd::kDataFolder)), &window);
        explorer->setAttribute(Qt::WA_DeleteOnClose);
        explorer->show();
    }

    // MethodDispatchHost
    QStringList SelectedObjects() override { return window.SelectedObjects(); }
    void VerifyObjects(const QStringList& objectIds) override;
    void RunAction(const QString& actionId) override;
    // A recent profile's item: its page, a path in double quotes, on the desktop.
    void OpenText(const QString& text) override {
        if (text.size() > 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) && QFileInfo(text.mid(1, text.size() - 2)).isFile())
            OpenOnDesktop(text.mid(1, text.size() - 2));
    }
    void ShowError(const QString& text) override {
        dialogs->Message(&window, QMessageBox::Critical, kProductName, text, {QStringLiteral("OK")});
    }
    QString WorkspaceScope() override { return Front().State() ? Text(Front().CurrentProjectId()) : QString(); }
    QObject* FrontEndObject() override { return &window; }

    void BuildMenus();
    void BuildObjectInfoPopup();
    void LoadCaptions();
    QAction* AddFixedItem(QMenu& menu, const FixedItem& item);
    void BuildToolbars();
    void BuildBrowserPopup();
    void BuildOptionsDropDown(KeyedToolBar& project);
    void BuildGlobalOptionPages();
    void BuildStatusBar();
    void AddListSearchCommands();
    void SearchList(ListSearchMode mode, const QString& title);
    ListCriteria listCriteria;
    void PlaceAtFirstStart();
    void BuildToolWindows();
    void BuildRecentSources();
    void FillWindowList(QMenu& menu);
    void ConnectPanes();
    void InstallHandlers();
    void BeginMethod(const QString& actionId);

    void OpenOrNewWorkspace(bool isNew, bool& showAgain);
    void DeleteWorkspace();
    bool RegenerateDespiteErrors(const QStringList& objectIds);
    void OpenRecent(int index);
    void RefreshRecent();
    void FillProjects();
    void ResetTree(bool wholeWorkspace);
    void ShowCurrentInformation(const QModelIndex& index);
    void ShowProperties();
    void ShowErrors(const QString& objectId, int errorIndex);
    void ShowHelpTopics(const QString& topic = {});
    void InstallHelpKey();
    void CopySelection();
    void NewObject();
    // Edit, View or Show Errors of the browsers' selection; the windows opened.
    int OpenSelection(const QString& command);
    void SelectByVerification(browser::Verification verification);
    // View > Descriptions As Node Names and Show Extensions: the item's new
    // check mark stored as the browser option `option` of the workspace
    // options, when they hold it.
    void ToggleBrowserOption(const char* item, const char* option);
    void CustomizeMenu();
    // An action whose component runs on its own (the decision editor): made by ProgID and run.
    void RunComponentAction(const QString& actionId);
    BrowserState CurrentBrowserState();
    // Each returns or takes the state of the active browser: nothing when
    // the commands are not usable (no workspace, a method running).
    std::optional<BrowserState> ApplyBrowserCommands(bool usable);
    OpenFacts CurrentOpenFacts();
    void ApplyOpenCommands(const std::optional<BrowserState>& state);
    void ApplyProjectCaptions(const std::optional<BrowserState>& state);
    void ApplyPopupLayout();
    void ScheduleRefresh();
    // Panes, freeze button, progress events, paste and drop of objects.
    void ConnectPaneCommands();
    void RepositoryCloseClicked();
    void SetFreeze(PaneFrame::Freeze state);
    // Red button, browsers held until it is pressed or the run ends.
    void FreezeBrowsers();
    HeldKeys* heldKeys = nullptr;
    // Every command off while a run goes on (questions in the middle of it too).
    CommandLock* commandLock = nullptr;
    void ShowObjectInfoPopup(bool fromMouse);
    void ShowBrowserPopup(QAbstractItemView& view, const QPoint& at);
    void ProgressEnded();
    void ReapplyCommandStates();
    void PasteObjects(bool tree);
    void IncludeObjects(const QStringList& objectIds);
    void ObjectsDropped(const QStringList& objectIds, const QModelIndex& node);
    // Holds a running progress until the result goes.
    std::unique_ptr<void, std::function<void(void*)>> HoldProgress();
    QString LayoutPath() const;
    // The workspace's layout file; null (said in the log) when it is no
    // regular file, which Qt's read would block on or fail at.
    std::unique_ptr<QSettings> OpenLayout() const;
    QString ComposeCaption();
    QString toolCaption;
    QString WorkspaceName() { return QFileInfo(Text(Front().GetZivoName(FrontEnd::kOpenWorkspace))).completeBaseName(); }
    QString CurrentObjectId() const;
};
