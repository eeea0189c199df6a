/*
 * Finds the java program, the ant home and the parse task's jar, puts them into one command, and
 * runs that command as a child process. MakeJavaRunCommand only computes paths and arguments, so
 * the folders and files it names must exist by the time RunJava starts the process. RunJava
 * creates the working folder itself, but the log's folder has to be made by the caller.
 */
#include "services/javaintake/JavaRun.h"

#include "services/javaintake/BuildFile.h"
#include "workspace/FrontEnd.h"
#include "workspace/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <dlfcn.h>

namespace {
constexpr int kPauseMs = 500;
constexpr const char* kTaskJarName = "zvjavaparse.jar";
// The class-path reset in Verify.cpp deletes this folder under its own constant of the same value,
// so the two must change together.
constexpr const char* kDataFolder = "workspace";
constexpr const char* kLogFile = "Temp/VerifyJava.log";

QString LibraryFolder() {
    Dl_info info{};
    // Looking up the address of a function defined here yields the library that holds this code,
    // not the program that loaded it.
    if (!dladdr(reinterpret_cast<void*>(&ParseTaskJar), &info) || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}
}  // namespace

QString JavaProgram(const QString& jreFolder) {
    if (jreFolder.trimmed().isEmpty()) return {};
    const QFileInfo java(QDir(jreFolder).filePath(QStringLiteral("bin/java")));
    return java.isFile() && java.isExecutable() ? java.absoluteFilePath() : QString();
}

QString ParseTaskJar() {
    const QString configured = UserSettings::Value(QStringLiteral("Java"), QStringLiteral("TaskJar"));
    if (!configured.isEmpty()) return configured;
    return QDir(LibraryFolder()).filePath(QLatin1String(kTaskJarName));
}

QString AntHome() {
    return UserSettings::Value(QStringLiteral("Java"), QStringLiteral("AntHome"), QStringLiteral("/usr/share/ant"));
}

JavaRunCommand MakeJavaRunCommand(const QString& javaProgram, const QString& antHome, const QString& taskJar,
                                  const QString& workspaceFolder) {
    const QDir ws(workspaceFolder);
    JavaRunCommand command;
    command.program = javaProgram;
    // Order matters: what stands before the Launcher class goes to the Java runtime, what follows
    // it goes to ant.
    command.arguments = {QStringLiteral("-Xms64m"),
                         QStringLiteral("-Xmx512m"),
                         QStringLiteral("-cp"),
                         QDir(antHome).filePath(QStringLiteral("lib/ant-launcher.jar")),
                         QStringLiteral("-Dant.home=") + antHome,
                         QStringLiteral("org.apache.tools.ant.launch.Launcher"),
                         QStringLiteral("-noinput"),
                         QStringLiteral("-nouserlib"),     // only our task and ant's own libraries:
                         QStringLiteral("-noclasspath"),   // nothing of ~/.ant or CLASSPATH joins the run
                         QStringLiteral("-lib"),
                         taskJar,
                         QStringLiteral("-buildfile"),
                         ws.filePath(QLatin1String(kBuildFileName))};
    command.workingFolder = ws.filePath(QLatin1String(kDataFolder));
    command.logFile = ws.filePath(QLatin1String(kLogFile));
    return command;
}

JavaRunOutcome RunJava(const JavaRunCommand& command, FrontEnd& frontEnd) {
    QDir().mkpath(command.workingFolder);
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(command.workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(command.logFile, QIODevice::Truncate);
    // With an empty standard input, a child that tries to read gets end of file instead of waiting
    // forever.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) return JavaRunOutcome::NotStarted;
    while (!process.waitForFinished(kPauseMs)) {
        // waitForFinished returns false on a timeout but also when the process has already ended,
        // for example during processEvents; without this check the second case would loop forever.
        if (process.state() == QProcess::NotRunning) break;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (frontEnd.CancelPressed()) {
            process.kill();
            // Waits for the killed process to be gone, so that the QProcess is not destroyed while
            // its child still runs.
            process.waitForFinished();
            return JavaRunOutcome::Cancelled;
        }
    }
    // The exit code is not looked at; the caller judges the run by the result files it left.
    return JavaRunOutcome::Ended;
}
