/*
 * Turns the menu and toolbar descriptions of the global options into actions and keeps one item
 * per key. Build makes the items while it fills the menus, then adds those offered only in the
 * popup; BuildToolbars only looks items up, so it has to run after Build. A click on an action
 * emits the item's menu index, which ItemAt turns back into the item. The recent profiles reuse
 * items of the same list, changing their caption and tag in place.
 */
#include "guikit/MethodsMenu.h"
#include "workspace/Settings.h"

#include "methods/Methods.h"
#include "workspace/Options.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

namespace {
// A missing attribute, or a null node, gives an empty string, so callers test for empty instead of
// checking the node first.
QString Attr(pugi::xml_node node, const char* name) { return QString::fromUtf8(node.attribute(name).value()); }

QStringList StringValues(const OptionsDocument& document, pugi::xml_node under) {
    QStringList values;
    for (pugi::xml_node string : document.SelectAll(menuqueries::kStrings, {}, under))
        values.append(Attr(string, "VALUE"));
    return values;
}

bool HasTool(pugi::xml_node element) {
    for (pugi::xml_node text : element.children("TEXT")) {
        std::string name = text.attribute("NAME").value();
        if (name == "ProgID" || name == "MethodId")
            return true;
    }
    return false;
}
}  // namespace

QIcon MethodsMenu::Picture(const QString& name) {
    static const std::pair<const char*, QStyle::StandardPixmap> kPictures[] = {
        {"verify", QStyle::SP_DialogApplyButton}, {"edit", QStyle::SP_FileDialogContentsView},
        {"new", QStyle::SP_FileIcon},             {"newworkspace", QStyle::SP_FileDialogNewFolder},
        {"open", QStyle::SP_DirOpenIcon},         {"addfile", QStyle::SP_FileLinkIcon},
        {"delete", QStyle::SP_TrashIcon},         {"refresh", QStyle::SP_BrowserReload},
        {"export", QStyle::SP_DialogSaveButton},  {"properties", QStyle::SP_FileDialogInfoView},
        {"options", QStyle::SP_ComputerIcon},     {"link", QStyle::SP_ArrowRight},
        {"unlink", QStyle::SP_ArrowLeft},         {"project", QStyle::SP_DirIcon},
        {"deleteproject", QStyle::SP_DialogDiscardButton},
    };
    // Known names win over files. A name that is neither gives a null icon, and BuildToolbars then
    // leaves the item off the toolbar.
    for (const auto& [key, pixmap] : kPictures)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return QApplication::style()->standardIcon(pixmap);
    if (QFileInfo(name).isFile())
        return QIcon(name);
    return {};
}

// Expects that no item has this key yet, which the callers check with Item(). The action belongs
// to `actionParent`; the returned item belongs to `items_` and keeps its address when the vector
// grows.
MethodItem* MethodsMenu::NewItem(const QString& key, const MethodsRegistry& methods, pugi::xml_node methodsElement,
                                 QObject* actionParent) {
    auto item = std::make_unique<MethodItem>();
    item->key = key;
    // Position in `items_` plus one: the first item gets 1, the third 3. ItemAt relies on this, so
    // items may only be appended, never removed or reordered.
    item->menuIndex = int(items_.size()) + 1;
    pugi::xml_node description;
    // The loop runs on after a match, so of several CASE elements with the same name the last one
    // counts. With no match `description` stays null and each attribute below reads as empty.
    for (pugi::xml_node c : methodsElement.children("CASE"))
        if (key == QString::fromUtf8(c.attribute("NAME").value()))
            description = c;
    // The registry action of the item's own key lends only its caption. What a click runs comes
    // from the ACTION attribute below.
    const MethodAction* action = methods.Action(key.toStdString());
    item->caption = Attr(description, "CAPTION");
    if (item->caption.isEmpty())
        item->caption = action ? QString::fromStdString(action->caption) : key;
    item->picture = Attr(description, "PICTURE");
    item->tooltip = Attr(description, "TOOLTIP");
    item->popup = Attr(description, "POPUP").compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    const MethodAction* named = methods.Action(Attr(description, "ACTION").toStdString());
    // The order decides the tag: an ACTION the registry knows comes first, then a configured tool,
    // and otherwise the key itself as text.
    if (named) {
        item->tagKind = MethodItem::TagKind::Action;
        item->action = named;
    } else if (description && HasTool(description)) {
        item->tagKind = MethodItem::TagKind::Element;
        // A pugixml node is only a handle into its document, so the options document must outlive
        // the items.
        item->element = description;
    } else {
        item->tagKind = MethodItem::TagKind::Text;
        item->text = key;
    }
    auto* qaction = new QAction(item->caption, actionParent);
    qaction->setObjectName(key);
    qaction->setIcon(Picture(item->picture));
    // Without a TOOLTIP the caption serves, less its mnemonic marks: "&Verify" shows as "Verify".
    qaction->setToolTip(item->tooltip.isEmpty() ? QString(item->caption).remove(QLatin1Char('&')) : item->tooltip);
    if (QString shortcut = Attr(description, "SHORTCUT"); !shortcut.isEmpty())
        qaction->setShortcut(QKeySequence(shortcut));
    const int index = item->menuIndex;
    connect(qaction, &QAction::triggered, this, [this, index] { emit itemTriggered(index); });
    item->qaction = qaction;
    items_.push_back(std::move(item));
    return items_.back().get();
}

bool MethodsMenu::Build(const OptionsDocument& global, const MethodsRegistry& methods, QMenuBar& menuBar, QMenu* before,
                        const QString& menuListId, QString& error) {
    pugi::xml_node list = global.Select(menuqueries::kList, {{"id", menuListId.toStdString()}});
    if (!list) {
        error = menuListId + QStringLiteral(" menu description not found in the Options.Global.xml file");
        return false;
    }
    pugi::xml_node methodsElement = global.Select(menuqueries::kMethods);
    for (pugi::xml_node menuElement : list.children()) {
        if (menuElement.type() != pugi::node_element || !menuElement.attribute("NAME")) {
            error = QStringLiteral("a menu of %1 has no NAME").arg(menuListId);
            return false;
        }
        auto* menu = new QMenu(Attr(menuElement, "CAPTION"), &menuBar);
        menu->setObjectName(Attr(menuElement, "NAME"));
        // A null action makes insertMenu append at the end. With `before` given, each menu lands
        // just in front of it, so the described order is kept.
        menuBar.insertMenu(before ? before->menuAction() : nullptr, menu);
        bool separatorPending = false;
        for (const QString& key : StringValues(global, menuElement)) {
            if (key == QLatin1String("-")) {
                // A separator is only noted, and not at all while the menu is empty: "-", "a",
                // "-", "-", "b", "-" becomes a, separator, b.
                separatorPending = !menu->isEmpty();
                continue;
            }
            // A key used in several menus shares one item and one QAction, so its state and text
            // are the same wherever it appears.
            const MethodItem* item = Item(key);
            if (!item)
                item = NewItem(key, methods, methodsElement, &menuBar);
            if (separatorPending)
                menu->addSeparator();
            separatorPending = false;
            menu->addAction(item->qaction);
        }
    }
    // Items offered only in the browsers' popup are made too.
    for (pugi::xml_node description : methodsElement.children("CASE")) {
        const QString key = Attr(description, "NAME");
        if (!key.isEmpty() && !Item(key) && Attr(description, "POPUP").compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            NewItem(key, methods, methodsElement, &menuBar);
    }
    // Fills the recent slots from the settings, with no new page to put first. This comes last,
    // since the slot items must exist by now.
    if (Item(QStringLiteral("WebGen")))
        UpdateRecentProfiles({});
    return true;
}

MethodItem* MethodsMenu::MutableItem(const QString& key) {
    for (const auto& item : items_)
        if (item->key == key)
            return item.get();
    return nullptr;
}

// Collects all paths before it writes any, because the slots it stores are the ones it reads. With
// A, B, C, D stored, a new E gives E, A, B, C and drops D; choosing C again gives C, A, B, D.
void MethodsMenu::UpdateRecentProfiles(const QString& path) {
    constexpr int kSlots = 4;
    const QString section = QStringLiteral("LastCreated");
    QStringList paths;
    const auto add = [&paths](const QString& candidate) {
        if (!QFileInfo(candidate).isFile())
            return;
        // As written: Linux file names that differ by letter case are two files.
        if (!paths.contains(candidate))
            paths.append(candidate);
    };
    if (!path.isEmpty())
        add(path);
    for (int key = 1; key <= kSlots; ++key) {
        const QString stored = UserSettings::Value(section, QString::number(key));
        // The slots are filled from 1 upwards, so the first empty one ends the list.
        if (stored.isEmpty())
            break;
        add(stored);
    }
    if (MethodItem* separator = MutableItem(QStringLiteral("Profile\\Sep1"))) {
        separator->qaction->setSeparator(true);
        separator->qaction->setVisible(!paths.isEmpty());
    }
    for (int slot = 1; slot <= kSlots; ++slot) {
        MethodItem* item = MutableItem(QString::number(slot) + QStringLiteral("ProfilerLast"));
        if (!item)
            continue;
        item->tagKind = MethodItem::TagKind::Text;
        // Slots beyond the list are emptied and hidden. Their stored value stays in the settings;
        // the next call drops it if its file is gone or it repeats an earlier path.
        if (slot > paths.size()) {
            item->caption.clear();
            item->text.clear();
            item->qaction->setText({});
            item->qaction->setVisible(false);
            continue;
        }
        const QString& profile = paths[slot - 1];
        // The folder above the page's own: the project's for "WebGen\main.htm".
        const QString folder = QFileInfo(QFileInfo(profile).absolutePath()).absolutePath();
        // The slot number is the mnemonic. A folder of up to 39 characters shows whole; from 40
        // on, three dots precede its last 40 characters, so one of 60 loses its first 20.
        item->caption = QStringLiteral("&%1. %2").arg(slot).arg(folder.size() < 40 ? folder : QStringLiteral("...") + folder.right(40));
        item->text = QLatin1Char('"') + profile + QLatin1Char('"');
        item->qaction->setText(item->caption);
        item->qaction->setVisible(true);
        UserSettings::SetValue(section, QString::number(slot), profile);
    }
}

bool MethodsMenu::BuildToolbars(const OptionsDocument& global, CoolBar& coolBar, const QString& toolBarListId,
                                QString& error) {
    pugi::xml_node list = global.Select(menuqueries::kList, {{"id", toolBarListId.toStdString()}});
    if (!list) {
        error = toolBarListId + QStringLiteral(" toolbar description not found in the Options.Global.xml file");
        return false;
    }
    for (pugi::xml_node bandElement : list.children()) {
        if (bandElement.type() != pugi::node_element || !bandElement.attribute("NAME") || !bandElement.attribute("CAPTION")) {
            error = QStringLiteral("a band of %1 lacks NAME or CAPTION").arg(toolBarListId);
            return false;
        }
        KeyedToolBar& band = coolBar.Band(Attr(bandElement, "NAME"), Attr(bandElement, "CAPTION"),
                                          Attr(bandElement, "NEWROW") == QLatin1String("yes"));
        // An unknown key gives an entry with a null action, which AddToolbarButtons skips. No item
        // is made here: a key that is in no menu and not marked for the popup gets no button.
        AddToolbarButtons(band, StringValues(global, bandElement), [this](const QString& key) {
            const MethodItem* item = Item(key);
            return item ? ToolbarEntry{item->qaction, !item->qaction->icon().isNull()} : ToolbarEntry{};
        });
        band.setVisible(true);
    }
    return true;
}

const MethodItem* MethodsMenu::Item(const QString& key) const {
    for (const auto& item : items_)
        if (item->key == key)
            return item.get();
    return nullptr;
}

// Indexes start at 1, so the 0 of an item that was never numbered gives null, as does an index
// past the end.
const MethodItem* MethodsMenu::ItemAt(int menuIndex) const {
    return menuIndex >= 1 && menuIndex <= int(items_.size()) ? items_[std::size_t(menuIndex) - 1].get() : nullptr;
}
