// TSingleInstance: one running copy per user. The first process holds an flock on a file in
// $XDG_RUNTIME_DIR/velk/ (the kernel drops it when that process ends, however it ends) and
// listens on a local socket beside it. A second process hands its command-line paths to the
// first, which adds them and comes to the front, and then ends without a message.
#pragma once

#include <QObject>
#include <QString>
#include <QByteArray>
#include <QList>
#include <memory>

class QLocalServer;

namespace app {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { First, Second, Unguarded };

    // Takes the lock named uniqueName in folder (created 0700 when missing). Role Unguarded when
    // there is no folder or the lock cannot be made: the program then starts normally.
    TSingleInstance(const QString& folder, const QString& uniqueName);
    ~TSingleInstance() override;

    Role GetRole() const { return role_; }

    // First instance: starts listening; each message from a later start emits PathsReceived.
    // Needs the application object.
    void Listen();
    // Second instance: hands paths (absolute, file-system bytes) to the first; waits at most timeoutMs in all. False when no
    // first instance answered.
    bool Hand(const QList<QByteArray>& paths, int timeoutMs = 1500);

    // $XDG_RUNTIME_DIR/velk, or empty.
    static QString DefaultFolder();

signals:
    void PathsReceived(const QList<QByteArray>& paths);

private:
    QString socketPath_;
    int lockFd_ = -1;
    Role role_ = Role::Unguarded;
    QLocalServer* server_ = nullptr;
};

}  // namespace app
