#include "app/startup.h"

#include "app/led_timer.h"
#include "app/option_codes.h"
#include "app/tick.h"
#include "app/tray.h"
#include "base/text_file.h"
#include "build_info.h"
#include "config/layer_settings.h"
#include "config/settings_file.h"
#include "player/sound_font_refresh.h"
#include "player/transport.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/playlist_capacity.h"
#include "radio/radio_operations.h"
#include "shell/desktop_integration.h"
#include "sound/sound_operations.h"
#include "timers/timer_files.h"
#include "ui_model/shortcut_texts.h"

#include <QFileInfo>
#include <algorithm>
#include <initializer_list>

namespace tarnel {

namespace {

void Grey(Application& app, std::initializer_list<int> codes) {
    for (int code : codes)
        app.commands.enable(code, false);
}

void GreyRange(Application& app, int first, int last) {
    for (int code = first; code <= last; ++code)
        app.commands.enable(code, false);
}

// Without arguments the command file beside the program supplies them, one per line.
void ReadCommandFile(Application& app, const QString& path) {
    const TextFileContent file = ReadTextFile(path);
    if (!file.ok) {
        app.log(QLatin1String("Error reading command file (") + path + QLatin1Char(')'));
        return;
    }
    app.log(QLatin1String("Reading command file (") + path + QLatin1Char(')'));
    app.shell.commandLine.appendCommandFileLines(QStringList(file.lines.begin(), file.lines.end()));
}

void ApplyKioskMode(Application& app) {
    ShellState& shell = app.shell;
    Settings& s = app.settings;
    app.log(QStringLiteral("  Applying kiosk mode settings"));
    if (!shell.switches.volume)
        GreyRange(app, 340, 355);
    ApplyOptionCodes(shell.switches.kioskCodes, s, true);
    Grey(app, {104, 405, 406, 419, 450});
    if (s.PlaylistDoubleClick != 0)
        Grey(app, {201});
    if (s.PlaylistDoubleClick == 2)
        Grey(app, {202});
    if (s.EndSongMode == 3)
        s.EndSongMode = 0;
    if (s.IntroMode > 0)
        s.IntroMode = -s.IntroMode;
    s.AutoPlay = true;
    shell.failSaveRequested = false;
}

// Switches that grey commands for the whole run.
void ApplyGreyingSwitches(Application& app) {
    const LaunchSwitches& sw = app.shell.switches;
    if (sw.noSaveListMenu)
        Grey(app, {40, 41});
    if (sw.noQuit)
        Grey(app, {60});
    if (app.shell.secure)
        Grey(app, {10, 12, 31, 41, 133, 134, 230, 250, 442, 443, 461, 462, 501});
    if (sw.noSetup)
        Grey(app, {360, 415, 470});
}

// Environment, command line and command file. Until the log file exists, lines reach only standard error.
void ReadCommandLine(Application& app, const StartupEnvironment& env) {
    ShellState& shell = app.shell;
    shell.physicalMemory = env.physicalMemory;
    shell.playlistCapacity = ComputePlaylistCapacity(env.physicalMemory);
    app.playlist.setCapacity(shell.playlistCapacity);
    app.strings.load(ChooseLanguage(env.uiLanguages));

    // Command line and command file. Until the log file exists, lines reach only standard error.
    shell.commandLine = CommandLine(env.arguments);
    shell.aboutText = AboutText();
    const Locations programOnly = [&] {
        Locations l;
        l.programPath = NormalisePath(env.locations.programPath);
        l.programBase = StripExtension(l.programPath);
        return l;
    }();
    if (shell.commandLine.isEmpty())
        ReadCommandFile(app, programOnly.commandFile());
    shell.switches = ReadLaunchSwitches(shell.commandLine);
}

// Where the player keeps its files, and the log.
void OpenLocationsAndLog(Application& app, const StartupEnvironment& env) {
    const ShellState& shell = app.shell;
    app.locations =
        DetermineBasePath(shell.commandLine, env.locations, [&app](const QString& l) { app.log(l); });
    app.playlist.file.fileName = app.locations.defaultPlaylist();
    if (app.diagnostics.open(app.locations.diagnosticLogFile())) {
        for (const QString& line : shell.aboutText.split(QLatin1Char('\n')))
            app.log(line);
    }
    app.log(QLatin1String("  total physical memory: ") + FormatByteSize(shell.physicalMemory));
    app.log(QLatin1String("  real array size: ") + QString::number(shell.playlistCapacity));
    app.log(QLatin1String("  base0: ") + app.locations.basePath + QLatin1String(".* (lng/icl/thm...)"));
}

// A normal run: the hand-over to a running instance, the play log, the windows and the sound-system layer.
// False: the start-up ends.
bool StartWindowsAndLayer(Application& app) {
    ShellState& shell = app.shell;
    const LaunchSwitches& sw = shell.switches;
    if (!sw.multiInstance) {
        app.log(QStringLiteral("Sending m3u command to previous instance"));
        if (app.remote.handOver && app.remote.handOver()) {
            shell.quit = true;
            return false;
        }
        app.log(QStringLiteral("  no previous instance found"));
    }

    app.playLog.open(app.locations.basePath, sw.keepLogs);

    shell.kiosk = sw.kiosk;
    shell.secure = sw.secure;
    shell.urlInputAllowed = sw.urlInputAllowed;

    if (!app.ports.window.createWindows()) {
        shell.quit = true;
        return false;
    }
    // Other programs reach the player from now on; requests wait while the start-up runs.
    app.remote.starting = true;
    if (app.remote.openChannel)
        app.remote.openChannel();

    app.log(QStringLiteral("Loading & initializing layer"));
    shell.enqueue = sw.enqueue;
    shell.shellMode = sw.shell;

    // The sound-system layer, with Retry until it is usable or the user quits.
    if (!StartLayer(app)) {
        app.log(QStringLiteral("  quitting"));
        shell.quit = true;
        app.pump.pumpMessages();
        return false;
    }

    // Defaults, before any file is read.
    app.settings = DefaultSettings(ReadLayerFacts(app));

    app.log(QStringLiteral("Loading player form"));
    if (sw.led)
        StartLedTimer(app);
    Grey(app, {407, 408, 411, 412, 413, 414, 420, 428, 429, 443, 444});
    app.pump.pumpMessages();
    return true;
}

// The menus' marks and greyed items from the settings.
void ShowSettingsInMenus(Application& app) {
    const ShellState& shell = app.shell;
    app.commands.enable(133, app.settings.AllowFileDeleting);
    app.commands.enable(230, app.settings.AllowFileDeleting);
    app.commands.check(301, app.settings.Fading);
    app.commands.check(310, app.settings.FollowSong);
    app.commands.check(303, app.settings.GetFileInfos);
    app.commands.check(320, app.settings.RemoveMissingSongs);
    app.commands.check(321, app.settings.RemoveSkippedSongs);
    app.commands.check(322, app.settings.RemovePlayedSongs);
    if (shell.kiosk || app.sound.layer.query(25) == 0)
        Grey(app, {452});
}

// The busy start-up state and the window as the settings show it.
void ShowWindowForStartup(Application& app) {
    ShellState& shell = app.shell;
    app.setBusy(true);
    shell.startupPhase = true;
    app.setPlayerState(PlayerState::Starting);
    app.ports.window.setMainWindowEnabled(true);
    switch (app.settings.PlayerWindowState) {
    case 1:
        app.ports.window.showMainWindow(ShowState::MinimisedNoActivate);
        break;
    case 2:
        app.ports.window.showMainWindow(ShowState::Maximised);
        break;
    default:
        app.ports.window.showMainWindow(ShowState::Normal);
    }
}

// Kiosk mode, option codes, greying switches, the file types, settings saving and the Failsave offer.
// False: the user quit.
bool PerformSettings(Application& app) {
    ShellState& shell = app.shell;
    const LaunchSwitches& sw = shell.switches;
    if (sw.showFailSave)
        shell.failSaveRequested = true;
    app.log(QStringLiteral("Performing settings"));
    if (sw.noSpectrum && shell.kiosk) {
        app.commands.check(302, false);
        Grey(app, {302});
    }

    if (shell.kiosk)
        ApplyKioskMode(app);
    else
        shell.acceptDrops = true;
    if (!shell.kiosk && sw.set)
        ApplyOptionCodes(sw.setCodes, app.settings, false);
    app.commands.radioCheck(110, 112, 110 + app.settings.RepeatMode);

    ApplyGreyingSwitches(app);

    ReadLayerFacts(app);
    app.settings.UsedFileTypes = NormaliseUsedFileTypes(app.settings.UsedFileTypes, app.sound.facts);

    if (sw.noSaveSettings) {
        Grey(app, {470});
        shell.settingsSaving = false;
    } else {
        shell.settingsSaving = !shell.kiosk;
    }
    if (shell.settingsSaving && shell.failSaveRequested && !OfferFailSave(app, sw.showFailSave)) {
        shell.quit = true;
        UnloadLayer(app);
        app.log(QStringLiteral("  quitting"));
        app.pump.pumpMessages();
        return false;
    }
    // Written now with the crash marker set, so a crash while loading the playlist is noticed next time.
    // The file is replaced on a helper thread while the window paints, and is in place before the playlist.
    if (shell.settingsSaving && !shell.failSaveRequested)
        StartSettingsFileWrite(app, true, shell.spectrumAtStart);

    if (sw.noUserAutoRefresh)
        GreyRange(app, 410, 415);
    else if (sw.noAutoSetup)
        Grey(app, {415});
    app.pump.pumpMessages();
    if (sw.noPresets)
        GreyRange(app, 460, 463);
    if (sw.noTimer)
        GreyRange(app, 440, 445);
    app.pump.pumpMessages();
    FinishSettingsFileWrite(app);
    return true;
}

// The output opened on the chosen device; false: the user quit.
bool OpenSoundSystem(Application& app) {
    app.sound.deviceCount = app.sound.layer.refreshDeviceList(app.sound.host());
    if (!PrepareSoundSystem(app, true))
        return false;
    ApplyLayerCapabilities(app);
    app.pump.pumpMessages();
    app.sound.slotCount = std::clamp(app.sound.layer.query(13) + 1, 2, 16);
    return true;
}

// The playlist, the menus that follow files, volume and play mode, and the playback that resumes.
void LoadPlaylistAndPlayback(Application& app, const StartupEnvironment& env) {
    const ShellState& shell = app.shell;
    LoadStartupPlaylist(app);
    DetermineDocumentsFolder(app.locations, env.locations);
    app.ports.menus.quickFilesChanged();
    RefreshSoundFontMenu(app);
    // The volume and play-mode marks and tooltips show the settings from the first frame.
    SetVolume(app, app.settings.Volume, true);
    ApplyPlayMode(app);
    StartPlaybackAtStartup(app);

    if (app.ports.window.isMinimised() && shell.playerState != PlayerState::Playing)
        app.ports.window.showMainWindow(ShowState::Normal);
    else if (app.ports.window.isMinimised() && app.settings.TrayMinimize)
        HideIntoTray(app);
}

// The folder watches, the spectrum's start state and the shortcut texts.
void StartWatchesAndSpectrum(Application& app) {
    ShellState& shell = app.shell;
    app.log(QStringLiteral("Starting timers / spectrum"));
    // The player tick's timer is started by the program when the message loop begins.
    StartFolderWatches(app);
    // The analyzer itself comes with the spectrum panel; here only whether it runs from the start.
    if (app.sound.lowPerformance)
        shell.spectrumAtStart = false;
    if (app.sound.layer.query(4) != 0)
        app.commands.check(302, shell.spectrumAtStart);
    else
        Grey(app, {302});

    // The menus show the bound keys; the global keys themselves are taken once the main loop runs.
    RefreshShortcutTexts(app);
}

} // namespace

QString AboutText() {
    QString legal = QString::fromUtf8(build_info::kLegalNotice);
    legal.replace(QLatin1String("; "), QLatin1String("\n"));
    return QString::fromUtf8(build_info::kDescription) + QLatin1Char('\n') +
           QString::fromUtf8(build_info::kVersion) + QLatin1Char('\n') + legal;
}

StartupResult RunStartup(Application& app, const StartupEnvironment& env) {
    ShellState& shell = app.shell;
    ReadCommandLine(app, env);
    const LaunchSwitches& sw = shell.switches;
    OpenLocationsAndLog(app, env);

    // Run mode: the registry-only runs go straight to the settings file.
    if (sw.uninstallRegistration)
        shell.runMode = RunMode::UninstallRegistration;
    else if (sw.restoreRegistration)
        shell.runMode = RunMode::RestoreRegistration;
    const bool normal = shell.runMode == RunMode::Normal;

    if (normal && !StartWindowsAndLayer(app)) {
        shell.quit = true;
        return StartupResult::Quit;
    }

    // The settings file; --failsave, --noloadsettings and --default start a normal run with the defaults.
    if (!normal)
        app.settings = DefaultSettings(EngineSettingsFacts());
    if (!(normal && sw.noLoadSettings))
        ReadSettingsFile(app);

    if (!normal) {
        // Only the desktop's clean-up: what a crashed run left registered or silenced goes.
        RunRegistrationCleanUp(app, shell.runMode == RunMode::UninstallRegistration);
        shell.quit = true;
        return StartupResult::Quit;
    }

    ShowSettingsInMenus(app);
    ShowWindowForStartup(app);
    if (!PerformSettings(app) || !OpenSoundSystem(app))
        return StartupResult::Quit;
    // Registrations for this run, the event sounds, the restore entry and the priority.
    StartDesktopIntegration(app);
    // The tray icon as the settings ask; the shell mode never hides the window into the tray.
    if (shell.shellMode)
        app.settings.TrayMinimize = false;
    app.tray.applied = 0;
    ApplyTrayState(app, shell.shellMode);
    LoadPlaylistAndPlayback(app, env);
    StartWatchesAndSpectrum(app);

    app.log(QStringLiteral("Performing misc options"));
    shell.helpAvailable = QFileInfo(app.locations.helpFolder()).isDir();
    if (!shell.helpAvailable)
        Grey(app, {501});
    LoadTimerAtStartup(app);

    shell.startupPhase = false;
    app.remote.starting = false;
    app.setPlayerState(PlayerState::Stopped);
    app.setBusy(false);
    ShowVersionWarning(app);
    CheckAutoSwitchRadioView(app);
    return StartupResult::RunMessageLoop;
}

} // namespace tarnel
