/*
 * Manages which tool control currently holds the shared toolbar, and builds the buttons it puts
 * there. The holder is kept as a property on the toolbar itself, so the functions need no state of
 * their own. A control calls Take, inserts its buttons before the action it gets back, then calls
 * Show; Release undoes this only for the recorded owner.
 */
#include "guikit/ToolBand.h"

#include "components/ToolWindow.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QVariant>

namespace toolband {
namespace {
constexpr char kOwner[] = "ZvToolBandOwner";
constexpr qsizetype kMainWindowButtons = 3;
}  // namespace

// The property holds a plain pointer that Qt does not clear, so an owner has to call Release
// before it is destroyed.
QObject* Owner(const QToolBar& toolbar) { return toolbar.property(kOwner).value<QObject*>(); }

void SetOwner(QToolBar& toolbar, QObject* owner) { toolbar.setProperty(kOwner, QVariant::fromValue(owner)); }

bool Holds(const QToolBar* toolbar, const QObject* owner) { return toolbar && Owner(*toolbar) == owner; }

void RemoveControlButtons(QToolBar& toolbar) {
    const QList<QAction*> actions = toolbar.actions();
    // With five actions this starts at index 1 and removes two; with three or fewer it starts
    // below zero and removes nothing.
    for (qsizetype i = actions.size() - kMainWindowButtons - 1; i >= 0; --i) {
        QAction* action = actions[i];
        toolbar.removeAction(action);
        // Whichever control made it, a button made for the band is the band's
        // child: kept, it would pile up and answer the next lookup by name.
        if (action->parent() == &toolbar) action->deleteLater();
    }
}

QAction* Take(ToolWindowHost& host, QToolBar& toolbar) {
    host.SetToolBandVisible(false);
    RemoveControlButtons(toolbar);
    const QList<QAction*> actions = toolbar.actions();
    // With fewer than three actions left this is null, and inserting before null appends.
    return actions.value(actions.size() - kMainWindowButtons);
}

void Show(ToolWindowHost& host, QToolBar& toolbar, QObject* owner, const QString& caption) {
    toolbar.setWindowTitle(caption);
    SetOwner(toolbar, owner);
    host.SetToolBandVisible(true);
}

bool Release(ToolWindowHost* host, QToolBar& toolbar, const QObject* owner) {
    if (Owner(toolbar) != owner) return false;
    if (host) host->SetToolBandVisible(false);
    RemoveControlButtons(toolbar);
    SetOwner(toolbar, nullptr);
    return true;
}

QIcon PaintedImage(const QPen& pen, const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    paint(painter);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

QAction* MakeButton(QToolBar& toolbar, const QString& key, const QIcon& icon, const QString& tooltip) {
    auto* action = new QAction(icon, tooltip, &toolbar);
    action->setObjectName(key);
    action->setToolTip(tooltip);
    return action;
}

}  // namespace toolband
