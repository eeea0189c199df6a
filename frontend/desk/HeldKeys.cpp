#include "frontend/desk/HeldKeys.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

HeldKeys::HeldKeys(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) held_.clear();
    });
}

bool HeldKeys::AllHeld(std::initializer_list<int> keys) const {
    return std::all_of(keys.begin(), keys.end(), [this](int key) { return held_.contains(key); });
}

// Every widget a key event passes on its way up comes by here: a set keeps
// a key once however often it is seen. A press that a shortcut takes (Alt+P
// opens the Project menu) is never delivered as a press: its shortcut
// override, which comes first, counts as the press.
bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!key.isAutoRepeat()) {
            if (type == QEvent::KeyRelease) held_.erase(key.key());
            else held_.insert(key.key());
        }
    }
    return QObject::eventFilter(watched, event);
}
