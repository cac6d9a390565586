#include "app/application.h"

#include "player/player_connections.h"
#include "ui_model/caption_texts.h"

namespace tarnel {

namespace {

constexpr int kAbortReadingCommand = 419;

} // namespace

Application::Application(const Clock& clk, MessagePump& messagePump, Ports screen, DebugSink debugSink)
    : clock(clk), pump(messagePump), ports(screen), diagnostics(clk, std::move(debugSink)), playLog(clk),
      m_playerConnections(std::make_unique<PlayerConnections>(*this)) {}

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
