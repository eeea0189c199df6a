// The menu bar and the toolbars: the fixed menus, their captions from the
// string table, the keyed bands and the Tools menu's option pages.
#include "frontend/desk/MainWindowImpl.h"

namespace mainwindow {
// The table is built on the first call and then kept, so callers may hold references into it. Its
// order is the order on screen, for the menus on the bar as well as the items in each. An item's
// name is the key that ties the rest together: click handlers, string-table captions and lookups
// through window.Command all use it. Renaming an entry here therefore means changing every place
// that names it.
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
          {"mnuViewUseDescr", "&Descriptions As Node Names"},
          {"mnuViewExtensions", "Show E&xtensions"},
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
}  // namespace mainwindow

namespace {
// The string-table numbers of the menu captions, in the order of the menu
// tree; items this window does not have are passed over, and the English
// texts of the designed menus stand when the table lacks a number.
const std::vector<std::pair<const char*, int>>& CaptionNumbers() {
    // Pairs of object name and text number, which LoadCaptions walks once. A number may serve two
    // names: 112 captions both mnuEditQuery0 and mnuBrowserQuery0, and 266 both mnuEditQueryRep
    // and mnuBrowserQueryRep. A name with no matching menu or action in the window costs one
    // failed lookup and changes nothing.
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
    // Band and key must match the strings given to coolBar->Band and AddToolbarButtons exactly,
    // because LoadCaptions finds the button by them.
    const char* band;
    const char* key;
    int number;
};
// The same action can appear here and in CaptionNumbers with different numbers: NewWorkspace takes
// its tooltip from 131, while its menu item mnuFileNewWorkspace takes its caption from 149.
constexpr ToolbarText kToolbarTooltips[] = {
    {"Project", "LinkObject", 119},    {"Project", "UnlinkObject", 120},  {"Project", "AddProject", 121},
    {"Project", "DeleteProject", 122}, {"Project", "Properties", 123},    {"Project", "Options", 124},
    {"Workspace", "NewObject", 130},   {"Workspace", "NewWorkspace", 131}, {"Workspace", "OpenWorkspace", 132},
    {"Workspace", "AddFile", 133},     {"Workspace", "DeleteObject", 134}, {"Workspace", "RefreshSources", 135},
    {"Workspace", "ExportSources", 136}, {"Inventory", "VerifyAll", 137},
};
// The keys are the object names that BuildOptionsDropDown gives its entries. LoadCaptions passes
// over an entry that is a separator, so the text 128 of GlobalOptionsSep is not applied while that
// entry is one.
constexpr std::pair<const char*, int> kOptionsEntryTexts[] = {
    {"WorkspaceOptions", 125}, {"ProjectOptions", 126}, {"UserPreferences", 127}, {"GlobalOptionsSep", 128},
    {"GlobalOptions", 129}};


// Debug mode (the profile's "Debug" "DebugMode" is "Yes") offers the
// global option pages.
bool DebugMode() {
    // Case does not matter, so "yes" and "YES" turn it on as well. Any other value, such as "1" or
    // "True", leaves it off, as does a missing entry, which reads as "No".
    return UserSettings::Value(QStringLiteral("Debug"), QStringLiteral("DebugMode"), QStringLiteral("No"))
               .compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}
}  // namespace

// This has to run before BuildToolbars. AddFixedItem fills toolbarKeys here, from which the bands
// take their buttons, and the Options drop-down looks up the Tools items created here by name.
void MainWindow::Impl::BuildMenus() {
    QMenuBar& bar = *window.menuBar();
    QMenu* tools = nullptr;
    for (const FixedMenu& fixed : FixedMenus()) {
        auto* menu = bar.addMenu(QString::fromUtf8(fixed.caption));
        menu->setObjectName(QString::fromUtf8(fixed.name));
        // Remembered because the method menus are inserted in front of this one, though they are
        // built only after the whole fixed bar exists.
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
    // A failure is shown to the user but does not stop the start: the fixed menus are already in
    // place, and the steps below still run.
    if (!methodsMenu.Build(Front().GlobalOptions(), methods, bar, tools, menuList, error))
        ShowError(error);
    // The result of window.Command is used without a check, so each name listed here must exist in
    // FixedMenus. Removing one of these items from the table means removing it here too.
    for (const char* name : {"mnuViewObjectInformation", "mnuViewLog", "mnuViewWorkspace", "mnuViewUseDescr",
                             "mnuViewExtensions"})
        window.Command(QLatin1String(name))->setCheckable(true);
    // The browser options' items are kept out of sight: taken out of the
    // menu, not hidden, since a hidden action cannot run. Their marks start
    // cleared and are not read from the options.
    if (QMenu* view = bar.findChild<QMenu*>(QStringLiteral("mnuView")))
        for (const char* name : {"mnuViewUseDescr", "mnuViewExtensions"})
            view->removeAction(window.Command(QLatin1String(name)));
    BuildRecentSources();
}

// The visible texts from the string table, so that they follow its
// language: menu captions, pane titles, toolbar tooltips and the Options
// drop-down. Runs once every part of the window has made its items.
void MainWindow::Impl::LoadCaptions() {
    // An empty text from the table does not replace a tooltip or caption already set, so an item
    // keeps its designed text when its number is lacking. The pane titles are the exception: they
    // are handed over as they come.
    const StringTable& strings = Front().Strings();
    for (const ToolbarText& row : kToolbarTooltips) {
        // A band or button that was not made gives null here, and its row is skipped.
        KeyedToolBar* band = coolBar->Find(QLatin1String(row.band));
        QAction* button = band ? band->Button(QLatin1String(row.key)) : nullptr;
        if (const QString text = Text(strings.Text(row.number)); button && !text.isEmpty())
            button->setToolTip(text);
    }
    // The entries are found by the object names set in BuildOptionsDropDown. Separators are left
    // out because a menu would show a separator's text as a section label.
    if (optionsMenu)
        for (const auto& [key, number] : kOptionsEntryTexts)
            if (QAction* entry = optionsMenu->findChild<QAction*>(QLatin1String(key)); entry && !entry->isSeparator())
                if (const QString text = Text(strings.Text(number)); !text.isEmpty())
                    entry->setText(text);
    frame->SetPaneTitles(Text(strings.Text(147)), Text(strings.Text(146)), Text(strings.Text(145)));
    for (const auto& [name, number] : CaptionNumbers()) {
        // The product name is handed over as the one argument for filling in, so a caption can
        // contain it without the table spelling it out.
        const QString text = Text(strings.Fill(number, {kProductName.toStdString()}));
        if (text.isEmpty())
            continue;
        // Menus are tried first, then actions, since both kinds of name share one table. The
        // search covers all descendants of the window and takes the first match, so names must be
        // unique. Items taken out of the View menu are still found, because removeAction neither
        // deletes them nor changes their parent.
        if (auto* menu = window.findChild<QMenu*>(QLatin1String(name)))
            menu->setTitle(text);
        else if (QAction* action = window.findChild<QAction*>(QLatin1String(name)))
            action->setText(text);
    }
}

// Creates one entry of a fixed menu and registers it under its toolbar key, if it has one. The
// caller gets the new action, or the separator, which belongs to the menu.
QAction* MainWindow::Impl::AddFixedItem(QMenu& menu, const FixedItem& item) {
    const QString name = QString::fromUtf8(item.name);
    // A separator is written in two ways. {"-", ""} is anonymous and cannot be looked up later. A
    // real name with the caption "-", such as mnuToolsSep1 or mnuWksSeparator, gives a separator
    // that keeps its name, so other code can find it and show or hide it.
    if (name == QLatin1String("-") || QLatin1String(item.caption) == QLatin1String("-")) {
        QAction* separator = menu.addSeparator();
        if (name != QLatin1String("-"))
            separator->setObjectName(name);
        return separator;
    }
    QAction* action = menu.addAction(QString::fromUtf8(item.caption));
    action->setObjectName(name);
    // The optional fields default to empty strings, not null, so testing the first character is
    // enough to tell whether one was given.
    if (*item.shortcut)
        action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    if (*item.picture)
        action->setIcon(MethodsMenu::Picture(QString::fromUtf8(item.picture)));
    // The button and the menu item share this one action, so enabling, hiding or checking it
    // affects both. The key must be unique across all menus, since a second item with the same key
    // would replace the first in the map.
    if (*item.toolbarKey)
        toolbarKeys[QString::fromUtf8(item.toolbarKey)] = action;
    // The handler is looked up on each click, not now, so the handlers map may be filled or
    // changed after the menus are built. An item without a handler does nothing when clicked. The
    // name is captured by value because the local variable is gone by then.
    QObject::connect(action, &QAction::triggered, &window, [this, name] {
        if (auto handler = handlers.find(name); handler != handlers.end())
            handler->second();
    });
    return action;
}

// Band order follows the order of creation in this method: the Workspace band first, then the
// bands described by the global options, then the Project band.
void MainWindow::Impl::BuildToolbars() {
    KeyedToolBar& main = coolBar->Band(QStringLiteral("Workspace"), QStringLiteral("Workspace"));
    AddToolbarButtons(main,
                      {QStringLiteral("NewObject"), QStringLiteral("-"), QStringLiteral("NewWorkspace"),
                       QStringLiteral("OpenWorkspace"), QStringLiteral("-"), QStringLiteral("AddFile"),
                       QStringLiteral("DeleteObject"), QStringLiteral("-"), QStringLiteral("RefreshSources"),
                       QStringLiteral("ExportSources")},
                      [this](const QString& key) {
                          auto found = toolbarKeys.find(key);
                          // A key that no menu item registered yields an empty entry instead of a
                          // null lookup, for instance after a toolbar key was changed in
                          // FixedMenus but not in the list above.
                          return found == toolbarKeys.end() ? ToolbarEntry{} : ToolbarEntry{found->second, true};
                      });
    QString error;
    const QString toolBarList = UserSettings::Value(QStringLiteral("Debug"), QStringLiteral("FEToolBar"),
                                                    QString::fromLatin1(menuqueries::kDefaultToolBar));
    if (!methodsMenu.BuildToolbars(Front().GlobalOptions(), *coolBar, toolBarList, error))
        ShowError(error);
    // Must come before the separators are refreshed. Which separators are needed depends on which
    // buttons are visible, and this call may still change that for the method items.
    RestoreHiddenMethodItems(methodsMenu.Items());
    for (KeyedToolBar* band : coolBar->Bands())
        RefreshToolbarSeparators(*band);
    KeyedToolBar& project = coolBar->Band(QStringLiteral("Project"), QStringLiteral("Project"), true);
    projectCombo = new QComboBox(&project);
    projectCombo->setObjectName(QStringLiteral("cbProjectName"));
    // Keeps the box wide enough for about 18 characters even while it holds nothing but the short
    // "(none)" entry.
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
    // This action carries no triggered handler of its own; all it does is hold the drop-down menu
    // attached further down.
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
        // The last row has an empty command and so gets null here. Its entry is hidden below and
        // never receives the "runs" property, so opening the menu does not bring it back. It still
        // has a use: BuildGlobalOptionPages inserts the page entries in front of it.
        QAction* tools = *command ? window.Command(QLatin1String(command)) : nullptr;
        QAction* entry = tools && tools->isSeparator() ? optionsMenu->addSeparator() : optionsMenu->addAction(tr("Global Options"));
        entry->setObjectName(QLatin1String(key));
        if (!tools) {
            entry->setVisible(false);
            continue;
        }
        // The link from an entry to its Tools item, kept as a name and resolved again each time
        // the menu opens. The separator gets it too, so it shows and hides along with
        // mnuToolsSep1.
        entry->setProperty("runs", QLatin1String(command));
        if (!tools->isSeparator()) {
            entry->setText(tools->text());
            QObject::connect(entry, &QAction::triggered, &window, [this, name = QString::fromLatin1(command)] { window.RunCommand(name); });
        }
    }
    // Visibility and enabling are copied just before the menu appears, so changes to the Tools
    // items need no further signal to reach it. Captions are not copied here; an entry keeps the
    // text it was given when built or by LoadCaptions.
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
    // A tool button normally triggers its action on a click and opens the menu only after a delay.
    // InstantPopup opens the menu at once, which is needed here since the action itself does
    // nothing. The widget exists only once the action is on the band, hence the order.
    if (auto* button = qobject_cast<QToolButton*>(project.widgetForAction(options))) {
        button->setObjectName(QStringLiteral("Options"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

// In debug mode the Tools menu and the Options drop-down offer a page of
// each top-level CASE of the global options after the first (the
// window's own); a separator follows them. Otherwise there are none.
void MainWindow::Impl::BuildGlobalOptionPages() {
    // Needs both BuildMenus and BuildOptionsDropDown to have run, since every item fetched here is
    // used without a null check.
    QMenu* toolsMenu = window.menuBar()->findChild<QMenu*>(QStringLiteral("mnuTools"));
    QAction* first = window.Command(QStringLiteral("mnuToolsGlobalOptions0"));
    QAction* toolsSeparator = window.Command(QStringLiteral("mnuToolsSep1"));
    QAction* entrySeparator = optionsMenu->findChild<QAction*>(QStringLiteral("GlobalOptionsSep"));
    QAction* globalEntry = optionsMenu->findChild<QAction*>(QStringLiteral("GlobalOptions"));
    const bool debug = DebugMode();
    // All three start hidden, so outside debug mode nothing more is needed. The drop-down's
    // GlobalOptions entry was already hidden when it was made.
    for (QAction* hidden : {first, toolsSeparator, entrySeparator})
        hidden->setVisible(false);
    if (!debug)
        return;
    // The warning icon makes a window in debug mode recognisable.
    window.setWindowIcon(window.style()->standardIcon(QStyle::SP_MessageBoxWarning));
    entrySeparator->setVisible(true);
    toolsSeparator->setVisible(true);
    // With no OPTIONS or CASE element, pugixml returns empty nodes instead of failing; the loop
    // then makes no pages and the case for n == 0 applies.
    pugi::xml_node top = Front().GlobalOptions().Document().child("OPTIONS").child("CASE");
    // n numbers the pages from 0 and position is the one-based XPath place. The first CASE is
    // skipped, so the second one is page 0 at position 2: it reuses mnuToolsGlobalOptions0 and
    // opens /OPTIONS/CASE[2]. The third becomes mnuToolsGlobalOptions1 and opens /OPTIONS/CASE[3].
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
        // The reused first item still carries the click handler from AddFixedItem. Without this, a
        // click would also run whatever is registered under its name, besides opening the page.
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        // The shell is read through this at the time of the click, so a shell set later is the one
        // used. For page 0 the request reads "Global:/OPTIONS/CASE[2]".
        QObject::connect(item, &QAction::triggered, &window, [this, root] { shell->ShowOptions(QStringLiteral("Global:") + root); });
        QAction* entry = new QAction(caption, optionsMenu);
        entry->setObjectName(QStringLiteral("GlobalOptionsPage%1").arg(n));
        // Puts the entry under the same rule as the built-in ones: when the drop-down opens, it
        // takes over the visibility and enabling of its Tools item.
        entry->setProperty("runs", item->objectName());
        // The item is captured by value, because the variable moves on to the next page.
        // Triggering it, rather than repeating the call to the shell, keeps the action in one
        // place and does nothing while the item is disabled.
        QObject::connect(entry, &QAction::triggered, &window, [item] { item->trigger(); });
        // Inserting each entry before the hidden last one keeps the pages in document order, below
        // the separator.
        optionsMenu->insertAction(globalEntry, entry);
    }
    // Without pages the first element stands as a separator, without its
    // caption (a menu shows a separator's text as a section label).
    if (n == 0) {
        first->setText(QString());
        first->setSeparator(true);
        first->setVisible(true);
    }
}

// The help's contents page, shipped as HTML: in the user's browser, else in
// a window of the workbench; when it is missing, where it was looked for.
void MainWindow::Impl::ShowHelpTopics(const QString& topic) {
    const QString data = QString::fromStdString(Front().GetZivoName(FrontEnd::kDataFolder));
    if (!ShowHelpPage(&window, data, topic))
        dialogs->Message(&window, QMessageBox::Information, kProductName,
                         tr("No help is installed: %1 is missing.").arg(QDir::toNativeSeparators(HelpPagePath(data))),
                         {QStringLiteral("OK")});
}

// The tool windows close first (their changes offered for saving); then
// the items chosen, and the toolbars' separators follow what is shown.
void MainWindow::Impl::CustomizeMenu() {
    // The question is asked only while a tool process is active. Cancel, or tool windows that do
    // not all close, ends the command before the dialog opens, so the menus stay as they were. The
    // windows are closed only after OK, which the order of the two conditions ensures.
    if (!tools->ActiveProcessList().isEmpty()) {
        const QString text = Text(Front().Strings().Text(625)) + "\n" + Text(Front().Strings().Text(626));
        if (dialogs->Message(&window, QMessageBox::Information, kProductName, text, {QStringLiteral("OK"), QStringLiteral("Cancel")}) !=
                QLatin1String("OK") ||
            !window.CloseToolWindows())
            return;
    }
    CustomizeMenuDialog dialog(methodsMenu.Items(), &window);
    // Apply runs only when the dialog was accepted, and the separators are refreshed only when it
    // reports success.
    if (dialogs->Exec(dialog) != QDialog::Accepted || !dialog.Apply())
        return;
    // While there is no tool band, toolBand is null and every band is refreshed.
    for (KeyedToolBar* band : coolBar->Bands())
        if (band != toolBand)
            RefreshToolbarSeparators(*band);
}

void MainWindow::Impl::RunComponentAction(const QString& actionId) {
    const MethodAction* action = methods.Action(actionId.toStdString());
    // The component belongs to this call and is destroyed when it returns, so the action must not
    // rely on it afterwards.
    std::unique_ptr<QObject> component =
        action ? ComponentRegistry::Instance().Create(QString::fromStdString(action->progId)) : nullptr;
    // An unknown action id, a ProgID that yields no component and a component without the Action
    // interface all end up null here, and all lead to the same log entry instead of an error box.
    if (Action* run = component ? ProtocolOf<Action>(component.get()) : nullptr)
        run->Run(Front(), window.SelectedObjects(actionId));
    else
        Front().Log().Add(actionId.toStdString(), 2, {}, "no component runs this action", {});
}

// F1 in any window of the program opens the page at the topic of the
// window (and pane) it was pressed in. It is a command of the main window,
// so it waits for a run's lock like every other; a modal question keeps it.
void MainWindow::Impl::InstallHelpKey() {
    // The panes get topics of their own besides the window's, so the frame and its panes must
    // exist before this runs.
    SetHelpTopic(window, "workspaces");
    SetHelpTopic(*frame->ControlPane(), "repository-browser");
    SetHelpTopic(*frame->ObjectInfo(), "object-information");
    SetHelpTopic(*frame->LogPane(), "activity-log");
    // Added to the window itself and to no menu: a shortcut works only for an action that belongs
    // to some widget. The application-wide context lets it fire while another window of the
    // program is active.
    auto* help = new QAction(&window);
    help->setObjectName(QStringLiteral("mnuHelpContext"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(help);
    // The topic is worked out when the key is pressed, so it follows the keyboard focus of that
    // moment.
    QObject::connect(help, &QAction::triggered, &window, [this] { ShowHelpTopics(HelpTopicOfKeyboard()); });
}
