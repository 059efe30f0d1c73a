// The running window's side of the hand-over under load, on Qt's event loop: what connects to
// its socket (the user's own programs, misbehaving) never keeps a later start out, never closes
// the listener, and never holds more than the limits; a later start is never cut off while the
// window is busy.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QtTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/handover_message.h"
#include "app/single_instance.h"

#include "sanitizer_build.h"

namespace {

using app::TSingleInstance;
using HandResult = TSingleInstance::HandResult;

// A connection to the window's socket in folder, as any program of the user's could make it;
// -1 when it fails. Non-blocking.
int ConnectRaw(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder) + "/Dyggr9147.handover";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the window has closed this end: end of file or a reset, and nothing else to read.
bool ClosedByPeer(int fd) {
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && (errno == ECONNRESET || errno == EPIPE));
}

bool Ready(std::future<HandResult>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

class HandoverTest : public QObject {
    Q_OBJECT

private slots:
    // A hundred connections that send nothing: the window serves at most its limit at a time,
    // closes each after its idle time, and the later start queued behind them all gets through.
    void idleConnectionsNeverKeepALaterStartOut() {
        QTemporaryDir runtime;
        const QString folder = runtime.path() + "/velk";
        std::vector<int> idle;
        auto closeIdle = qScopeGuard([&idle] {
            for (const int fd : idle) close(fd);
        });
        std::unique_ptr<TSingleInstance> second;
        std::future<HandResult> handing;
        TSingleInstance first(folder, "Dyggr9147");
        TSingleInstance::Limits limits;
        limits.MaxConnections = 8;
        limits.IdleMs = 300;
        first.Listen(limits);
        QList<QByteArray> got;
        connect(&first, &TSingleInstance::PathsReceived, this,
                [&got](const QList<QByteArray>& paths) { got += paths; });
        for (int i = 0; i < 100; ++i) {
            idle.push_back(ConnectRaw(folder));
            QVERIFY(idle.back() >= 0);
        }
        second = std::make_unique<TSingleInstance>(folder, "Dyggr9147");
        QCOMPARE(second->GetRole(), TSingleInstance::Role::Second);
        handing = std::async(std::launch::async, [&] { return second->Hand({"/a.log"}); });
        int most = 0;
        QTRY_VERIFY_WITH_TIMEOUT((most = std::max(most, first.Connections()), Ready(handing)),
                                 60000);
        QCOMPARE(handing.get(), HandResult::Delivered);
        QCOMPARE(got, QList<QByteArray>{"/a.log"});
        QVERIFY2(most <= 8, qPrintable(QString::number(most)));
        // Every idle one was served in its turn and closed.
        QTRY_COMPARE(first.Connections(), 0);
        QCOMPARE(std::count_if(idle.begin(), idle.end(), ClosedByPeer), 100L);
    }

    // Twenty messages announced at the largest size and sent but for their last byte: the
    // window holds at most its budget for them (a message waits, unread, for room), a later
    // start's message still gets through at once, and the half-sent ones are cut off.
    void halfSentMessagesHoldNoMoreThanTheBudget() {
        QTemporaryDir runtime;
        const QString folder = runtime.path() + "/velk";
        const std::string body(app::handover::kMaxBodyBytes, 'x');
        std::string header = "VLK1";
        for (const int shift : {24, 16, 8, 0})
            header += static_cast<char>((app::handover::kMaxBodyBytes >> shift) & 0xFF);
        const std::string almost = header + body.substr(0, body.size() - 1);

        std::vector<int> senders;
        std::atomic<bool> stop{false};
        std::thread pushing;
        auto cleanUp = qScopeGuard([&] {
            stop = true;
            if (pushing.joinable()) pushing.join();
            for (const int fd : senders) close(fd);
        });
        std::unique_ptr<TSingleInstance> second;
        std::future<HandResult> handing;
        TSingleInstance first(folder, "Dyggr9147");
        TSingleInstance::Limits limits;
        limits.IdleMs = 300;
        first.Listen(limits);
        QList<QByteArray> got;
        connect(&first, &TSingleInstance::PathsReceived, this,
                [&got](const QList<QByteArray>& paths) { got += paths; });
        [[maybe_unused]] const size_t before = ResidentBytes();
        for (int i = 0; i < 20; ++i) {
            senders.push_back(ConnectRaw(folder));
            QVERIFY(senders.back() >= 0);
        }
        // Each sender pushes what the window takes, round by round, until all is sent.
        pushing = std::thread([&] {
            std::vector<size_t> sent(senders.size(), 0);
            while (!stop) {
                bool more = false;
                for (size_t i = 0; i < senders.size(); ++i) {
                    if (sent[i] == almost.size()) continue;
                    const ssize_t n = send(senders[i], almost.data() + sent[i],
                                           almost.size() - sent[i], MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n > 0) sent[i] += static_cast<size_t>(n);
                    if (n < 0 && errno != EAGAIN) sent[i] = almost.size();  // cut off
                    more = more || sent[i] < almost.size();
                }
                if (!more) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        size_t mostHeld = 0, mostResident = 0;
        const auto sample = [&] {
            mostHeld = std::max(mostHeld, first.HeldBytes());
            mostResident = std::max(mostResident, ResidentBytes());
        };
        QTest::qWait(500);  // the first messages fill the budget
        sample();
        second = std::make_unique<TSingleInstance>(folder, "Dyggr9147");
        handing = std::async(std::launch::async, [&] { return second->Hand({"/a.log"}); });
        QTRY_VERIFY_WITH_TIMEOUT((sample(), Ready(handing)), 10000);
        QCOMPARE(handing.get(), HandResult::Delivered);
        QCOMPARE(got, QList<QByteArray>{"/a.log"});
        QTRY_VERIFY_WITH_TIMEOUT((sample(), first.Connections() == 0), 60000);
        QCOMPARE(first.HeldBytes(), size_t{0});
        QVERIFY2(mostHeld <= limits.MaxHeldBytes, qPrintable(QString::number(mostHeld)));
        QVERIFY2(mostHeld >= 3 * app::handover::kMaxBodyBytes, "the budget was never full");
        // What the messages cost in memory follows the budget, not their number (80 MiB). (The
        // address sanitizer keeps what is freed resident for a while.)
#ifndef VELK_TEST_ASAN
        const size_t grown = mostResident > before ? mostResident - before : 0;
        QVERIFY2(grown < size_t{48} << 20, qPrintable(QString::number(grown)));
#endif
        QCOMPARE(std::count_if(senders.begin(), senders.end(), ClosedByPeer), 20L);
    }

    // An accept that fails for want of descriptors: the listener stays, the waiting start's
    // message is taken once there are descriptors again, and later starts get through.
    void aFailedAcceptNeverClosesTheListener() {
        QTemporaryDir runtime;
        const QString folder = runtime.path() + "/velk";
        std::unique_ptr<TSingleInstance> second;
        std::future<HandResult> handing;
        TSingleInstance first(folder, "Dyggr9147");
        first.Listen();
        QList<QByteArray> got;
        connect(&first, &TSingleInstance::PathsReceived, this,
                [&got](const QList<QByteArray>& paths) { got += paths; });
        const int waiting = ConnectRaw(folder);
        QVERIFY(waiting >= 0);
        auto closeWaiting = qScopeGuard([waiting] { close(waiting); });
        const std::string message = app::handover::EncodeMessages({"/late.log"})[0];
        QCOMPARE(send(waiting, message.data(), message.size(), MSG_NOSIGNAL),
                 static_cast<ssize_t>(message.size()));

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int lowest = dup(0);  // the lowest free descriptor
        QVERIFY(lowest >= 0);
        close(lowest);
        rlimit none = saved;
        none.rlim_cur = static_cast<rlim_t>(lowest);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &none), 0);
        QTest::qWait(1000);  // every accept fails meanwhile
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
        QVERIFY(got.isEmpty());

        QTRY_COMPARE(got, QList<QByteArray>{"/late.log"});
        pollfd p{waiting, POLLIN, 0};
        QCOMPARE(poll(&p, 1, 5000), 1);
        char ack = 0;
        QCOMPARE(recv(waiting, &ack, 1, 0), ssize_t{1});
        QCOMPARE(ack, app::handover::kAck);
        second = std::make_unique<TSingleInstance>(folder, "Dyggr9147");
        handing = std::async(std::launch::async, [&] { return second->Hand({"/b.log"}); });
        QTRY_VERIFY_WITH_TIMEOUT(Ready(handing), 10000);
        QCOMPARE(handing.get(), HandResult::Delivered);
        QCOMPARE(got, (QList<QByteArray>{"/late.log", "/b.log"}));
    }

    // A message sent a byte at a time, never idle for long: cut off once it has taken longer
    // than a message may, and nothing of it reaches the window.
    void aTrickleIsCutOffAtTheMessageLimit() {
        QTemporaryDir runtime;
        const QString folder = runtime.path() + "/velk";
        TSingleInstance first(folder, "Dyggr9147");
        TSingleInstance::Limits limits;
        limits.IdleMs = 300;
        limits.MessageMs = 1000;
        first.Listen(limits);
        QList<QByteArray> got;
        connect(&first, &TSingleInstance::PathsReceived, this,
                [&got](const QList<QByteArray>& paths) { got += paths; });
        const int fd = ConnectRaw(folder);
        QVERIFY(fd >= 0);
        auto closeFd = qScopeGuard([fd] { close(fd); });
        const std::string message = app::handover::EncodeMessages({"/slow/trickled.log"})[0];
        std::atomic<size_t> sent{0};
        std::atomic<bool> cut{false};
        std::thread trickle([&] {
            for (; sent < message.size(); ++sent) {
                if (send(fd, message.data() + sent, 1, MSG_NOSIGNAL) != 1) {
                    cut = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(cut || sent == message.size(), 10000);
        trickle.join();
        QVERIFY2(cut, "the whole message went through");
        QVERIFY2(sent < message.size(), qPrintable(QString::number(sent)));
        QVERIFY(got.isEmpty());
        QCOMPARE(first.Connections(), 0);
    }

    // A later start is never cut off by the limits while the window is busy: its loop blocked
    // far longer than the limits in the middle of a message, or a message box's loop turning
    // while it handles the paths, over a hand-over of two messages.
    void aBusyWindowNeverCutsOffALaterStart() {
        QTemporaryDir runtime;
        const QString folder = runtime.path() + "/velk";
        std::unique_ptr<TSingleInstance> second;
        std::future<HandResult> handing;
        TSingleInstance first(folder, "Dyggr9147");
        TSingleInstance::Limits limits;
        limits.IdleMs = 200;
        limits.MessageMs = 1000;
        first.Listen(limits);
        QList<QByteArray> got;
        int messages = 0;
        bool box = false;
        connect(&first, &TSingleInstance::PathsReceived, this, [&](const QList<QByteArray>& paths) {
            got += paths;
            ++messages;
            if (!box) return;
            box = false;
            QEventLoop loop;  // as a message box's
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        });

        // A message of the largest size, begun before the window is blocked and finished
        // while it is.
        const int early = ConnectRaw(folder);
        QVERIFY(early >= 0);
        auto closeEarly = qScopeGuard([early] { close(early); });
        const std::string big =
            app::handover::EncodeMessages({std::string(app::handover::kMaxBodyBytes - 4, 'p')})[0];
        QCOMPARE(send(early, big.data(), 65536, MSG_NOSIGNAL), ssize_t{65536});
        QTRY_VERIFY(first.HeldBytes() > 0);
        std::thread sending([&] {
            for (size_t at = 65536; at < big.size();) {
                const ssize_t n = send(early, big.data() + at, big.size() - at, MSG_NOSIGNAL);
                if (n < 0 && errno == EAGAIN) {
                    pollfd out{early, POLLOUT, 0};
                    poll(&out, 1, 100);
                    continue;
                }
                if (n <= 0) return;
                at += static_cast<size_t>(n);
            }
        });
        QThread::msleep(2500);  // busy: no event is handled
        QTRY_COMPARE_WITH_TIMEOUT(messages, 1, 10000);
        sending.join();
        pollfd p{early, POLLIN, 0};
        QCOMPARE(poll(&p, 1, 5000), 1);
        char ack = 0;
        QCOMPARE(recv(early, &ack, 1, 0), ssize_t{1});
        QCOMPARE(ack, app::handover::kAck);

        got.clear();
        messages = 0;
        box = true;
        QList<QByteArray> paths;
        for (int i = 0; i < 150000; ++i)
            paths << QByteArray("/logs/forum/") + QByteArray::number(i) + "/MES_01.LOG";
        second = std::make_unique<TSingleInstance>(folder, "Dyggr9147");
        handing = std::async(std::launch::async, [&] { return second->Hand(paths); });
        QTRY_VERIFY_WITH_TIMEOUT(Ready(handing), 30000);
        QCOMPARE(handing.get(), HandResult::Delivered);
        QCOMPARE(messages, 2);  // a connection cut off would have sent its message again
        QCOMPARE(got, paths);
    }
};

QTEST_MAIN(HandoverTest)
#include "window_handover_test.moc"
