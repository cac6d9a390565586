/*
 * Serves the remote-control socket. open vets the runtime directory, takes an exclusive lock file
 * and listens. accept admits peers of the same effective user, up to kMaxConnections, and wraps
 * each in a Connection owned by the server. A Connection frames its bytes into TRM1 requests,
 * passes each to the RemoteRequestHandler one at a time, replies, and restarts its timeout. close
 * stops listening, schedules the connections for deletion, removes the socket file and then
 * releases the lock.
 */
#include "app/remote/remote_server.h"

#include "app/remote/trm1.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnel {

using remote::Op;
using remote::ReplyHeader;
using remote::RequestHeader;
using remote::RequestVerdict;

namespace {

// lstat does not follow a final symlink, so a link fails S_ISDIR. The directory must belong to the
// effective user and have no group or other permission bits.
bool SafeRuntimeDirectory(const QString& directory) {
    struct stat st {};
    const QByteArray path = directory.toLocal8Bit();
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString DecodeHandOverText(std::uint32_t mode, bool utf8, const QByteArray& payload) {
    if (mode == 0 || utf8)
        return QString::fromUtf8(payload);
    // Otherwise byte pairs become UTF-16 units: a 6-byte payload gives 3 units, and an odd last
    // byte is dropped.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(payload.constData()), payload.size() / 2);
}

// One client: its bytes so far, its timeout, and whether a request of it is being handled.
class RemoteServer::Connection : public QObject {
public:
    // The socket is reparented here so it goes with the connection. The single-shot timeout starts
    // at once, so a client that sends nothing is dropped after kRequestTimeoutMs.
    Connection(RemoteServer& server, QLocalSocket* socket)
        : QObject(&server), m_server(server), m_socket(socket) {
        socket->setParent(this);
        m_timeout.setSingleShot(true);
        m_timeout.setInterval(kRequestTimeoutMs);
        QObject::connect(&m_timeout, &QTimer::timeout, this, [this] { finish(); });
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this] { readRequests(); });
        QObject::connect(socket, &QLocalSocket::disconnected, this, [this] { finish(); });
        ++m_server.m_connections;
        m_timeout.start();
    }
    ~Connection() override { --m_server.m_connections; }

    void readRequests() {
        // While a request is handled, the handler may pump events. A nested readyRead then returns
        // here and leaves the bytes buffered for the outer loop to read after handle returns.
        if (m_handling || m_closing)
            return;
        // The QPointer turns null if this object is destroyed while the handler pumps events.
        const QPointer<Connection> alive(this);
        while (alive && !m_closing && m_socket->bytesAvailable() >= qint64(remote::kRequestHeaderSize)) {
            unsigned char head[remote::kRequestHeaderSize];
            // peek leaves the header buffered, so a payload that has only partly arrived is parsed
            // again from the start on a later readyRead.
            m_socket->peek(reinterpret_cast<char*>(head), sizeof(head));
            RequestVerdict verdict = RequestVerdict::Valid;
            const RequestHeader h = remote::DecodeRequestHeader(head, verdict);
            if (verdict == RequestVerdict::Close) {
                finish();
                return;
            }
            if (verdict == RequestVerdict::BadRequest) {
                // The status-1 reply echoes the op. disconnectFromServer lets it drain, and the
                // disconnected signal then runs finish.
                reply(h.op, 1, 0, {});
                m_closing = true;
                m_socket->disconnectFromServer();
                return;
            }
            if (m_socket->bytesAvailable() < qint64(remote::kRequestHeaderSize + h.len))
                return; // the rest of the payload is still on its way
            m_socket->skip(remote::kRequestHeaderSize);
            const QByteArray payload = m_socket->read(h.len);
            // With m_handling set, finish leaves deletion to this loop. If finish ran during
            // handle, m_closing is now set and the object is deleted below.
            m_handling = true;
            handle(h, payload);
            if (!alive)
                return;
            m_handling = false;
            if (m_closing) {
                deleteLater();
                return;
            }
            m_timeout.start();
        }
    }

private:
    // Each reply checks alive first, since a handler call may pump events and destroy this
    // connection.
    void handle(const RequestHeader& h, const QByteArray& payload) {
        RemoteRequestHandler& handler = m_server.m_handler;
        const QPointer<Connection> alive(this);
        switch (static_cast<Op>(h.op)) {
        case Op::HandOver: {
            // An empty text is refused without a word, like an empty hand-over message.
            const std::uint32_t result =
                payload.isEmpty()
                    ? 0
                    : handler.handOver(
                          h.arg, DecodeHandOverText(h.arg, (h.flags & remote::kFlagUtf8) != 0, payload));
            if (alive)
                reply(h.op, 0, result, {});
            break;
        }
        case Op::Command: {
            const std::uint32_t result = handler.command(static_cast<std::int32_t>(h.arg), h.arg2);
            if (alive)
                reply(h.op, 0, result, {});
            break;
        }
        case Op::GetText: {
            // The result is the character count and the payload is two bytes per unit: 3
            // characters give result 3 and 6 payload bytes.
            const QString text = handler.windowText(h.arg);
            if (!alive)
                return;
            reply(h.op, 0, static_cast<std::uint32_t>(text.size()),
                  QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
            break;
        }
        case Op::ActivationToken:
            handler.activationToken(payload);
            if (alive)
                reply(h.op, 0, 1, {});
            break;
        }
    }

    void reply(std::uint16_t op, std::uint16_t status, std::uint32_t result, const QByteArray& payload) {
        ReplyHeader r;
        r.op = op;
        r.status = status;
        r.result = result;
        r.len = static_cast<std::uint32_t>(payload.size());
        const auto head = remote::EncodeReplyHeader(r);
        m_socket->write(reinterpret_cast<const char*>(head.data()), qint64(head.size()));
        if (!payload.isEmpty())
            m_socket->write(payload);
        m_socket->flush();
    }

    // abort drops unsent bytes at once. During handling, readRequests deletes the object after
    // handle returns.
    void finish() {
        m_closing = true;
        m_timeout.stop();
        m_socket->abort();
        if (!m_handling)
            deleteLater();
    }

    RemoteServer& m_server;
    QLocalSocket* m_socket;
    QTimer m_timeout;
    bool m_handling = false;
    bool m_closing = false;
};

RemoteServer::RemoteServer(RemoteRequestHandler& handler, std::function<void(const QString&)> log)
    : m_handler(handler), m_log(std::move(log)) {
    QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] { accept(); });
}

RemoteServer::~RemoteServer() {
    close();
    // The connections count themselves off on this server: they go first.
    const QObjectList kids = children();
    for (QObject* child : kids)
        delete dynamic_cast<Connection*>(child);
}

// The lock descriptor stays local until the end, so any failure path closes it and releases the
// lock on return.
bool RemoteServer::open(const QString& runtimeDirectory) {
    if (!SafeRuntimeDirectory(runtimeDirectory)) {
        m_log(QStringLiteral("Remote control disabled: unsafe runtime directory"));
        return false;
    }
    const QString path = runtimeDirectory + QLatin1Char('/') + QLatin1String(remote::kSocketName);
    // The path and its terminator must fit in sun_path, hence >= rather than >.
    if (path.toLocal8Bit().size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        m_log(QLatin1String("Remote control disabled: socket path too long (") + path + QLatin1Char(')'));
        return false;
    }
    const QByteArray lockPath =
        (runtimeDirectory + QLatin1Char('/') + QLatin1String(remote::kLockName)).toLocal8Bit();
    UniqueFd lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.valid()) {
        m_log(QLatin1String("Remote control disabled: cannot open the lock (") +
              QString::fromLocal8Bit(lockPath) + QLatin1Char(')'));
        return false;
    }
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        m_log(QStringLiteral("Remote control socket in use by another instance"));
        return false;
    }
    // The lock is ours: a socket file left here belongs to a player that ended without removing it.
    QLocalServer::removeServer(path);
    m_server.setMaxPendingConnections(kMaxConnections);
    if (!m_server.listen(path)) {
        m_log(QLatin1String("Remote control disabled: ") + m_server.errorString());
        return false;
    }
    ::chmod(path.toLocal8Bit().constData(), 0600);
    m_lock = std::move(lock);
    m_path = path;
    m_log(QLatin1String("Remote control socket: ") + path);
    return true;
}

void RemoteServer::close() {
    // When nothing is open, a second call, such as the destructor's after an earlier close, does
    // nothing.
    if (!m_server.isListening() && !m_lock.valid())
        return;
    m_server.close();
    const QObjectList kids = children();
    // deleteLater defers destruction, so a connection still on the call stack is not freed beneath
    // it.
    for (QObject* child : kids)
        if (auto* c = dynamic_cast<Connection*>(child))
            c->deleteLater();
    // The socket file goes before the lock, so an instance that takes the lock next cannot lose
    // its fresh socket to this unlink.
    if (!m_path.isEmpty())
        ::unlink(m_path.toLocal8Bit().constData());
    m_lock.reset();
}

void RemoteServer::accept() {
    // Drains all pending connections. Unreadable credentials, another uid or a full count get the
    // socket aborted without a reply.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        ucred peer{};
        socklen_t size = sizeof(peer);
        const int fd = int(socket->socketDescriptor());
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            m_log(QLatin1String("Remote control: refused peer uid ") + QString::number(peer.uid));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_connections >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(*this, socket); // owned by the server, deleted when the client is done
    }
}

} // namespace tarnel
