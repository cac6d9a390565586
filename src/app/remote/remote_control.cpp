/*
 * Ties the remote-control socket server and the session-bus media-player service to the
 * application, and sends the start-up hand-over to an instance already running. The constructor
 * installs open, close and hand-over callbacks in app.remote, and the destructor clears them
 * again. The application can therefore trigger these callbacks only while this object lives.
 * Requests arriving through the server land in the RemoteRequestHandler overrides, which forward
 * them to the request functions that take the Application.
 */
#include "app/remote/remote_control.h"

#include "app/application.h"
#include "app/remote/media_player_service.h"
#include "app/remote/remote_client.h"
#include "app/remote/remote_requests.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace tarnel {

namespace {

// Bounds each whole request/reply exchange during the hand-over, the token message included.
constexpr int kReplyTimeoutMs = 5000;

} // namespace

// An empty result disables the socket server in open and makes the hand-over report no instance.
QString RuntimeDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

RemoteControl::RemoteControl(Application& app)
    : m_app(app), m_server(*this, [&app](const QString& line) { app.log(line); }) {
    // These lambdas capture this, which is why the destructor resets them before the object goes
    // away.
    app.remote.openChannel = [this] { open(); };
    app.remote.closeChannel = [this] { close(); };
    app.remote.handOver = [&app] { return HandOverToRunningInstance(app); };
}

RemoteControl::~RemoteControl() {
    m_app.remote.openChannel = nullptr;
    m_app.remote.closeChannel = nullptr;
    m_app.remote.handOver = nullptr;
}

void RemoteControl::open() {
    const QString directory = RuntimeDirectory();
    if (directory.isEmpty())
        m_app.log(QStringLiteral("Remote control disabled: no runtime directory"));
    else
        m_server.open(directory);
    // The desktop's media controls, unless remote requests are ignored altogether.
    if (!m_app.shell.switches.noMsg) {
        // Created anew on every open, replacing an earlier service; skipped entirely under the
        // noMsg switch, which also makes Refused reject every numbered command.
        m_mediaPlayer = std::make_unique<MediaPlayerService>(m_app);
        m_mediaPlayer->start();
    }
}

void RemoteControl::close() {
    m_server.close();
    // Unregistered only: a Quit from the bus is still on the stack of the service's own call.
    if (m_mediaPlayer)
        m_mediaPlayer->stop();
}

std::uint32_t RemoteControl::handOver(std::uint32_t mode, const QString& text) {
    return ReceiveHandOver(m_app, mode, text);
}

std::uint32_t RemoteControl::command(std::int32_t code, std::uint32_t lParam) {
    return OnRemoteCommand(m_app, code, lParam);
}

QString RemoteControl::windowText(std::uint32_t size) {
    return RemoteWindowText(m_app, size);
}

void RemoteControl::activationToken(const QByteArray& token) {
    // Stored for ShowAndActivate, which hands it to the platform at the next raise and then clears
    // it.
    m_app.remote.activationToken = token;
}

bool HandOverToRunningInstance(Application& app) {
    const QString directory = RuntimeDirectory();
    if (directory.isEmpty())
        return false;
    remote::RemoteClient client;
    // A foreign listener is logged and then treated like no instance, so this start carries on by
    // itself.
    const auto connected = client.connectTo(remote::SocketPathIn(directory.toStdString()));
    if (connected == remote::ConnectResult::ForeignPeer)
        app.log(QStringLiteral("  the remote-control socket belongs to another user"));
    if (connected != remote::ConnectResult::Connected)
        return false;

    remote::Reply reply;
    auto send = [&](const remote::RequestHeader& h, const QByteArray& payload) {
        const std::vector<unsigned char> bytes(payload.begin(), payload.end());
        return client.call(h, bytes, reply, kReplyTimeoutMs);
    };
    // Sends at most one token: the first of the two variables that is set and no longer than
    // kMaxTokenBytes. The reply to it is not examined.
    for (const char* variable : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QByteArray token = qgetenv(variable);
        if (!token.isEmpty() && token.size() <= qsizetype(remote::kMaxTokenBytes)) {
            remote::RequestHeader h;
            h.op = std::uint16_t(remote::Op::ActivationToken);
            send(h, token);
            break;
        }
    }

    remote::RequestHeader h;
    QByteArray payload;
    QString argument = app.shell.commandLine.firstArgument();
    // With no argument, the request is command 600, which the running instance's command table
    // maps to ShowPlayer.
    if (argument.isEmpty()) {
        h.op = std::uint16_t(remote::Op::Command);
        h.arg = 600;
    } else {
        // The running instance has another working folder: a relative path that exists here goes as an
        // absolute one. Anything else (an address, "test") goes as typed.
        const QFileInfo info(argument);
        if (!argument.contains(QLatin1String("://")) && info.isRelative() && info.exists())
            argument = info.absoluteFilePath();
        h.op = std::uint16_t(remote::Op::HandOver);
        // Mode 2 under the enqueue switch, otherwise 1; ProcessReceived passes mode 2 differently
        // when loading playlists and adding folders.
        h.arg = app.shell.switches.enqueue ? 2 : 1;
        // The text goes as UTF-16 code units, two bytes each in host byte order; for example,
        // "a.mp3" becomes 10 bytes.
        payload = QByteArray(reinterpret_cast<const char*>(argument.utf16()), argument.size() * 2);
    }
    // A failed token exchange has already closed the connection, so the main request is then
    // counted as failed without being sent.
    const remote::CallResult result = client.connected() ? send(h, payload) : remote::CallResult::Failed;
    if (result == remote::CallResult::Replied)
        app.log(QStringLiteral("  success"));
    else
        app.log(QStringLiteral("  no reply from previous instance"));
    // True even without a reply: an instance was reached, so this start ends.
    return true;
}

} // namespace tarnel
