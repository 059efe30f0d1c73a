#include "app/single_instance.h"

#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <memory>

#include "app/handover_message.h"

namespace app {

TSingleInstance::TSingleInstance(const QString& folder, const QString& uniqueName)
    : lock_(QFile::encodeName(folder).toStdString(), QFile::encodeName(uniqueName).toStdString()) {}

TSingleInstance::~TSingleInstance() {
    if (server_ != nullptr) server_->close();
}

QString TSingleInstance::DefaultFolder() {
    return QFile::decodeName(QByteArray::fromStdString(DefaultInstanceFolder()));
}

void TSingleInstance::Listen() {
    if (GetRole() != Role::First || server_ != nullptr) return;
    const int fd = lock_.TakeListener();
    if (fd < 0) return;
    server_ = new QLocalServer(this);
    if (!server_->listen(static_cast<qintptr>(fd))) {
        ::close(fd);
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Qt's own buffer stays small too: what a sender pushes waits in the kernel.
            socket->setReadBufferSize(64 * 1024);
            auto reader = std::make_shared<handover::TMessageReader>();
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, guarded = QPointer(socket), reader] {
                        QLocalSocket* socket = guarded.data();
                        if (socket == nullptr) return;
                        // The reader holds no more than what arrived, and refuses a message whose
                        // length prefix is over the limit before keeping any of it.
                        const QByteArray data = socket->readAll();
                        std::string_view rest(data.constData(), static_cast<size_t>(data.size()));
                        while (!rest.empty()) {
                            size_t used = 0;
                            const auto state = reader->Feed(rest, used);
                            rest.remove_prefix(used);
                            if (state == handover::TMessageReader::State::Refused) {
                                socket->abort();
                                return;
                            }
                            if (state != handover::TMessageReader::State::Complete) continue;
                            QList<QByteArray> paths;
                            for (const std::string& path : reader->TakePaths())
                                paths.append(QByteArray::fromStdString(path));
                            emit PathsReceived(paths);
                            // A message box shown meanwhile runs the event loop, which may have
                            // deleted a socket that closed.
                            if (guarded.isNull()) return;
                            // Taken: the later start may end now.
                            socket->write(&handover::kAck, 1);
                            socket->flush();
                        }
                    });
        }
    });
}

TSingleInstance::HandResult TSingleInstance::Hand(const QList<QByteArray>& paths, QString* why,
                                                  int connectGraceMs) {
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<size_t>(paths.size()));
    for (const QByteArray& path : paths) bytes.push_back(path.toStdString());
    std::string reason;
    const HandResult result = lock_.Hand(bytes, reason, connectGraceMs);
    if (why != nullptr) *why = QString::fromLocal8Bit(reason);
    return result;
}

}  // namespace app
