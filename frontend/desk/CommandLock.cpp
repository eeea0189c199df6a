#include "frontend/desk/CommandLock.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

CommandLock::CommandLock(QWidget& window) : QObject(&window), window_(window) {}

CommandLock::~CommandLock() { Unlock(); }

// The menu bar's own entries open the menus; they are no commands.
bool CommandLock::Exempt(const QAction& action) const {
    auto* main = qobject_cast<QMainWindow*>(&window_);
    return action.isSeparator() || (main && main->menuBar()->actions().contains(const_cast<QAction*>(&action)));
}

// A hidden action is off for being hidden, which says nothing of what it
// wants once shown: it is left alone until it is shown (enabled) during
// the run. Only what is wanted while the action is shown is kept.
void CommandLock::Hold(QAction& action) {
    if (Exempt(action) || seen_.contains(&action)) return;
    seen_.insert(&action);
    const std::size_t index = held_.size();
    held_.push_back({&action, action.isEnabled(), false, {}});
    held_.back().watch = connect(&action, &QAction::enabledChanged, this, [this, index](bool enabled) {
        if (turningOff_ || index >= held_.size()) return;
        Held& held = held_[index];
        if (!held.action || !held.action->isVisible()) return;
        held.wanted = enabled;
        if (enabled) TurnOff(held);
    });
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

void CommandLock::Lock() {
    if (locked_) return;
    locked_ = true;
    // The window's actions, those its widgets carry (a tool window's keys)
    // and the menu bar's menus' items, wherever they live (a tool window's
    // menu shown in the menu bar).
    for (QAction* action : window_.findChildren<QAction*>()) Hold(*action);
    for (QWidget* widget : window_.findChildren<QWidget*>())
        for (QAction* action : widget->actions()) Hold(*action);
    if (auto* main = qobject_cast<QMainWindow*>(&window_))
        for (QAction* entry : main->menuBar()->actions())
            if (entry->menu()) HoldMenu(*entry->menu());
    // The other windows of the program but the one the run was started
    // from (it may ask its own questions) and the modal ones.
    const QWidget* active = QApplication::activeWindow();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &window_ || top == active || !top->isVisible() || !top->isEnabled() || top->isModal() ||
            qobject_cast<QMenu*>(top) || top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip)
            continue;
        top->setEnabled(false);
        windows_.emplace_back(top);
    }
    qApp->installEventFilter(this);
}

void CommandLock::Unlock() {
    if (!locked_) return;
    locked_ = false;
    qApp->removeEventFilter(this);
    seen_.clear();
    for (Held& held : std::exchange(held_, {})) {
        disconnect(held.watch);
        if (held.action && held.turnedOff) held.action->setEnabled(held.wanted);
    }
    for (const QPointer<QWidget>& top : std::exchange(windows_, {}))
        if (top) top->setEnabled(true);
}

// The window's own widget or a pop-up of it (a window of its own, found
// by the object tree).
bool CommandLock::OwnedByWindow(const QObject* object) const {
    while (object && object != &window_) object = object->parent();
    return object;
}

// A menu of the window that opens during the run shows its items off, and
// an item added meanwhile (a menu filled as it opens) is off too.
bool CommandLock::eventFilter(QObject* watched, QEvent* event) {
    if (!locked_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ActionAdded && OwnedByWindow(watched))
        Hold(*static_cast<QActionEvent*>(event)->action());
    else if (auto* menu = qobject_cast<QMenu*>(watched); menu && event->type() == QEvent::Show && OwnedByWindow(menu))
        HoldMenu(*menu);
    return QObject::eventFilter(watched, event);
}
