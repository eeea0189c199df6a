#pragma once
// The method executor: runs an action of the methods registry on a list of
// object ids. "VerifyAll" runs the analysis host (`zvanalyze verify
// --objects ID... --workspace DB`) as a child process with an argv, no
// shell; it steps the progress from the host's output, logs one line per
// source, can be cancelled (the host writes one transaction per source, so
// the repository stays consistent), and signals the repository's change at
// the end. A method with HOST "preprocess" ("Expand.Pli.Editor") runs
// `zvanalyze preprocess SOURCE.in SOURCE.out` on one object: the editor
// writes its text to the ".in" file beside the source and reads the
// expansion from the ".out" file. A method with HOST "regenerate" runs
// `zvanalyze regenerate --multi-file SOURCE OUT` on one verified program and
// registers what it wrote as a target object (Targets.h). A method with HOST
// "resolve" ("ResolveDecision") runs `zvanalyze rules resolve` on the sources
// that hold the given objects (a program's defining source).
#include "methods/Export.h"
#include "methods/Methods.h"
#include "methods/Targets.h"
#include "workspace/SourceMargins.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class FrontEnd;

class METHODS_API MethodExecutor : public QObject {
    Q_OBJECT
public:
    // The files beside an object's source an expansion reads and writes.
    static constexpr const char* kExpansionInput = ".in";
    static constexpr const char* kExpansionOutput = ".out";

    // `hostPath`: the analysis host to run.
    explicit MethodExecutor(QString hostPath, QObject* parent = nullptr);
    ~MethodExecutor() override;

    // Starts the action; false (with a log entry) when it is unknown, the
    // workspace is closed or the host cannot start. An empty list finishes
    // at once.
    bool Run(const QString& actionId, FrontEnd& frontEnd, const QStringList& objectIds);
    // Waits for the running action without an event loop (scripts, tests);
    // the host's exit code, or -1 when it did not end normally.
    int Wait();
    void Cancel();
    bool IsRunning() const;
    // The arguments the last run gave the host.
    const QStringList& LastArguments() const { return arguments_; }

signals:
    void progressed(int done, int total);
    void sourceVerified(const QString& objectId, const QString& status);
    void finished(int exitCode);
    void repositoryChanged();

private:
    QStringList VerifyByComponents(const MethodAction& action, FrontEnd& frontEnd, const QStringList& objectIds);
    void ConsumeOutput();
    void Line(const QString& line);
    void Finish(int exitCode);
    void Summarise(int exitCode);
    // A hint for a bad source with text outside the margins before its
    // first error: the margins most likely do not fit its columns.
    std::string MarginHint() const;

    QString hostPath_;
    std::unique_ptr<QProcess> process_;
    FrontEnd* frontEnd_ = nullptr;
    QStringList ids_, arguments_;
    std::string operation_;  // the activity log's source of its entries
    targets::Target target_;  // what a regeneration writes
    QByteArray pending_;
    // The progress pump lets the process's signals in while a line is being
    // handled: output then waits in `pending_` for the loop that is running,
    // and the end of the process for its last line.
    bool consuming_ = false;
    std::optional<int> exitPending_;
    int done_ = 0, exitCode_ = -1;
    int errors_ = 0, warnings_ = 0;  // of the source being reported
    int unverifiable_ = 0;           // objects without a source, not handed to the host
    QString firstError_;  // "FILE:LINE:COLUMN" of the reported source's first error
    SourceMargins margins_;  // the columns the host reads (the project's, else its defaults)
    std::array<int, 3> outcomes_{};  // sources good, relaxed, bad so far
    bool cancelled_ = false, finished_ = true;
};
