#pragma once
// The methods menu: the window's method commands, built at start from the
// menu and toolbar descriptions of the global options and the methods
// registry. It knows every method item with its key, caption, picture,
// tooltip, whether the browsers' popup offers it, and its tag: what a click
// runs (an action id or other text, an action of the registry, or a
// configured tool item of the options).
//
// Descriptions (global options):
//   <LIST ID="MainWindowMenu">   one CASE NAME=menu-object-name CAPTION=...
//       per menu, with STRINGS/STRING VALUE=item key or "-"
//   <LIST ID="MainWindowToolBar"> one CASE NAME=band-key CAPTION=... per band,
//       with STRINGS/STRING VALUE=item key or "-"
//   <CASE NAME="Methods">  one CASE NAME=item key per item: PICTURE, TOOLTIP,
//       POPUP ("yes"), SHORTCUT, CAPTION; a configured tool item has
//       TEXT NAME="ProgID" / "MethodId" / "WS" children, LIST NAME="Type", ...
#include "guikit/Export.h"
#include "guikit/KeyedToolBar.h"

#include <QObject>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <vector>

class MethodsRegistry;
struct MethodAction;
class OptionsDocument;
class QMenuBar;
class QAction;
class QMenu;

namespace menuqueries {
inline constexpr const char* kList = "//LIST[@ID=$id]";
inline constexpr const char* kMethods = "//CASE[@NAME='Methods']";
inline constexpr const char* kMethod = "./CASE[@NAME=$key]";
inline constexpr const char* kStrings = "./STRINGS/STRING";
inline constexpr const char* kDefaultMenu = "MainWindowMenu";
inline constexpr const char* kDefaultToolBar = "MainWindowToolBar";
}  // namespace menuqueries

struct MethodItem {
    enum class TagKind { Text, Action, Element };
    QString key, caption, picture, tooltip;
    TagKind tagKind = TagKind::Text;
    QString text;                         // TagKind::Text: an action id or other text
    const MethodAction* action = nullptr;  // TagKind::Action
    pugi::xml_node element;               // TagKind::Element: the configured tool item
    bool popup = false;
    int menuIndex = 0;
    QAction* qaction = nullptr;
};

class GUIKIT_API MethodsMenu : public QObject {
    Q_OBJECT
public:
    explicit MethodsMenu(QObject* parent = nullptr) : QObject(parent) {}

    // Builds the menus of the menu description into `menuBar` (before the
    // menu named `before`, when given). False with `error` when the
    // description is missing or malformed.
    bool Build(const OptionsDocument& global, const MethodsRegistry& methods, QMenuBar& menuBar, QMenu* before,
               const QString& menuListId, QString& error);
    // Builds the bands of the toolbar description in `coolBar`.
    bool BuildToolbars(const OptionsDocument& global, CoolBar& coolBar, const QString& toolBarListId, QString& error);

    // The recent profiles (the pages the item "WebGen" writes), kept in the
    // settings section "LastCreated" under "1".."4", newest first: `path`
    // (when its file exists) first, then the stored ones whose files exist,
    // each once. The items "Profile\Sep1" (a
    // separator, shown while there is one) and "1ProfilerLast" ..
    // "4ProfilerLast" show them, their tag the path in double quotes.
    void UpdateRecentProfiles(const QString& path);

    const MethodItem* Item(const QString& key) const;
    const MethodItem* ItemAt(int menuIndex) const;
    const std::vector<std::unique_ptr<MethodItem>>& Items() const { return items_; }
    // The picture of a name ("verify", "edit", ...; a file path also works).
    static QIcon Picture(const QString& name);

signals:
    // A method item was chosen (menu, toolbar or popup): its menu index.
    void itemTriggered(int menuIndex);

private:
    MethodItem* NewItem(const QString& key, const MethodsRegistry& methods, pugi::xml_node methodsElement,
                        QObject* actionParent);
    MethodItem* MutableItem(const QString& key);
    std::vector<std::unique_ptr<MethodItem>> items_;
};
