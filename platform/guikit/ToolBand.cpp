#include "guikit/ToolBand.h"

#include <QAction>
#include <QToolBar>
#include <QVariant>

namespace toolband {
namespace {
constexpr char kOwner[] = "ZvToolBandOwner";
constexpr qsizetype kMainWindowButtons = 3;
}  // namespace

QObject* Owner(const QToolBar& toolbar) { return toolbar.property(kOwner).value<QObject*>(); }

void SetOwner(QToolBar& toolbar, QObject* owner) { toolbar.setProperty(kOwner, QVariant::fromValue(owner)); }

void RemoveControlButtons(QToolBar& toolbar, const char* madeMark) {
    const QList<QAction*> actions = toolbar.actions();
    for (qsizetype i = actions.size() - kMainWindowButtons - 1; i >= 0; --i) {
        QAction* action = actions[i];
        toolbar.removeAction(action);
        if (action->property(madeMark).toBool()) action->deleteLater();
    }
}

}  // namespace toolband
