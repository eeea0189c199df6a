#include "methods/Executor.h"
#include "methods/MarginHint.h"

#include "methods/IncludeSearch.h"

#include "components/Protocols.h"
#include "components/Registry.h"
#include "methods/Targets.h"
#include "methods/VerifySettings.h"
#include "workspace/FrontEnd.h"

#include <QFile>

#include <algorithm>

#include <thread>
#include <utility>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// How the log names an object: by its name, not
// by the repository's id, which the user never sees.
std::string NameOf(FrontEnd& frontEnd, const std::string& id) {
    const auto object = frontEnd.Repository() ? frontEnd.Repository()->Object(id) : std::nullopt;
    return object ? "the object " + object->name : "the object " + id;
}


// A run whose workbench is gone (killed, crashed) ends too rather than write
// on into a workspace that the next workbench opens: each source is
// committed in a transaction of its own, so what it leaves is consistent.
void EndWithThisProcess(QProcess& process) {
#ifdef __linux__
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    });
#else
    (void)process;
#endif
}

constexpr const char* kOperation = "Verify";
constexpr const char* kVerify = "verify";
constexpr const char* kPreprocess = "preprocess";
constexpr const char* kRegenerate = "regenerate";
constexpr const char* kResolve = "resolve";

// An object's source path relative to the workspace folder; empty when it
// has none or the path would lead out of the folder.
std::string SourceOf(FrontEnd& frontEnd, const std::string& id) {
    const ModelEntityType* type = frontEnd.Model().Entity(ObjectModel::TypeOfId(id));
    if (!type || type->sourceAttribute.empty() || !frontEnd.Repository()->Object(id)) return {};
    const std::string source = frontEnd.Repository()->Attribute(id, type->sourceAttribute).value_or(std::string());
    return !source.empty() && frontEnd.WorkspacePath(source) ? source : std::string();
}

// The sources of objects for a rules run: an object's own, else that of
// the object that holds it (a program's defining source), each once.
QStringList RulesSources(FrontEnd& frontEnd, const QStringList& objectIds) {
    QStringList sources;
    for (const QString& id : objectIds) {
        std::string source = SourceOf(frontEnd, id.toStdString());
        for (const ObjectRef& holder : frontEnd.Repository()->Referring(id.toStdString())) {
            if (!source.empty()) break;
            source = SourceOf(frontEnd, holder.id);
        }
        if (!source.empty() && !sources.contains(Q(source))) sources << Q(source);
    }
    return sources;
}

}  // namespace

// Objects of a type with a verifier component of its own (a TYPE's PROGID)
// are verified by it here, one call per component for its objects, in
// selection order; the ids left are the host's.
QStringList MethodExecutor::VerifyByComponents(const MethodAction& action, FrontEnd& frontEnd,
                                               const QStringList& objectIds) {
    QStringList hostIds;
    std::vector<std::pair<std::string, QStringList>> groups;
    for (const QString& id : objectIds) {
        const std::string component = action.ComponentOf(ObjectModel::TypeOfId(id.toStdString()));
        if (component.empty() && SourceOf(frontEnd, id.toStdString()).empty()) {
            // Known without a source (an analysis met a reference to it): the
            // host cannot verify it; the log says why, by its name.
            frontEnd.Log().Add(kOperation, 2, id.toStdString(),
                               NameOf(frontEnd, id.toStdString()) + " is not verified: it has no source file", {});
            ++unverifiable_;
            continue;
        }
        if (component.empty()) {
            hostIds << id;
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == component; });
        if (group == groups.end()) group = groups.insert(groups.end(), {component, {}});
        group->second << id;
    }
    for (const auto& [progId, ids] : groups) {
        if (frontEnd.CancelPressed()) break;
        std::unique_ptr<QObject> component = ComponentRegistry::Instance().Create(Q(progId));
        if (Verifier* verifier = ProtocolOf<Verifier>(component.get()))
            verifier->Verify(frontEnd, ids);
        else
            frontEnd.Log().Add(kOperation, 2, {}, "the component " + progId + " cannot verify objects", {});
        frontEnd.Progress().Increase(int(ids.size()));
    }
    return hostIds;
}

MethodExecutor::MethodExecutor(QString hostPath, QObject* parent) : QObject(parent), hostPath_(std::move(hostPath)) {}

MethodExecutor::~MethodExecutor() {
    if (IsRunning()) {
        // Ended, not finished: nothing is logged or signalled into a
        // front end that may be gone already.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished();
    }
}

bool MethodExecutor::IsRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

bool MethodExecutor::Run(const QString& actionId, FrontEnd& frontEnd, const QStringList& objectIds) {
    const MethodsRegistry* methods = frontEnd.Methods();
    const MethodAction* action = methods ? methods->Action(actionId.toStdString()) : nullptr;
    auto refuse = [&](const std::string& why) {
        frontEnd.Log().Add(actionId.toStdString(), 2, {}, why, {});
        return false;
    };
    if (IsRunning()) return refuse("another action is running");
    if (!action) return refuse("the action " + actionId.toStdString() + " is not in the methods registry");
    const bool expand = action->hostCommand == kPreprocess;
    const bool regenerate = action->hostCommand == kRegenerate;
    const bool resolve = action->hostCommand == kResolve;
    const bool verify = action->hostCommand == kVerify;
    if (!verify && !expand && !regenerate && !resolve)
        return refuse("the action " + action->id + " is not run by the analysis host");
    if (!frontEnd.Repository()) return refuse("no workspace is open");
    // Only object ids reach the host's command line, never an option.
    for (const QString& id : objectIds)
        if (ObjectModel::TypeOfId(id.toStdString()).empty() || id.startsWith('-'))
            return refuse("\"" + id.toStdString() + "\" is not an object id");
    // An expansion reads the editor's text beside the object's source and
    // writes its result beside it too.
    std::string source;
    if (expand || regenerate) {
        if (objectIds.size() != 1) return refuse("the action " + action->id + " runs on one object at a time");
        source = SourceOf(frontEnd, objectIds.front().toStdString());
        if (source.empty()) return refuse(NameOf(frontEnd, objectIds.front().toStdString()) + " has no source");
    }
    target_ = regenerate ? targets::PlanTarget(frontEnd, objectIds.front().toStdString(), source) : targets::Target{};
    // The decision resolution runs on the sources that hold the objects.
    const QStringList sources = resolve ? RulesSources(frontEnd, objectIds) : QStringList();
    // The current project's own verification settings, checked before anything runs.
    QStringList projectSettings;
    std::string settingsError;
    if (verify && !ProjectVerifySettings(frontEnd, projectSettings, settingsError)) return refuse(settingsError);
    operation_ = verify ? kOperation : actionId.toStdString();
    frontEnd_ = &frontEnd;
    finished_ = false;
    done_ = errors_ = warnings_ = unverifiable_ = 0;
    firstError_.clear();
    margins_ = ProjectSourceMargins(frontEnd);
    outcomes_ = {};
    exitCode_ = -1;
    cancelled_ = false;
    pending_.clear();
    exitPending_.reset();
    frontEnd.SetCancelPressed(false);
    frontEnd.Progress().Show(int(objectIds.size()));
    ids_ = verify ? VerifyByComponents(*action, frontEnd, objectIds) : objectIds;
    if (ids_.isEmpty() || (resolve && sources.isEmpty())) {
        Finish(0);
        return true;
    }
    // The include members are looked up among the registered sources first.
    // (Which types are includes is told by what "VerifyAll" verifies.)
    const MethodAction* verifyAction = methods->Action("VerifyAll");
    const IncludeSearch includes =
        resolve ? IncludeSearch{} : RegisteredIncludeSearch(frontEnd, verifyAction ? *verifyAction : *action);
    const std::string folder = frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    arguments_ = QStringList{"--project", Q(folder)};
    if (!includes.folders.isEmpty()) arguments_ << "--set" << "IncludeDirectories=" + includes.folders.join(',');
    // A missing member's message counts the registered members' folders and names the user's.
    if (includes.registeredFolders)
        arguments_ << "--set" << "IncludeNaming.RegisteredFolders=" + QString::number(includes.registeredFolders);
    if (!includes.extensions.isEmpty()) arguments_ << "--set" << "IncludeExtensions=" + includes.extensions.join(',');
    arguments_ << projectSettings;
    if (expand)
        arguments_ << "preprocess" << Q(source + kExpansionInput) << Q(source + kExpansionOutput);
    else if (regenerate)
        arguments_ << "regenerate" << "--multi-file" << Q(source) << Q(target_.output);
    else if (resolve)
        arguments_ << "rules" << "resolve" << "--workspace" << Q(folder + "/" + FrontEnd::kRepositoryFile) << sources;
    else
        arguments_ << "verify" << "--jobs" << QString::number(std::min(cores, 4u)) << "--workspace"
                   << Q(folder + "/" + FrontEnd::kRepositoryFile) << "--objects" << ids_;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    EndWithThisProcess(*process_);
    connect(process_.get(), &QProcess::readyReadStandardOutput, this, &MethodExecutor::ConsumeOutput);
    connect(process_.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        exitPending_ = status == QProcess::NormalExit ? code : -1;
        ConsumeOutput();
    });
    process_->start(hostPath_, arguments_);
    if (!process_->waitForStarted()) {
        finished_ = true;
        frontEnd.Progress().Hide();
        return refuse("the analysis host " + hostPath_.toStdString() + " cannot be started");
    }
    return true;
}

void MethodExecutor::ConsumeOutput() {
    if (!process_) return;
    pending_ += process_->readAllStandardOutput();
    if (consuming_) return;  // the running loop takes it
    consuming_ = true;
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        Line(QString::fromUtf8(line));
    }
    consuming_ = false;
    if (exitPending_) Finish(*std::exchange(exitPending_, std::nullopt));
}

namespace {

// The severity word of a message line of the host's report
// ("NUMBER SEVERITY FILE:LINE:COL TEXT"); empty for any other line.
QStringView MessageSeverity(QStringView line) {
    const qsizetype first = line.indexOf(' ');
    if (first <= 0) return {};
    for (QChar c : line.left(first))
        if (!c.isDigit()) return {};
    const qsizetype second = line.indexOf(' ', first + 1);
    return second < 0 ? QStringView() : line.mid(first + 1, second - first - 1);
}

// The location of a message line ("FILE:LINE:COL"); empty for any other line.
QStringView MessageLocation(QStringView line) {
    const qsizetype first = line.indexOf(' '), second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    if (second < 0) return {};
    const qsizetype third = line.indexOf(' ', second + 1);
    return line.mid(second + 1, third < 0 ? -1 : third - second - 1);
}

// "NAME: bad, 3 errors, 1 warning": a source's outcome with its counts.
std::string SourceOutcome(const std::string& name, const QString& status, int errors, int warnings) {
    auto count = [](int n, const char* word) { return ", " + std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
    std::string text = name + ": " + status.toStdString();
    if (errors) text += count(errors, "error");
    if (warnings) text += count(warnings, "warning");
    return text;
}

}  // namespace

// The host prints "--- verify PATH" before each source's report, its
// messages, and "status WORD" in it, in the order of the ids.
void MethodExecutor::Line(const QString& line) {
    if (done_ >= ids_.size()) return;
    const QStringView severity = MessageSeverity(line);
    if (severity == u"error" || severity == u"critical") {
        if (!errors_++) firstError_ = MessageLocation(line).toString();
    } else if (severity == u"warning") {
        ++warnings_;
    }
    if (!line.startsWith(QLatin1String("status "))) return;
    const QString id = ids_[done_++];
    const QString status = line.mid(7);
    const int kind = status == QLatin1String("good") ? 0 : status == QLatin1String("relaxed") ? 1 : 2;
    ++outcomes_[kind];
    std::string name = id.toStdString();
    if (auto object = frontEnd_->Repository()->Object(name)) name = object->name;
    frontEnd_->Log().Add(kOperation, kind, id.toStdString(), SourceOutcome(name, status, errors_, warnings_) + MarginHint(), {});
    errors_ = warnings_ = 0;
    firstError_.clear();
    frontEnd_->Progress().Increase(1);
    emit sourceVerified(id, status);
    emit progressed(done_, int(ids_.size()));
    if (frontEnd_->CancelPressed()) Cancel();
}

std::string MethodExecutor::MarginHint() const {
    const QStringList place = firstError_.split(':');
    if (place.size() < 3) return {};
    const QString file = place.mid(0, place.size() - 2).join(':');
    const int lineNumber = place[place.size() - 2].toInt();
    const auto path = frontEnd_->WorkspacePath(file.toStdString());
    QFile source(path ? Q(*path) : QString());
    if (lineNumber < 1 || !source.open(QIODevice::ReadOnly)) return {};
    // Columns count bytes here: the margins are byte columns of the stored copy.
    QList<QByteArray> lines;
    while (lines.size() < lineNumber && !source.atEnd()) {
        QByteArray line = source.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        lines.append(std::move(line));
    }
    return margin_hint::HintFor(lines, margins_);
}

// One line at the end of a verify: how many sources came out good, relaxed
// or bad, and how many the host could not verify at all.
void MethodExecutor::Summarise(int exitCode) {
    const int failed = int(ids_.size()) - done_ + unverifiable_;
    const int kind = failed || outcomes_[2] ? 2 : outcomes_[1] ? 1 : 0;
    std::string text = "Verified " + std::to_string(done_) + " of " + std::to_string(ids_.size() + unverifiable_) +
                       " sources: " +
                       std::to_string(outcomes_[0]) + " good, " + std::to_string(outcomes_[1]) + " relaxed, " +
                       std::to_string(outcomes_[2]) + " bad, " + std::to_string(failed) + " failed";
    // The host's own account of a failure goes along (its first words).
    std::string detail;
    if (failed || exitCode < 0 || exitCode > 2) {
        detail = process_ ? process_->readAllStandardError().trimmed().toStdString() : std::string();
        text += exitCode < 0 ? " (the analysis host stopped)" : "";
    }
    frontEnd_->Log().Add(kOperation, kind, {}, text, detail);
}

void MethodExecutor::Cancel() {
    if (!IsRunning()) return;
    cancelled_ = true;
    process_->kill();
}

void MethodExecutor::Finish(int exitCode) {
    if (finished_) return;
    finished_ = true;
    exitCode_ = cancelled_ ? -1 : exitCode;
    if (cancelled_) frontEnd_->Log().Add(operation_, -3, {}, "cancelled", {});
    else if (operation_ == kOperation && (!ids_.isEmpty() || unverifiable_ > 0)) Summarise(exitCode);
    else if (exitCode < 0 || exitCode >= 2)
        frontEnd_->Log().Add(operation_, 2, {}, "the analysis host ended with " + std::to_string(exitCode),
                             process_ ? process_->readAllStandardError().toStdString() : std::string());
    frontEnd_->Progress().Hide();
    frontEnd_->Repository()->PollExternalChanges();
    // A regenerated program becomes a target object once its list is written.
    if (!target_.sourceId.empty() && !cancelled_ && exitCode >= 0 && exitCode < 2)
        targets::RegisterTarget(*frontEnd_, target_);
    emit finished(exitCode_);
    emit repositoryChanged();
}

int MethodExecutor::Wait() {
    while (IsRunning()) {
        process_->waitForReadyRead(100);
        ConsumeOutput();
        if (process_->state() == QProcess::NotRunning) break;
    }
    if (process_ && !finished_) {
        process_->waitForFinished();
        ConsumeOutput();
        Finish(process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1);
    }
    return exitCode_;
}
