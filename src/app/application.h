#pragma once

// The state catalogue: every part's state for the whole run, as plain structs. Operations live in the
// parts' own folders; any core file may include this.

#include "app/command_line.h"
#include "app/deferred_work.h"
#include "app/launch_switches.h"
#include "app/locations.h"
#include "app/remote/remote_state.h"
#include "app/tick_state.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/message_pump.h"
#include "base/string_table.h"
#include "base/text_file.h"
#include "config/settings.h"
#include "player/player.h"
#include "playlist/formats/own_playlist_playback.h"
#include "playlist/playlist.h"
#include "radio/radio.h"
#include "radio/station_list.h"
#include "refresh/auto_refresh_list.h"
#include "refresh/directory_list.h"
#include "refresh/drive_state.h"
#include "shell/desktop_state.h"
#include "shell/power_state.h"
#include "shell/session_state.h"
#include "sound/sound_system.h"
#include "timers/timers.h"
#include "ui_model/command_state.h"
#include "ui_model/keyboard_lights.h"
#include "ui_model/ports.h"
#include "ui_model/tray.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarnel {

class AutoRefreshConnection;
class GlobalKeyRegistration;
class PlayerConnections;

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
    // A quit that was refused while the program was busy; the first tick outside the busy state runs it.
    std::function<void()> deferredQuit;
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
    QString presetFolder; // where the last preset was chosen; empty: the documents folder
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
    MenuPort& menus;
};

// Everything a run of the player owns. main() creates one; every test creates its own.
class Application {
public:
    Application(const Clock& clock, MessagePump& pump, Ports ports, DebugSink debugSink);
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void log(const QString& text) { diagnostics.log(text); }
    QString str(int id) const { return strings.text(id); }

    // The changes every part may make, because several parts share them.
    // Sets the player state and refreshes the caption; `title` fills the states that show the song.
    void setPlayerState(PlayerState state, const QString& title = {});
    // The busy state greys the menu bar and makes the dispatcher refuse most commands.
    void setBusy(bool on);
    // Marks an automatic reading as running or ended: while it runs, the abort command is offered.
    void setAutoDoing(bool on);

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
    // The settings file's replacement still running on its helper thread (StartSettingsFileWrite).
    std::unique_ptr<BackgroundCommit> settingsCommit;
    Playlist playlist;
    StationList stations;
    Radio radio;
    AutoRefreshList autoRefresh;
    AutoRefreshRun autoRefreshRun;
    DirectoryListState directoryList;
    DriveState drives;
    PlaybackRestoreHook playbackRestore;
    SoundSystem sound;
    Player player;
    SessionState session;
    PowerState power;
    DesktopState desktop;
    Timers timers;
    TickState tick;
    DeferredWork deferred;
    RemoteState remote;
    TrayState tray;
    KeyboardLightsState lights;
    // The keys taken from the desktop while another program has the focus; null where the session has none.
    GlobalKeyRegistration* globalKeys = nullptr;

private:
    // The player's ports to the playlist, the playlist file and the sound system.
    std::unique_ptr<PlayerConnections> m_playerConnections;
    // The playlist's way to the auto-refresh folders.
    std::unique_ptr<AutoRefreshConnection> m_autoRefreshConnection;
};

} // namespace tarnel
