// TSingleInstance: one running copy per user, for the window. The rule itself (the private
// folder, the lock, the socket, the later start's hand-over) is TInstanceLock's; this adds the
// first instance's side of the hand-over on Qt's event loop: each message from a later start
// becomes PathsReceived, and is acknowledged once its paths are in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "app/instance_lock.h"

class QLocalServer;

namespace app {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    using Role = TInstanceLock::Role;
    using HandResult = TInstanceLock::HandResult;

    // Takes the lock named uniqueName in folder (created 0700 when missing). Role Unguarded when
    // the folder is empty or not the user's private folder, or the lock cannot be made: the
    // program then starts on its own.
    TSingleInstance(const QString& folder, const QString& uniqueName);
    ~TSingleInstance() override;

    Role GetRole() const { return lock_.GetRole(); }

    // First instance: serves the socket taken with the lock; each message from a later start
    // emits PathsReceived. Needs the application object.
    void Listen();
    // Second instance: hands paths (absolute, file-system bytes) to the first, waiting as long
    // as it lives and its socket accepts (see TInstanceLock::Hand). On Failed, why says why.
    HandResult Hand(const QList<QByteArray>& paths, QString* why = nullptr,
                    int connectGraceMs = 5000);

    // The folder of DefaultInstanceFolder().
    static QString DefaultFolder();

signals:
    void PathsReceived(const QList<QByteArray>& paths);

private:
    TInstanceLock lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace app
