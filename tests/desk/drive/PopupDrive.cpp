/*
 * Opens a pop-up menu on a named widget, prints its items and answers it as a scenario asks. The
 * opening call may block inside the menu's own event loop, so a polling timer is started first and
 * does its work from within that loop. It finds the active pop-up, hands it to the answering
 * function, which walks the captions through any submenus, and records that a menu was met. The
 * command then sends the mouse or key input and waits until the poll has found a menu or given up.
 */
#include "PopupDrive.h"

#include "components/ToolWindow.h"
#include "frontend/desk/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Captions are compared as the user reads them: "&Open\tCtrl+O" becomes "Open", without the
// mnemonic mark and the shortcut after the tab.
QString Bare(QString text) { return text.remove(u'&').section(u'\t', 0, 0); }

QString Describe(const QMenu& menu) {
    QStringList items;
    for (QAction* item : menu.actions()) {
        if (!item->isVisible()) continue;
        if (item->isSeparator()) items << "-";
        else
            items << Bare(item->text()) + (item->isEnabled() ? "" : " (off)") + (item->menu() ? " >" : "") +
                         (menu.defaultAction() == item ? " (default)" : "");
    }
    return items.join(" | ");
}

// Hidden items and separators cannot be chosen; with equal captions the first visible item wins,
// and null means there is none.
QAction* Item(const QMenu& menu, const QString& caption) {
    for (QAction* item : menu.actions())
        if (item->isVisible() && !item->isSeparator() && Bare(item->text()) == caption) return item;
    return nullptr;
}

// Runs once the menu is up: prints it, pictures it, chooses or closes it.
void Answer(QMenu& menu, const QString& shot, const QStringList& choice, const DrivePrint& print) {
    print("popup: " + Describe(menu));
    if (!shot.isEmpty() && !menu.grab().save(shot, "PNG")) print("! cannot write " + shot);
    QMenu* at = &menu;
    QAction* chosen = nullptr;
    // For "New > Source" the first round enters the submenu of New and the second finds Source in
    // it. A missing caption ends the walk with nothing chosen, but the menu is still closed below.
    for (const QString& caption : choice) {
        chosen = at ? Item(*at, caption) : nullptr;
        if (!chosen) {
            print("! no item " + caption);
            break;
        }
        if (chosen->menu()) {
            at = chosen->menu();
            // No mouse opens the submenu here, so the signal is sent by hand: menus that fill
            // themselves on aboutToShow would otherwise be described and searched in their old
            // state.
            emit at->aboutToShow();
            print("popup " + caption + ": " + Describe(*at));
            // A path that ends on a submenu only prints it; there is nothing to trigger.
            chosen = nullptr;
        }
    }
    menu.close();
    // The trigger is put off to a later turn of the event loop, so a command that opens a dialog
    // does not run inside this timer handler.
    if (chosen && chosen->isEnabled()) QTimer::singleShot(0, chosen, &QAction::trigger);
    else if (chosen) print("  (disabled)");
}

}  // namespace

bool PopupCommand(MainWindow& window, ToolWindow* active, const QStringList& args, const QString& work,
                  const DrivePrint& print) {
    if (args.size() < 2) return false;
    // The active tool window is asked first, so its widget wins over one of the same name
    // elsewhere in the main window.
    QWidget* target = active ? active->Widget()->findChild<QWidget*>(args[0]) : nullptr;
    if (!target) target = window.findChild<QWidget*>(args[0]);
    if (!target || !target->isVisible()) {
        print("! no widget " + args[0]);
        return false;
    }
    QString shot;
    QStringList choice;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "shot") shot = QDir(work).absoluteFilePath(args[i + 1]);
        else if (args[i] == "choose") choice = args[i + 1].split(" > ");
        else return false;
    }
    // Looks for the menu while the opening call waits in it.
    bool answered = false;
    // The timer is local and its handler holds references to locals, which is sound because the
    // timer ends with this call.
    QTimer poll;
    poll.setInterval(20);
    // At 20 ms a round, the search gives up after about two seconds without a menu.
    int rounds = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
            poll.stop();
            answered = true;
            Answer(*menu, shot, choice, print);
        } else if (++rounds > 100) {
            poll.stop();
        }
    });
    poll.start();
    // The view moves its cursor when the focus arrives, and a slow (sanitized)
    // run gets it later: click only once it is there, so every run clicks alike.
    target->activateWindow();
    target->setFocus();
    (void)QTest::qWaitFor([target] { return target->hasFocus(); }, 2000);
    if (args[1] == "right") {
        auto* view = qobject_cast<QAbstractItemView*>(target);
        QWidget* surface = view ? view->viewport() : target;
        // The click goes to the current item, since a view's menu may depend on the row under the
        // mouse; without a valid current item the middle of the surface is used.
        const QPoint at = view && view->currentIndex().isValid() ? view->visualRect(view->currentIndex()).center()
                                                                 : surface->rect().center();
        QTest::mousePress(surface, Qt::RightButton, {}, at);
        QTest::mouseRelease(surface, Qt::RightButton, {}, at);
        // The platform's context-menu request that follows the button.
        if (!answered) {
            // Skipped when the button alone already opened a menu, which would otherwise come up
            // twice. sendEvent is synchronous: if the receiver runs the menu modally, this call
            // returns only after the poll has closed it.
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, surface->mapToGlobal(at));
            QApplication::sendEvent(surface, &request);
        }
    } else if (args[1] == "click") {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    } else {
        const QKeySequence keys(args[1]);
        if (keys.isEmpty()) return false;
        QTest::keySequence(target, keys);
    }
    // A menu shown without blocking is not yet answered here, so the event loop is kept running
    // until the poll stops.
    for (int round = 0; round < 100 && poll.isActive(); ++round) QTest::qWait(20);
    // The absence of a pop-up is a result to print, not a failed command.
    if (!answered) print("  (no popup)");
    return true;
}
