#include "app/shutdown.h"

#include "actions/global_key_registration.h"
#include "app/led_timer.h"
#include "app/tray.h"
#include "base/string_table.h"
#include "config/settings_file.h"
#include "player/shutdown_fade.h"
#include "playlist/formats/own_playlist_writer.h"
#include "shell/desktop_integration.h"
#include "sound/sound_operations.h"

#include <QTimer>

namespace tarnel {

namespace {

constexpr int kSettingsNotSaved = 2142;
constexpr int kPlaylistNotSaved = 2143;
constexpr int kSaveFailedCaption = 2144;

// The old file stays as it was; the user learns that this run's changes are not in it.
void ShowFailedSave(Application& app, int text, const QString& path) {
    if (!app.shell.kiosk)
        app.ports.dialogs.messageBox(app.str(kSaveFailedCaption), Fill(app.str(text), {{u"$F", path}}),
                                     MessageIcon::Warning, MessageButtons::Ok);
}

} // namespace

void ShutDown(Application& app) {
    ShellState& shell = app.shell;
    if (!shell.quit) {
        shell.quit = true;
        app.setBusy(true);
        // The desktop as the player found it: sounds back, while-running registrations gone.
        EndDesktopIntegration(app);

        app.log(QStringLiteral("Killing timers and virtual window"));
        StopLedTimer(app);

        app.log(shell.computerShutDownRequested ? QStringLiteral("Unloading player, preparing to shut down")
                                                : QStringLiteral("Unloading player"));
        shell.unloading = true;
        app.ports.window.setMainWindowEnabled(false);
        app.setPlayerState(PlayerState::Quitting);

        if (shell.settingsSaving && !WriteSettingsFile(app, false, shell.spectrumAtStart))
            ShowFailedSave(app, kSettingsNotSaved, app.locations.settingsFile());
        // Saved above as the user left them; from here on the keys go back to the desktop.
        if (app.settings.GlobalPlayKeys && app.globalKeys != nullptr)
            app.globalKeys->registerGlobalKeys(false);
        app.settings.GlobalPlayKeys = false;

        app.pump.pumpMessages();
        app.ports.window.minimiseMainWindow();
        app.pump.pumpMessages();
        app.pump.pumpMessages();

        const LaunchSwitches& sw = shell.switches;
        // Without a base path (the start-up never got that far) there is no default playlist to write.
        if ((sw.save || !(sw.noSaveList || shell.kiosk)) && !app.locations.basePath.isEmpty() &&
            !SaveOwnPlaylist(app, app.locations.defaultPlaylist(), false))
            ShowFailedSave(app, kPlaylistNotSaved, app.locations.defaultPlaylist());

        FadeOutForShutDown(app);

        app.log(QStringLiteral("Pre-Freeing memory..."));
        const std::int64_t freeStart = app.clock.steadyMs();
        const std::int64_t maxUsed = app.playlist.rows.largestCount();
        app.playlist.shrinkToOne();
        app.log(QStringLiteral("  done in %1 ms (maximum used index: %2)")
                    .arg(app.clock.steadyMs() - freeStart)
                    .arg(maxUsed));
        CloseSoundSystemAtExit(app);
        shell.acceptDrops = false;
        app.pump.pumpMessages();

        if (shell.computerShutDownRequested) {
            app.log(QStringLiteral("Sending ShutDown signal"));
            if (shell.shutDownComputer)
                shell.shutDownComputer();
        }
    }

    if (app.desktop.active && app.settings.DisableWindowsSounds != 0)
        RestoreEventSounds(app);
    const LaunchSwitches& sw = shell.switches;
    if (sw.noTaskManager && !sw.noTaskManagerKeep)
        app.log(QStringLiteral("Activating task manager"));

    // The tray icon goes with the windows; nothing may bring the window back from the tray now.
    app.settings.TrayMinimize = false;
    app.settings.TrayIcon = false;
    ApplyTrayState(app, true);
    // The remote-control socket goes with the windows: closed, its file removed, the lock given back.
    if (app.remote.closeChannel)
        app.remote.closeChannel();
    app.ports.window.destroyWindows();
    // A start-up that gave up after the lights went on ends here too: they go off.
    StopLedTimer(app);

    app.pump.pumpMessages();
    app.log(QStringLiteral("Unloading main form finished, should now terminate (Quitting finished)"));
    if (shell.messageLoopRunning)
        app.pump.quitLoop();
}

void ShutDownOnSignal(Application& app, int attempt) {
    // Something that stays open for longer than a second (a dialog that will not close) no longer holds the
    // end.
    constexpr int kAttempts = 50;
    constexpr int kRetryMs = 20;
    const bool closed = app.ports.window.closeModalWindows();
    if ((!closed && app.shell.modalDepth == 0) || attempt >= kAttempts) {
        ShutDown(app);
        return;
    }
    QTimer::singleShot(kRetryMs, [&app, attempt] { ShutDownOnSignal(app, attempt + 1); });
}

void PlainQuit(Application& app) {
    if (app.shell.busy || app.shell.modalDepth > 0 || app.autoRefresh.reading || app.tick.running) {
        // A quit during a long operation, a question or a tick waits for the first tick after it.
        app.shell.deferredQuit = [&app] { PlainQuit(app); };
        return;
    }
    ShutDown(app);
}

} // namespace tarnel
