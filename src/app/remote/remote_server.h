#pragma once

#include "base/unique_fd.h"

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace tarnel {

// What the remote-control socket asks of the player. Called on the GUI thread, one request at a time per
// connection; a call may pump events (a message box).
class RemoteRequestHandler {
public:
    virtual ~RemoteRequestHandler() = default;
    // Mode 0..3 with the decoded text: 0 refused, 1 taken, 2 another request still pending.
    virtual std::uint32_t handOver(std::uint32_t mode, const QString& text) = 0;
    virtual std::uint32_t command(std::int32_t code, std::uint32_t lParam) = 0;
    // The window-text query: the text to send (at most size / 2 characters).
    virtual QString windowText(std::uint32_t size) = 0;
    virtual void activationToken(const QByteArray& token) = 0;
};

// The remote-control socket in the user's runtime directory, with its lock. Other programs of the same user
// connect to it; requests of other users are refused.
class RemoteServer : public QObject {
public:
    static constexpr int kMaxConnections = 8;
    static constexpr int kRequestTimeoutMs = 30000;

    RemoteServer(RemoteRequestHandler& handler, std::function<void(const QString&)> log);
    ~RemoteServer() override;

    // Checks the runtime directory, takes the lock and listens. False (logged): the player runs without
    // remote control.
    bool open(const QString& runtimeDirectory);
    // Closes the socket, removes its file and gives the lock back, in this order.
    void close();
    bool listening() const { return m_server.isListening(); }
    QString socketPath() const { return m_path; }
    int openConnections() const { return m_connections; }

private:
    class Connection;
    void accept();

    RemoteRequestHandler& m_handler;
    std::function<void(const QString&)> m_log;
    QLocalServer m_server;
    UniqueFd m_lock;
    QString m_path;
    int m_connections = 0;
};

// The hand-over text of a request payload: UTF-8 for mode 0 and with the UTF-8 flag, else UTF-16LE.
QString DecodeHandOverText(std::uint32_t mode, bool utf8, const QByteArray& payload);

} // namespace tarnel
