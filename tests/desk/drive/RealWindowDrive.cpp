/*
 * Drives the program from outside, through xdotool and the X server, and reports where the
 * keyboard focus ended up. Each command first checks that Qt runs on xcb and lets pending window
 * events in. Typing, key and activation commands then share one runner, which keeps this program's
 * event loop alive while xdotool works. The other two only look: one describes the active window
 * and focused field, the other saves a picture of the screen.
 */
#include "RealWindowDrive.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace {

// The window manager and the program answer each other through the X
// server: events are let in until the exchange has settled.
void LetTheWindowSystemAnswer(int milliseconds = 400) {
    // The whole time always passes, even if nothing arrives; there is no test for the exchange
    // being over.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Succeeds only if xdotool is found on the PATH, ends normally and returns 0; otherwise its error
// output is printed.
bool RunXdotool(const QStringList& arguments, const DrivePrint& print) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty()) {
        print(QStringLiteral("! xdotool is not installed"));
        return false;
    }
    QProcess xdotool;
    xdotool.start(program, arguments);
    // Its keys are events the program must take while xdotool waits.
    while (xdotool.state() != QProcess::NotRunning && !xdotool.waitForFinished(20))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // When xdotool ends, the events it caused may still be on their way to this program.
    LetTheWindowSystemAnswer();
    // The exit code means something only after a normal exit, so both are checked.
    if (xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0) return true;
    print(QStringLiteral("! xdotool: ") + QString::fromLocal8Bit(xdotool.readAllStandardError()).trimmed());
    return false;
}

// A top-level window is shown by its quoted title, another widget by its object name, or by its
// class name when it has none.
QString Describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(none)");
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName();
    return widget->isWindow() ? "\"" + widget->windowTitle() + "\"" : name;
}

// The field with the caret and what it holds: an editable combo box's own
// line edit stands for the box.
QString DescribeField(const QWidget* focus) {
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    // In an editable combo box the focus is usually on the inner line edit, whose parent is the
    // box; the box carries the name a scenario knows. A box that is not editable falls through to
    // the plain description.
    if (!combo && focus) combo = qobject_cast<const QComboBox*>(focus->parentWidget());
    if (combo && combo->isEditable()) return Describe(combo) + " \"" + combo->currentText() + "\"";
    if (auto* edit = qobject_cast<const QLineEdit*>(focus)) return Describe(edit) + " \"" + edit->text() + "\"";
    return Describe(focus);
}

}  // namespace

bool IsRealWindowVerb(const QString& verb) {
    return verb == QLatin1String("xtype") || verb == QLatin1String("xkey") || verb == QLatin1String("xactivate") ||
           verb == QLatin1String("keyboard") || verb == QLatin1String("xshot");
}

bool RealWindowCommand(const QString& verb, const QStringList& args, const QString& work, const DrivePrint& print) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        print(QStringLiteral("! ") + verb + QStringLiteral(" needs a real display (ZIVO_DESK_PLATFORM=xcb)"));
        return false;
    }
    LetTheWindowSystemAnswer();
    // The "--" ends xdotool's options, so a text such as "-x" is typed and not read as an option.
    // The delay is 40 ms between keystrokes.
    if (verb == QLatin1String("xtype"))
        return RunXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"),
                           args.join(u' ')},
                          print);
    if (verb == QLatin1String("xkey")) return RunXdotool(QStringList{QStringLiteral("key"), QStringLiteral("--")} + args, print);
    // xdotool takes the name as a regular expression; escaping makes a title like "Find (1)" match
    // literally. The window found is passed on to windowactivate, and --sync waits until it is
    // active.
    if (verb == QLatin1String("xactivate"))
        return RunXdotool({QStringLiteral("search"), QStringLiteral("--name"), QRegularExpression::escape(args.join(u' ')),
                           QStringLiteral("windowactivate"), QStringLiteral("--sync")},
                          print);
    if (verb == QLatin1String("keyboard")) {
        print(QStringLiteral("keyboard: ") + Describe(QApplication::activeWindow()) + QStringLiteral(", caret in ") +
              DescribeField(QApplication::focusWidget()));
        return true;
    }
    // What remains is xshot. args.value(0) gives an empty string when the argument is missing, so
    // the path can be built before the count is checked.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString path = QDir(work).absoluteFilePath(args.value(0));
    // Window 0 stands for the whole screen, and the format is PNG whatever the file's extension.
    if (args.size() != 1 || !screen || !screen->grabWindow(0).save(path, "PNG")) {
        print(QStringLiteral("! cannot write the screen to ") + path);
        return false;
    }
    return true;
}
