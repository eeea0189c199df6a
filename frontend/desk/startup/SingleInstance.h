#pragma once
// One workbench per user. The first process holds a lock file and listens on
// a local socket whose name carries the user's id, both in the user's own
// runtime folder; a later start hands its command line over to it and ends,
// and the running one comes forward. Connections from another user are
// refused. The profile setting "MultiSession" = "Yes" (section "Debug")
// lets every start run on its own.
#include "frontend/desk/Export.h"

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

class ZIVODESK_API SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` is the base of the socket's and the lock file's names.
    explicit SingleInstance(const QString& name = QStringLiteral("zivodesk"));
    ~SingleInstance() override;

    enum class Claim { Run, HandedOver };
    // Run: this process is the one instance (it now listens). HandedOver:
    // another instance took `arguments`; this process is to end. When the
    // holder of the lock cannot be reached, this process runs (and says so
    // on standard error) rather than not starting at all.
    Claim ClaimOrHandOver(const QStringList& arguments);

    QString SocketPath() const { return socketPath_; }

signals:
    // Another start handed over its command line (its arguments after the
    // program's name).
    void Activated(const QStringList& arguments);

private:
    bool Listen();
    bool HandOver(const QStringList& arguments);
    void Accept();
    void Read(QLocalSocket* socket);

    QString socketPath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// "MultiSession" of the profile section "Debug" is exactly "Yes".
ZIVODESK_API bool MultiSessionAllowed();
