#include "frontend/desk/startup/DeskApplication.h"

#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <utility>

namespace {
DeskApplication::FailureHandler g_handler;
bool g_reporting = false;  // a failure while the last one is being reported is not reported again

// The object whose event failed, as a user or a log reader can place it:
// its object name (a menu item, a pane), else its class.
QString Describe(QObject* receiver) {
    if (!receiver) return QStringLiteral("the program");
    const QString name = receiver->objectName();
    return name.isEmpty() ? QString::fromLatin1(receiver->metaObject()->className()) : name;
}
}  // namespace

DeskApplication::DeskApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void DeskApplication::SetFailureHandler(FailureHandler handler) { g_handler = std::move(handler); }

bool DeskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Failed(QString::fromUtf8(e.what()), receiver);
    } catch (...) {
        Failed(QStringLiteral("an unknown error"), receiver);
    }
    return false;
}

void DeskApplication::Failed(const QString& what, QObject* receiver) {
    const QString where = Describe(receiver);
    std::fprintf(stderr, "zivodesk: %s failed: %s\n", qPrintable(where), qPrintable(what));
    if (!g_handler || g_reporting) return;
    g_reporting = true;
    try {
        g_handler(what, where);
    } catch (...) {
        std::fprintf(stderr, "zivodesk: the report of the failure failed too\n");
    }
    g_reporting = false;
}
