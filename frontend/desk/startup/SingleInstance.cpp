#include "frontend/desk/startup/SingleInstance.h"

#include "workspace/Settings.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The running instance answers once its event loop runs, which a slow
// start (a large workspace, a checking build) may delay for some seconds.
constexpr int kHandOverMs = 20000;
constexpr char kAcknowledged = 'A';
// A command line is a few paths; anything larger is not one of ours.
constexpr qint64 kLargestMessage = 1 << 20;

// The runtime folder is the user's own (mode 0700); the user id in the
// names keeps users apart where it is shared.
QString RuntimePath(const QString& name, const char* suffix) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QStringLiteral("%1/%2-%3%4").arg(folder, name).arg(getuid()).arg(QLatin1String(suffix));
}

bool PeerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return peer.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(const QString& name)
    : socketPath_(RuntimePath(name, ".socket")), lock_(RuntimePath(name, ".lock")) {
    lock_.setStaleLockTime(0);  // a lock whose process is gone is stale; a live one never is
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::ClaimOrHandOver(const QStringList& arguments) {
    const QDeadlineTimer deadline(kHandOverMs);
    // The holder of the lock may still be starting: try until it listens,
    // or until its lock is found stale and becomes ours.
    while (true) {
        if (lock_.tryLock(0)) {
            if (!Listen()) qWarning("zivodesk: cannot listen on %s", qPrintable(socketPath_));
            return Claim::Run;
        }
        if (HandOver(arguments)) return Claim::HandedOver;
        if (deadline.hasExpired()) break;
        QThread::msleep(100);
    }
    qWarning("zivodesk: the running instance does not answer; starting another");
    return Claim::Run;
}

bool SingleInstance::Listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath_);  // left by a process that ended without cleaning up
    if (!server_->listen(socketPath_)) return false;
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return true;
}

bool SingleInstance::HandOver(const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(500)) return false;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(kHandOverMs)) return false;
    // The running instance acknowledges once it has taken the command line.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(kHandOverMs)) return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kAcknowledged;
}

void SingleInstance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(*socket)) {
            qWarning("zivodesk: refused a connection from another user");
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        if (socket->bytesAvailable() > 0) Read(socket);
    }
}

void SingleInstance::Read(QLocalSocket* socket) {
    if (socket->bytesAvailable() > kLargestMessage) {
        socket->abort();
        return;
    }
    QDataStream stream(socket);
    stream.startTransaction();
    QStringList arguments;
    stream >> arguments;
    if (!stream.commitTransaction()) return;  // the rest is still on its way
    socket->putChar(kAcknowledged);
    socket->flush();
    socket->disconnectFromServer();
    emit Activated(arguments);
}

bool MultiSessionAllowed() { return UserSettings::Value("Debug", "MultiSession", "No") == "Yes"; }
