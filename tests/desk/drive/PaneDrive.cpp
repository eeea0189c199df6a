/*
 * Plays a user's input on the main window (keys, clicks, drags, pop-ups, the clipboard) and prints
 * the state of its panes. A caller asks IsPaneVerb whether a line belongs here and then passes it
 * to PaneCommand, which picks the handler; DumpPanePart does the same for the printed parts.
 * Widgets are looked up anew by object name on each call, so what lasts between commands is the
 * program's own state and the list of held keys that `hold` fills and `release` empties. Handlers
 * return false when a command could not be carried out, whereas a disabled button or a refused
 * drop is printed as a result and returns true.
 */
#include "PaneDrive.h"

#include "frontend/desk/MainWindow.h"
#include "guikit/ObjectList.h"
#include "guikit/ProgressControl.h"
#include "guikit/RepositoryBrowser.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMenu>
#include <QMimeData>
#include <QStyleOptionComplex>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QKeyEvent>

namespace {
// A doubled "&&" stands for a real ampersand, so it is parked as character 1 while the single
// mnemonic marks are removed: "&Cut && Paste" becomes "Cut & Paste".
QString Bare(QString text) { return text.replace(QLatin1String("&&"), QString(QChar(1))).remove(u'&').replace(QChar(1), u'&'); }

QTreeView* TreeOf(MainWindow& window) { return window.findChild<QTreeView*>("ZvBrowser"); }

// The first argument names the widget and each further one is a key to click on it, so fewer than
// two arguments fail with the same message as a missing widget.
bool PressKeys(MainWindow& window, const QStringList& args, const DrivePrint& print) {
    auto* widget = window.findChild<QWidget*>(args.value(0));
    if (!widget || args.size() < 2) {
        print("! no widget " + args.value(0));
        return false;
    }
    widget->setFocus(Qt::OtherFocusReason);
    for (QString keys : args.mid(1)) {
        Qt::KeyboardModifiers extra;
        // "Num+5" is sent as the key 5 with the keypad modifier added. The prefix counts only at
        // the very start of the word.
        if (keys.startsWith("Num+")) {
            keys = keys.mid(4);
            extra = Qt::KeypadModifier;
        }
        const QKeySequence sequence(keys);
        if (sequence.isEmpty()) return false;
        // Only the first combination of a sequence is sent; a chord such as "Ctrl+K, Ctrl+C" has
        // to be written as two arguments.
        const QKeyCombination combination = sequence[0];
        QTest::keyClick(widget, combination.key(), combination.keyboardModifiers() | extra);
    }
    return true;
}

bool ContextMenu(MainWindow& window, const QString& name, const DrivePrint& print) {
    auto* widget = window.findChild<QWidget*>(name);
    if (!widget) {
        print("! no widget " + name);
        return false;
    }
    // A scroll area takes the request through its viewport, as a click there does.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    QWidget* target = area ? area->viewport() : widget;
    const QPoint at = target->rect().center();
    // The event carries the point twice, in the target's own coordinates and in the screen's, as
    // handlers place a menu by the screen position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return true;
}

// Without an item it lists the open menu and leaves it open, "close" shuts it, and any other word
// is the object name of the action to run.
bool Popup(const QString& item, const DrivePrint& print) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        QWidget* other = QApplication::activePopupWidget();
        print(other ? "popup: " + QString::fromLatin1(other->metaObject()->className()) + " (not a menu)" : "popup: (none)");
        if (other) other->close();
        // Having no menu is a valid answer to a plain listing, but a failure when an item was to
        // be closed or run. Another kind of pop-up is closed either way.
        return item.isEmpty();
    }
    if (item.isEmpty()) {
        QStringList items;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible()) continue;
            // Gives entries such as "Copy | - | Paste (off) | More >", where "-" is a separator
            // and ">" marks a submenu.
            items << (action->isSeparator() ? "-" : Bare(action->text()) + (action->isEnabled() ? "" : " (off)") +
                                                        (action->menu() ? " >" : ""));
        }
        print(QString("popup %1: %2").arg(menu->objectName(), items.join(" | ")));
        return true;
    }
    if (item == "close") {
        menu->close();
        return true;
    }
    auto* action = menu->findChild<QAction*>(item);
    // The action may belong to the widget that owns the menu instead of the menu itself, so that
    // widget is searched next. The test below that the menu really lists the action keeps out one
    // of the same name from elsewhere.
    if (!action) action = menu->parentWidget() ? menu->parentWidget()->findChild<QAction*>(item) : nullptr;
    if (!action || !menu->actions().contains(action) || !action->isEnabled()) {
        print("! no enabled item " + item + " in the pop-up");
        menu->close();
        return false;
    }
    // The menu goes first, so that whatever the action opens does not meet a pop-up that is still
    // active.
    menu->close();
    action->trigger();
    return true;
}

// A mouse click on a shown button; one that is off says so and takes none.
bool ClickIfEnabled(QWidget* button, const DrivePrint& print) {
    if (!button->isEnabled()) {
        print("  (disabled)");
        return true;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool Click(MainWindow& window, const QString& name, const DrivePrint& print) {
    auto* button = window.findChild<QAbstractButton*>(name);
    // isVisibleTo asks whether the button would show if the main window did, so the answer does
    // not hang on the window itself being on screen.
    if (!button || !button->isVisibleTo(&window)) {
        print("! no button " + name);
        return false;
    }
    return ClickIfEnabled(button, print);
}

// A real click on a button of another window of the program, as the mouse
// gives it (what a lock's filters see).
bool PressInWindow(const QString& title, const QString& name, const DrivePrint& print) {
    // The first shown window with this title decides: if the button is not in it, the search ends
    // there and no second window of the same title is tried.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowTitle() != title) continue;
        for (auto* button : top->findChildren<QAbstractButton*>())
            if (button->isVisible() && (button->objectName() == name || Bare(button->text()) == name))
                return ClickIfEnabled(button, print);
        print("! no button " + name + " in " + title);
        return false;
    }
    print("! no shown window " + title);
    return false;
}

bool MaximizeActiveTool(MainWindow& window, const DrivePrint& print) {
    auto* mdi = window.findChild<QMdiArea*>("MdiArea");
    QMdiSubWindow* active = mdi ? mdi->activeSubWindow() : nullptr;
    if (!active) {
        print("! no active tool window");
        return false;
    }
    active->showMaximized();
    return true;
}

// The menu bar's corners hold a maximized tool window's icon (left) and its
// minimize, restore and close buttons (right).
bool CornerButton(MainWindow& window, const QString& which, const DrivePrint& print) {
    QWidget* corner = window.menuBar()->cornerWidget(which == "icon" ? Qt::TopLeftCorner : Qt::TopRightCorner);
    // Each name but "icon" has picked the right corner by now, so names other than "close" have to
    // be turned away here before anything is clicked.
    if (!corner || !corner->isVisible() || (which != "icon" && which != "close")) {
        print("! no corner " + which);
        return false;
    }
    if (which == "icon") {
        QTest::mouseDClick(corner, Qt::LeftButton, {}, corner->rect().center());
        return true;
    }
    // The window buttons are areas of one widget drawn by the style, not child widgets, so the
    // style is asked where the close button lies. All three are named in subControls because its
    // place depends on which buttons share the row.
    QStyleOptionComplex option;
    option.initFrom(corner);
    option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QRect close = corner->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiCloseButton, corner);
    QTest::mouseClick(corner, Qt::LeftButton, {}, close.center());
    return true;
}

// A click on the toolbar button of a command (its toolbar key or item name).
bool ToolbarClick(MainWindow& window, const QString& key, const DrivePrint& print) {
    QAction* action = window.Command(key);
    QWidget* button = nullptr;
    // Bars that do not hold the action give null here. When several show it, the last one found is
    // clicked.
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        if (QWidget* shown = action ? bar->widgetForAction(action) : nullptr; shown && shown->isVisibleTo(&window)) button = shown;
    if (!button) {
        print("! no toolbar button " + key);
        return false;
    }
    return ClickIfEnabled(button, print);
}

// A double click on the first line of the activity log whose text holds
// TEXT, as the mouse gives it.
bool LogDoubleClick(MainWindow& window, const QString& text, const DrivePrint& print) {
    auto* log = window.findChild<QTreeWidget*>("Log");
    // Column 2 is the one searched, and the recursive flag takes in lines nested below others.
    const QList<QTreeWidgetItem*> found = log ? log->findItems(text, Qt::MatchContains | Qt::MatchRecursive, 2) : QList<QTreeWidgetItem*>{};
    if (found.isEmpty()) {
        print("! no log line with " + text);
        return false;
    }
    // The line has to be scrolled into view before its rectangle is taken, or the click could land
    // outside the viewport. The rectangle is in the viewport's coordinates, which is why the
    // events go to the viewport and not to the tree.
    log->scrollToItem(found.front());
    const QPoint at = log->visualItemRect(found.front()).center();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(log->viewport(), Qt::LeftButton, {}, at);  // the button goes up again
    return true;
}

// Keys held down (pressed, not yet released) and let go again, as the
// keyboard reports them: no shortcut runs, the window only learns which
// keys are down.
QList<int>& HeldKeyCodes() {
    // Lives as long as the process, in the order of pressing, so that a later `release` still
    // knows the keys of an earlier `hold`.
    static QList<int> held;
    return held;
}

void SendKey(MainWindow& window, QEvent::Type type, int code) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    // Alt's own press already carries the Alt modifier and its own release no longer does. For Alt
    // and then F held, the events are Alt down with it, F down with it, F up with it, Alt up
    // without.
    const bool alt = HeldKeyCodes().contains(Qt::Key_Alt) && (type == QEvent::KeyPress || code != Qt::Key_Alt);
    QKeyEvent event(type, code, alt ? Qt::AltModifier : Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

bool HoldKeys(MainWindow& window, const QStringList& names, const DrivePrint& print) {
    for (const QString& name : names) {
        // A modifier alone is no key sequence.
        static const QMap<QString, int> kModifiers = {{"Alt", Qt::Key_Alt}, {"Ctrl", Qt::Key_Control}, {"Shift", Qt::Key_Shift}};
        const QKeySequence sequence(name);
        if (!kModifiers.contains(name) && sequence.isEmpty()) {
            print("! no key " + name);
            return false;
        }
        // For a name with modifiers only the key itself is taken: "Ctrl+F" holds F. Modifiers to
        // be held are given as words of their own.
        const int code = kModifiers.value(name, sequence.isEmpty() ? 0 : int(sequence[0].key()));
        // Has to come before SendKey, which looks in this list to see whether Alt is down.
        HeldKeyCodes().append(code);
        SendKey(window, QEvent::KeyPress, code);
        QCoreApplication::processEvents();  // a person's keys come one after the other
    }
    return true;
}

void ReleaseKeys(MainWindow& window) {
    while (!HeldKeyCodes().isEmpty()) {
        // Keys go up in the reverse order of pressing. Each is struck off only after its event, so
        // the list still holds Alt while the keys pressed after it are released.
        SendKey(window, QEvent::KeyRelease, HeldKeyCodes().last());
        HeldKeyCodes().removeLast();
    }
}

// One path that is not found empties the whole result, so callers take an empty list as failure
// and never act on part of the nodes. The ids keep the order of the paths.
QStringList ObjectIds(MainWindow& window, const QStringList& paths, const DrivePrint& print) {
    QStringList ids;
    for (const QString& path : paths) {
        const QModelIndex node = FindTreeNode(*TreeOf(window), path);
        if (!node.isValid()) {
            print("! no tree node " + path);
            return {};
        }
        ids << node.data(browser::kObjectIdRole).toString();
    }
    return ids;
}

// A drag of the nodes as the tree starts it (its selection's object list),
// then the enter, move and drop on the target node.
bool Drag(MainWindow& window, const QStringList& args, const DrivePrint& print) {
    const qsizetype onto = args.indexOf("onto");
    QTreeView* tree = TreeOf(window);
    // Asks for at least one source and exactly one target. With {"A", "B", "onto", "C"} onto is 2
    // and 2 + 2 equals the size 4, so A and B are dragged to C.
    if (onto < 1 || onto + 2 != args.size() || !tree) return false;
    const QStringList ids = ObjectIds(window, args.mid(0, onto), print);
    const QModelIndex target = FindTreeNode(*tree, args.last());
    if (ids.isEmpty() || !target.isValid()) return false;
    // The selection is made to match the dragged nodes, since a drag by hand starts from selected
    // rows.
    tree->selectionModel()->clearSelection();
    for (const QString& path : args.mid(0, onto))
        tree->selectionModel()->select(FindTreeNode(*tree, path), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The drag events only borrow the data, so it is owned here and outlives all of them.
    std::unique_ptr<QMimeData> data(ObjectListMimeData(MakeObjectList({}, ids)));
    // Scrolling comes first, because the drop point is taken from where the target row is then
    // shown.
    tree->scrollTo(target);
    const QPoint at = tree->visualRect(target).center();
    QWidget* viewport = tree->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    // A drop is sent only when both the enter and the move were accepted. Otherwise a leave event
    // ends the drag, so the view is not left believing that one is still over it.
    if (!enter.isAccepted() || !move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
        print("  (the drop is refused)");
        return true;
    }
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    print(drop.isAccepted() ? "  (dropped)" : "  (the drop is refused)");
    return true;
}

bool Clipboard(MainWindow& window, const QStringList& args, const DrivePrint& print) {
    const QString kind = args.value(0);
    const QStringList rest = args.mid(1);
    if (kind == "text") {
        QApplication::clipboard()->setText(rest.join(u' '));
        return true;
    }
    if (kind == "files") {
        // The clipboard takes ownership of the data, so unlike in Drag nothing here deletes it.
        QApplication::clipboard()->setMimeData(ObjectListMimeData(MakeObjectList(rest, {})));
        return true;
    }
    if (kind != "objects") return false;
    const QStringList ids = ObjectIds(window, rest, print);
    // A path that was not found leaves the clipboard as it was.
    if (ids.isEmpty()) return false;
    QApplication::clipboard()->setMimeData(ObjectListMimeData(MakeObjectList({}, ids)));
    return true;
}

// Reads the colour from the style sheet's text, not from the screen. The search is case-sensitive,
// and cyan wins if both codes occur.
QString Colour(QToolButton* button) {
    const QString sheet = button->styleSheet();
    return sheet.contains("#00ffff") ? "cyan" : sheet.contains("#ff0000") ? "red" : "plain";
}

void DumpPanes(MainWindow& window, const DrivePrint& print) {
    QStringList bars;
    for (const char* name : {"TitleBarRepository", "TitleBarObjectInfo", "TitleBarLog"}) {
        auto* bar = window.findChild<QWidget*>(name);
        // Title bars that are missing or hidden are left out of the line; a bar without a label is
        // listed by its object name.
        if (!bar || !bar->isVisibleTo(&window)) continue;
        auto* label = bar->findChild<QLabel*>();
        bars << (label ? label->text() : QString(name)) + (bar->property("active").toBool() ? " (active)" : "");
    }
    print("panes: " + bars.join(" | "));
    if (auto* frame = window.findChild<QWidget*>("PaneFrame")) print("edit menu works on: " + frame->property("activePane").toString());
    if (auto* close = window.findChild<QToolButton*>("TitleBarRepositoryClose"))
        print(QString("repository close button: %1%2").arg(Colour(close), close->toolTip().isEmpty() ? "" : ", \"" + close->toolTip() + "\""));
    if (auto* tabs = window.findChild<QTabBar*>("BrowserTab")) {
        QStringList names;
        // The current tab stands in brackets: with B current, tabs A and B print as "A | [B]".
        for (int i = 0; i < tabs->count(); ++i) names << (i == tabs->currentIndex() ? "[" + tabs->tabText(i) + "]" : tabs->tabText(i));
        print("tabs: " + names.join(" | "));
    }
    QStringList states;
    for (const char* name : {"ControlPane", "BrowserTab", "ZvBrowser", "ZvBrowserLst", "BrowserHint", "LogPane", "Log", "cbProjectName"}) {
        auto* widget = window.findChild<QWidget*>(name);
        // A widget that does not exist is skipped, which keeps it apart from one that exists but
        // is hidden. The marks can add up, as in "Log hidden off".
        if (!widget) continue;
        states << QString("%1%2%3").arg(name, widget->isVisibleTo(&window) ? "" : " hidden", widget->isEnabled() ? "" : " off");
    }
    print("widgets: " + states.join(" | "));
    QWidget* focus = QApplication::focusWidget();
    print("focus: " + (focus ? focus->objectName() : QString("(none)")));
}

void DumpProgress(MainWindow& window, const DrivePrint& print) {
    auto* progress = window.findChild<ProgressControl*>("Progress");
    if (!progress || !progress->Active()) {
        print("progress: (idle)");
        return;
    }
    // Optional pieces are added in a fixed order, so a full line reads: progress: 3/10, additional
    // 1/4, held "text", cancel pressed.
    QString line = QString("progress: %1/%2").arg(progress->Value()).arg(progress->Maximum());
    if (progress->AdditionalRunning())
        line += QString(", additional %1/%2").arg(progress->AdditionalValue()).arg(progress->AdditionalMaximum());
    if (progress->Held()) line += ", held";
    if (!progress->Text().isEmpty()) line += " \"" + progress->Text() + "\"";
    print(line + (window.CancelPressed() ? ", cancel pressed" : ""));
}

void DumpClipboard(const DrivePrint& print) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) {
        print("clipboard: (empty)");
        return;
    }
    // The predicate accepts each name it is asked about, so it filters nothing out. Plain text is
    // printed only when the data yields no entries.
    const QStringList entries = ReadObjectList(*data, [](const QString&) { return true; });
    if (!entries.isEmpty()) print("clipboard: [" + entries.join("] [") + "]");
    else print("clipboard text: " + data->text());
}
}  // namespace

// Walks down one level per part of the path, comparing the shown text exactly; among equal
// siblings the first row wins. Nodes opened on the way stay expanded, even when a later part is
// not found and the result is an invalid index.
QModelIndex FindTreeNode(QTreeView& view, const QString& path) {
    QAbstractItemModel* model = view.model();
    QModelIndex index = view.rootIndex();
    for (const QString& part : path.split(" > ")) {
        // Children may be loaded only on demand, so a node is expanded and fetched before its rows
        // are searched. For "A > B" the first turn searches the top rows as they are, and the
        // second opens A and looks for B. An invalid index is the model's root, which has nothing
        // to expand.
        if (index.isValid()) {
            view.expand(index);
            if (model->canFetchMore(index)) model->fetchMore(index);
        }
        QModelIndex found;
        for (int row = 0; row < model->rowCount(index) && !found.isValid(); ++row)
            if (model->index(row, 0, index).data().toString() == part) found = model->index(row, 0, index);
        if (!found.isValid()) return {};
        index = found;
    }
    return index;
}

bool IsPaneVerb(const QString& verb, const QStringList& args) {
    // Has to stay in step with PaneCommand: a verb listed here without a branch there would be
    // claimed and then fail without a message.
    static const QStringList kVerbs = {"keys",  "context", "click",   "drag",     "clipboard", "hold",
                                       "release", "toolbar", "press", "maximize", "corner"};
    if (verb == "log") return args.isEmpty() || args.front() == "double-click";
    // "popup" alone, "popup close" and "popup ITEM" act on the open pop-up;
    // "popup VIEW HOW ..." opens one (the pop-up verb of the driver).
    if (verb == "popup") return args.size() <= 1;
    return kVerbs.contains(verb);
}

// A missing operand reaches the handlers as an empty string, because value() does not fail past
// the end of the list; they then report that nothing of that name was found.
bool PaneCommand(MainWindow& window, const QString& verb, const QStringList& args, const DrivePrint& print) {
    if (verb == "keys") return PressKeys(window, args, print);
    if (verb == "context") return ContextMenu(window, args.value(0), print);
    if (verb == "popup") return Popup(args.value(0), print);
    if (verb == "click") return Click(window, args.value(0), print);
    if (verb == "press") return PressInWindow(args.value(0), args.value(1), print);
    if (verb == "maximize") return MaximizeActiveTool(window, print);
    if (verb == "corner") return CornerButton(window, args.value(0), print);
    if (verb == "toolbar") return ToolbarClick(window, args.value(0), print);
    if (verb == "drag") return Drag(window, args, print);
    if (verb == "clipboard") return Clipboard(window, args, print);
    // The first word is "double-click" itself. The rest is joined with single spaces into the text
    // to look for.
    if (verb == "log") return LogDoubleClick(window, args.mid(1).join(u' '), print);
    if (verb == "hold") return HoldKeys(window, args, print);
    if (verb == "release") return ReleaseKeys(window), true;
    return false;
}

// False, with nothing printed, means that the part is not one of these three, so the caller can
// tell an unknown name from an empty result.
bool DumpPanePart(MainWindow& window, const QString& part, const DrivePrint& print) {
    if (part == "panes") DumpPanes(window, print);
    else if (part == "progress") DumpProgress(window, print);
    else if (part == "clipboard") DumpClipboard(print);
    else return false;
    return true;
}
