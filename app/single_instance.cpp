#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#include "app/handover_message.h"

namespace app {
namespace {

// Qt's buffer of each connection: what a sender pushes beyond it waits in the kernel.
constexpr qint64 kReadChunk = 64 * 1024;
// How long the listener rests when the process is out of descriptors or memory.
constexpr int kBackOffMs = 200;
// A sender with this much of its acknowledgements unread reads none of them.
constexpr qint64 kMaxUnreadAcks = 4096;

}  // namespace

struct TSingleInstance::Connection {
    QLocalSocket* socket = nullptr;
    handover::TMessageReader reader;
    size_t reserved = 0;      // of the budget, for the message under way once its header is in
    bool waiting = false;     // its message waits, unread, for room in the budget
    bool delivering = false;  // its paths are with the window (which may run the event loop)
    bool dropped = false;     // closed meanwhile: removed once the window is done
    bool inMessage = false;   // a message has begun and not yet ended
    Clock::time_point lastByte;
    Clock::time_point messageStart;
};

TSingleInstance::TSingleInstance(const QString& folder, const QString& uniqueName,
                                 const QString& fallback)
    : lock_(QFile::encodeName(folder).toStdString(), QFile::encodeName(uniqueName).toStdString(),
            QFile::encodeName(fallback).toStdString()) {}

TSingleInstance::~TSingleInstance() {
    delete acceptNotifier_;
    acceptNotifier_ = nullptr;
    if (listenFd_ >= 0) ::close(listenFd_);
    for (const std::unique_ptr<Connection>& c : connections_) {
        c->socket->disconnect(this);
        delete c->socket;
    }
    connections_.clear();
}

QString TSingleInstance::DefaultFolder() {
    return QFile::decodeName(QByteArray::fromStdString(DefaultInstanceFolder()));
}

QString TSingleInstance::DefaultFallback() {
    return QFile::decodeName(QByteArray::fromStdString(DefaultFallbackFolder()));
}

QString TSingleInstance::WindowNotice() const {
    return QString::fromStdString(lock_.WindowNotice());
}

void TSingleInstance::Listen(const Limits& limits) {
    if (GetRole() != Role::First || listenFd_ >= 0) return;
    const int fd = lock_.TakeListener();
    if (fd < 0) return;
    limits_ = limits;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    listenFd_ = fd;
    // Our own accept rather than QLocalServer's, which closes the listener for good when one
    // accept fails (a process out of descriptors): every later start would then fail.
    acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &TSingleInstance::AcceptPending);
    sweepTimer_ = new QTimer(this);
    sweepTimer_->setInterval(std::max(10, std::min(limits_.IdleMs, limits_.MessageMs) / 5));
    connect(sweepTimer_, &QTimer::timeout, this, &TSingleInstance::Sweep);
}

void TSingleInstance::AcceptPending() {
    while (static_cast<int>(connections_.size()) < limits_.MaxConnections) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            Adopt(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // Out of descriptors or memory: the connection waits in the kernel's queue. Look
            // again in a moment, neither spinning on it nor giving the listener up.
            backingOff_ = true;
            QTimer::singleShot(kBackOffMs, this, [this] {
                backingOff_ = false;
                UpdateAccepting();
            });
        }
        break;
    }
    UpdateAccepting();
}

void TSingleInstance::UpdateAccepting() {
    // At the limit the listener is left unread: later connections wait in the kernel's queue,
    // and a later start waits on them as on a busy window.
    if (acceptNotifier_ != nullptr)
        acceptNotifier_->setEnabled(!backingOff_ &&
                                    static_cast<int>(connections_.size()) < limits_.MaxConnections);
}

void TSingleInstance::Adopt(int fd) {
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        return;
    }
    socket->setReadBufferSize(kReadChunk);
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    connection->lastByte = Clock::now();
    connections_.push_back(std::move(connection));
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (Connection* c = Find(socket)) Read(c);
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        if (Connection* c = Find(socket)) Drop(c);
    });
    if (!sweepTimer_->isActive()) {
        lastSweep_ = Clock::now();
        sweepTimer_->start();
    }
}

TSingleInstance::Connection* TSingleInstance::Find(const QLocalSocket* socket) const {
    for (const std::unique_ptr<Connection>& c : connections_)
        if (c->socket == socket && socket != nullptr) return c.get();
    return nullptr;
}

void TSingleInstance::Read(Connection* c) {
    while (!c->waiting && !c->delivering) {
        handover::TMessageReader& reader = c->reader;
        if (reader.HeaderRead() && c->reserved == 0) {
            // The body is read only once the budget has room for all of it: until then it
            // waits in the kernel, and so does its sender.
            const size_t need = handover::kHeaderBytes + reader.BodyLength();
            if (held_ + need > limits_.MaxHeldBytes) {
                c->waiting = true;
                waiting_.push_back(c);
                return;
            }
            held_ += need;
            c->reserved = need;
        }
        const qint64 want = std::min<qint64>(static_cast<qint64>(reader.Wanted()), kReadChunk);
        const QByteArray data = c->socket->read(want);
        if (data.isEmpty()) return;
        const Clock::time_point now = Clock::now();
        c->lastByte = now;
        if (!c->inMessage) {
            c->inMessage = true;
            c->messageStart = now;
        }
        size_t used = 0;
        const auto state =
            reader.Feed(std::string_view(data.constData(), static_cast<size_t>(data.size())), used);
        if (state == handover::TMessageReader::State::Refused) {
            Drop(c);
            return;
        }
        if (state == handover::TMessageReader::State::Complete && !Deliver(c)) return;
    }
}

bool TSingleInstance::Deliver(Connection* c) {
    QList<QByteArray> paths;
    for (const std::string& path : c->reader.TakePaths())
        paths.append(QByteArray::fromStdString(path));
    Release(c);
    c->inMessage = false;
    c->delivering = true;
    // The window may show a message box here, which runs the event loop: this connection is
    // then neither read nor timed out, and is removed only once the window is done.
    emit PathsReceived(paths);
    c->delivering = false;
    if (c->dropped) {
        Drop(c);
        return false;
    }
    // Taken: the later start may end now, or send its next message.
    c->socket->write(&handover::kAck, 1);
    c->socket->flush();
    c->lastByte = Clock::now();
    if (c->socket->bytesToWrite() > kMaxUnreadAcks) {
        Drop(c);
        return false;
    }
    ResumeWaiting();
    return true;
}

void TSingleInstance::Release(Connection* c) {
    held_ -= c->reserved;
    c->reserved = 0;
}

void TSingleInstance::Drop(Connection* c) {
    if (c->delivering) {
        c->dropped = true;
        return;
    }
    Release(c);
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), c), waiting_.end());
    QLocalSocket* socket = c->socket;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    const auto at =
        std::find_if(connections_.begin(), connections_.end(),
                     [c](const std::unique_ptr<Connection>& o) { return o.get() == c; });
    if (at != connections_.end()) connections_.erase(at);
    if (connections_.empty()) sweepTimer_->stop();
    ResumeWaiting();
    UpdateAccepting();
}

void TSingleInstance::ResumeWaiting() {
    // In the order they asked, each that fits now: a small message need not wait behind a big
    // one.
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Connection* c = *it;
        const size_t need = handover::kHeaderBytes + c->reader.BodyLength();
        if (held_ + need > limits_.MaxHeldBytes) {
            ++it;
            continue;
        }
        held_ += need;
        c->reserved = need;
        c->waiting = false;
        // The time it waited for room was not its sender's to use.
        c->lastByte = c->messageStart = Clock::now();
        it = waiting_.erase(it);
        QMetaObject::invokeMethod(
            this,
            [this, socket = QPointer<QLocalSocket>(c->socket)] {
                if (Connection* c = Find(socket.data())) Read(c);
            },
            Qt::QueuedConnection);
    }
}

void TSingleInstance::Sweep() {
    const Clock::time_point now = Clock::now();
    // While the window's loop did not turn (a long task on its thread) nothing was read: that
    // time is no sender's.
    const auto interval = std::chrono::milliseconds(sweepTimer_->interval());
    const auto late = now - lastSweep_ - interval;
    lastSweep_ = now;
    if (late > interval) {
        for (const std::unique_ptr<Connection>& c : connections_) {
            c->lastByte += late;
            c->messageStart += late;
        }
    }
    const auto idle = std::chrono::milliseconds(limits_.IdleMs);
    const auto message = std::chrono::milliseconds(limits_.MessageMs);
    std::vector<Connection*> expired;
    for (const std::unique_ptr<Connection>& c : connections_) {
        if (c->waiting || c->delivering) continue;
        if (now - c->lastByte > idle || (c->inMessage && now - c->messageStart > message))
            expired.push_back(c.get());
    }
    for (Connection* c : expired) Drop(c);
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
