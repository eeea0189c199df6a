// zvdesk-drive --work DIR [--samples DIR] [--resume] SCENARIO [--screenshot FILE.png]
// Runs a scenario of user actions against the real workbench on the
// offscreen platform, with DIR as the home and configuration folder, and
// prints what a user would see. Exit 0 when the scenario ran. A `kill` line
// ends the process by SIGKILL; --resume goes on after the line it left in
// DIR/killed-at.
#include "DeskTestKit.h"
#include "Driver.h"
#include "Script.h"
#include "frontend/desk/startup/DeskApplication.h"
#include "workspace/WorkspaceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// Drops the lines up to the one a killed driver left in the work folder.
bool SkipToResumePoint(const QString& work, std::vector<ScriptLine>& lines) {
    const QString path = QDir(work).filePath(Driver::kResumeFile);
    if (!QFileInfo::exists(path)) return false;
    QString error;
    bool ok = false;
    const int killedAt = ReadWorkspaceFile(work, path, 64, &error).trimmed().toInt(&ok);
    QFile::remove(path);
    if (!ok) return false;
    lines.erase(lines.begin(), std::find_if(lines.begin(), lines.end(),
                                            [killedAt](const ScriptLine& line) { return line.number > killedAt; }));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QString work, samples, scenario, screenshot;
    bool resume = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--work" && i + 1 < argc) work = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--samples" && i + 1 < argc) samples = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--screenshot" && i + 1 < argc) screenshot = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--resume") resume = true;
        else if (scenario.isEmpty() && !arg.startsWith("--")) scenario = arg;
        else {
            std::fprintf(stderr, "usage: zvdesk-drive --work DIR [--samples DIR] [--resume] SCENARIO [--screenshot FILE.png]\n");
            return 2;
        }
    }
    if (work.isEmpty() || scenario.isEmpty()) {
        std::fprintf(stderr, "usage: zvdesk-drive --work DIR [--samples DIR] [--resume] SCENARIO [--screenshot FILE.png]\n");
        return 2;
    }
    work = QDir(work).absolutePath();
    if (!QDir().mkpath(work)) {
        std::fprintf(stderr, "zvdesk-drive: cannot make %s\n", qPrintable(work));
        return 2;
    }
    if (!screenshot.isEmpty()) screenshot = QDir::current().absoluteFilePath(screenshot);
    DeskTestApplication application(work + "/home", [](int& argc, char** args) -> std::unique_ptr<QApplication> {
        return std::make_unique<DeskApplication>(argc, args);
    });
    std::vector<ScriptLine> lines;
    QString error;
    if (!ReadScript(scenario, work, samples.isEmpty() ? work : QDir(samples).absolutePath(), lines, error)) {
        std::fprintf(stderr, "zvdesk-drive: %s\n", qPrintable(error));
        return 2;
    }
    if (resume && !SkipToResumePoint(work, lines)) {
        std::fprintf(stderr, "zvdesk-drive: no %s in %s to resume from\n", Driver::kResumeFile, qPrintable(work));
        return 2;
    }
    QTextStream out(stdout);
    Driver driver(work, QDir(samples).absolutePath(), screenshot, out);
    return driver.Run(lines) ? 0 : 1;
}
