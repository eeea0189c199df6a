#include "guikit/DesktopOpener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr qint64 kLauncherVerdictMs = 15000;

// The desktop's launcher (xdg-open) run as a program of its own, argv and
// no shell: its start alone says nothing, since it looks for the program
// after it started, so its exit status is watched too. Without it, Qt's own
// way, which reports only the start.
class SystemOpener final : public DesktopOpener {
public:
    bool Open(const QString& path, const QString& fragment, const FailedLater& failedLater) override {
        QUrl url = QUrl::fromLocalFile(path);
        if (!fragment.isEmpty()) url.setFragment(fragment);
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (launcher.isEmpty()) return QDesktopServices::openUrl(url);
        auto* process = new QProcess;
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Some launchers wait for the program they start: an end long after
        // the start is the program's (the user closed the browser), no failure.
        QElapsedTimer started;
        started.start();
        QObject::connect(process, &QProcess::finished, process,
                         [process, failedLater, started](int exitCode, QProcess::ExitStatus status) {
                             const bool failed = status != QProcess::NormalExit || exitCode != 0;
                             if (failed && failedLater && started.elapsed() < kLauncherVerdictMs) failedLater();
                             process->deleteLater();
                         });
        process->start(launcher, {url.toString(QUrl::FullyEncoded)});
        if (process->waitForStarted()) return true;
        delete process;
        return false;
    }
};

DesktopOpener* g_opener = nullptr;

}  // namespace

DesktopOpener& DesktopOpener::Current() {
    static SystemOpener system;
    return g_opener ? *g_opener : system;
}

void DesktopOpener::SetCurrent(DesktopOpener* opener) { g_opener = opener; }

DesktopOpenResult OpenOnDesktop(const QString& path, const QString& fragment, const DesktopOpener::FailedLater& failedLater) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return DesktopOpenResult::Missing;
    return DesktopOpener::Current().Open(path, fragment, failedLater) ? DesktopOpenResult::Opened
                                                                      : DesktopOpenResult::NoProgram;
}
