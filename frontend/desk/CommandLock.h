#pragma once
// Keeps every command of a window off while a run goes on. Long runs let
// pending events in between their steps, so a command chosen meanwhile
// (from a menu, a toolbar, a pop-up, a shortcut, a tool window's menu)
// would run nested inside the run, and could end it or close its
// workspace. The lock turns off every action of the window (the menu
// bar's menus stay, so they open and show their items off) and the
// window's other top-level windows but the active one; an action that
// something enables during the run is turned off again and takes its last
// wanted state when the lock ends. Actions made during the run (menus
// filled as they open) are turned off as their menu opens.
#include "frontend/desk/Export.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <vector>

class QAction;
class QMenu;
class QWidget;

class ZIVODESK_API CommandLock final : public QObject {
    Q_OBJECT
public:
    explicit CommandLock(QWidget& window);
    ~CommandLock() override;

    // Lock twice is one lock; Unlock gives back what the lock took.
    void Lock();
    void Unlock();
    bool Locked() const { return locked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QAction> action;
        bool wanted = false;
        bool turnedOff = false;  // the lock set it off (to be given back)
        QMetaObject::Connection watch;
    };
    void TurnOff(Held& held);
    void Hold(QAction& action);
    void HoldMenu(QMenu& menu);
    bool Exempt(const QAction& action) const;
    bool OwnedByWindow(const QObject* object) const;

    QWidget& window_;
    bool locked_ = false;
    bool turningOff_ = false;
    std::vector<Held> held_;
    QSet<const QAction*> seen_;
    std::vector<QPointer<QWidget>> windows_;
};
