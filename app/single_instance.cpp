#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace app {

TSingleInstance::TSingleInstance(const QString& folder, const QString& uniqueName) {
    if (folder.isEmpty()) return;
    const QByteArray dir = QFile::encodeName(folder);
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return;
    socketPath_ = folder + QLatin1Char('/') + uniqueName + QStringLiteral(".sock");
    const QByteArray lockPath = QFile::encodeName(folder + QLatin1Char('/') + uniqueName + QStringLiteral(".lock"));
    lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        role_ = Role::First;
    } else if (errno == EWOULDBLOCK) {
        role_ = Role::Second;
    } else {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

TSingleInstance::~TSingleInstance() {
    if (server_ != nullptr) server_->close();
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString TSingleInstance::DefaultFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return QString();
    return QFile::decodeName(runtime) + QStringLiteral("/velk");
}

void TSingleInstance::Listen() {
    if (role_ != Role::First) return;
    // We hold the lock, so a socket file left here belongs to a process that has ended.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // One message: a list of byte strings in a QDataStream, sent whole before the sender
                // closes; wait for all of it.
                QDataStream in(socket);
                in.startTransaction();
                QList<QByteArray> paths;
                in >> paths;
                if (!in.commitTransaction()) return;
                emit PathsReceived(paths);
                socket->disconnectFromServer();
            });
        }
    });
}

bool TSingleInstance::Hand(const QList<QByteArray>& paths, int timeoutMs) {
    if (role_ != Role::Second) return false;
    // One deadline for the whole exchange: a busy first instance never holds this start long.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << paths;
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(static_cast<int>(deadline.remainingTime()));
    return true;
}

}  // namespace app
