// Registering and including many sources in the real window (offscreen),
// with the browser hold of long runs and without it (not a test):
//   bin/zvregbench [FILES]
// Prints the time of the registration run and of the inclusion into the
// project, each with its browser refreshes, and the peak memory.
#include "baselib/DataPath.h"
#include "frontend/desk/MainWindow.h"
#include "frontend/desk/startup/Desk.h"
#include "frontend/desk/startup/Registration.h"
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "services/content/Registrator.h"
#include "workspace/FrontEnd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

void WriteSources(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QString("%1/P%2.pli").arg(folder).arg(i, 5, 10, QChar('0')));
        if (file.open(QIODevice::WriteOnly))
            file.write(QString(" P%1: PROC OPTIONS(MAIN);\n   DCL A FIXED BIN(31);\n   A = %1;\n END;\n").arg(i).toUtf8());
    }
}

// The process's CPU time: on a shared machine it says more than the wall time.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Times {
    double wallMs = 0, cpuMs = 0;
};

// One run in a fresh workspace: the times of registering and including.
bool Run(const QString& root, const QString& sources, bool hold, Times& registering, Times& including) {
    const std::string data = DataDirectory();
    FrontEnd frontEnd(data);
    MethodsRegistry methods;
    std::string error;
    StringTable strings;
    if (!frontEnd.Start(error) || !methods.Load(data + "/methods.xml", error) ||
        !strings.Load(data + "/strings/startup.txt", error) ||
        !frontEnd.CreateWorkspace(root.toStdString(), hold ? "Held" : "Free", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    frontEnd.SetMethods(&methods);
    MethodExecutor executor(QString{});
    {
        MainWindow window(frontEnd, methods, executor);
        window.show();
        window.WorkspaceOpened();
        if (!hold) frontEnd.SetBrowserHold({});  // the window follows every change
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        double cpu = CpuMs();
        RegistrationRun run(frontEnd, strings);
        run.pump = ProgressPump();
        const QStringList ids = run.Register(CollectFiles({sources}), {});
        frontEnd.Progress().Hide();
        QCoreApplication::processEvents();
        registering = {double(clock.nsecsElapsed()) / 1e6, CpuMs() - cpu};

        std::vector<std::string> objectIds;
        for (const QString& id : ids) objectIds.push_back(id.toStdString());
        clock.restart();
        cpu = CpuMs();
        Registrator(frontEnd).IncludeIntoProject(frontEnd.CurrentProjectId(), objectIds, false, {});
        QCoreApplication::processEvents();
        including = {double(clock.nsecsElapsed()) / 1e6, CpuMs() - cpu};
        if (ids.size() != QDir(sources).entryList(QDir::Files).size())
            std::fprintf(stderr, "only %lld of the files registered\n", static_cast<long long>(ids.size()));
        window.WorkspaceClosing();
    }
    frontEnd.CloseWorkspace();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir root;
    const QString sources = root.filePath("in/src");
    WriteSources(sources, files);
    std::printf("files %d (wall / CPU ms)\n", files);
    for (const bool hold : {false, true}) {
        Times registering, including;
        if (!Run(root.path(), sources, hold, registering, including)) return 1;
        std::printf("%-12s register %9.1f / %9.1f   include %8.1f / %8.1f   peak %ld KiB\n",
                    hold ? "with hold" : "without hold", registering.wallMs, registering.cpuMs, including.wallMs,
                    including.cpuMs, PeakKilobytes());
        std::fflush(stdout);
    }
    return 0;
}
