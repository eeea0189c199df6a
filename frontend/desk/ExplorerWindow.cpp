/*
 * Builds the Repository Browser window from an XML configuration and keeps its layout in the
 * user's settings. The configuration is read into a tree of items under root_; the menus are built
 * from that tree first, and then the toolbars, which take their icons from the menu actions. Menu
 * entries, buttons and toolbar check items all run through Execute, which acts on the
 * "view|toolbars|..." commands and ignores others. Pane layout, toolbar visibility and window
 * placement are restored in the constructor and saved when the window closes.
 */
#include "frontend/desk/ExplorerWindow.h"

#include "guikit/PaneSplitters.h"

#include "dialogs/DialogService.h"
#include "guikit/HelpPage.h"
#include "guikit/KeyedToolBar.h"
#include "guikit/MethodsMenu.h"
#include "guikit/PaneSplit.h"
#include "repository/QuerySet.h"
#include "workspace/Settings.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <pugixml.hpp>

namespace {

constexpr const char* kSettings = "Explorer\\Settings";
constexpr const char* kToolbars = "Explorer\\Toolbars";
constexpr const char* kWindow = "Explorer\\Window";
// The pane names a saved layout is read against; DefaultLayout and MakePane use the same names.
const QStringList kPanes = {QStringLiteral("Folders"), QStringLiteral("List"), QStringLiteral("Preview")};

// The configuration every explorer window builds from: the last one that
// loaded, so a later window whose document is broken keeps the menus.
std::shared_ptr<pugi::xml_document>& SharedConfiguration() {
    static std::shared_ptr<pugi::xml_document> document;
    return document;
}

// A missing attribute or a null node gives an empty string, so callers need no check of their own.
QString Attribute(pugi::xml_node node, const char* name) { return QString::fromUtf8(node.attribute(name).value()); }

// Reads one element and, by recursion, its direct "item" children in document order. A null node
// yields an item with empty fields and no children.
std::unique_ptr<ExplorerMenuItem> ReadItem(pugi::xml_node node) {
    auto item = std::make_unique<ExplorerMenuItem>();
    item->key = Attribute(node, "key");
    item->caption = Attribute(node, "caption");
    item->command = Attribute(node, "command");
    item->picture = Attribute(node, "picture");
    item->tooltip = Attribute(node, "tooltip");
    for (pugi::xml_node child : node.children("item")) item->items.push_back(ReadItem(child));
    return item;
}

// Drops the accelerator marks but keeps a doubled "&" as a literal one. The pair is parked as
// U+0001 so that the removal of single marks cannot take it: "Save && &Close" becomes "Save &
// Close".
QString WithoutAccelerators(QString caption) {
    caption.replace(QLatin1String("&&"), QString(QChar(0x1)));
    caption.remove(u'&');
    return caption.replace(QChar(0x1), u'&');
}

// "&1", "&2" ...: numbered entries never become buttons.
bool IsNumberedEntry(const QString& caption) { return caption.size() >= 2 && caption[0] == u'&' && caption[1].isDigit(); }

// The first part of a command and the rest, split at the first "|".
std::pair<QString, QString> Split(const QString& command) {
    // "view|toolbars|customize" gives "view" and "toolbars|customize"; without a bar the whole
    // command comes first and the rest is empty.
    const qsizetype bar = command.indexOf(u'|');
    return bar < 0 ? std::pair{command, QString()} : std::pair{command.left(bar), command.mid(bar + 1)};
}

// Used when no saved layout can be read: Folders beside a column with List and Preview.
PaneSplit DefaultLayout() {
    return PaneSplit::Split(Qt::Horizontal, 333, PaneSplit::Pane("Folders"),
                            PaneSplit::Split(Qt::Vertical, 667, PaneSplit::Pane("List"), PaneSplit::Pane("Preview")));
}

QWidget* MakePane(const QString& name) {
    auto* pane = new QFrame;
    // CurrentLayout reads the panes back by object name, so this name is what ends up in the saved
    // layout.
    pane->setObjectName(name);
    pane->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the side pane has a caption.
    if (name == QLatin1String("Folders")) {
        auto* caption = new QLabel(name, pane);
        caption->setTextFormat(Qt::PlainText);
        caption->setObjectName(name + QStringLiteral("Caption"));
        caption->setStyleSheet(QStringLiteral("background: palette(highlight); color: palette(highlighted-text); padding: 2px;"));
        layout->addWidget(caption);
    }
    layout->addStretch();
    return pane;
}

}  // namespace

// The order of the steps matters: the toolbars need the actions made by BuildMenus, and
// RestoreWindowState needs the toolbars and their check items to exist.
ExplorerWindow::ExplorerWindow(const QString& dataFolder, QWidget* owner) : QMainWindow(owner, Qt::Window) {
    SetHelpTopic(*this, "repository-browser");
    setObjectName(QStringLiteral("frmExplorer"));
    setWindowTitle(QStringLiteral("Repository Browser"));
    // The size for a first start; a stored placement replaces it at the end of the constructor.
    resize(485, 410);  // 7275 by 6150 twips
    RestorePanes();
    auto* status = statusBar();
    for (const char* panel : {"Obj", "Rel", "Repo"}) {
        auto* label = new QLabel(status);
        label->setObjectName(QLatin1String(panel));
        status->addWidget(label, 1);
    }
    // The result is not needed here, because after a failure the configuration loaded by an
    // earlier window is still in place. Without one, root_ becomes an empty item rather than null,
    // since Item and the building steps dereference it.
    LoadConfiguration(dataFolder + QStringLiteral("/options/Common.MainWindow.cfg.xml"));
    if (const auto& configuration = SharedConfiguration())
        root_ = ReadItem(configuration->select_node("//main-window/top-menu").node());
    else
        root_ = std::make_unique<ExplorerMenuItem>();
    // The root stands for the menu bar itself and gets no action; its children become the bar's
    // entries.
    for (auto& item : root_->items) BuildMenus(*menuBar(), *item);
    BuildToolbars();
    RestoreWindowState();
}

ExplorerWindow::~ExplorerWindow() = default;

// Replaces the shared configuration only after the text parsed and a top-menu was found, so a
// failure leaves the previous document untouched. A failure is reported to the user before false
// is returned.
bool ExplorerWindow::LoadConfiguration(const QString& path) {
    QFile file(path);
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        const QByteArray text = file.readAll();
        auto document = std::make_shared<pugi::xml_document>();
        // load_buffer parses a copy of its own, so the document does not depend on the text after
        // this function returns.
        const pugi::xml_parse_result parsed = document->load_buffer(text.constData(), std::size_t(text.size()));
        if (parsed && document->select_node("//main-window/top-menu")) {
            SharedConfiguration() = document;
            return true;
        }
        // The parser's reason, where, and the line at fault.
        why = parsed ? QStringLiteral("no main-window element with a top-menu")
                     : QString::fromStdString(repository_query::XmlErrorText(text.toStdString(), parsed));
    }
    // The two-argument arg() fills both places in one pass, so a "%2" inside the reason is not
    // taken for the place of the path.
    DialogService::MessageBox(QStringLiteral("%1\n\n%2").arg(why, path), QStringLiteral("XML error"), {QStringLiteral("OK")},
                              DialogIcon::Critical);
    return false;
}

// Handles an item as a separator, a submenu or a plain command, in that order, and recurses for
// submenus. Each case stores the created action in the item, where the toolbars look it up later.
void ExplorerWindow::BuildMenus(QWidget& parent, ExplorerMenuItem& item) {
    if (item.IsSeparator()) {
        QAction* separator = new QAction(&parent);
        separator->setSeparator(true);
        parent.addAction(separator);
        item.action = separator;
        return;
    }
    if (!item.items.empty()) {
        auto* menu = new QMenu(item.caption, &parent);
        menu->setObjectName(item.key);
        for (auto& child : item.items) BuildMenus(*menu, *child);
        parent.addAction(menu->menuAction());
        // The menu's own action is stored, so that BuildToolbars can get from the item to its
        // submenu through menu().
        item.action = menu->menuAction();
        return;
    }
    QAction* action = new QAction(item.caption, &parent);
    action->setObjectName(item.key);
    if (!item.picture.isEmpty()) action->setIcon(MethodsMenu::Picture(item.picture));
    action->setToolTip(item.tooltip);
    // The command is copied into the handler, so the handler does not refer to the item.
    connect(action, &QAction::triggered, this, [this, command = item.command] { Execute(command); });
    parent.addAction(action);
    item.action = action;
}

// Makes a toolbar for each menu with pictured commands, then a check item for each toolbar. Must
// run after BuildMenus, as AddToolbar reads the icons from the items' actions.
void ExplorerWindow::BuildToolbars() {
    for (const auto& item : root_->items)
        if (!item->items.empty()) AddToolbar(*item);
    // A check item per toolbar under "Toolbars", before what is there.
    ExplorerMenuItem* toolbarsItem = Item(QStringLiteral("Toolbars"));
    // Null when there is no such item or it has no submenu; the check items are then still created
    // and tracked, but no menu shows them.
    QMenu* toolbarsMenu = toolbarsItem && toolbarsItem->action ? toolbarsItem->action->menu() : nullptr;
    for (KeyedToolBar* toolbar : toolbars_) {
        const QString key = toolbar->Key();
        auto* toggle = new QAction(WithoutAccelerators(ToolbarCaption(key)), this);
        toggle->setObjectName(QStringLiteral("view|") + key);
        toggle->setCheckable(true);
        toggle->setChecked(true);
        // Listens to triggered, not toggled, because ShowToolbar sets the check mark itself and
        // setChecked does not emit triggered. Otherwise one click would switch the toolbar again
        // and again.
        connect(toggle, &QAction::triggered, this, [this, key] { Execute(QStringLiteral("view|toolbars|") + key); });
        if (toolbarsMenu) {
            // The toolbar's index equals the number of check items already inserted. For the third
            // toolbar it is 2, where the first original entry now stands, so the new item lands
            // before it.
            const qsizetype position = std::distance(toolbars_.begin(), std::ranges::find(toolbars_, toolbar));
            toolbarsMenu->insertAction(toolbarsMenu->actions().value(position), toggle);
        }
        toggles_[key] = toggle;
    }
}

// Creates the toolbar only at the first pictured command, so a menu without pictures gets none.
// Separators wait until another button follows: A, separator, separator, B gives A, "-", B, and
// leading or trailing ones are dropped. A nested menu is handled on the way, so its toolbar can
// come before that of the menu around it.
void ExplorerWindow::AddToolbar(const ExplorerMenuItem& menu) {
    KeyedToolBar* toolbar = nullptr;
    bool separatorPending = false;
    QStringList defaults;
    for (const auto& item : menu.items) {
        if (IsNumberedEntry(item->caption)) continue;
        if (!item->items.empty()) {
            AddToolbar(*item);  // a nested menu makes a toolbar of its own
        } else if (!item->picture.isEmpty()) {
            if (!toolbar) {
                toolbar = new KeyedToolBar(menu.key, WithoutAccelerators(menu.caption), this);
                toolbar->setIconSize(QSize(20, 20));
                addToolBar(Qt::TopToolBarArea, toolbar);
                toolbars_.push_back(toolbar);
            }
            if (separatorPending) {
                toolbar->addSeparator();
                defaults << QStringLiteral("-");
            }
            // The button is an action apart from the menu's, so taking it off the toolbar leaves
            // the menu entry alone. Both run the same command.
            auto* button = new QAction(item->action->icon(), WithoutAccelerators(item->caption), this);
            button->setObjectName(item->key);
            button->setToolTip(item->tooltip.isEmpty() ? WithoutAccelerators(item->caption) : item->tooltip);
            connect(button, &QAction::triggered, this, [this, command = item->command] { Execute(command); });
            // Keeps the button reachable while it is on no toolbar, so that the customize dialog
            // can put it back.
            buttons_[item->key] = button;
            toolbar->AddButton(item->key, button);
            defaults << item->key;
            separatorPending = false;
        } else if (item->IsSeparator()) {
            separatorPending = toolbar != nullptr;  // only between two buttons
        }
    }
    // Remembers the configured order, separators included, for the dialog's Reset.
    if (toolbar) defaultButtons_[menu.key] = defaults;
}

// Takes the command apart level by level without regard to case. "view|toolbars|customize" opens
// the dialog, while any other third part is taken as a toolbar key and switches that toolbar.
// Unknown keys do nothing.
void ExplorerWindow::Execute(const QString& command) {
    const auto [group, rest] = Split(command);
    if (group.compare(QLatin1String("view"), Qt::CaseInsensitive) != 0) return;
    const auto [view, more] = Split(rest);
    if (view.compare(QLatin1String("toolbars"), Qt::CaseInsensitive) != 0) return;
    const QString key = Split(more).first;
    if (key.compare(QLatin1String("customize"), Qt::CaseInsensitive) == 0) {
        CustomizeToolbarsDialog dialog(*this);
        DialogService::ExecModal(dialog);
        return;
    }
    // Passes on the toolbar's own key, whose spelling may differ in case from the one in the
    // command.
    if (KeyedToolBar* toolbar = Toolbar(key)) ShowToolbar(toolbar->Key(), !ToolbarShown(toolbar->Key()));
}

KeyedToolBar* ExplorerWindow::Toolbar(const QString& key) const {
    for (KeyedToolBar* toolbar : toolbars_)
        if (toolbar->Key().compare(key, Qt::CaseInsensitive) == 0) return toolbar;
    return nullptr;
}

// Falls back to the key itself when no menu item has it.
QString ExplorerWindow::ToolbarCaption(const QString& key) const {
    const ExplorerMenuItem* item = Item(key);
    return item ? WithoutAccelerators(item->caption) : key;
}

// Must pick the same items as AddToolbar: pictured commands directly in the menu, without numbered
// entries. If the two differ, the dialog offers commands that have no button or misses some that
// do.
std::vector<ToolbarCommand> ExplorerWindow::ToolbarCommands(const QString& key) const {
    std::vector<ToolbarCommand> commands;
    if (const ExplorerMenuItem* menu = Item(key))
        for (const auto& item : menu->items)
            if (item->items.empty() && !item->picture.isEmpty() && !IsNumberedEntry(item->caption))
                commands.push_back({item->key, WithoutAccelerators(item->caption), item->action->icon()});
    return commands;
}

// Null for a key without a button. The action stays owned by the window, so callers must not
// delete it.
QAction* ExplorerWindow::Button(const QString& commandKey) const {
    const auto found = buttons_.find(commandKey);
    return found == buttons_.end() ? nullptr : found->second;
}

QStringList ExplorerWindow::DefaultButtons(const QString& key) const {
    const auto found = defaultButtons_.find(key);
    return found == defaultButtons_.end() ? QStringList() : found->second;
}

bool ExplorerWindow::ToolbarShown(const QString& key) const {
    const KeyedToolBar* toolbar = Toolbar(key);
    // isHidden() tells whether the toolbar itself was hidden; isVisible() would also be false
    // while the window is not on screen, as during construction.
    return toolbar && !toolbar->isHidden();
}

// Changes the toolbar, its check item and the stored setting together, so other code should switch
// toolbars through here. An unknown key changes nothing.
void ExplorerWindow::ShowToolbar(const QString& key, bool shown) {
    KeyedToolBar* toolbar = Toolbar(key);
    if (!toolbar) return;
    toolbar->setVisible(shown);
    if (const auto toggle = toggles_.find(toolbar->Key()); toggle != toggles_.end()) toggle->second->setChecked(shown);
    UserSettings::SetValue(kToolbars, toolbar->Key(), shown ? QStringLiteral("true") : QStringLiteral("false"));
}

// Searches the whole tree with a stack and ignores case. Children are pushed in order and taken
// from the back, so the last sibling and its subtree are searched first and win when a key occurs
// twice. The root itself is never returned.
ExplorerMenuItem* ExplorerWindow::Item(const QString& key) const {
    std::vector<ExplorerMenuItem*> pending = {root_.get()};
    while (!pending.empty()) {
        ExplorerMenuItem* item = pending.back();
        pending.pop_back();
        if (item != root_.get() && item->key.compare(key, Qt::CaseInsensitive) == 0) return item;
        for (auto& child : item->items) pending.push_back(child.get());
    }
    return nullptr;
}

void ExplorerWindow::RestorePanes() {
    const QString saved = UserSettings::Value(kSettings, QStringLiteral("Splitter"));
    const QString prefix = QLatin1String(kLayoutPrefix);
    QString error;
    std::optional<PaneSplit> layout;
    // A value without the prefix is not parsed at all. It falls back to the default layout, as
    // does one that cannot be read; the error text is not reported.
    if (saved.startsWith(prefix, Qt::CaseInsensitive)) layout = ReadPaneSplit(saved.mid(prefix.size()), kPanes, error);
    SetPanes(layout ? *layout : DefaultLayout());
}

void ExplorerWindow::SetPanes(const PaneSplit& layout) {
    QWidget* central = BuildSplitters(layout, MakePane);
    // Null when the central widget is not a splitter.
    rootSplitter_ = qobject_cast<QSplitter*>(central);
    setCentralWidget(central);
}

PaneSplit ExplorerWindow::CurrentLayout() const {
    return ReadSplitters(centralWidget(), [](QWidget* pane) { return pane->objectName(); });
}

void ExplorerWindow::RestoreWindowState() {
    // With nothing stored the data is empty, restoreGeometry refuses it and the size from the
    // constructor stays.
    restoreGeometry(QByteArray::fromBase64(UserSettings::Value(kWindow, QStringLiteral("Placement")).toLatin1()));
    for (KeyedToolBar* toolbar : toolbars_) {
        const QString value = UserSettings::Value(kToolbars, toolbar->Key(), QStringLiteral("true"));
        // A toolbar without a stored value counts as shown; any value other than "true" hides it.
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0) ShowToolbar(toolbar->Key(), false);
    }
}

void ExplorerWindow::SaveWindowState() const {
    // While the window is minimized the placement is not written, so the one stored before
    // remains.
    if (!isMinimized()) UserSettings::SetValue(kWindow, QStringLiteral("Placement"), QString::fromLatin1(saveGeometry().toBase64()));
    for (KeyedToolBar* toolbar : toolbars_)
        UserSettings::SetValue(kToolbars, toolbar->Key(), ToolbarShown(toolbar->Key()) ? QStringLiteral("true") : QStringLiteral("false"));
    // Writes the same prefix that RestorePanes looks for; without it the layout would be ignored
    // at the next start.
    UserSettings::SetValue(kSettings, QStringLiteral("Splitter"), QLatin1String(kLayoutPrefix) + WritePaneSplit(CurrentLayout()));
    UserSettings::SetValue(kSettings, QStringLiteral("ViewMode"), QStringLiteral("Icons"));
}

void ExplorerWindow::closeEvent(QCloseEvent* event) {
    // Saves while the panes and toolbars still exist, since the layout is read from the live
    // widgets.
    SaveWindowState();
    event->accept();
}
