#pragma once
// Keeps every command of the program off while a run goes on. Long runs let
// pending events in between their steps, so a command chosen meanwhile
// (from a menu, a toolbar, a pop-up, a shortcut, a tool window's menu or
// corner buttons, another window of the program) would run nested inside
// the run, and could end it, change what it works on or close its
// workspace.
//
// One lock for every window: the main window keeps its menu bar (its menus
// open and show their items off) and every action it owns is turned off;
// every other window of the program (tool windows in the MDI area, the
// decision editor, Find, option dialogs, the Repository Browser, the active
// one too) is disabled, and one that shows up during the run is disabled as
// it shows, but for the questions the run itself asks (modal dialogs that
// open during the run). A locked window does not close (its close box, its
// system menu), and the maximized tool window's buttons in the menu bar's
// corner take no click. An action that something enables during the run is
// turned off again and takes its last wanted state when the lock ends.
#include "frontend/desk/Export.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

class ZIVODESK_API CommandLock final : public QObject {
    Q_OBJECT
public:
    explicit CommandLock(QMainWindow& window);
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
        QMetaObject::Connection watch, gone;
    };
    // A window the lock disabled, and the widget that had its focus.
    struct Disabled {
        QPointer<QWidget> window, focus;
    };
    void TurnOff(Held& held);
    void Hold(QAction& action);
    void HoldMenu(QMenu& menu);
    bool Exempt(const QAction& action) const;
    bool OwnedByWindow(const QObject* object) const;
    // Windows of their own and the MDI area's tool windows, but the main
    // window, menus, tool tips and the run's own questions.
    bool Lockable(const QWidget& widget, bool shownDuringRun) const;
    void Disable(QWidget& widget);
    bool DisabledByLock(const QObject* object) const;
    bool InMenuBarCorner(const QObject* object) const;

    QMainWindow& window_;
    bool locked_ = false;
    bool turningOff_ = false;
    std::vector<Held> held_;
    // The actions held, by address while they live: an action deleted
    // during the run (a menu rebuilt as it opens) leaves it, so one made
    // later at the same address is held as the new action it is.
    QSet<const QAction*> seen_;
    std::vector<Disabled> disabled_;
};
