#pragma once
// The Java build run: ant's launcher started on the configured Java runtime
// with our parse task (zvjavaparse.jar) on its library path, as an argv
// without a shell. Where ant lives is a per-user setting ("Java"/"AntHome",
// Debian's /usr/share/ant when unset).
#include "services/javaintake/Export.h"

#include <QString>
#include <QStringList>

class FrontEnd;

struct JavaRunCommand {
    QString program;
    QStringList arguments;
    QString workingFolder;  // the run's data folder
    QString logFile;        // ant's output, for the user to read
};

// The java program of a runtime folder; empty when the folder is empty or
// holds no runnable bin/java.
JAVAINTAKE_API QString JavaProgram(const QString& jreFolder);

// The parse task's jar: the setting "Java"/"TaskJar", else beside this library.
JAVAINTAKE_API QString ParseTaskJar();
JAVAINTAKE_API QString AntHome();

JAVAINTAKE_API JavaRunCommand MakeJavaRunCommand(const QString& javaProgram, const QString& antHome,
                                                 const QString& taskJar, const QString& workspaceFolder);

enum class JavaRunOutcome { NotStarted, Ended, Cancelled };

// Starts the run and waits for its end, letting the workbench's events run
// every half second; the user's cancel ends the run.
JAVAINTAKE_API JavaRunOutcome RunJava(const JavaRunCommand& command, FrontEnd& frontEnd);
