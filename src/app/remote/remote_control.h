#pragma once

#include "app/remote/remote_server.h"

#include <QString>
#include <memory>

namespace tarnel {

class Application;
class MediaPlayerService;

// Other programs' way in for one run of the player: the remote-control socket (opened where the windows are
// created, closed by the shut-down) and the media-player service on the session bus.
class RemoteControl final : public RemoteRequestHandler {
public:
    explicit RemoteControl(Application& app);
    ~RemoteControl() override;

    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    std::uint32_t handOver(std::uint32_t mode, const QString& text) override;
    std::uint32_t command(std::int32_t code, std::uint32_t lParam) override;
    QString windowText(std::uint32_t size) override;
    void activationToken(const QByteArray& token) override;

    const RemoteServer& server() const { return m_server; }

private:
    void open();
    void close();

    Application& m_app;
    RemoteServer m_server;
    std::unique_ptr<MediaPlayerService> m_mediaPlayer;
};

// The user's runtime directory, where the socket lives.
QString RuntimeDirectory();

// Start-up: hands the command line's first argument (or a request to show the player) to a running
// instance. True when an instance answered (or exists but did not answer in time): this start ends.
bool HandOverToRunningInstance(Application& app);

} // namespace tarnel
