#pragma once
// The workbench's application object: every event goes through its
// dispatch, so an exception a command lets out of its event handler is
// caught there instead of ending the program. The handler set by the
// start-up says what failed and puts the window back in order.
#include "frontend/desk/Export.h"

#include <QApplication>

#include <functional>

class ZIVODESK_API DeskApplication final : public QApplication {
    Q_OBJECT
public:
    // `what` names the failure (the exception's text); `where` the object
    // whose event was being handled.
    using FailureHandler = std::function<void(const QString& what, const QString& where)>;

    DeskApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Replaces the handler (an empty one: the failure is written to standard
    // error only).
    static void SetFailureHandler(FailureHandler handler);

private:
    void Failed(const QString& what, QObject* receiver);
};
