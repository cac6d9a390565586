/*
 * Tests the Unix-socket remote-control server end to end. A RemoteServer opened on a private
 * temporary directory answers requests that a RemoteClient or raw bytes send from a second thread,
 * while the test thread spins the Qt event loop so the server can accept and read.
 * RecordingHandler stands in for the player: it returns fixed answers and records each hand-over,
 * command and token, so a test can check both the reply headers and what reached the handler.
 * Requests are built with remote::EncodeRequestHeader, so a malformed case differs from a valid
 * one only in the field under test. Other tests cover the directory permission check, the lock
 * file shared between instances and the connection cap.
 */
#include "app/remote/remote_client.h"
#include "app/remote/remote_server.h"
#include "app/remote/trm1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

namespace tarnel {
namespace {

using remote::Op;
using remote::RequestHeader;

// Answers from a script and records what reached it.
class RecordingHandler final : public RemoteRequestHandler {
public:
    // Records the mode and decoded text as "mode:text", so mode 2 with "/m" becomes "2:/m", and
    // answers 1 whatever arrives.
    std::uint32_t handOver(std::uint32_t mode, const QString& text) override {
        handOvers.append(QString::number(mode) + ':' + text);
        return 1;
    }
    // Code 1 answers 2 and any other code answers 0, so a reply can show that the handler's own
    // result travelled back.
    std::uint32_t command(std::int32_t code, std::uint32_t lParam) override {
        commands.push_back({code, lParam});
        return code == 1 ? 2 : 0;
    }
    // The size is read as a byte count of UTF-16 text. Size 8 gives 4 characters, "Song".
    QString windowText(std::uint32_t size) override { return QStringLiteral("Song.ogg").left(size / 2); }
    void activationToken(const QByteArray& token) override { tokens.append(token); }

    QStringList handOvers;
    std::vector<std::pair<std::int32_t, std::uint32_t>> commands;
    QList<QByteArray> tokens;
};

// A server on a private 0700 runtime directory, driven by clients on another thread while the event loop
// runs here.
class RemoteServerTest : public ::testing::Test {
protected:
    // The server refuses a directory that others can reach, so the temporary directory is narrowed
    // to owner-only before any test opens it.
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    }
    bool open() { return server.open(runtime.path()); }
    // Uses the same path rule as the server, so tests connect to whatever path open() created.
    std::string socketPath() const { return remote::SocketPathIn(runtime.path().toStdString()); }
    // Runs `client` on a thread and the event loop here until it is done.
    void runClient(const std::function<void()>& client) {
        // The client blocks in socket calls, so it runs on its own thread while this thread keeps
        // processing events. Without that, the server would never accept or answer. The last
        // processEvents lets the server handle the close and anything still queued before the test
        // looks at the handler.
        std::atomic<bool> done = false;
        std::thread t([&] {
            client();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        QCoreApplication::processEvents();
    }

    // QCoreApplication needs argc and argv to stay valid while it lives, so they are members
    // declared before it.
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication qapp{argc, argv};
    QTemporaryDir runtime;
    RecordingHandler handler;
    QStringList log;
    // Members are built in declaration order, so the handler and log exist before the server that
    // refers to them, and the server is destroyed first.
    RemoteServer server{handler, [this](const QString& l) { log.append(l); }};
};

// Raw bytes to the socket and whatever comes back until the server closes or 2 s pass.
QByteArray Exchange(const std::string& path, const QByteArray& request) {
    // Talks to the socket without RemoteClient, so requests the client would never send can be
    // tried. A failed connect returns a marker text instead of reply bytes, and the callers' size
    // checks reject it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    UniqueFd owner(fd);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The address is zero-filled and the copy stops one byte short, so sun_path always keeps its
    // terminating zero.
    std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
        return "connect failed";
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    // The 2 s receive timeout turns a server that neither answers nor closes into a short or empty
    // result instead of a hang. A return of 0 means the server closed.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    QByteArray got;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

// The declared length is passed apart from the payload, so a header can claim more bytes than are
// sent, as the oversize case does.
QByteArray Request(std::uint16_t op, std::uint16_t flags, std::uint32_t arg, std::uint32_t arg2,
                   const QByteArray& payload, std::uint32_t len) {
    RequestHeader h{op, flags, arg, arg2, len};
    const auto head = remote::EncodeRequestHeader(h);
    return QByteArray(reinterpret_cast<const char*>(head.data()), qsizetype(head.size())) + payload;
}

TEST_F(RemoteServerTest, AnswersEveryOperationOnOneConnection) {
    // The log is printed on failure because open() reports its reasons only there.
    ASSERT_TRUE(open()) << log.join('\n').toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(socketPath().c_str(), &st), 0);
    // The socket must be readable and writable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::vector<remote::Reply> replies;
    // All seven calls share one connection, so the server has to keep it open after each reply.
    runClient([&] {
        remote::RemoteClient client;
        ASSERT_EQ(client.connectTo(socketPath()), remote::ConnectResult::Connected);
        auto call = [&](RequestHeader h, const std::string& text) {
            remote::Reply r;
            EXPECT_EQ(client.call(h, std::vector<unsigned char>(text.begin(), text.end()), r, 5000),
                      remote::CallResult::Replied);
            replies.push_back(r);
        };
        call({std::uint16_t(Op::ActivationToken), 0, 0, 0, 0}, "token-1");
        call({std::uint16_t(Op::HandOver), 0, 2, 0, 0}, std::string("/\0m\0", 4)); // UTF-16LE
        call({std::uint16_t(Op::HandOver), remote::kFlagUtf8, 1, 0, 0}, "/music/Bj\xc3\xb6rk");
        // Without the UTF-8 flag, mode 0 is expected to decode bytes rather than UTF-16. The
        // trailing 0xff is not valid text and must arrive as U+FFFD.
        call({std::uint16_t(Op::HandOver), 0, 0, 0, 0}, "/8-bit/\xff");
        call({std::uint16_t(Op::Command), 0, 1, 0, 0}, "");
        // -2 travels as an unsigned 32-bit argument and must reach the handler as the signed code
        // -2, with arg2 7 as lParam.
        call({std::uint16_t(Op::Command), 0, std::uint32_t(-2), 7, 0}, "");
        call({std::uint16_t(Op::GetText), 0, 8, 0, 0}, "");
    });
    ASSERT_EQ(replies.size(), 7u);
    for (const auto& r : replies)
        EXPECT_EQ(r.header.status, 0);
    // The token call returns 1 even though activationToken returns nothing, so the server supplies
    // that result itself.
    EXPECT_EQ(replies[0].header.result, 1u);
    EXPECT_EQ(handler.tokens, QList<QByteArray>{"token-1"});
    EXPECT_EQ(handler.handOvers,
              (QStringList{"2:/m", "1:/music/Björk", QStringLiteral("0:/8-bit/") + QChar(0xFFFD)}));
    EXPECT_EQ(replies[4].header.result, 2u);
    ASSERT_EQ(handler.commands.size(), 2u);
    EXPECT_EQ(handler.commands[1], (std::pair<std::int32_t, std::uint32_t>{-2, 7}));
    // GetText with 8 asks windowText(8), which gives "Song". The result is its 4 characters, and
    // the payload carries them as UTF-16.
    EXPECT_EQ(replies[6].header.result, 4u);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(replies[6].payload.data()), 4), "Song");
}

// Each malformed request: closed without a reply, or answered with status 1 and then closed.
TEST_F(RemoteServerTest, MalformedRequestsAreRefusedAsOneTable) {
    ASSERT_TRUE(open());
    struct Case {
        const char* what;
        QByteArray request;
        bool replied; // status 1 before the close; else closed silently
    };
    // Swaps only the first four bytes of a valid command request, so the magic is the only fault.
    const QByteArray badMagic = "TRM2" + Request(2, 0, 1, 0, {}, 0).mid(4);
    const std::vector<Case> cases = {
        {"bad magic", badMagic, false},
        {"oversize payload", Request(1, 0, 1, 0, {}, remote::kMaxPayload + 1), false},
        {"unknown op", Request(9, 0, 0, 0, {}, 0), true},
        {"unknown flag bit", Request(1, 2, 1, 0, "a\0", 2), true},
        {"mode above 3", Request(1, 0, 4, 0, QByteArray("a\0", 2), 2), true},
        {"odd UTF-16 length", Request(1, 0, 1, 0, "abc", 3), true},
        {"payload on a command", Request(2, 0, 1, 0, "x", 1), true},
        {"payload on a text query", Request(3, 0, 8, 0, "x", 1), true},
        {"token above 4096 bytes", Request(4, 0, 0, 0, QByteArray(4097, 'x'), 4097), true},
    };
    for (const Case& c : cases) {
        QByteArray got;
        runClient([&] { got = Exchange(socketPath(), c.request); });
        if (c.replied) {
            // A refusal is exactly one 16-byte reply header with no payload.
            ASSERT_EQ(got.size(), 16) << c.what;
            remote::ReplyHeader r;
            ASSERT_TRUE(
                remote::DecodeReplyHeader(reinterpret_cast<const unsigned char*>(got.constData()), r));
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_EQ(r.result, 0u) << c.what;
        } else {
            EXPECT_TRUE(got.isEmpty()) << c.what;
        }
    }
    // None of the refused requests may reach the handler.
    EXPECT_TRUE(handler.handOvers.isEmpty());
    EXPECT_TRUE(handler.commands.empty());
    // An empty hand-over is answered 0 and never reaches the player.
    QByteArray got;
    runClient([&] { got = Exchange(socketPath(), Request(1, 0, 1, 0, {}, 0)); });
    ASSERT_GE(got.size(), 16);
    // Reads the reply's result word at byte 8 of the header.
    EXPECT_EQ(remote::GetU32(reinterpret_cast<const unsigned char*>(got.constData()) + 8), 0u);
    EXPECT_TRUE(handler.handOvers.isEmpty());
}

TEST_F(RemoteServerTest, RefusesAnUnsafeDirectoryAndALockHeldElsewhere) {
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0755);
    EXPECT_FALSE(open());
    EXPECT_EQ(log.last(), "Remote control disabled: unsafe runtime directory");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);

    QTemporaryDir real;
    const QString link = runtime.path() + "/link";
    // The link points at the valid 0700 directory, so opening through it fails because of the link
    // itself.
    ASSERT_TRUE(QFile::link(runtime.path(), link));
    EXPECT_FALSE(server.open(link));
    EXPECT_EQ(log.last(), "Remote control disabled: unsafe runtime directory");

    // Another live instance holds the lock: this one runs without the socket and leaves it alone.
    const QByteArray lockPath = QFile::encodeName(runtime.path() + "/tarnel-remote.lock");
    // An exclusive flock on the lock file through a separate descriptor stands in for another
    // running instance.
    UniqueFd other(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    QFile socketFile(QString::fromStdString(socketPath()));
    ASSERT_TRUE(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();
    EXPECT_FALSE(open());
    EXPECT_EQ(log.last(), "Remote control socket in use by another instance");
    // The file already at the socket path must not be removed while the lock belongs to someone
    // else.
    EXPECT_TRUE(QFile::exists(socketFile.fileName()));

    // Lock free: the stale file is replaced by a listening socket; closing removes it and frees the lock.
    other.reset();
    ASSERT_TRUE(open()) << log.join('\n').toStdString();
    runClient([&] {
        remote::RemoteClient client;
        EXPECT_EQ(client.connectTo(socketPath()), remote::ConnectResult::Connected);
    });
    server.close();
    EXPECT_FALSE(QFile::exists(socketFile.fileName()));
    // A fresh descriptor taking the lock without blocking proves that close() released it.
    UniqueFd again(::open(lockPath.constData(), O_RDWR | O_CLOEXEC));
    EXPECT_EQ(::flock(again.get(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(RemoteServerTest, KeepsAtMostEightConnections) {
    ASSERT_TRUE(open());
    // Ten clients are two more than the server keeps.
    std::vector<remote::RemoteClient> clients(10);
    std::vector<remote::CallResult> results;
    runClient([&] {
        for (auto& c : clients)
            ASSERT_EQ(c.connectTo(socketPath()), remote::ConnectResult::Connected);
    });
    runClient([&] {
        for (auto& c : clients) {
            remote::Reply r;
            results.push_back(c.call({std::uint16_t(Op::Command), 0, 2, 0, 0}, {}, r, 2000));
        }
    });
    // Only eight calls get a reply within their 2 s, and the server reports eight open
    // connections.
    EXPECT_EQ(std::count(results.begin(), results.end(), remote::CallResult::Replied), 8);
    EXPECT_EQ(server.openConnections(), 8);
}

} // namespace
} // namespace tarnel
