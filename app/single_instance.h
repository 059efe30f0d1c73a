// TSingleInstance: one running copy per user, for the window. The rule itself (the private
// folder, the lock, the socket, the later start's hand-over) is TInstanceLock's; this adds the
// first instance's side of the hand-over on Qt's event loop: each message from a later start
// becomes PathsReceived, and is acknowledged once its paths are in.
//
// Whatever connects to the socket (the user's own programs only, the folder being private) is
// held within limits, so that no number of idle or half-sent connections keeps a later start
// out or the window's memory growing: the listener is served by our own accept, which backs off
// for a moment when the process has no descriptor left and never gives the listener up; at most
// MaxConnections are served at once (the rest wait in the kernel's queue, as a later start
// waits for a busy window); a connection that sends nothing for IdleMs, or takes longer than
// MessageMs over one message, is closed; and the messages under way hold at most MaxHeldBytes
// in all (a message waits, unread, for room). A later start sends its message at once and is
// never cut off while it waits for the acknowledgement, however long the window is busy.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/instance_lock.h"

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace app {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    using Role = TInstanceLock::Role;
    using HandResult = TInstanceLock::HandResult;

    struct Limits {
        int MaxConnections = 32;
        int IdleMs = 5000;
        int MessageMs = 30000;
        size_t MaxHeldBytes = size_t{16} << 20;
    };

    // Takes the lock named uniqueName in folder (created 0700 when missing), or in fallback when
    // folder is not the user's private folder. Role Unguarded when neither is, or the lock
    // cannot be made: the program then starts on its own. Notice() says why.
    TSingleInstance(const QString& folder, const QString& uniqueName,
                    const QString& fallback = QString());
    ~TSingleInstance() override;

    Role GetRole() const { return lock_.GetRole(); }
    // What to say once when a folder was passed over; empty otherwise (TInstanceLock::Notice
    // for stderr, WindowNotice for the window).
    std::string Notice() const { return lock_.Notice(); }
    QString WindowNotice() const;

    // First instance: serves the socket taken with the lock; each message from a later start
    // emits PathsReceived. Needs the application object. Limits apply from then on.
    void Listen(const Limits& limits);
    void Listen() { Listen(Limits()); }
    // Second instance: hands paths (absolute, file-system bytes) to the first, waiting as long
    // as it lives and its socket accepts (see TInstanceLock::Hand). On Failed, why says why.
    HandResult Hand(const QList<QByteArray>& paths, QString* why = nullptr,
                    int connectGraceMs = 5000);

    // What the listener holds now: connections served, and bytes kept for messages under way.
    int Connections() const { return static_cast<int>(connections_.size()); }
    size_t HeldBytes() const { return held_; }

    // DefaultInstanceFolder() and DefaultFallbackFolder().
    static QString DefaultFolder();
    static QString DefaultFallback();

signals:
    void PathsReceived(const QList<QByteArray>& paths);

private:
    struct Connection;
    using Clock = std::chrono::steady_clock;

    void AcceptPending();
    void UpdateAccepting();
    void Adopt(int fd);
    void Read(Connection* c);
    bool Deliver(Connection* c);
    void Drop(Connection* c);
    void Release(Connection* c);
    void ResumeWaiting();
    void Sweep();
    Connection* Find(const QLocalSocket* socket) const;

    TInstanceLock lock_;
    Limits limits_;
    int listenFd_ = -1;
    QSocketNotifier* acceptNotifier_ = nullptr;
    QTimer* sweepTimer_ = nullptr;
    bool backingOff_ = false;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Connection*> waiting_;  // for room in the budget, in the order they asked
    size_t held_ = 0;
    Clock::time_point lastSweep_;
};

}  // namespace app
