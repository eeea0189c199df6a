#include "frontend/desk/MainWindow.h"
#include "frontend/desk/QueryMenus.h"
#include "frontend/desk/BrowserKeys.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "dialogs/DialogService.h"
#include "frontend/desk/ExplorerWindow.h"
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
#include "guikit/KeyedToolBar.h"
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
#include <optional>
#include <map>
#include <tuple>

namespace {
const QString kProductName = DialogService::ProductName();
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

const std::vector<FixedMenu>& FixedMenus() {
    static const std::vector<FixedMenu> menus = {
        {"mnuFile", "&File",
         {{"mnuFileNewWorkspace", "Ne&w Workspace...", "Ctrl+N", "NewWorkspace", "newworkspace"},
          {"mnuFileOpenWorkspace", "&Open Workspace...", "Ctrl+O", "OpenWorkspace", "open"},
          {"mnuFileDeleteWorkspace", "Delete Wor&kspace"},
          {"mnuFileCloseWorkspace", "C&lose Workspace"},
          {"-", ""},
          {"mnuFileAddToWorkspace", "Add F&iles to Workspace...", "", "AddFile", "addfile"},
          {"mnuFileReloadSources", "Re&fresh Sources from Disk", "", "RefreshSources", "refresh"},
          {"mnuFileDeleteFromWorkspace", "&Delete from Workspace", "", "DeleteObject", "delete"},
          {"mnuFileInvalidate", "Invalidate Selected Ob&jects"},
          {"mnuFileExportSources", "&Export Sources from Workspace...", "", "ExportSources", "export"},
          {"-", ""},
          {"mnuFileNewObject", "&New...", "", "NewObject", "new"},
          {"mnuFileClose", "&Close"},
          {"-", ""},
          {"mnuFileSave", "&Save", "Ctrl+S"},
          {"mnuFileSaveAs", "Save &As..."},
          {"mnuFilePrint", "&Print...", "Ctrl+P"},
          {"-", ""},
          {"mnuWks1", "&1"}, {"mnuWks2", "&2"}, {"mnuWks3", "&3"}, {"mnuWks4", "&4"}, {"mnuWks5", "&5"},
          {"mnuWksSeparator", "-"},
          {"mnuFileExit", "E&xit", "Ctrl+Q"}}},
        {"mnuEdit", "&Edit",
         {{"mnuEditCopy", "&Copy", "Ctrl+C"},
          {"mnuEditPaste", "&Paste", "Ctrl+V"},
          {"-", ""},
          {"mnuEditUnselectAll", "&Unselect All", "Ctrl+U"},
          {"mnuEditSelectAll", "Select &All", "Ctrl+A"},
          {"mnuEditSelectUnverified", "Select U&nverified"},
          {"mnuEditSelectVerified", "Select &Verified"},
          {"mnuEditSelectVerifiedRelaxed", "Select Verified - Rela&xed Parser"},
          {"mnuEditSelectVerifiedErrors", "Select Verified - &Errors"}}},
        {"mnuView", "&View",
         {{"mnuViewTreeBrowser", "&Browser", "Ctrl+B"},
          {"mnuViewListBrowser", "&Search", "Ctrl+R"},
          {"mnuViewObjectInformation", "&Object Information", "F2"},
          {"mnuViewLog", "Activity &Log", "Ctrl+L"},
          {"mnuViewPojectList", "Pro&ject List", "Ctrl+J"},
          {"-", ""},
          {"mnuViewWorkspace", "Entire &Workspace", "Ctrl+W"},
          {"-", ""},
          {"mnuViewProperties", "&Properties", "F4", "Properties", "properties"}}},
        {"mnuProject", "&Project",
         {{"mnuProjectNew", "&New Project...", "", "AddProject", "project"},
          {"mnuProjectOpen", "&Select Project..."},
          {"mnuProjectDelete", "&Delete Project", "", "DeleteProject", "deleteproject"},
          {"-", ""},
          {"mnuProjectAddTo", "Include into Pr&oject...", "", "LinkObject", "link"},
          {"mnuProjectExcludeFrom", "Exc&lude from Project", "", "UnlinkObject", "unlink"},
          {"-", ""},
          {"mnuProjectFillUp", "Include All Referenced O&bjects"},
          {"mnuProjectFillRefsAll", "Include All &Referencing Objects"},
          {"mnuProjectFillRefs", "Include Directly Re&ferencing Objects"},
          {"mnuProjectCleanUp", "&Compact Project"}}},
        {"mnuTools", "&Tools",
         {{"mnuToolsWorkspaceOptions", "&Workspace Options..."},
          {"mnuToolsProjectOptions", "&Project Options..."},
          {"mnuToolsUserOptions", "&User Preferences..."},
          {"mnuToolsGlobalOptions0", "&Global Options..."},
          {"mnuToolsSep1", "-"},
          {"-", ""},
          {"mnuToolsResolveDecisions", "Resolve &Decisions..."},
          {"-", ""},
          {"mnuToolsMethodsMenu", "Customize &Menu..."}}},
        {"mnuWindows", "&Window",
         {{"mnuCloseAll", "Close A&ll"}, {"mnuWindowsCascade", "&Cascade"}, {"mnuWindowsTile", "&Tile"}}},
        {"mnuHelp", "&Help", {{"mnuHelpTopics", "&Help Topics"}, {"mnuAbout", "&About Zivolt Tessaron"}}},
    };
    return menus;
}

// The string-table numbers of the menu captions, in the order of the menu
// tree; items this window does not have are passed over, and the English
// texts of the designed menus stand when the table lacks a number.
const std::vector<std::pair<const char*, int>>& CaptionNumbers() {
    static const std::vector<std::pair<const char*, int>> numbers = {
        {"mnuFile", 148}, {"mnuFileNewWorkspace", 149}, {"mnuFileOpenWorkspace", 150}, {"mnuFileDeleteWorkspace", 151},
        {"mnuFileCloseWorkspace", 152}, {"mnuFileAddToWorkspace", 153}, {"mnuFileReloadSources", 154},
        {"mnuFileDeleteFromWorkspace", 155}, {"mnuFileInvalidate", 156}, {"mnuFileExportSources", 157},
        {"mnuFileNewObject", 158}, {"mnuFileSave", 159}, {"mnuFileSaveAs", 160}, {"mnuFileClose", 161},
        {"mnuFileEditRecent", 162}, {"mnuFileEditRecentFile0", 163}, {"mnuFilePrint", 164}, {"mnuWks1", 165},
        {"mnuWks2", 166}, {"mnuWks3", 167}, {"mnuWks4", 168}, {"mnuWks5", 169}, {"mnuFileExit", 170},
        {"mnuEdit", 171}, {"mnuEditCopy", 172}, {"mnuEditPaste", 173}, {"mnuEditUnselectAll", 174},
        {"mnuEditSelectAll", 175}, {"mnuEditSelectUnverified", 176}, {"mnuEditSelectVerified", 177},
        {"mnuEditSelectVerifiedRelaxed", 178}, {"mnuEditSelectVerifiedErrors", 179}, {"mnuEditSelectSearchList", 180},
        {"mnuEditSearch", 181}, {"mnuEditNewSearch", 182}, {"mnuEditReplace", 183}, {"mnuView", 184},
        {"mnuViewTreeBrowser", 185}, {"mnuViewListBrowser", 186}, {"mnuViewObjectInformation", 187}, {"mnuViewLog", 188},
        {"mnuViewPojectList", 189}, {"mnuViewWorkspace", 191}, {"mnuViewUseDescr", 192}, {"mnuViewExtensions", 193},
        {"mnuViewToDo", 194}, {"mnuViewProperties", 195}, {"mnuProject", 196}, {"mnuProjectNew", 197},
        {"mnuProjectOpen", 198}, {"mnuProjectDelete", 199}, {"mnuProjectExport", 200}, {"mnuProjectMake", 201},
        {"mnuProjectAddTo", 202}, {"mnuProjectExcludeFrom", 203}, {"mnuProjectFillUp", 204},
        {"mnuProjectFillRefsAll", 205}, {"mnuProjectFillRefs", 206}, {"mnuProjectCleanUp", 207}, {"mnuTools", 208},
        {"mnuToolsWorkspaceOptions", 209}, {"mnuToolsProjectOptions", 210}, {"mnuToolsUserOptions", 211},
        {"mnuToolsGlobalOptions0", 212}, {"mnuToolsRepBrowser", 213}, {"mnuToolsMethodsMenu", 214},
        {"mnuToolsPerspective", 215}, {"mnuWindows", 216}, {"mnuCloseAll", 217}, {"mnuArrangeIcons", 218},
        {"mnuHelp", 219}, {"mnuHelpTopics", 220}, {"mnuAbout", 221}, {"mnuControls", 222},
        {"mnuControlsDropDownButton", 223}, {"mnuControlButton0", 224}, {"mnuControlsBrowser", 225},
        {"mnuBrowserObjectMethod0", 226}, {"mnuBrowserEdit", 227}, {"mnuBrowserDiag", 228}, {"mnuBrowserView", 229},
        {"mnuBrowserDiagramView", 230}, {"mnuBrowserSelect", 231}, {"mnuBrowserUnSelectAll", 232},
        {"mnuBrowserSelectAll", 233}, {"mnuBrowserSelectUnverified", 234}, {"mnuBrowserSelectVerified", 235},
        {"mnuBrowserSelectVerifiedRelaxed", 236}, {"mnuBrowserSelectVerifiedErrors", 237},
        {"mnuBrowserSelectSearchList", 238}, {"mnuBrowserExpandSubtree", 239}, {"mnuBrowserPrintSubtree", 240},
        {"mnuBrowserAddToWorkspace", 241}, {"mnuBrowserRefreshSource", 242}, {"mnuBrowserUnregister", 243},
        {"mnuBrowserLinkObjects", 244}, {"mnuBrowserUnlinkObjects", 245}, {"mnuBrowserFillUpProject", 246},
        {"mnuBrowserFillRefs", 247}, {"mnuBrowserFillRefsAll", 248}, {"mnuBrowserCleanUpProject", 249},
        {"mnuBrowserAttr", 250}, {"mnuBrowserHide", 251}, {"mnuObjectInfo", 252}, {"mnuObjectInfoCopy", 253},
        {"mnuObjectInfoHide", 254}, {"mnuTemplate0", 255},
        // The query entries come last.
        {"mnuEditQuery0", 112}, {"mnuEditQueryRep", 266}, {"mnuBrowserQuery0", 112}, {"mnuBrowserQueryRep", 266}};
    return numbers;
}

// The toolbar tooltips by band and button key, and the texts of the
// Project band's Options drop-down by entry key.
struct ToolbarText {
    const char* band;
    const char* key;
    int number;
};
constexpr ToolbarText kToolbarTooltips[] = {
    {"Project", "LinkObject", 119},    {"Project", "UnlinkObject", 120},  {"Project", "AddProject", 121},
    {"Project", "DeleteProject", 122}, {"Project", "Properties", 123},    {"Project", "Options", 124},
    {"Workspace", "NewObject", 130},   {"Workspace", "NewWorkspace", 131}, {"Workspace", "OpenWorkspace", 132},
    {"Workspace", "AddFile", 133},     {"Workspace", "DeleteObject", 134}, {"Workspace", "RefreshSources", 135},
    {"Workspace", "ExportSources", 136}, {"Inventory", "VerifyAll", 137},
};
constexpr std::pair<const char*, int> kOptionsEntryTexts[] = {
    {"WorkspaceOptions", 125}, {"ProjectOptions", 126}, {"UserPreferences", 127}, {"GlobalOptionsSep", 128},
    {"GlobalOptions", 129}};

// Commands that need an open workspace; the others work without one.
bool NeedsWorkspace(const QString& name) {
    static const QStringList kFree = {
        QStringLiteral("mnuFileNewWorkspace"), QStringLiteral("mnuFileOpenWorkspace"), QStringLiteral("mnuFileExit"),
        QStringLiteral("mnuAbout"),            QStringLiteral("mnuHelpTopics"),        QStringLiteral("mnuCloseAll"),          QStringLiteral("mnuWindowsCascade"),
        QStringLiteral("mnuWindowsTile"),      QStringLiteral("mnuToolsUserOptions"),
    };
    return !kFree.contains(name) && !name.startsWith(QLatin1String("mnuWks")) &&
           !name.startsWith(QLatin1String("mnuToolsGlobalOptions"));
}

// Commands the tool windows enable: File > Close while one is open, Save,
// Save As and Print by the active control.
bool ToolWindowCommand(const QString& name) {
    static const QStringList kTool = {QStringLiteral("mnuFileClose"), QStringLiteral("mnuFileSave"),
                                      QStringLiteral("mnuFileSaveAs"), QStringLiteral("mnuFilePrint")};
    return kTool.contains(name);
}

const char* FileCommandName(ToolControl::FileCommand command) {
    switch (command) {
    case ToolControl::kSave: return "mnuFileSave";
    case ToolControl::kSaveAs: return "mnuFileSaveAs";
    case ToolControl::kPrint: return "mnuFilePrint";
    }
    return "";
}

// Debug mode (the profile's "Debug" "DebugMode" is "Yes") offers the
// global option pages.
bool DebugMode() {
    return UserSettings::Value(QStringLiteral("Debug"), QStringLiteral("DebugMode"), QStringLiteral("No"))
               .compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

QString EscapeAmpersands(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }
}  // namespace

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
    void ShowHelpTopics();
    void CopySelection();
    void NewObject();
    // Edit, View or Show Errors of the browsers' selection; the windows opened.
    int OpenSelection(const QString& command);
    void SelectByVerification(browser::Verification verification);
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
    QString ComposeCaption();
    QString toolCaption;
    QString WorkspaceName() { return QFileInfo(Text(Front().GetZivoName(FrontEnd::kOpenWorkspace))).completeBaseName(); }
    QString CurrentObjectId() const;
};

MainWindow::MainWindow(FrontEnd& frontEnd, const MethodsRegistry& methods, MethodExecutor& executor, QWidget* parent)
    : QMainWindow(parent), d_(std::make_unique<Impl>(*this, methods, executor)), frontEnd_(frontEnd) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kProductName);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    d_->frame = new PaneFrame(this);
    setCentralWidget(d_->frame);
    d_->coolBar = std::make_unique<CoolBar>(*this);
    d_->BuildMenus();
    d_->BuildToolbars();
    d_->BuildBrowserPopup();
    d_->BuildStatusBar();
    d_->BuildToolWindows();
    d_->ConnectPanes();
    d_->InstallHandlers();
    d_->ConnectPaneCommands();
    QueryMenus::Install(*this);
    d_->AddListSearchCommands();
    d_->LoadCaptions();
    d_->BuildGlobalOptionPages();
    frontEnd_.SetLog(d_->frame->Log());
    frontEnd_.SetProgress(d_->progress);
    frontEnd_.SetBrowserHold([this] { HoldBrowsers(true); });
    // A hold for a long run ends with the run's progress.
    connect(d_->progress, &ProgressControl::ended, this, [this] { HoldBrowsers(false); });
    connect(&executor, &MethodExecutor::finished, this, [this](int exitCode) {
        QString action = std::exchange(d_->runningAction, QString());
        LockUserInterface(false);
        for (auto& waiter : std::exchange(d_->methodWaiters, {}))
            waiter(exitCode == 0);
        RefreshBrowsers();
        UpdateCommandStates();
        emit methodFinished(action, exitCode);
    });
    connect(&d_->methodsMenu, &MethodsMenu::itemTriggered, this, [this](int index) {
        const MethodItem* item = d_->methodsMenu.ItemAt(index);
        if (!item)
            return;
        const bool webGen = item->key == QLatin1String("WebGen");
        DispatchMethodItem(*item, d_->methods, *d_);
        // The page the web generation writes joins the recent profiles.
        if (webGen && frontEnd_.State())
            d_->methodsMenu.UpdateRecentProfiles(QDir(Text(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder)))
                                                     .filePath(QStringLiteral("Projects/%1/WebGen/main.htm")
                                                                   .arg(Text(frontEnd_.GetZivoName(FrontEnd::kCurrentProject)))));
    });
    const QByteArray geometry = QByteArray::fromBase64(
        UserSettings::Value(QStringLiteral("Main Window"), QStringLiteral("Geometry")).toLatin1());
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        d_->PlaceAtFirstStart();
    d_->RefreshRecent();
    UpdateCommandStates();
}

MainWindow::~MainWindow() {
    // Tool windows report their end to the window's parts, which go first.
    if (d_->frame)
        qDeleteAll(d_->frame->Mdi()->subWindowList());
    if (d_->subscription && frontEnd_.Repository())
        frontEnd_.Repository()->Unsubscribe(d_->subscription);
    frontEnd_.SetLog(nullptr);
    frontEnd_.SetProgress(nullptr);
    frontEnd_.SetBrowserHold({});
}

void MainWindow::Impl::BuildMenus() {
    QMenuBar& bar = *window.menuBar();
    QMenu* tools = nullptr;
    for (const FixedMenu& fixed : FixedMenus()) {
        auto* menu = bar.addMenu(QString::fromUtf8(fixed.caption));
        menu->setObjectName(QString::fromUtf8(fixed.name));
        if (QLatin1String(fixed.name) == QLatin1String("mnuTools"))
            tools = menu;
        for (const FixedItem& item : fixed.items)
            AddFixedItem(*menu, item);
    }
    // The method commands, described by the global options, go before Tools.
    // The profile may name other descriptions (a test layout of the menus).
    QString error;
    const QString menuList = UserSettings::Value(QStringLiteral("Debug"), QStringLiteral("FEMenu"),
                                                 QString::fromLatin1(menuqueries::kDefaultMenu));
    if (!methodsMenu.Build(Front().GlobalOptions(), methods, bar, tools, menuList, error))
        ShowError(error);
    for (const char* name : {"mnuViewObjectInformation", "mnuViewLog", "mnuViewWorkspace"})
        window.Command(QLatin1String(name))->setCheckable(true);
    // The project options hold no setting yet (the include folders are the
    // workspace's): an empty dialog is not offered.
    window.Command(QStringLiteral("mnuToolsProjectOptions"))->setVisible(false);
    BuildRecentSources();
}

// "Recent Sources" stands after Print, before the recent workspaces.
void MainWindow::Impl::BuildRecentSources() {
    QMenu* file = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuFile"));
    const QList<QAction*> items = file->actions();
    const qsizetype print = items.indexOf(window.Command(QStringLiteral("mnuFilePrint")));
    auto* submenu = new QMenu(tr("Recent So&urces"), file);
    file->insertMenu(items.value(print + 1), submenu);
    recentSources = std::make_unique<RecentSourcesMenu>(*submenu, Front(), window);
}

// The visible texts from the string table, so that they follow its
// language: menu captions, pane titles, toolbar tooltips and the Options
// drop-down. Runs once every part of the window has made its items.
void MainWindow::Impl::LoadCaptions() {
    const StringTable& strings = Front().Strings();
    for (const ToolbarText& row : kToolbarTooltips) {
        KeyedToolBar* band = coolBar->Find(QLatin1String(row.band));
        QAction* button = band ? band->Button(QLatin1String(row.key)) : nullptr;
        if (const QString text = Text(strings.Text(row.number)); button && !text.isEmpty())
            button->setToolTip(text);
    }
    if (optionsMenu)
        for (const auto& [key, number] : kOptionsEntryTexts)
            if (QAction* entry = optionsMenu->findChild<QAction*>(QLatin1String(key)); entry && !entry->isSeparator())
                if (const QString text = Text(strings.Text(number)); !text.isEmpty())
                    entry->setText(text);
    frame->SetPaneTitles(Text(strings.Text(147)), Text(strings.Text(146)), Text(strings.Text(145)));
    for (const auto& [name, number] : CaptionNumbers()) {
        const QString text = Text(strings.Fill(number, {kProductName.toStdString()}));
        if (text.isEmpty())
            continue;
        if (auto* menu = window.findChild<QMenu*>(QLatin1String(name)))
            menu->setTitle(text);
        else if (QAction* action = window.findChild<QAction*>(QLatin1String(name)))
            action->setText(text);
    }
}

QAction* MainWindow::Impl::AddFixedItem(QMenu& menu, const FixedItem& item) {
    const QString name = QString::fromUtf8(item.name);
    if (name == QLatin1String("-") || QLatin1String(item.caption) == QLatin1String("-")) {
        QAction* separator = menu.addSeparator();
        if (name != QLatin1String("-"))
            separator->setObjectName(name);
        return separator;
    }
    QAction* action = menu.addAction(QString::fromUtf8(item.caption));
    action->setObjectName(name);
    if (*item.shortcut)
        action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    if (*item.picture)
        action->setIcon(MethodsMenu::Picture(QString::fromUtf8(item.picture)));
    if (*item.toolbarKey)
        toolbarKeys[QString::fromUtf8(item.toolbarKey)] = action;
    QObject::connect(action, &QAction::triggered, &window, [this, name] {
        if (auto handler = handlers.find(name); handler != handlers.end())
            handler->second();
    });
    return action;
}

void MainWindow::Impl::BuildToolbars() {
    KeyedToolBar& main = coolBar->Band(QStringLiteral("Workspace"), QStringLiteral("Workspace"));
    AddToolbarButtons(main,
                      {QStringLiteral("NewObject"), QStringLiteral("-"), QStringLiteral("NewWorkspace"),
                       QStringLiteral("OpenWorkspace"), QStringLiteral("-"), QStringLiteral("AddFile"),
                       QStringLiteral("DeleteObject"), QStringLiteral("-"), QStringLiteral("RefreshSources"),
                       QStringLiteral("ExportSources")},
                      [this](const QString& key) {
                          auto found = toolbarKeys.find(key);
                          return found == toolbarKeys.end() ? ToolbarEntry{} : ToolbarEntry{found->second, true};
                      });
    QString error;
    const QString toolBarList = UserSettings::Value(QStringLiteral("Debug"), QStringLiteral("FEToolBar"),
                                                    QString::fromLatin1(menuqueries::kDefaultToolBar));
    if (!methodsMenu.BuildToolbars(Front().GlobalOptions(), *coolBar, toolBarList, error))
        ShowError(error);
    RestoreHiddenMethodItems(methodsMenu.Items());
    for (KeyedToolBar* band : coolBar->Bands())
        RefreshToolbarSeparators(*band);
    KeyedToolBar& project = coolBar->Band(QStringLiteral("Project"), QStringLiteral("Project"), true);
    projectCombo = new QComboBox(&project);
    projectCombo->setObjectName(QStringLiteral("cbProjectName"));
    projectCombo->setMinimumContentsLength(18);
    projectCombo->setToolTip(tr("Current project"));
    projectCombo->addItem(tr("(none)"));
    project.addWidget(projectCombo);
    AddToolbarButtons(project,
                      {QStringLiteral("-"), QStringLiteral("LinkObject"), QStringLiteral("UnlinkObject"), QStringLiteral("-"),
                       QStringLiteral("AddProject"), QStringLiteral("DeleteProject"), QStringLiteral("-"),
                       QStringLiteral("Properties")},
                      [this](const QString& key) {
                          auto found = toolbarKeys.find(key);
                          return found == toolbarKeys.end() ? ToolbarEntry{} : ToolbarEntry{found->second, true};
                      });
    BuildOptionsDropDown(project);
}

// The Options button opens its entries below the band: the Tools menu's
// option pages, each shown and enabled as its Tools item is.
void MainWindow::Impl::BuildOptionsDropDown(KeyedToolBar& project) {
    auto* options = new QAction(MethodsMenu::Picture(QStringLiteral("options")), tr("Options"), &window);
    optionsMenu = new QMenu(&window);
    optionsMenu->setObjectName(QStringLiteral("mnuOptionsDropDown"));
    const std::pair<const char*, const char*> entries[] = {{"WorkspaceOptions", "mnuToolsWorkspaceOptions"},
                                                            {"ProjectOptions", "mnuToolsProjectOptions"},
                                                            {"UserPreferences", "mnuToolsUserOptions"},
                                                            {"GlobalOptionsSep", "mnuToolsSep1"},
                                                            {"GlobalOptions", ""}};
    // The form's own "Global Options" entry names no page: the page
    // entries stand for it, so it stays hidden.
    for (const auto& [key, command] : entries) {
        QAction* tools = *command ? window.Command(QLatin1String(command)) : nullptr;
        QAction* entry = tools && tools->isSeparator() ? optionsMenu->addSeparator() : optionsMenu->addAction(tr("Global Options"));
        entry->setObjectName(QLatin1String(key));
        if (!tools) {
            entry->setVisible(false);
            continue;
        }
        entry->setProperty("runs", QLatin1String(command));
        if (!tools->isSeparator()) {
            entry->setText(tools->text());
            QObject::connect(entry, &QAction::triggered, &window, [this, name = QString::fromLatin1(command)] { window.RunCommand(name); });
        }
    }
    QObject::connect(optionsMenu, &QMenu::aboutToShow, &window, [this] {
        for (QAction* entry : optionsMenu->actions())
            if (const QString runs = entry->property("runs").toString(); !runs.isEmpty())
                if (QAction* tools = window.Command(runs)) {
                    entry->setVisible(tools->isVisible());
                    entry->setEnabled(tools->isEnabled());
                }
    });
    options->setMenu(optionsMenu);
    toolbarKeys[QStringLiteral("Options")] = options;
    AddToolbarButtons(project, {QStringLiteral("-"), QStringLiteral("Options")},
                      [options](const QString&) { return ToolbarEntry{options, true}; });
    if (auto* button = qobject_cast<QToolButton*>(project.widgetForAction(options))) {
        button->setObjectName(QStringLiteral("Options"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

// In debug mode the Tools menu and the Options drop-down offer a page of
// each top-level CASE of the global options after the first (the
// window's own); a separator follows them. Otherwise there are none.
void MainWindow::Impl::BuildGlobalOptionPages() {
    QMenu* toolsMenu = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuTools"));
    QAction* first = window.Command(QStringLiteral("mnuToolsGlobalOptions0"));
    QAction* toolsSeparator = window.Command(QStringLiteral("mnuToolsSep1"));
    QAction* entrySeparator = optionsMenu->findChild<QAction*>(QStringLiteral("GlobalOptionsSep"));
    QAction* globalEntry = optionsMenu->findChild<QAction*>(QStringLiteral("GlobalOptions"));
    const bool debug = DebugMode();
    for (QAction* hidden : {first, toolsSeparator, entrySeparator})
        hidden->setVisible(false);
    if (!debug)
        return;
    window.setWindowIcon(window.style()->standardIcon(QStyle::SP_MessageBoxWarning));
    entrySeparator->setVisible(true);
    toolsSeparator->setVisible(true);
    pugi::xml_node top = Front().GlobalOptions().Document().child("OPTIONS").child("CASE");
    int n = 0, position = 1;
    QAction* item = first;
    for (pugi::xml_node page = top.next_sibling("CASE"); page; page = page.next_sibling("CASE"), ++n) {
        ++position;
        if (n > 0) {
            item = new QAction(toolsMenu);
            item->setObjectName(QStringLiteral("mnuToolsGlobalOptions%1").arg(n));
            toolsMenu->insertAction(toolsSeparator, item);
        }
        const QString caption = Text(Front().Strings().Text(659)) + QString::fromUtf8(page.attribute("CAPTION").value());
        // The page by its place: no name of the document goes into an XPath.
        const QString root = QStringLiteral("/OPTIONS/CASE[%1]").arg(position);
        item->setText(caption);
        item->setVisible(true);
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        QObject::connect(item, &QAction::triggered, &window, [this, root] { shell->ShowOptions(QStringLiteral("Global:") + root); });
        QAction* entry = new QAction(caption, optionsMenu);
        entry->setObjectName(QStringLiteral("GlobalOptionsPage%1").arg(n));
        entry->setProperty("runs", item->objectName());
        QObject::connect(entry, &QAction::triggered, &window, [item] { item->trigger(); });
        optionsMenu->insertAction(globalEntry, entry);
    }
    // Without pages the first element stands as a separator.
    if (n == 0) {
        first->setSeparator(true);
        first->setVisible(true);
    }
}

void MainWindow::Impl::BuildBrowserPopup() {
    browserPopup = new QMenu(&window);
    browserPopup->setObjectName(QStringLiteral("mnuControlsBrowser"));
    // Opening the selected objects in their tools; Edit is also the double click.
    for (const auto& [name, caption, shortcut] : {std::tuple{"mnuBrowserEdit", "&Edit", ""},
                                                  std::tuple{"mnuBrowserView", "&View", ""},
                                                  std::tuple{"mnuBrowserDiag", "Sh&ow Errors", "Ctrl+E"}}) {
        QAction* item = browserPopup->addAction(tr(caption));
        item->setObjectName(QLatin1String(name));
        if (*shortcut) {
            item->setShortcut(QKeySequence(QLatin1String(shortcut)));
            item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            frame->addAction(item);
        }
        const QString command = QLatin1String(name);
        QObject::connect(item, &QAction::triggered, &window, [this, command] { OpenSelection(command); });
    }
    // Quick Diagram: one diagram view of the whole selection, offered while
    // the methods registry carries the diagram methods.
    QAction* diagram = browserPopup->addAction(tr("Quick Dia&gram"));
    diagram->setObjectName(QStringLiteral("mnuBrowserDiagramView"));
    diagram->setVisible(methods.Action("NewDiagram") != nullptr);
    QObject::connect(diagram, &QAction::triggered, &window, [this] {
        window.UpdateCommandStates();
        if (QAction* item = window.Command(QStringLiteral("mnuBrowserDiagramView")); item->isVisible() && item->isEnabled())
            window.OpenToolWindow({}, QStringLiteral("DiagramViewPopup"), {});
    });
    browserPopup->addSeparator();
    for (const auto& item : methodsMenu.Items())
        if (item->popup)
            browserPopup->addAction(item->qaction);
    browserPopup->addSeparator();
    QMenu* select = browserPopup->addMenu(tr("&Select"));
    select->setObjectName(QStringLiteral("mnuBrowserSelect"));
    for (const char* name : {"mnuEditUnselectAll", "mnuEditSelectAll", "mnuEditSelectUnverified", "mnuEditSelectVerified",
                             "mnuEditSelectVerifiedRelaxed", "mnuEditSelectVerifiedErrors"})
        select->addAction(window.Command(QLatin1String(name)));
    browserPopup->addAction(window.Command(QStringLiteral("mnuEditCopy")));
    browserPopup->addSeparator();
    browserPopup->addAction(window.Command(QStringLiteral("mnuFileAddToWorkspace")));
    browserPopup->addSeparator();
    QAction* properties = browserPopup->addAction(tr("&Properties"));
    properties->setObjectName(QStringLiteral("mnuBrowserAttr"));
    QObject::connect(properties, &QAction::triggered, &window, [this] { ShowProperties(); });
    browserPopup->addSeparator();
    QAction* hide = browserPopup->addAction(tr("&Hide"));
    hide->setObjectName(QStringLiteral("mnuBrowserHide"));
    QObject::connect(hide, &QAction::triggered, &window, [this] { frame->HideActiveBrowser(); });
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&Tree()), static_cast<QAbstractItemView*>(&List())}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, &window,
                         [this, view](const QPoint& at) { ShowBrowserPopup(*view, at); });
    }
}

// Edit > Search Criteria, New Criteria and Replace: the list browser's
// searches, at the end of the Edit menu.
void MainWindow::Impl::AddListSearchCommands() {
    QMenu* edit = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    const std::tuple<const char*, const char*, ListSearchMode> items[] = {
        {"mnuEditSearch", "&Search Criteria...", ListSearchMode::Narrow},
        {"mnuEditNewSearch", "Ne&w Criteria...", ListSearchMode::Add},
        {"mnuEditReplace", "&Replace...", ListSearchMode::Replace}};
    for (const auto& [name, caption, mode] : items) {
        QAction* item = edit->addAction(tr(caption));
        item->setObjectName(QLatin1String(name));
        QObject::connect(item, &QAction::triggered, &window,
                         [this, item, mode] { SearchList(mode, QString(item->text()).remove(QLatin1Char('&')).remove(QLatin1String("..."))); });
    }
}

void MainWindow::Impl::SearchList(ListSearchMode mode, const QString& title) {
    if (!Repository())
        return;
    const RepositoryModel& model = Repository()->Model();
    std::vector<std::pair<QString, QString>> types;
    std::vector<ObjectRef> candidates;
    const std::string scope = window.Command(QStringLiteral("mnuViewWorkspace"))->isChecked() ? std::string() : Front().CurrentProjectId();
    for (const std::string& type : model.EntityOrder())
        if (const ModelEntityType* entity = model.Entity(type); entity->Has(kSeed)) {
            types.emplace_back(Text(type), Text(entity->caption));
            for (ObjectRef& object : Repository()->ObjectsOfType(type, scope))
                candidates.push_back(std::move(object));
        }
    ListCriteriaDialog dialog(title, types, mode == ListSearchMode::Add ? ListCriteria{} : listCriteria, &window);
    if (dialogs->Exec(dialog) != QDialog::Accepted)
        return;
    listCriteria = dialog.Criteria();
    std::vector<std::string> listed;
    const QStandardItemModel& rows = List().Items();
    for (int row = 0; row < rows.rowCount(); ++row)
        listed.push_back(rows.index(row, 0).data(browser::kObjectIdRole).toString().toStdString());
    List().Show(Repository(), ::SearchList(mode, listed, candidates, listCriteria));
    ShowBrowser(QStringLiteral("List"));
    window.UpdateCommandStates();
}

// Without a stored placement the window takes 95 % of the screen, a
// fortieth of its width from the left, 10 twips from the top.
void MainWindow::Impl::PlaceAtFirstStart() {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1100, 760);
    constexpr int kTopPixels = 1;  // 10 twips, under a pixel at 15 twips a pixel
    window.move(area.left() + qRound(area.width() * 0.025), area.top() + kTopPixels);
    window.resize(qRound(area.width() * 0.95), qRound(area.height() * 0.95));
}

void MainWindow::Impl::BuildStatusBar() {
    QStatusBar* bar = window.statusBar();
    for (int i = 0; i < 3; ++i) {
        statusPanes[i] = new QLabel(&window);
        statusPanes[i]->setObjectName(QStringLiteral("StatusPane%1").arg(i + 1));
        statusPanes[i]->setTextFormat(Qt::PlainText);
        if (i == 0)
            bar->addWidget(statusPanes[i], 1);
        else
            bar->addPermanentWidget(statusPanes[i]);
    }
    progress = new ProgressControl(&window);
    progress->SetCaption(Text(Front().Strings().Text(651)));
    bar->addPermanentWidget(progress);
    QObject::connect(progress, &ProgressControl::statusChanged, &window,
                     [this](const QString& text, int panel) { window.UpdateStatusBar(text, panel); });
    QObject::connect(progress, &ProgressControl::cancelRequested, &window, [this] {
        Front().SetCancelPressed(true);
        if (executor.IsRunning())
            executor.Cancel();
    });
}

void MainWindow::Impl::BuildToolWindows() {
    // The band "Tool": the active tool control's buttons go before
    // "BeginStatusBar"; "Status" shows status panel 2.
    toolBand = &coolBar->Band(QStringLiteral("Tool"), QStringLiteral("Tool"));
    toolBand->setObjectName(QStringLiteral("tbTool"));
    QAction* begin = toolBand->addSeparator();
    begin->setObjectName(QStringLiteral("BeginStatusBar"));
    toolBand->AddButton(QStringLiteral("BeginStatusBar"), begin);
    toolStatus = new QLabel(toolBand);
    toolStatus->setObjectName(QStringLiteral("ToolStatus"));
    toolStatus->setTextFormat(Qt::PlainText);
    QAction* status = toolBand->addWidget(toolStatus);
    status->setObjectName(QStringLiteral("Status"));
    toolBand->AddButton(QStringLiteral("Status"), status);
    QAction* end = toolBand->addSeparator();
    end->setObjectName(QStringLiteral("EndOfButtons"));
    end->setVisible(false);
    toolBand->AddButton(QStringLiteral("EndOfButtons"), end);
    toolBand->setVisible(false);
    for (const char* name : {"mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuFilePrint"})
        window.Command(QLatin1String(name))->setEnabled(false);

    QMdiArea& mdi = *frame->Mdi();
    tools = std::make_unique<ToolWindows>(ToolWindows::Frame{
        window, Front(), methods, mdi, [this](QDialog& dialog) { return dialogs->Exec(dialog); },
        [this](bool enabled) { window.Command(QStringLiteral("mnuFileClose"))->setEnabled(enabled); },
        [this] {
            if (projectCombo->isEnabled() && window.isActiveWindow())
                projectCombo->setFocus();
        },
        [this] { return userOptions; }});
    QObject::connect(tools.get(), &ToolWindows::windowsChanged, &window, [this] {
        if (tools->ActiveProcessList().isEmpty())
            window.SetToolBandVisible(false);
    });
    if (auto* windows = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuWindows")))
        QObject::connect(windows, &QMenu::aboutToShow, &window, [this, windows] { FillWindowList(*windows); });
}

// The Window menu ends with the open tool windows, the active one checked.
void MainWindow::Impl::FillWindowList(QMenu& menu) {
    for (QAction* action : menu.actions())
        if (action->property("windowList").toBool())
            delete action;
    const QList<QMdiSubWindow*> windows = frame->Mdi()->subWindowList();
    if (windows.isEmpty())
        return;
    menu.addSeparator()->setProperty("windowList", true);
    int number = 0;
    for (QMdiSubWindow* sub : windows) {
        QAction* item = menu.addAction(QStringLiteral("&%1 %2").arg(++number).arg(EscapeAmpersands(sub->windowTitle())));
        item->setProperty("windowList", true);
        item->setObjectName(QStringLiteral("mnuWindowList%1").arg(number));
        item->setCheckable(true);
        item->setChecked(sub == frame->Mdi()->activeSubWindow());
        QPointer<QMdiSubWindow> target = sub;
        QObject::connect(item, &QAction::triggered, &window, [this, target] {
            if (target)
                frame->Mdi()->setActiveSubWindow(target);
        });
    }
}

void MainWindow::Impl::ConnectPanes() {
    QObject::connect(&Tree(), &RepositoryTree::currentNodeChanged, &window,
                     [this](const QModelIndex& index) { ShowCurrentInformation(index); });
    QObject::connect(&List(), &RepositoryList::currentNodeChanged, &window,
                     [this](const QModelIndex& index) { ShowCurrentInformation(index); });
    auto selectionChanged = [this] {
        window.UpdateCommandStates();
        emit window.selectionChanged();
    };
    QObject::connect(&Tree(), &RepositoryTree::selectionChangedByUser, &window, selectionChanged);
    QObject::connect(&List(), &RepositoryList::selectionChangedByUser, &window, selectionChanged);
    QObject::connect(frame, &PaneFrame::activeBrowserChanged, &window, [this](const QString&) { window.UpdateCommandStates(); });
    QObject::connect(frame, &PaneFrame::objectInfoVisibilityChanged, &window, [this](bool visible) {
        window.Command(QStringLiteral("mnuViewObjectInformation"))->setChecked(visible);
    });
    QObject::connect(frame, &PaneFrame::logVisibilityChanged, &window,
                     [this](bool visible) { window.Command(QStringLiteral("mnuViewLog"))->setChecked(visible); });
    frame->Log()->SetObjectNamer([this](const QString& id) {
        auto object = Repository() ? Repository()->Object(id.toStdString()) : std::nullopt;
        return object ? Text(object->name) : id;
    });
    QObject::connect(&Tree(), &RepositoryTree::filesDropped, &window,
                     [this](const QStringList& paths) { shell->RegisterDroppedFiles(paths); });
    QObject::connect(frame->Log(), &ActivityLogView::showErrors, &window,
                     [this](const QString& id, int errorIndex) { ShowErrors(id, errorIndex); });
    QObject::connect(&Tree(), &RepositoryTree::objectActivated, &window, [this](const QString&) {
        OpenSelection(QStringLiteral("mnuBrowserEdit"));
    });
    QObject::connect(&List(), &RepositoryList::objectActivated, &window, [this](const QString&) {
        OpenSelection(QStringLiteral("mnuBrowserEdit"));
    });
}

void MainWindow::Impl::InstallHandlers() {
    projects = new ProjectCommands({window, *frame, *projectCombo, [this](bool whole) { ResetTree(whole); }});
    projects->Install(handlers, *browserPopup);
    sources = new SourceCommands({window, [this](bool hold) { window.SetFastInvalidation(hold); },
                                  [this] { return Tree().currentIndex().siblingAtColumn(0).data(browser::kSortRole).toInt() == browser::kRoot; }});
    sources->Install(handlers, *browserPopup);
    sourceWatch = new SourceWatch(Front(), &window);
    handlers[QStringLiteral("mnuFileNewWorkspace")] = [this] {
        bool showAgain = false;
        OpenOrNewWorkspace(true, showAgain);
    };
    handlers[QStringLiteral("mnuFileOpenWorkspace")] = [this] {
        bool showAgain = false;
        OpenOrNewWorkspace(false, showAgain);
    };
    handlers[QStringLiteral("mnuFileDeleteWorkspace")] = [this] { DeleteWorkspace(); };
    handlers[QStringLiteral("mnuFileCloseWorkspace")] = [this] { shell->CloseWorkspace(); };
    handlers[QStringLiteral("mnuFileAddToWorkspace")] = [this] { shell->AddFilesToWorkspace({}); };
    for (int i = 1; i <= kRecentCount; ++i)
        handlers[QStringLiteral("mnuWks%1").arg(i)] = [this, i] { OpenRecent(i); };
    handlers[QStringLiteral("mnuFileExit")] = [this] { window.close(); };
    handlers[QStringLiteral("mnuFileNewObject")] = [this] { NewObject(); };
    handlers[QStringLiteral("mnuFileSave")] = [this] { tools->SendFileCommand(ToolControl::kSave); };
    handlers[QStringLiteral("mnuFileSaveAs")] = [this] { tools->SendFileCommand(ToolControl::kSaveAs); };
    handlers[QStringLiteral("mnuFilePrint")] = [this] { tools->SendFileCommand(ToolControl::kPrint); };
    handlers[QStringLiteral("mnuFileClose")] = [this] {
        if (QMdiSubWindow* active = frame->Mdi()->activeSubWindow())
            active->close();
    };
    handlers[QStringLiteral("mnuEditCopy")] = [this] { CopySelection(); };
    // Paste goes to the tree's key, whichever browser is active.
    handlers[QStringLiteral("mnuEditPaste")] = [this] { PasteObjects(true); };
    handlers[QStringLiteral("mnuEditUnselectAll")] = [this] {
        (TreeActive() ? static_cast<QAbstractItemView&>(Tree()) : List()).clearSelection();
    };
    handlers[QStringLiteral("mnuEditSelectAll")] = [this] {
        if (TreeActive())
            Tree().SelectAllObjects();
        else
            List().selectAll();
    };
    using browser::Verification;
    handlers[QStringLiteral("mnuEditSelectUnverified")] = [this] { SelectByVerification(Verification::Unverified); };
    handlers[QStringLiteral("mnuEditSelectVerified")] = [this] { SelectByVerification(Verification::Verified); };
    handlers[QStringLiteral("mnuEditSelectVerifiedRelaxed")] = [this] { SelectByVerification(Verification::Relaxed); };
    handlers[QStringLiteral("mnuEditSelectVerifiedErrors")] = [this] { SelectByVerification(Verification::Errors); };
    handlers[QStringLiteral("mnuViewTreeBrowser")] = [this] { ShowBrowser(QStringLiteral("Tree")); };
    handlers[QStringLiteral("mnuViewListBrowser")] = [this] { ShowBrowser(QStringLiteral("List")); };
    // Shown when hidden, then active with the focus in them.
    handlers[QStringLiteral("mnuViewObjectInformation")] = [this] {
        frame->SetObjectInfoVisible(true);
        window.Command(QStringLiteral("mnuViewObjectInformation"))->setChecked(true);
        frame->ActivatePane(PaneFrame::Pane::ObjectInfo, true);
    };
    handlers[QStringLiteral("mnuViewLog")] = [this] {
        frame->SetLogVisible(true);
        window.Command(QStringLiteral("mnuViewLog"))->setChecked(true);
        frame->ActivatePane(PaneFrame::Pane::Log, true);
    };
    handlers[QStringLiteral("mnuViewPojectList")] = [this] {
        projectCombo->setFocus(Qt::OtherFocusReason);
        if (projectCombo->isEnabled())
            projectCombo->showPopup();
    };
    handlers[QStringLiteral("mnuViewWorkspace")] = [this] {
        projects->SetWholeWorkspace(window.Command(QStringLiteral("mnuViewWorkspace"))->isChecked());
        window.UpdateCommandStates();
    };
    handlers[QStringLiteral("mnuViewProperties")] = [this] { ShowProperties(); };
    handlers[QStringLiteral("mnuToolsWorkspaceOptions")] = [this] { shell->ShowOptions(QStringLiteral("Workspace")); };
    handlers[QStringLiteral("mnuToolsProjectOptions")] = [this] { shell->ShowOptions(QStringLiteral("Project")); };
    handlers[QStringLiteral("mnuToolsUserOptions")] = [this] { shell->ShowOptions(QStringLiteral("User")); };
    handlers[QStringLiteral("mnuToolsMethodsMenu")] = [this] { CustomizeMenu(); };
    handlers[QStringLiteral("mnuToolsResolveDecisions")] = [this] { RunComponentAction(QStringLiteral("ResolveDecisions")); };
    handlers[QStringLiteral("mnuCloseAll")] = [this] { frame->Mdi()->closeAllSubWindows(); };
    handlers[QStringLiteral("mnuWindowsCascade")] = [this] { frame->Mdi()->cascadeSubWindows(); };
    handlers[QStringLiteral("mnuWindowsTile")] = [this] { frame->Mdi()->tileSubWindows(); };
    handlers[QStringLiteral("mnuHelpTopics")] = [this] { ShowHelpTopics(); };
    handlers[QStringLiteral("mnuAbout")] = [this] {
        dialogs->Message(&window, QMessageBox::Information, tr("About %1").arg(kProductName),
                         tr("%1\nA workbench for analysing and modernising PL/I sources.").arg(kProductName),
                         {QStringLiteral("OK")});
    };
}

WindowDialogs& MainWindow::Dialogs() { return d_->holdingDialogs; }
void MainWindow::SetDialogs(WindowDialogs* dialogs) { d_->dialogs = dialogs ? dialogs : &d_->plainDialogs; }
void MainWindow::SetWorkspaceShell(WorkspaceShell* shell) {
    d_->shell = shell ? shell : &d_->directShell;
    d_->RefreshRecent();
}
WorkspaceShell& MainWindow::Shell() { return *d_->shell; }

QString MainWindow::Impl::LayoutPath() const {
    return QDir(Text(window.frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QLatin1String(kLayoutFile));
}

void MainWindow::WorkspaceOpened() {
    ObjectModel* repository = frontEnd_.Repository();
    if (!repository)
        return;
    QSettings layout(d_->LayoutPath(), QSettings::IniFormat);
    const bool wholeWorkspace = layout.value(QStringLiteral("Browser/Workspace")).toString() == QLatin1String("1");
    Command(QStringLiteral("mnuViewWorkspace"))->setChecked(wholeWorkspace);
    frontEnd_.SetState(wholeWorkspace ? 2 : 1);
    d_->ResetTree(wholeWorkspace);
    d_->Tree().RestoreExpanded(layout.value(QStringLiteral("Browser/Expanded")).toStringList());
    if (auto* current = d_->Tree().FindPath(layout.value(QStringLiteral("Browser/Current")).toStringList()))
        d_->Tree().setCurrentIndex(current->index());
    QString error;
    const QString logPath = QDir(Text(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QLatin1String(ActivityLogView::kFileName));
    if (!d_->frame->Log()->Load(logPath, error))
        frontEnd_.Log().Add("Activity Log", 1, {}, error.toStdString(), {});
    d_->frame->RestoreLayout();
    d_->frame->ActivatePane(PaneFrame::Pane::Repository, true);
    // A key of a repository closed without WorkspaceClosing is stale.
    d_->subscription = repository->Subscribe([this](const RepositoryEvent& event) {
        // A deleted object leaves the recent sources at the refresh.
        d_->recentSourcesStale |= event.kind == RepositoryEventKind::Deleted;
        // Projects that come or go change the project list.
        d_->projectsStale |= (event.kind == RepositoryEventKind::Added || event.kind == RepositoryEventKind::Deleted) &&
                             ObjectModel::TypeOfId(event.objectId) == "FOLDER";
        // A registered source is watched for changes by other programs.
        d_->sourcesAdded |= event.kind == RepositoryEventKind::Added || event.kind == RepositoryEventKind::Modified;
        d_->ScheduleRefresh();
    });
    d_->FillProjects();
    d_->sourceWatch->Sync();
    // Saving the workspace options marks the Java class path changed.
    d_->optionsWatcher = ComponentRegistry::Instance().Create(QStringLiteral("JavaIntake.Daemon"));
    if (auto* watcher = ProtocolOf<WorkspaceWatcher>(d_->optionsWatcher.get())) watcher->Start(frontEnd_);
    d_->toolCaption.clear();
    UpdateStatusBar({}, 1);
    d_->RefreshRecent();
    d_->recentSources->AddToFilesMenu({});
    UpdateCommandStates();
    emit workspaceOpened();
}

void MainWindow::WorkspaceClosing() {
    if (!frontEnd_.Repository())
        return;
    d_->frame->SaveLayout();
    QSettings layout(d_->LayoutPath(), QSettings::IniFormat);
    layout.setValue(QStringLiteral("Browser/Workspace"), Command(QStringLiteral("mnuViewWorkspace"))->isChecked() ? "1" : "0");
    layout.setValue(QStringLiteral("Browser/Expanded"), d_->Tree().ExpandedPaths());
    layout.setValue(QStringLiteral("Browser/Current"), d_->Tree().PathOf(d_->Tree().currentIndex()));
    layout.sync();
    QString error;
    d_->frame->Log()->Save(QDir(Text(frontEnd_.GetZivoName(FrontEnd::kWorkspaceFolder))).filePath(QLatin1String(ActivityLogView::kFileName)), error);
    if (d_->subscription)
        frontEnd_.Repository()->Unsubscribe(std::exchange(d_->subscription, 0));
    d_->sourceWatch->Stop();
    d_->optionsWatcher.reset();
    d_->Tree().Release();
    d_->List().Release();
    d_->frame->Log()->clear();
    d_->frame->ObjectInfo()->clear();
    // Files copied out of the closing workspace are not to be pasted elsewhere.
    if (const QMimeData* copied = QApplication::clipboard()->mimeData(); copied && copied->hasUrls())
        QApplication::clipboard()->clear();
    d_->recentSources->Clear();
    d_->frame->SetRepositoryVisible(false);
    d_->frame->SetLogVisible(false);
    d_->projectCombo->clear();
    d_->projectCombo->addItem(tr("(none)"));
    d_->toolCaption.clear();
    setWindowTitle(kProductName);
    emit workspaceClosed();
    QTimer::singleShot(0, this, [this] { UpdateCommandStates(); });
}

bool MainWindow::OpenWorkspace(const QString& zvpPath) { return Shell().OpenWorkspace(zvpPath); }
bool MainWindow::CloseWorkspace() { return Shell().CloseWorkspace(); }

void MainWindow::Impl::OpenOrNewWorkspace(bool isNew, bool& showAgain) {
    QString path = shell->PromptForWorkspace(isNew, showAgain);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".zvp"), Qt::CaseInsensitive))
        path += QLatin1String(".zvp");
    // The folder beside the file decides, not the command chosen.
    if (QFileInfo(path.chopped(4)).isDir())
        shell->OpenWorkspace(path);
    else
        shell->NewWorkspace(path);
}

// A program that verified bad regenerates without what could not be read
// (its %PROCESS and %INCLUDE lines among it): the user is asked first.
bool MainWindow::Impl::RegenerateDespiteErrors(const QStringList& objectIds) {
    ObjectModel* repository = Repository();
    if (!repository || objectIds.size() != 1) return true;
    const std::string id = objectIds.front().toStdString();
    if (repository->Attribute(id, "ParseStatus").value_or(std::string()) != "2") return true;
    const auto object = repository->Object(id);
    const QString name = object ? Text(object->name) : objectIds.front();
    const QString answer = dialogs->Message(
        &window, QMessageBox::Warning, kProductName,
        tr("%1 has errors (see its error list). Its regenerated program will lack what could not be read, "
           "such as %PROCESS and %INCLUDE lines.\n\nRegenerate it anyway?")
            .arg(name),
        {tr("&Yes"), tr("&No")});
    return answer == tr("Yes");
}

void MainWindow::Impl::DeleteWorkspace() {
    QString answer = dialogs->Message(&window, QMessageBox::Warning, kProductName,
                                      tr("Do you want to delete current workspace and all related sources?"),
                                      {tr("&Yes"), tr("&No")});
    if (answer != tr("Yes") || !shell->DeleteWorkspace())
        return;
    const QString section = QStringLiteral("OpenDialog"), key = QStringLiteral("ShowAfterDelete");
    bool showAgain = UserSettings::Value(section, key, QStringLiteral("True")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    if (!showAgain)
        return;
    OpenOrNewWorkspace(true, showAgain);
    UserSettings::SetValue(section, key, showAgain ? QStringLiteral("True") : QStringLiteral("False"));
}

void MainWindow::Impl::OpenRecent(int index) {
    const QString path = recent.value(index - 1);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)) {
        shell->OpenWorkspace(path);
        return;
    }
    dialogs->Message(&window, QMessageBox::Critical, tr("Open workspace"),
                     tr("The workspace %1 was deleted while %2 was running").arg(path, kProductName), {QStringLiteral("OK")});
    RefreshRecent();
}

void MainWindow::Impl::RefreshRecent() {
    recent = shell->RecentWorkspaces();
    for (int i = 1; i <= kRecentCount; ++i) {
        QAction* item = window.Command(QStringLiteral("mnuWks%1").arg(i));
        const bool shown = i <= recent.size();
        item->setVisible(shown);
        if (shown)
            item->setText(QStringLiteral("&%1 %2").arg(i).arg(EscapeAmpersands(recent[i - 1])));
    }
    window.Command(QStringLiteral("mnuWksSeparator"))->setVisible(!recent.isEmpty());
}

void MainWindow::Impl::FillProjects() { projects->UpdateProjectList(); }

void MainWindow::Impl::ResetTree(bool wholeWorkspace) {
    const QString workspace = WorkspaceName();
    if (wholeWorkspace)
        Tree().Reset(Repository(), {}, workspace);
    else
        Tree().Reset(Repository(), Text(Front().CurrentProjectId()), Text(Front().GetZivoName(FrontEnd::kCurrentProject)));
    std::vector<std::string> ids;
    const std::string scope = wholeWorkspace ? std::string() : Front().CurrentProjectId();
    for (const std::string& type : Repository()->Model().EntityOrder())
        if (Repository()->Model().Entity(type)->Has(kSeed))
            for (const ObjectRef& object : Repository()->ObjectsOfType(type, scope))
                ids.push_back(object.id);
    List().Show(Repository(), ids);
    frame->ObjectInfo()->clear();
}

QString MainWindow::Impl::CurrentObjectId() const {
    QAbstractItemView* view = frame->ActiveBrowser() == QLatin1String("List") ? static_cast<QAbstractItemView*>(frame->List())
                                                                                : static_cast<QAbstractItemView*>(frame->Tree());
    QModelIndex current = view->currentIndex().siblingAtColumn(0);
    return current.data(browser::kSortRole).toInt() == browser::kObject ? current.data(browser::kObjectIdRole).toString()
                                                                        : QString();
}

void MainWindow::Impl::ShowCurrentInformation(const QModelIndex& index) {
    ObjectModel* repository = Repository();
    QString text;
    // Several selected nodes have no one description.
    const QAbstractItemView* view = TreeActive() ? static_cast<QAbstractItemView*>(&Tree()) : &List();
    const bool several = view->selectionModel()->selectedRows().size() > 1;
    if (repository && index.isValid() && !several) {
        const int sort = index.data(browser::kSortRole).toInt();
        if (sort == browser::kObject || (sort == browser::kRoot && !index.data(browser::kObjectIdRole).toString().isEmpty()))
            text = ObjectInformation(*repository, index.data(browser::kObjectIdRole).toString().toStdString());
        else if (sort == browser::kRoot && Front().WorkspaceOptions())
            text = Text(Front().WorkspaceOptions()->Value(
                "//OPTIONS/CASE[@NAME='Zivolt']/LIST[@NAME='Zv']/CASE[@NAME='General']/TEXT[@NAME='Description']"));
    }
    frame->ObjectInfo()->setPlainText(text);
    window.UpdateCommandStates();
}

// The selected object's properties; on the tree's root in the project view
// those of the current project.
void MainWindow::Impl::ShowProperties() {
    QString id = CurrentObjectId();
    if (id.isEmpty() && TreeActive() && Front().State() == 1 &&
        Tree().currentIndex().siblingAtColumn(0).data(browser::kSortRole).toInt() == browser::kRoot)
        id = Text(Front().CurrentProjectId());
    window.ShowObjectProperties(id);
}

void MainWindow::ShowObjectProperties(const QString& objectId) {
    if (objectId.isEmpty() || !d_->Repository())
        return;
    PropertiesDialog dialog(*d_->Repository(), objectId.toStdString(), this);
    d_->dialogs->Exec(dialog);
}

std::optional<QString> MainWindow::GetSaveAsObjectName(const QString& objectId) {
    if (!d_->Repository())
        return QString();
    const auto object = d_->Repository()->Object(objectId.toStdString());
    if (!object)
        return QString();
    ObjectNameDialog dialog(frontEnd_, QString::fromStdString(object->type), false, this);
    dialog.SetSaveAs(QString::fromStdString(object->name));
    if (d_->dialogs->Exec(dialog) != QDialog::Accepted)
        return QString();
    return dialog.Name();
}

// The activity log asks for an object's messages: in its editor when its
// source is there (an open editor of it is reused), else in the error list.
// The help's contents page, shipped as HTML, in the user's browser.
void MainWindow::Impl::ShowHelpTopics() {
    const QString page = QString::fromStdString(Front().GetZivoName(FrontEnd::kDataFolder)) + "/help/index.html";
    if (!QFileInfo(page).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        dialogs->Message(&window, QMessageBox::Information, kProductName, tr("No help is installed."),
                         {QStringLiteral("OK")});
}

void MainWindow::Impl::ShowErrors(const QString& objectId, int errorIndex) {
    ObjectModel* repository = Repository();
    if (!window.isVisible() || !repository)
        return;
    const std::string id = objectId.toStdString();
    const auto object = repository->Object(id);
    const ModelEntityType* type = object ? repository->Model().Entity(object->type) : nullptr;
    const std::string source = type && !type->sourceAttribute.empty()
                                   ? repository->Attribute(id, type->sourceAttribute).value_or(std::string())
                                   : std::string();
    const auto sourcePath = source.empty() ? std::nullopt : Front().WorkspacePath(source);
    const auto errorsPath = source.empty() ? std::nullopt : Front().WorkspacePath(source + ".errors");
    if (!errorsPath || !QFileInfo::exists(Text(*errorsPath))) {
        dialogs->Message(&window, QMessageBox::Information, kProductName, tr("No info for this object"),
                         {QStringLiteral("OK")});
        return;
    }
    const bool editable = sourcePath && QFileInfo::exists(Text(*sourcePath));
    ToolWindow* shown = tools->FindWindow(QStringLiteral("EditSource"), objectId);
    if (shown)
        shown->Activate();
    else
        shown = window.OpenObjects(editable ? QStringLiteral("EditAll") : QStringLiteral("ShowErrors"), {objectId}).value(0);
    // The editor goes to the diagnostic the line named, else to the first one,
    // not only with the list beside it; an errors-only list keeps its own
    // current line unless one is named.
    if (shown && shown->ControlObject() && (errorIndex > 0 || editable))
        QMetaObject::invokeMethod(shown->ControlObject(), "LocateError", Q_ARG(int, errorIndex > 0 ? errorIndex : 1));
}

// File > New: a name and a type, the object made from the type's template,
// then opened in its editor.
void MainWindow::Impl::NewObject() {
    if (!Repository())
        return;
    const QString current = CurrentObjectId();
    ObjectNameDialog dialog(Front(), current.isEmpty() ? QString() : Text(ObjectModel::TypeOfId(current.toStdString())),
                            true, &window);
    if (dialogs->Exec(dialog) != QDialog::Accepted || dialog.Name().isEmpty())
        return;
    QString error;
    const bool projectView = !window.Command(QStringLiteral("mnuViewWorkspace"))->isChecked();
    const QString id = CreateNewObject(Front(), dialog.Type(), dialog.Name(), projectView, error);
    if (id.isEmpty()) {
        ShowError(error);
        return;
    }
    window.RefreshBrowsers();
    window.OpenObjects(QStringLiteral("EditAll"), {id});
}

int MainWindow::Impl::OpenSelection(const QString& command) {
    static const std::map<QString, QString> kActions = {{QStringLiteral("mnuBrowserEdit"), QStringLiteral("EditAll")},
                                                       {QStringLiteral("mnuBrowserView"), QStringLiteral("ViewAll")},
                                                       {QStringLiteral("mnuBrowserDiag"), QStringLiteral("ShowErrors")}};
    QAction* item = window.Command(command);
    window.UpdateCommandStates();
    if (!item || !item->isEnabled() || !item->isVisible())
        return 0;
    const QString actionId = kActions.at(command);
    return int(window.OpenObjects(actionId, window.SelectedObjects(actionId)).size());
}

void MainWindow::Impl::CopySelection() {
    QStringList ids = window.SelectedObjects();
    if (!ids.isEmpty() && ids.front() == Text(Front().CurrentProjectId()))
        ids.removeFirst();
    if (ids.isEmpty())
        return;
    QApplication::clipboard()->setMimeData(ObjectListMimeData(MakeObjectList({}, ids)));
}

void MainWindow::Impl::SelectByVerification(browser::Verification verification) {
    if (TreeActive())
        Tree().SelectObjects(verification);
    else
        List().SelectObjects(verification);
}

// The tool windows close first (their changes offered for saving); then
// the items chosen, and the toolbars' separators follow what is shown.
void MainWindow::Impl::CustomizeMenu() {
    if (!tools->ActiveProcessList().isEmpty()) {
        const QString text = Text(Front().Strings().Text(625)) + "\n" + Text(Front().Strings().Text(626));
        if (dialogs->Message(&window, QMessageBox::Information, kProductName, text, {QStringLiteral("OK"), QStringLiteral("Cancel")}) !=
                QLatin1String("OK") ||
            !window.CloseToolWindows())
            return;
    }
    CustomizeMenuDialog dialog(methodsMenu.Items(), &window);
    if (dialogs->Exec(dialog) != QDialog::Accepted || !dialog.Apply())
        return;
    for (KeyedToolBar* band : coolBar->Bands())
        if (band != toolBand)
            RefreshToolbarSeparators(*band);
}

void MainWindow::Impl::ScheduleRefresh() {
    if (std::exchange(refreshPending, true))
        return;
    QTimer::singleShot(0, &window, [this] {
        // Refreshed once the control's save is over, the browsers are
        // released, or the window's own run has ended.
        if (fastInvalidation || browsersHeld || (progress->Active() && !executor.IsRunning()))
            return;
        refreshPending = false;
        if (std::exchange(recentSourcesStale, false))
            recentSources->AddToFilesMenu({});
        if (std::exchange(projectsStale, false) && Repository())
            projects->UpdateProjectList();
        if (std::exchange(sourcesAdded, false) && Repository())
            sourceWatch->Sync();
        if (!executor.IsRunning())
            window.RefreshBrowsers();
    });
}

void MainWindow::Impl::VerifyObjects(const QStringList& objectIds) {
    std::vector<std::string> ids;
    for (const QString& id : objectIds)
        ids.push_back(id.toStdString());
    BeginMethod(QStringLiteral("VerifyAll"));
    Registrator(Front()).VerifyObjects(executor, ids);
    if (!executor.IsRunning() && !runningAction.isEmpty()) {
        // Nothing to verify, or the host did not start: finished at once.
        emit window.methodFinished(std::exchange(runningAction, QString()), executor.IsRunning() ? 0 : -1);
    }
}

// A method item runs its action on the selected objects it applies to.
void MainWindow::Impl::RunAction(const QString& actionId) { window.ExecuteAction(actionId, window.SelectedObjects(actionId)); }

void MainWindow::Impl::RunComponentAction(const QString& actionId) {
    const MethodAction* action = methods.Action(actionId.toStdString());
    std::unique_ptr<QObject> component =
        action ? ComponentRegistry::Instance().Create(QString::fromStdString(action->progId)) : nullptr;
    if (Action* run = component ? ProtocolOf<Action>(component.get()) : nullptr)
        run->Run(Front(), window.SelectedObjects(actionId));
    else
        Front().Log().Add(actionId.toStdString(), 2, {}, "no component runs this action", {});
}

void MainWindow::Impl::BeginMethod(const QString& actionId) {
    runningAction = actionId;
    window.LockUserInterface(true);
    Front().SetCancelPressed(false);
    emit window.methodStarted(actionId);
    window.UpdateCommandStates();
}

bool MainWindow::RunCommand(const QString& id) {
    QAction* action = Command(id);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

QAction* MainWindow::Command(const QString& id) const {
    if (auto key = d_->toolbarKeys.find(id); key != d_->toolbarKeys.end())
        return key->second;
    if (const MethodItem* item = d_->methodsMenu.Item(id))
        return item->qaction;
    return findChild<QAction*>(id);
}

void MainWindow::UpdateCommandStates() {
    const bool open = frontEnd_.State() != 0;
    // A method or one of the window's own long runs.
    const bool busy = d_->executor.IsRunning() || d_->locked;
    for (const FixedMenu& menu : FixedMenus())
        for (const FixedItem& item : menu.items) {
            const QString name = QString::fromUtf8(item.name);
            if (ToolWindowCommand(name))
                continue;
            if (QAction* action = Command(name); action && !action->isSeparator())
                action->setEnabled((!NeedsWorkspace(name) || open) && !busy);
        }
    QStringList selected = open ? SelectedObjects() : QStringList();
    if (!selected.isEmpty() && selected.front() == QString::fromStdString(frontEnd_.CurrentProjectId()))
        selected.removeFirst();
    Command(QStringLiteral("mnuEditCopy"))->setEnabled(!selected.isEmpty() && !busy);
    const std::optional<BrowserState> browserState = d_->ApplyBrowserCommands(open && !busy);
    std::vector<std::string> selectedTypes;
    for (const QString& id : selected)
        selectedTypes.push_back(ObjectModel::TypeOfId(id.toStdString()));
    for (const auto& item : d_->methodsMenu.Items()) {
        const MethodAction* action = d_->methods.Action(item->key.toStdString());
        item->qaction->setEnabled(!busy && (action ? MethodItemEnabled(*action, open, selectedTypes) : open));
    }
    d_->projectCombo->setEnabled(open && !busy);
    Command(QStringLiteral("Options"))->setEnabled(open && !busy);
    for (const char* name : {"mnuEditSearch", "mnuEditNewSearch", "mnuEditReplace"})
        if (QAction* item = Command(QLatin1String(name)))
            item->setEnabled(open && !busy);
    if (d_->projects)
        d_->projects->UpdateCommandStates(open, busy);
    d_->ApplyProjectCaptions(browserState);
    d_->ApplyPopupLayout();
    // The Edit menu works on the browsers only while the Repository pane is
    // the active one.
    if (const PaneFrame::Pane pane = d_->frame->ActivePane(); pane == PaneFrame::Pane::ObjectInfo || pane == PaneFrame::Pane::Log)
        for (const char* name : {"mnuEditCopy", "mnuEditPaste", "mnuEditSelectAll", "mnuEditUnselectAll", "mnuEditSelectUnverified",
                                 "mnuEditSelectVerified", "mnuEditSelectVerifiedErrors", "mnuEditSelectVerifiedRelaxed"})
            Command(QLatin1String(name))->setEnabled(false);
}

// What the active browser's current node and selection are, for the
// commands on them.
BrowserState MainWindow::Impl::CurrentBrowserState() {
    BrowserState state;
    state.tree = TreeActive();
    state.projectScope = Front().State() == 1;
    state.browserVisible = frame->RepositoryVisible();
    QAbstractItemView& view = state.tree ? static_cast<QAbstractItemView&>(Tree()) : List();
    const QModelIndex current = view.currentIndex().siblingAtColumn(0);
    state.selectedCount = int(view.selectionModel()->selectedRows().size());
    const RepositoryModel& model = Repository()->Model();
    if (!state.tree) {
        const QAbstractItemModel& rows = *List().model();
        const MethodAction* verify = methods.Action("VerifyAll");
        const MethodAction* copybook = methods.Action("Verify.Copybook");
        state.verifiableListed = false;
        for (int row = 0; row < rows.rowCount() && !state.verifiableListed; ++row) {
            const std::string type = rows.index(row, 0).data(browser::kTypeRole).toString().toStdString();
            state.verifiableListed = (verify && verify->AppliesTo(type)) || (copybook && copybook->AppliesTo(type));
        }
    }
    if (!current.isValid())
        return state;
    const int sort = current.data(browser::kSortRole).toInt();
    state.current = !state.tree || sort == browser::kObject ? CurrentNode::Object
                    : sort == browser::kRoot                ? CurrentNode::Root
                    : sort == browser::kEntityType          ? CurrentNode::Type
                                                            : CurrentNode::Other;
    state.hasChildren = view.model()->rowCount(current) > 0;
    state.facts = FactsOf(model, window.SelectedEntityNames(), state.projectScope);
    const std::string type = current.data(browser::kTypeRole).toString().toStdString();
    const ModelEntityType* entity = model.Entity(type);
    state.typeExportable = entity && !entity->sourceAttribute.empty();
    if (state.current == CurrentNode::Object && entity && !entity->sourceAttribute.empty()) {
        const std::string id = current.data(browser::kObjectIdRole).toString().toStdString();
        state.sourceless = Repository()->Object(id) && Repository()->Attribute(id, entity->sourceAttribute).value_or("").empty();
        state.componentType = type == "COMPONENT";
    }
    return state;
}

std::optional<BrowserState> MainWindow::Impl::ApplyBrowserCommands(bool usable) {
    std::optional<BrowserState> state;
    if (usable && Repository())
        state = CurrentBrowserState();
    const BrowserCommands commands = state ? CommandsFor(*state) : BrowserCommands{};
    for (const auto& [name, enabled] :
         {std::pair{"mnuFileReloadSources", commands.reloadSources}, std::pair{"mnuFileDeleteFromWorkspace", commands.deleteFromWorkspace},
          std::pair{"mnuFileInvalidate", commands.invalidate}, std::pair{"mnuFileExportSources", commands.exportSources},
          std::pair{"mnuEditSelectAll", commands.selectAll}, std::pair{"mnuEditSelectUnverified", commands.selectByState},
          std::pair{"mnuEditSelectVerified", commands.selectByState}, std::pair{"mnuEditSelectVerifiedRelaxed", commands.selectByState},
          std::pair{"mnuEditSelectVerifiedErrors", commands.selectByState}})
        window.Command(QLatin1String(name))->setEnabled(enabled);
    if (const QString caption = Text(Front().Strings().Text(commands.deleteCaption)); !caption.isEmpty())
        window.Command(QStringLiteral("mnuFileDeleteFromWorkspace"))->setText(caption);
    ApplyOpenCommands(state);
    return state;
}

// What the one selected object's actions and files allow.
OpenFacts MainWindow::Impl::CurrentOpenFacts() {
    OpenFacts facts;
    const QString id = CurrentObjectId();
    if (id.isEmpty())
        return facts;
    const std::string type = ObjectModel::TypeOfId(id.toStdString());
    const auto applies = [&](const char* actionId) {
        const MethodAction* action = methods.Action(actionId);
        return action && action->AppliesTo(type);
    };
    facts.editApplies = applies("EditAll");
    facts.viewApplies = applies("ViewAll");
    facts.errorsApplies = applies("ShowErrors");
    const ModelEntityType* entity = Repository()->Model().Entity(type);
    if (!entity || entity->sourceAttribute.empty())
        return facts;
    facts.fileSource = entity->storage == "file";
    const std::string source = Repository()->Attribute(id.toStdString(), entity->sourceAttribute).value_or(std::string());
    facts.hasSource = !source.empty();
    const auto exists = [&](const std::string& relative) {
        const auto path = Front().WorkspacePath(relative);
        return path && QFileInfo(Text(*path)).isFile();
    };
    facts.sourceExists = facts.hasSource && exists(source);
    facts.errorsExist = facts.hasSource && exists(source + ".errors");
    return facts;
}

// Edit, View, Show Errors, Quick Diagram and Properties by the selection.
void MainWindow::Impl::ApplyOpenCommands(const std::optional<BrowserState>& state) {
    OpenCommands commands;
    if (state) {
        const bool diagramOffered = methods.Action("NewDiagram") && methods.Action("DiagramViewPopup");
        commands = OpenCommandsFor(*state, CurrentOpenFacts(), int(window.SelectedEntityNames().size()), diagramOffered);
    }
    for (const auto& [name, item] : {std::pair{"mnuBrowserEdit", commands.edit}, std::pair{"mnuBrowserView", commands.view},
                                     std::pair{"mnuBrowserDiag", commands.showErrors}}) {
        QAction* action = window.Command(QLatin1String(name));
        action->setVisible(item.visible);
        action->setEnabled(item.enabled);
    }
    QAction* diagram = window.Command(QStringLiteral("mnuBrowserDiagramView"));
    diagram->setVisible(commands.quickDiagram);
    diagram->setEnabled(commands.quickDiagram);
    window.Command(QStringLiteral("mnuViewProperties"))->setEnabled(commands.properties);
    window.Command(QStringLiteral("mnuBrowserAttr"))->setVisible(commands.propertiesItem);
    const DefaultItem preferred = DefaultItemOf(commands);
    browserPopup->setDefaultAction(preferred == DefaultItem::Edit   ? window.Command(QStringLiteral("mnuBrowserEdit"))
                                   : preferred == DefaultItem::View ? window.Command(QStringLiteral("mnuBrowserView"))
                                                                    : nullptr);
}

// On the project's root the project commands copy and empty the project;
// the pop-up's items read as their menu items.
void MainWindow::Impl::ApplyProjectCaptions(const std::optional<BrowserState>& state) {
    const ProjectCaptions captions = state ? CaptionsFor(*state) : ProjectCaptions{};
    for (const auto& [menuItem, popupItem, number] :
         {std::tuple{"mnuProjectAddTo", "mnuBrowserLinkObjects", captions.addTo},
          std::tuple{"mnuProjectExcludeFrom", "mnuBrowserUnlinkObjects", captions.excludeFrom}}) {
        const QString caption = Text(Front().Strings().Text(number));
        QAction* item = window.Command(QLatin1String(menuItem));
        if (!caption.isEmpty())
            item->setText(caption);
        if (QAction* popup = window.Command(QLatin1String(popupItem)))
            popup->setText(item->text());
    }
    if (QAction* unregister = window.Command(QStringLiteral("mnuBrowserUnregister")))
        unregister->setText(window.Command(QStringLiteral("mnuFileDeleteFromWorkspace"))->text());
}

// A separator of the pop-up shows only between two shown items.
void MainWindow::Impl::ApplyPopupLayout() {
    const QList<QAction*> items = browserPopup->actions();
    std::vector<bool> separator, visible;
    for (QAction* item : items) {
        separator.push_back(item->isSeparator());
        visible.push_back(!item->isSeparator() && item->isVisible());
    }
    const std::vector<bool> shown = SeparatorVisibility(separator, visible);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (separator[std::size_t(i)])
            items[i]->setVisible(shown[std::size_t(i)]);
}

void MainWindow::CopyObjectsToProject(const QStringList& objectIds) { d_->projects->CopyObjectsToProject(objectIds); }

void MainWindow::DeleteFromWorkspace(const QStringList& objectIds) {
    QStringList ids = objectIds;
    d_->sources->DeleteFromWorkspace(ids);
}

void MainWindow::ExcludeObjectsFromProject(const QStringList& objectIds) {
    d_->projects->ExcludeObjectsFromProject(objectIds);
}

QStringList MainWindow::SelectedObjects(const QString& methodId) const {
    if (!frontEnd_.Repository())
        return {};
    const TypeFilter applies = ActionTypeFilter(d_->methods, methodId);
    const QString projectId = QString::fromStdString(frontEnd_.CurrentProjectId());
    return d_->TreeActive() ? ::SelectedObjects(*d_->frame->Tree(), projectId, applies)
                            : ::SelectedObjects(*d_->frame->List(), projectId, applies);
}

QStringList MainWindow::SelectedEntityNames() const {
    return d_->TreeActive() ? ::SelectedEntityNames(*d_->frame->Tree()) : ::SelectedEntityNames(*d_->frame->List());
}

QString MainWindow::ActiveBrowser() const {
    return d_->frame->RepositoryVisible() ? d_->frame->ActiveBrowser() : QStringLiteral("None");
}

void MainWindow::RefreshBrowsers() {
    if (!frontEnd_.Repository())
        return;
    RepositoryTree& tree = d_->Tree();
    const QStringList expanded = tree.ExpandedPaths();
    const QStringList current = tree.PathOf(tree.currentIndex());
    d_->ResetTree(Command(QStringLiteral("mnuViewWorkspace"))->isChecked());
    tree.RestoreExpanded(expanded);
    if (QStandardItem* item = tree.FindPath(current))
        tree.setCurrentIndex(item->index());
}

void MainWindow::UpdateStatusBar(const QString& text, int panel) {
    if (panel == 1) {
        // The window caption: workspace (project) - product - what runs now.
        QMdiSubWindow* active = d_->frame->Mdi()->activeSubWindow();
        const QString tool = active && active->isMaximized() ? QString() : text;
        if (!tool.isEmpty() && tool.compare(d_->toolCaption, Qt::CaseInsensitive) == 0)
            return;
        d_->toolCaption = tool;
        setWindowTitle(d_->ComposeCaption());
    }
    if (panel >= 1 && panel <= 3)
        d_->statusPanes[panel - 1]->setText(text);
    if (panel == 2)
        d_->toolStatus->setText(text);
}

ToolWindows& MainWindow::Tools() { return *d_->tools; }
QToolBar* MainWindow::ToolBar() { return d_->toolBand; }
void MainWindow::SetToolBandVisible(bool visible) { d_->toolBand->setVisible(visible); }

void MainWindow::ShowUserOptions() { RunCommand(QStringLiteral("mnuToolsUserOptions")); }

void MainWindow::MergeControlMenu(QMenu* menu) {
    QMenu* edit = menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    if (!edit) return;
    if (d_->mergedMenu && d_->mergedMenu != menu) menuBar()->removeAction(d_->mergedMenu->menuAction());
    d_->mergedMenu = menu;
    // A control whose menu is hidden (the error list alone) leaves the Edit menu.
    const bool merged = menu && menu->menuAction()->isVisible();
    if (merged && !menuBar()->actions().contains(menu->menuAction())) menuBar()->insertMenu(edit->menuAction(), menu);
    edit->menuAction()->setVisible(!merged);
}
void MainWindow::SetUserOptions(OptionsDocument* options) { d_->userOptions = options; }
OptionsDocument* MainWindow::UserOptions() const { return d_->userOptions; }

bool MainWindow::FileCommandEnabled(ToolControl::FileCommand command) const {
    return Command(QLatin1String(FileCommandName(command)))->isEnabled();
}

void MainWindow::EnableFileCommand(ToolControl::FileCommand command, bool enabled) {
    Command(QLatin1String(FileCommandName(command)))->setEnabled(enabled);
}

bool MainWindow::ProgressWorking() const { return d_->executor.IsRunning(); }

void MainWindow::SetFastInvalidation(bool fast) {
    d_->fastInvalidation = fast;
    if (!fast && std::exchange(d_->refreshPending, false))
        d_->ScheduleRefresh();
}

void MainWindow::HoldBrowsers(bool hold) {
    if (std::exchange(d_->browsersHeld, hold) && !hold && !d_->fastInvalidation &&
        std::exchange(d_->refreshPending, false))
        d_->ScheduleRefresh();
}

bool MainWindow::BrowsersHeld() const { return d_->browsersHeld; }

void MainWindow::SourceWritten(const QString& path) { d_->sourceWatch->Accept(path); }

QList<ToolWindow*> MainWindow::ActiveProcessList() const { return d_->tools->ActiveProcessList(); }

ToolWindow* MainWindow::OpenToolWindow(const QString& progId, const QString& actionId, const QString& objectId) {
    return d_->tools->Open(progId, actionId, objectId);
}

QList<ToolWindow*> MainWindow::OpenObjects(const QString& actionId, const QStringList& objectIds) {
    QList<ToolWindow*> opened;
    const MethodAction* action = d_->methods.Action(actionId.toStdString());
    if (!action)
        return opened;
    for (const QString& id : objectIds) {
        const std::string type = ObjectModel::TypeOfId(id.toStdString());
        if (!action->AppliesTo(type))
            continue;
        // An action that stands for several tools hands each object to its type's own.
        const QString opener = QString::fromStdString(action->opens.empty() ? action->id : action->OpenerOf(type));
        ToolWindow* window = d_->tools->FindWindow(opener, id);
        if (window)
            window->Activate();
        else
            window = d_->tools->Open({}, opener, id);
        if (window)
            opened.append(window);
        if (window && opener == QLatin1String("EditSource"))
            d_->recentSources->AddToFilesMenu(id);
    }
    return opened;
}

// An action whose component is no tool control runs once over the objects
// it applies to (the export of target files, ...).
bool MainWindow::RunActionComponent(const MethodAction& action, const QStringList& objectIds,
                                    const std::function<void(bool ok)>& finished) {
    if (action.progId.empty()) return false;
    std::unique_ptr<QObject> component = ComponentRegistry::Instance().Create(QString::fromStdString(action.progId));
    Action* runner = ProtocolOf<Action>(component.get());
    if (!runner || ProtocolOf<ToolControl>(component.get())) return false;
    QStringList ids;
    for (const QString& id : objectIds)
        if (action.AppliesTo(ObjectModel::TypeOfId(id.toStdString()))) ids << id;
    const bool ok = runner->Run(frontEnd_, ids);
    if (finished) finished(ok);
    return true;
}

bool MainWindow::ExecuteAction(const QString& actionId, const QStringList& objectIds, std::function<void(bool ok)> finished) {
    const MethodAction* action = d_->methods.Action(actionId.toStdString());
    if (!action) {
        if (finished)
            finished(false);
        return false;
    }
    if (RunActionComponent(*action, objectIds, finished)) return true;
    if (!action->progId.empty() || !action->opens.empty()) {
        const bool ok = !OpenObjects(actionId, objectIds).isEmpty();
        if (finished)
            finished(ok);
        return ok;
    }
    if (d_->executor.IsRunning()) {
        if (finished)
            finished(false);
        return false;
    }
    if (action->hostCommand == "regenerate" && !d_->RegenerateDespiteErrors(objectIds)) {
        if (finished)
            finished(false);
        return false;
    }
    if (finished)
        d_->methodWaiters.push_back(std::move(finished));
    if (action->id == "VerifyAll")
        d_->VerifyObjects(objectIds);
    else {
        d_->BeginMethod(QString::fromStdString(action->id));
        d_->executor.Run(QString::fromStdString(action->id), frontEnd_, objectIds);
        if (!d_->executor.IsRunning() && !d_->runningAction.isEmpty())
            emit methodFinished(std::exchange(d_->runningAction, QString()), -1);
    }
    if (!d_->executor.IsRunning()) {
        LockUserInterface(false);
        for (auto& waiter : std::exchange(d_->methodWaiters, {}))
            waiter(false);
        return false;
    }
    return true;
}

bool MainWindow::CloseToolWindows() {
    if (d_->tools->ActiveProcessList().isEmpty())
        return true;
    if (d_->tools->SaveChangedSources(true) != 0)
        return false;
    return d_->tools->CloseAll();
}

// No count of nested calls: the last call wins. During a run over the
// whole tree the Repository pane as a whole is locked (no freeze then);
// during any other the Repository close button becomes the freeze button.
void MainWindow::LockUserInterface(bool lock) {
    d_->locked = lock;
    // The window itself takes the focus, so that it does not wander into
    // whichever pane is still enabled; the unlock gives it back.
    if (QWidget* focus = QApplication::focusWidget(); lock && focus && focus != this && isAncestorOf(focus) && !d_->focusBeforeLock) {
        d_->focusBeforeLock = focus;
        setFocus(Qt::OtherFocusReason);
    }
    if (lock && !d_->browserOperationRunning)
        d_->SetFreeze(PaneFrame::Freeze::Freezable);
    for (KeyedToolBar* band : d_->coolBar->Bands())
        band->setEnabled(!lock);
    for (QWidget* pane : std::initializer_list<QWidget*>{d_->frame->BrowserTab(), &d_->Tree(), &d_->List(), d_->frame->Log()})
        pane->setEnabled(!lock);
    if (d_->browserOperationRunning || !lock)
        d_->frame->ControlPane()->setEnabled(!lock);
    for (ToolWindow* window : d_->tools->ActiveProcessList())
        window->Widget()->setEnabled(!lock);
    if (!lock) {
        if (d_->frame->FreezeState() == PaneFrame::Freeze::Frozen)
            BrowserControl(QStringLiteral("Release"));
        d_->SetFreeze(PaneFrame::Freeze::Plain);
        const QPointer<QWidget> kept = std::exchange(d_->focusBeforeLock, nullptr);
        if (kept && kept->isVisible() && kept->isEnabled() && QApplication::focusWidget() == this)
            kept->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::SetBrowserOperationRunning(bool running) { d_->browserOperationRunning = running; }

void MainWindow::BrowserControl(const QString& func) {
    const auto is = [&func](const char* value) { return func.compare(QLatin1String(value), Qt::CaseInsensitive) == 0; };
    if (is("Hold")) {
        d_->browsersHeld = true;
        return;
    }
    if (!is("Release") && !is("Reset") && !is("ResetTree") && !is("ResetList"))
        return;
    d_->browsersHeld = false;
    if (d_->Repository())
        d_->projects->UpdateProjectList();
    if (is("Release")) {
        // Changes made while held show now.
        if (std::exchange(d_->refreshPending, false))
            d_->ScheduleRefresh();
        return;
    }
    d_->refreshPending = false;
    RefreshBrowsers();
}

QString MainWindow::Impl::ComposeCaption() {
    QStringList parts;
    if (Front().State()) {
        const QString project = Text(Front().GetZivoName(FrontEnd::kCurrentProject));
        parts.append(project.isEmpty() ? WorkspaceName() : QStringLiteral("%1 (%2)").arg(WorkspaceName(), project));
    }
    parts.append(kProductName);
    if (!toolCaption.isEmpty())
        parts.append(toolCaption);
    return parts.join(QLatin1String(" - "));
}

bool MainWindow::CancelPressed() const {
    return d_->progress->Active() && (d_->progress->CancelPressed() || frontEnd_.CancelPressed());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A running method must end (or be cancelled) first.
    if (d_->executor.IsRunning() || d_->locked || !CloseToolWindows() || !CloseWorkspace()) {
        event->ignore();
        return;
    }
    UserSettings::SetValue(QStringLiteral("Main Window"), QStringLiteral("Geometry"),
                           QString::fromLatin1(saveGeometry().toBase64()));
    event->accept();
}

void MainWindow::Impl::ConnectPaneCommands() {
    browserKeys = new BrowserKeys({window, Tree(), List(),
                                   [this](QAbstractItemView& view) {
                                       ShowBrowserPopup(view, view.visualRect(view.currentIndex()).center());
                                   },
                                   [this] { return OpenSelection(QStringLiteral("mnuBrowserDiag")) > 0; },
                                   [this](bool tree) { PasteObjects(tree); }});
    BuildObjectInfoPopup();
    QObject::connect(frame, &PaneFrame::repositoryCloseClicked, &window, [this] { RepositoryCloseClicked(); });
    QObject::connect(frame, &PaneFrame::activePaneChanged, &window, [this] { window.UpdateCommandStates(); });
    QObject::connect(&Tree(), &RepositoryTree::objectsDropped, &window,
                     [this](const QStringList& ids, const QModelIndex& node) { ObjectsDropped(ids, node); });
    // The progress control's start and end lock the window and give it back
    // with the command states of the selection; a method locks the window
    // for its whole run, so its bars leave the lock alone.
    QObject::connect(progress, &ProgressControl::started, &window, [this] {
        window.LockUserInterface(true);
        window.UpdateCommandStates();
    });
    QObject::connect(progress, &ProgressControl::ended, &window, [this] { ProgressEnded(); });
    QObject::connect(progress, &ProgressControl::holdChanged, &window, [this](bool held) {
        if (!executor.IsRunning())
            window.LockUserInterface(!held);
    });
}

std::unique_ptr<void, std::function<void(void*)>> MainWindow::Impl::HoldProgress() {
    if (!progress->Active() || progress->Held())
        return {nullptr, [](void*) {}};
    progress->Hold();
    return {progress, [this](void*) { progress->Release(); }};
}

void MainWindow::Impl::ProgressEnded() {
    if (executor.IsRunning())
        return;
    window.LockUserInterface(false);
    ReapplyCommandStates();
    if (std::exchange(refreshPending, false))
        ScheduleRefresh();
}

// The command states of the active browser's current node, as a click on
// it gives them.
void MainWindow::Impl::ReapplyCommandStates() {
    QAbstractItemView& view = TreeActive() ? static_cast<QAbstractItemView&>(Tree()) : List();
    if (const QModelIndex current = view.currentIndex().siblingAtColumn(0); current.isValid())
        ShowCurrentInformation(current);
    else
        window.UpdateCommandStates();
}

void MainWindow::Impl::SetFreeze(PaneFrame::Freeze state) {
    const int text = state == PaneFrame::Freeze::Frozen ? 631 : state == PaneFrame::Freeze::Freezable ? 632 : 0;
    frame->SetFreeze(state, text ? Text(Front().Strings().Text(text)) : QString());
}

// Plain: closes the Repository pane. During a long run (cyan) it freezes
// the browsers' updates; frozen (red) it releases them.
void MainWindow::Impl::RepositoryCloseClicked() {
    switch (frame->FreezeState()) {
    case PaneFrame::Freeze::Freezable:
        SetFreeze(PaneFrame::Freeze::Frozen);
        window.BrowserControl(QStringLiteral("Hold"));
        break;
    case PaneFrame::Freeze::Frozen:
        SetFreeze(PaneFrame::Freeze::Freezable);
        window.BrowserControl(QStringLiteral("Release"));
        break;
    case PaneFrame::Freeze::Plain: frame->SetRepositoryVisible(false); break;
    }
}

void MainWindow::Impl::ShowBrowserPopup(QAbstractItemView& view, const QPoint& at) {
    window.UpdateCommandStates();
    browserPopup->popup(view.viewport()->mapToGlobal(at));
}

// Object Information's pop-up: Copy (while there is a text) and Hide. Hide
// chosen with the mouse waits until the click is over.
void MainWindow::Impl::BuildObjectInfoPopup() {
    objectInfoPopup = new QMenu(&window);
    objectInfoPopup->setObjectName(QStringLiteral("mnuObjectInfo"));
    QAction* copy = objectInfoPopup->addAction(tr("&Copy"));
    copy->setObjectName(QStringLiteral("mnuObjectInfoCopy"));
    QObject::connect(copy, &QAction::triggered, &window,
                     [this] { QApplication::clipboard()->setText(frame->ObjectInfo()->toPlainText()); });
    objectInfoPopup->addSeparator();
    QAction* hide = objectInfoPopup->addAction(tr("&Hide"));
    hide->setObjectName(QStringLiteral("mnuObjectInfoHide"));
    QObject::connect(hide, &QAction::triggered, &window, [this] {
        if (objectInfoPopupFromMouse)
            QTimer::singleShot(0, frame, &PaneFrame::HideObjectInfo);
        else
            frame->HideObjectInfo();
    });
    QWidget* info = frame->ObjectInfo();
    info->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(info, &QWidget::customContextMenuRequested, &window, [this] { ShowObjectInfoPopup(true); });
    info->installEventFilter(&window);
}

void MainWindow::Impl::ShowObjectInfoPopup(bool fromMouse) {
    QWidget* info = frame->ObjectInfo();
    window.Command(QStringLiteral("mnuObjectInfoCopy"))->setEnabled(!frame->ObjectInfo()->toPlainText().isEmpty());
    objectInfoPopupFromMouse = fromMouse;
    objectInfoPopup->popup(fromMouse ? QCursor::pos() : info->mapToGlobal(info->rect().center()));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Shift+F10 in Object Information opens its pop-up.
    if (watched == d_->frame->ObjectInfo() && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<QKeyEvent&>(*event);
        if (key.key() == Qt::Key_F10 && key.modifiers().testFlag(Qt::ShiftModifier)) {
            d_->ShowObjectInfoPopup(false);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The clipboard's object list: files register into the workspace; objects
// join the project of the tree's root node (the tree) or the current
// project (the list), never over the whole workspace.
void MainWindow::Impl::PasteObjects(bool tree) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ObjectModel* repository = Repository();
    if (!data || !repository)
        return;
    const QStringList entries =
        ReadObjectList(*data, [repository](const QString& id) { return repository->Object(id.toStdString()).has_value(); });
    const qsizetype separator = entries.indexOf(kObjectListSeparator);
    if (entries.isEmpty())
        return;
    if (separator != 0) {
        shell->RegisterDroppedFiles(entries.mid(0, separator));
        return;
    }
    if (Front().State() == 2)
        return;
    if (tree && Tree().currentIndex().siblingAtColumn(0).data(browser::kSortRole).toInt() != browser::kRoot)
        return;
    IncludeObjects(entries.mid(1));
}

void MainWindow::Impl::IncludeObjects(const QStringList& objectIds) {
    if (objectIds.isEmpty() || Front().State() != 1)
        return;
    std::vector<std::string> ids;
    for (const QString& id : objectIds)
        ids.push_back(id.toStdString());
    Registrator(Front()).IncludeIntoProject(Front().CurrentProjectId(), ids, false, {});
    window.BrowserControl(QStringLiteral("Reset"));
    window.UpdateCommandStates();
}

// Objects dragged onto the tree join the current project (the tree's root);
// the node dropped on becomes the only one selected.
void MainWindow::Impl::ObjectsDropped(const QStringList& objectIds, const QModelIndex& node) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (node.isValid()) {
        Tree().selectionModel()->select(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Tree().setCurrentIndex(node);
    }
    IncludeObjects(objectIds);
}
