#include "frontend/desk/CommandLock.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

CommandLock::CommandLock(QMainWindow& window) : QObject(&window), window_(window) {}

CommandLock::~CommandLock() { Unlock(); }

// The menu bar's own entries open the menus; they are no commands.
bool CommandLock::Exempt(const QAction& action) const {
    return action.isSeparator() || window_.menuBar()->actions().contains(const_cast<QAction*>(&action));
}

// A hidden action is off for being hidden, which says nothing of what it
// wants once shown: it is left alone until it is shown (enabled) during
// the run. Only what is wanted while the action is shown is kept.
void CommandLock::Hold(QAction& action) {
    if (Exempt(action) || seen_.contains(&action)) return;
    seen_.insert(&action);
    const std::size_t index = held_.size();
    held_.push_back({&action, action.isEnabled(), false, {}, {}});
    held_.back().watch = connect(&action, &QAction::enabledChanged, this, [this, index](bool enabled) {
        if (turningOff_ || index >= held_.size()) return;
        Held& held = held_[index];
        if (!held.action || !held.action->isVisible()) return;
        held.wanted = enabled;
        if (enabled) TurnOff(held);
    });
    held_.back().gone = connect(&action, &QObject::destroyed, this, [this, address = &action] { seen_.remove(address); });
    if (action.isVisible()) TurnOff(held_.back());
}

void CommandLock::TurnOff(Held& held) {
    held.turnedOff = true;
    turningOff_ = true;
    held.action->setEnabled(false);
    turningOff_ = false;
}

void CommandLock::HoldMenu(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        Hold(*action);
        if (action->menu()) HoldMenu(*action->menu());
    }
}

// A question the run asks opens as a modal dialog during the run and
// stays usable; a modal dialog that was open when the run began is locked
// like any other window.
bool CommandLock::Lockable(const QWidget& widget, bool shownDuringRun) const {
    if (&widget == &window_ || !widget.isVisible() || !widget.isEnabled()) return false;
    if (qobject_cast<const QMdiSubWindow*>(&widget)) return OwnedByWindow(&widget);
    if (!widget.isWindow() || qobject_cast<const QMenu*>(&widget)) return false;
    const Qt::WindowType type = widget.windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
    return !(shownDuringRun && widget.windowModality() != Qt::NonModal);
}

void CommandLock::Disable(QWidget& widget) {
    disabled_.push_back({&widget, widget.focusWidget()});
    widget.setEnabled(false);
}

bool CommandLock::DisabledByLock(const QObject* object) const {
    return std::any_of(disabled_.begin(), disabled_.end(), [object](const Disabled& d) { return d.window == object; });
}

// The buttons a maximized tool window puts into the menu bar's corners
// (its icon with the system menu, minimize, restore, close).
bool CommandLock::InMenuBarCorner(const QObject* object) const {
    const QMenuBar* bar = window_.menuBar();
    for (const QWidget* corner : {bar->cornerWidget(Qt::TopLeftCorner), bar->cornerWidget(Qt::TopRightCorner)})
        for (const QObject* o = object; corner && o; o = o->parent())
            if (o == corner) return true;
    return false;
}

void CommandLock::Lock() {
    if (locked_) return;
    locked_ = true;
    // The window's actions, those its widgets carry (a tool window's keys,
    // its system menu) and the menu bar's menus' items, wherever they live
    // (a tool window's menu shown in the menu bar).
    for (QAction* action : window_.findChildren<QAction*>()) Hold(*action);
    for (QWidget* widget : window_.findChildren<QWidget*>())
        for (QAction* action : widget->actions()) Hold(*action);
    for (QAction* entry : window_.menuBar()->actions())
        if (entry->menu()) HoldMenu(*entry->menu());
    for (QMdiSubWindow* tool : window_.findChildren<QMdiSubWindow*>())
        if (Lockable(*tool, false)) Disable(*tool);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (Lockable(*top, false)) Disable(*top);
    qApp->installEventFilter(this);
}

void CommandLock::Unlock() {
    if (!locked_) return;
    locked_ = false;
    qApp->removeEventFilter(this);
    seen_.clear();
    for (Held& held : std::exchange(held_, {})) {
        disconnect(held.watch);
        disconnect(held.gone);
        if (held.action && held.turnedOff) held.action->setEnabled(held.wanted);
    }
    for (const Disabled& d : std::exchange(disabled_, {})) {
        if (!d.window) continue;
        d.window->setEnabled(true);
        if (d.focus && d.window->isActiveWindow() && d.focus->isEnabled()) d.focus->setFocus(Qt::OtherFocusReason);
    }
}

// The window's own widget or a pop-up of it (a window of its own, found
// by the object tree).
bool CommandLock::OwnedByWindow(const QObject* object) const {
    while (object && object != &window_) object = object->parent();
    return object;
}

bool CommandLock::eventFilter(QObject* watched, QEvent* event) {
    if (!locked_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ActionAdded:
        // An item added to the window meanwhile (a menu filled as it opens) is off too.
        if (OwnedByWindow(watched)) Hold(*static_cast<QActionEvent*>(event)->action());
        break;
    case QEvent::Show:
        // A menu of the window shows its items off; a window that shows up
        // during the run is locked with the others.
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && OwnedByWindow(menu)) HoldMenu(*menu);
        else if (auto* widget = qobject_cast<QWidget*>(watched); widget && Lockable(*widget, true)) Disable(*widget);
        break;
    case QEvent::EnabledChange:
        // A window that enables itself meanwhile (Find and Replace follows
        // the busy state of methods only) stays locked.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isEnabled() && DisabledByLock(widget))
            widget->setEnabled(false);
        break;
    case QEvent::Close:
        // A locked window's close box or system menu. A tool window is
        // closed by the program only (its view of an object deleted by the
        // run): the user's ways to close it are its locked title bar, its
        // system menu's held items and the corner buttons.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && DisabledByLock(watched)) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        if (InMenuBarCorner(watched)) return true;
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
