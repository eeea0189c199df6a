/*
 * Prepares a process environment confined to a given home folder, starts the Qt application in it,
 * and supplies components that write their calls to a journal. The variables are set first and the
 * application is built last, because Qt reads them while it starts. The journal and the preset
 * answers are static, so they outlive single components and carry over between tests until they
 * are cleared.
 */
#include "DeskTestKit.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <stdexcept>

namespace {
// QApplication keeps references to argc and argv for its whole life, so they are globals and not
// locals of the constructor.
int g_argc = 1;
char g_name[] = "desk_tests";
char* g_argv[] = {g_name, nullptr};
}  // namespace

DeskTestApplication::DeskTestApplication(const QString& home, const Maker& make) : home_(home) {
    QDir().mkpath(home + "/.config");
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit().constData(), 1);
    // ZIVO_DESK_PLATFORM=xcb (under a virtual display, xvfb-run) shows the
    // real windows to look at; the tests run offscreen.
    const char* platform = getenv("ZIVO_DESK_PLATFORM");
    // A variable that is set but empty counts as unset, so it too gives the offscreen platform.
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    // Font caches and the like stay inside the temporary home too.
    setenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit().constData(), 1);
    const QString runtime = home + "/.runtime";
    QDir().mkpath(runtime);
    // Qt expects the runtime directory to be accessible to its owner alone (mode 0700) and
    // complains otherwise.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    app_ = make ? make(g_argc, g_argv) : std::make_unique<QApplication>(g_argc, g_argv);
    QCoreApplication::setOrganizationName("Kelmora");
    QCoreApplication::setApplicationName("Zivolt");
}

DeskTestApplication::~DeskTestApplication() { app_.reset(); }

QString DeskTestApplication::MakeTempFolder(const char* prefix) {
    // mkdtemp replaces the six X's in this buffer, so afterwards the pattern holds the real folder
    // name, such as /tmp/zv-a1B2c3 for the prefix "zv".
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return QString::fromLocal8Bit(pattern);
}

QStringList& RecordingComponent::Journal() {
    static QStringList journal;
    return journal;
}

int& RecordingComponent::InitAnswer() {
    static int answer = 0;
    return answer;
}

std::map<int, int>& RecordingComponent::CommandAnswers() {
    static std::map<int, int> answers;
    return answers;
}

void RecordingComponent::ClearAnswers() {
    InitAnswer() = 0;
    CommandAnswers().clear();
}

int RecordingComponent::InitControl(ToolWindow& window) {
    window_ = &window;
    // A window opened without an action is noted with "-" in the action's place, so the object id
    // stays the second argument.
    Note("InitControl", QString("%1 %2").arg(window.refAction() ? window.refAction()->id : "-", window.refObjectID()));
    return InitAnswer();
}

int RecordingComponent::ExternalCommand(int envId, int p1, int p2, const QVariant& p3) {
    Note("ExternalCommand", QString("%1 %2 %3 %4").arg(envId).arg(p1).arg(p2).arg(p3.toString()));
    // Looked up with find, so that asking for an envId without a preset answer gives 0 and adds no
    // entry to the map.
    const auto answer = CommandAnswers().find(envId);
    return answer == CommandAnswers().end() ? 0 : answer->second;
}

void RecordingComponent::Note(const char* member, const QString& arguments) const {
    // Trimming removes the blank that an empty argument list leaves at the end: "X
    // PrepareControl", not "X PrepareControl ".
    Journal() << QString("%1 %2 %3").arg(progId_, member, arguments).trimmed();
}

ScopedRecordingComponent::ScopedRecordingComponent(const QString& progId) : progId_(progId) {
    // The factory holds its own copy of the ProgID and makes a new component on each call.
    ComponentRegistry::Instance().Register(
        progId, [progId] { return std::unique_ptr<QObject>(new RecordingComponent(progId)); });
}

ScopedRecordingComponent::~ScopedRecordingComponent() { ComponentRegistry::Instance().Unregister(progId_); }
