#include "app/application.h"

#include "player/player_connections.h"
#include "playlist/remove_items.h"
#include "radio/radio_operations.h"
#include "ui_model/caption_texts.h"

namespace tarnel {

namespace {

constexpr int kAbortReadingCommand = 419;

} // namespace

Application::Application(const Clock& clk, MessagePump& messagePump, Ports screen, DebugSink debugSink)
    : clock(clk), pump(messagePump), ports(screen), diagnostics(clk, std::move(debugSink)), playLog(clk),
      m_playerConnections(std::make_unique<PlayerConnections>(*this)) {
    // A song that cannot be loaded may be a file that is gone: its row leaves the playlist.
    player.missingSongCheck = [this](int row) { CheckMissingFile(*this, row); };
    ConnectRadio(*this);
}

Application::~Application() = default;

void Application::setPlayerState(PlayerState state, const QString& title) {
    shell.playerState = state;
    ports.display.setPlayerState(state);
    ports.display.setCaption(CaptionForState(strings, state, title));
}

void Application::setBusy(bool on) {
    shell.busy = on;
    commands.setBusy(on);
}

void Application::setAutoDoing(bool on) {
    autoRefresh.reading = on;
    commands.enable(kAbortReadingCommand, on);
}

} // namespace tarnel
