#pragma once

#include "app/clock.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/launch_switches.h"
#include "app/locations.h"
#include "app/log.h"
#include "app/message_pump.h"
#include "app/ports.h"
#include "app/string_table.h"
#include "config/settings.h"
#include "player/player.h"
#include "playlist/formats/own_playlist_playback.h"
#include "playlist/playlist.h"
#include "radio/station_list.h"
#include "refresh/auto_refresh_list.h"
#include "sound/sound_system.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace tarnel {

class GlobalKeyRegistration;

enum class RunMode { Normal, RestoreRegistration, UninstallRegistration };

// The application shell's own state: how this run was started and where it stands.
struct ShellState {
    CommandLine commandLine;
    LaunchSwitches switches;
    RunMode runMode = RunMode::Normal;
    bool kiosk = false;
    bool secure = false;
    bool urlInputAllowed = true;
    bool quit = false;
    bool busy = false;
    int modalDepth = 0; // modal dialogs and questions running now
    // The power countdown asked to shut the computer down once the player has ended; `shutDownComputer`
    // carries the request to the system.
    bool computerShutDownRequested = false;
    std::function<void()> shutDownComputer;
    bool startupPhase = false;
    bool failSaveRequested = false;
    bool spectrumAtStart = false;
    bool enqueue = false;
    bool shellMode = false;
    bool settingsSaving = false;
    bool messageLoopRunning = false;
    bool unloading = false;
    bool acceptDrops = false;
    bool helpAvailable = false;
    PlayerState playerState = PlayerState::Stopped;
    std::uint64_t physicalMemory = 0;
    std::int64_t playlistCapacity = 0;
    QString aboutText;
};

// The screen as the core sees it. The program passes the widgets; tests pass recording fakes.
struct Ports {
    WindowPort& window;
    DisplayPort& display;
    DialogPort& dialogs;
};

// Everything a run of the player owns. main() creates one; every test creates its own.
class Application {
public:
    Application(const Clock& clock, MessagePump& pump, Ports ports, DebugSink debugSink);

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void log(const QString& text) { diagnostics.log(text); }
    QString str(int id) const { return strings.text(id); }

    const Clock& clock;
    MessagePump& pump;
    Ports ports;

    ShellState shell;
    Locations locations;
    DiagnosticLog diagnostics;
    PlayLog playLog;
    StringTable strings;
    CommandState commands;
    Settings settings;
    Playlist playlist;
    StationList stations;
    AutoRefreshList autoRefresh;
    PlaybackRestoreHook playbackRestore;
    SoundSystem sound;
    Player player{*this};
    // The keys taken from the desktop while another program has the focus; null where the session has none.
    GlobalKeyRegistration* globalKeys = nullptr;
};

} // namespace tarnel
