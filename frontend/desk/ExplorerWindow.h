#pragma once
// The Repository Browser window: a top-level window whose menus and
// toolbars come from its configuration document ("Common.MainWindow.cfg.xml"
// in the data folder), with a toggle per toolbar under View > Toolbars and
// Customize Toolbars, and panes in nested splits ("Folders" | "List" over
// "Preview") whose layout, placement and shown toolbars are kept per user
// (sections "Explorer\Settings", "Explorer\Toolbars", "Explorer\Window").
#include "frontend/desk/Export.h"

#include <QDialog>
#include <QIcon>
#include <QMainWindow>

#include <map>
#include <memory>
#include <vector>

class KeyedToolBar;
class QSplitter;
struct PaneSplit;

// One entry of the window's menus as its configuration gives it.
struct ExplorerMenuItem {
    QString key, caption, command, picture, tooltip;
    std::vector<std::unique_ptr<ExplorerMenuItem>> items;  // a menu's entries
    QAction* action = nullptr;                             // its entry in the menu bar
    bool IsSeparator() const { return caption == QLatin1String("-"); }
};

// A command a toolbar may show.
struct ToolbarCommand {
    QString key, caption;  // the caption without its accelerator marks
    QIcon icon;
};

class ZIVODESK_API ExplorerWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kLayoutPrefix = "Explorer,List,Object,Favorites";

    // `dataFolder` holds the configuration document.
    explicit ExplorerWindow(const QString& dataFolder, QWidget* owner = nullptr);
    ~ExplorerWindow() override;

    // Runs a command of the menus: "view|toolbars|KEY" shows or hides a
    // toolbar, "view|toolbars|customize" opens Customize Toolbars; the
    // other groups do nothing in this window. Groups and keys ignore case.
    void Execute(const QString& command);

    // The toolbars in the order made, each keyed by the menu it comes from.
    const std::vector<KeyedToolBar*>& Toolbars() const { return toolbars_; }
    KeyedToolBar* Toolbar(const QString& key) const;
    QString ToolbarCaption(const QString& key) const;
    // The commands of a toolbar's menu that have pictures, in menu order.
    std::vector<ToolbarCommand> ToolbarCommands(const QString& key) const;
    // The button of a command (whether on its toolbar or not).
    QAction* Button(const QString& commandKey) const;
    // The buttons ("-" for a separator) the configuration gives a toolbar.
    QStringList DefaultButtons(const QString& key) const;
    bool ToolbarShown(const QString& key) const;
    void ShowToolbar(const QString& key, bool shown);

    QSplitter* RootSplitter() const { return rootSplitter_; }
    // The layout of the panes as it is now.
    PaneSplit CurrentLayout() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool LoadConfiguration(const QString& path);
    void BuildMenus(QWidget& parent, ExplorerMenuItem& item);
    void BuildToolbars();
    void AddToolbar(const ExplorerMenuItem& menu);
    void RestorePanes();
    void SetPanes(const PaneSplit& layout);
    void RestoreWindowState();
    void SaveWindowState() const;
    ExplorerMenuItem* Item(const QString& key) const;

    std::unique_ptr<ExplorerMenuItem> root_;
    std::vector<KeyedToolBar*> toolbars_;
    std::map<QString, QStringList> defaultButtons_;
    std::map<QString, QAction*> buttons_;
    std::map<QString, QAction*> toggles_;  // View > Toolbars, by toolbar key
    QSplitter* rootSplitter_ = nullptr;
};

// Customize Toolbars: a tab per toolbar; the commands available and the
// buttons on the toolbar, Add, Remove, Move Up, Move Down, Reset (the
// configured buttons again), and Hide/Show from a tab's context menu.
// Every change takes effect at once.
class ZIVODESK_API CustomizeToolbarsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomizeToolbarsDialog(ExplorerWindow& window);
    ~CustomizeToolbarsDialog() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
