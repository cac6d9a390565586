/*
 * Builds the run's Application. The constructor wires the playlist to the auto-refresh folders and
 * installs the callbacks for missing songs, timer preset events and power requests, then connects
 * the radio. The shared setters keep several parts in step; for example, setPlayerState updates
 * the display, caption, status text, tray tooltip, tray icon and LEDs together.
 */
#include "app/application.h"

#include "app/led_timer.h"
#include "app/power.h"
#include "app/presets.h"
#include "app/tray.h"
#include "player/player_connections.h"
#include "playlist/remove_items.h"
#include "radio/radio_operations.h"
#include "refresh/auto_refresh.h"
#include "refresh/directory_list_operations.h"
#include "ui_model/caption_texts.h"

namespace tarnel {

namespace {

constexpr int kAbortReadingCommand = 419;

} // namespace

Application::Application(const Clock& clk, MessagePump& messagePump, Ports screen, DebugSink debugSink)
    : clock(clk), pump(messagePump), ports(screen), diagnostics(clk, std::move(debugSink)), playLog(clk),
      m_playerConnections(std::make_unique<PlayerConnections>(*this)),
      m_autoRefreshConnection(std::make_unique<AutoRefreshConnection>(*this)) {
    // The playlist gets a raw pointer to a connection that the Application owns through a
    // unique_ptr created in the initializer list.
    playlist.connect(m_autoRefreshConnection.get());
    // A song that cannot be loaded may be a file that is gone: its row leaves the playlist.
    player.missingSongCheck = [this](int row) { CheckMissingFile(*this, row); };
    timers.presetEvent = [this](int code, const QString& path) {
        // Code 79 saves a preset to the path; any other code loads one.
        if (code == 79)
            SavePreset(*this, path);
        else
            LoadPreset(*this, path);
    };
    // Timer events ask for the power countdown from the main loop.
    timers.powerRequest = [this](PowerRequest request) {
        // ShutDown passes 2; any other request passes its enum value minus 197.
        RequestPowerCode(*this, request == PowerRequest::ShutDown ? 2 : static_cast<int>(request) - 197);
    };
    ConnectRadio(*this);
}

Application::~Application() = default;

void Application::setPlayerState(PlayerState state, const QString& title) {
    shell.playerState = state;
    ports.display.setPlayerState(state);
    const QString caption = CaptionForState(strings, state, title);
    ports.display.setCaption(caption);
    ports.display.setStatusText(StatusTextForState(strings, state, title));
    tray.toolTip = TrayToolTip(caption);
    UpdateTrayIcon(*this);
    ShowLedState(*this);
}

void Application::setBusy(bool on) {
    shell.busy = on;
    commands.setBusy(on);
}

void Application::setAutoDoing(bool on) {
    // A call with the current value returns at once, so the abort command and the directory list
    // are told only about real changes.
    if (autoRefresh.reading == on)
        return;
    autoRefresh.reading = on;
    // In kiosk mode the abort command stays disabled even while a reading runs.
    commands.enable(kAbortReadingCommand, on && !shell.kiosk);
    DirectoryListReading(*this, on);
}

} // namespace tarnel
