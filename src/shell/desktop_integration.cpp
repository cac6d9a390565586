/*
 * Ties the player's settings to the desktop: folder verbs and playlist types, an autostart entry,
 * a restore entry, silenced event sounds and the process priority. Every public function returns
 * at once unless app.desktop.active is set, and each builds a fresh DesktopRegistration from the
 * program path and localized texts. StartDesktopIntegration reads the autostart and restore-entry
 * state into DesktopState, then applies the while-running registrations, event sounds and
 * priority; EndDesktopIntegration gives the sounds back, withdraws the while-running registrations
 * and removes the restore entry. RegisterFolders bits say which registrations are while-running,
 * and DesktopState caches autostart, the restore entry and the sound backup between calls.
 */
#include "shell/desktop_integration.h"

#include "shell/process_priority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr int kName = 3527;
constexpr int kTypeDescription = 3528;
constexpr int kFolderOpen = 3533;
constexpr int kFolderEnqueue = 3538;
constexpr int kRestoreName = 3501;
constexpr int kSoundBackupName = 3579;
constexpr int kMiniDiskMode = 2;

// Setting 2 always silences; setting 1 silences only while EndSongMode equals kMiniDiskMode.
bool SilencingWanted(const Settings& s) {
    return s.DisableWindowsSounds == 2 || (s.DisableWindowsSounds == 1 && s.EndSongMode == kMiniDiskMode);
}

} // namespace

DesktopRegistration MakeDesktopRegistration(Application& app) {
    DesktopTexts texts{app.str(kName), app.str(kTypeDescription), app.str(kFolderOpen),
                       app.str(kFolderEnqueue), app.str(kRestoreName)};
    // The log callback captures app by reference, so a registration must not outlive the
    // Application.
    return DesktopRegistration(DesktopPaths::fromEnvironment(app.locations.programPath), std::move(texts),
                               [&app](const QString& line) { app.log(line); });
}

QString EventSoundBackupPath() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of ~/.config, as the XDG base
    // directory rules say.
    const QString base =
        configHome.startsWith(u'/') ? configHome : QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/vornak/Tarnel/soundscheme-backup.ini");
}

void ApplyWhileRunning(Application& app, bool on) {
    if (!app.desktop.active)
        return;
    DesktopRegistration reg = MakeDesktopRegistration(app);
    const int bits = app.settings.RegisterFolders;
    // Only registrations flagged as while-running are touched, so ones registered for good stay
    // when on is false.
    if (bits & kFolderOpenWhileRunning) {
        if (on)
            reg.registerFolderVerb(FolderVerb::Open);
        else
            reg.unregisterFolderVerb(FolderVerb::Open);
    }
    if (bits & kFolderEnqueueWhileRunning) {
        if (on)
            reg.registerFolderVerb(FolderVerb::Enqueue);
        else
            reg.unregisterFolderVerb(FolderVerb::Enqueue);
    }
    if (bits & kPlaylistsWhileRunning) {
        if (on)
            reg.registerPlaylistTypes((bits & kPlaylistsAsDefault) != 0);
        else
            reg.unregisterPlaylistTypes();
    }
}

void CheckRegSet(Application& app, bool force) {
    if (!app.desktop.active)
        return;
    DesktopState& d = app.desktop;
    app.log(d.autostart ? QStringLiteral("CheckRegSet: 1") : QStringLiteral("CheckRegSet: 0"));
    // With autostart the player itself cleans up at the next login.
    const bool needed =
        !d.autostart && (d.soundBackup.has_value() || app.settings.DisableWindowsSounds != 0 ||
                         (app.settings.RegisterFolders & 7) != 0);
    // Without force nothing is written when the cache already matches; with force the else branch
    // always runs, so the entry is removed whatever needed says.
    if (needed == d.restoreEntry && !force)
        return;
    d.restoreEntry = needed;
    DesktopRegistration reg = MakeDesktopRegistration(app);
    if (needed && !force) {
        app.log(QStringLiteral("RestoreRegSet"));
        reg.setRestoreEntry(true);
    } else {
        app.log(QStringLiteral("RestoreRegRemove"));
        reg.setRestoreEntry(false);
    }
}

void SetAutostart(Application& app, bool on) {
    if (!app.desktop.active)
        return;
    if (on == app.desktop.autostart)
        return;
    MakeDesktopRegistration(app).setAutostart(on);
    app.desktop.autostart = on;
}

RegistrationChoices ShownRegistrations(Application& app) {
    const DesktopRegistration reg = MakeDesktopRegistration(app);
    const int bits = app.settings.RegisterFolders;
    RegistrationChoices c;
    if (bits & kPlaylistsWhileRunning) {
        c.playlists = RegistrationMode::WhileRunning;
        c.playlistsDefault = (bits & kPlaylistsAsDefault) != 0;
    } else {
        // When playlists are not while-running, the shown mode comes from what the desktop
        // actually has registered.
        const DesktopRegistration::PlaylistState state = reg.detectPlaylistTypes();
        c.playlists = state.registered ? RegistrationMode::Always : RegistrationMode::Disabled;
        c.playlistsDefault = state.isDefault;
    }
    // A folder verb that is not registered shows as Disabled even when its while-running bit is
    // set.
    const auto folder = [&](FolderVerb which, int bit) {
        if (!reg.folderVerbRegistered(which))
            return RegistrationMode::Disabled;
        return (bits & bit) ? RegistrationMode::WhileRunning : RegistrationMode::Always;
    };
    c.folderOpen = folder(FolderVerb::Open, kFolderOpenWhileRunning);
    c.folderEnqueue = folder(FolderVerb::Enqueue, kFolderEnqueueWhileRunning);
    c.autostart = app.desktop.autostart;
    return c;
}

void ApplyRegistrations(Application& app, const RegistrationChoices& c) {
    if (!app.desktop.active)
        return;
    SetAutostart(app, c.autostart);
    DesktopRegistration reg = MakeDesktopRegistration(app);
    int& bits = app.settings.RegisterFolders;
    if (c.playlists == RegistrationMode::WhileRunning)
        bits = ((bits | kPlaylistsWhileRunning) & ~kPlaylistsAsDefault) | (c.playlistsDefault ? kPlaylistsAsDefault : 0);
    else
        bits &= ~kPlaylistsWhileRunning;
    // Always and WhileRunning both register now; only the while-running bit decides whether the
    // end of the run withdraws it.
    if (c.playlists == RegistrationMode::Disabled)
        reg.unregisterPlaylistTypes();
    else
        reg.registerPlaylistTypes(c.playlistsDefault);
    // Runs once after the playlist bits change and again after the folder bits are final.
    CheckRegSet(app, false);

    const auto folder = [&](FolderVerb which, int bit, RegistrationMode mode) {
        if (mode == RegistrationMode::WhileRunning)
            bits |= bit;
        else
            bits &= ~bit;
        if (mode == RegistrationMode::Disabled)
            reg.unregisterFolderVerb(which);
        else if (!reg.registerFolderVerb(which))
            bits &= ~bit; // no file manager to stand beside: shown as Disabled
    };
    folder(FolderVerb::Open, kFolderOpenWhileRunning, c.folderOpen);
    folder(FolderVerb::Enqueue, kFolderEnqueueWhileRunning, c.folderEnqueue);
    CheckRegSet(app, false);
}

void RestoreEventSounds(Application& app) {
    if (!app.desktop.active)
        return;
    DesktopState& d = app.desktop;
    const QString path = EventSoundBackupPath();
    // A run that ended without giving them back left its backup behind.
    if (!d.soundBackup)
        d.soundBackup = ReadEventSoundBackup(path);
    if (!d.soundBackup)
        return;
    // The backup file is deleted only after the sounds were written back; the in-memory copy is
    // dropped either way, so a later call reads the file again.
    if (WriteEventSounds(*d.soundBackup)) {
        QFile::remove(path);
        app.log(QStringLiteral("  system sounds restored"));
    } else {
        // The file stays for a later attempt.
        app.log(QStringLiteral("  system sounds not restored"));
    }
    d.soundBackup.reset();
}

void ApplyEventSounds(Application& app) {
    if (!app.desktop.active)
        return;
    DesktopState& d = app.desktop;
    if (SilencingWanted(app.settings)) {
        // A backup already in memory means this run has silenced the sounds, so nothing is written
        // again.
        if (!d.soundBackup) {
            // After a crash the sounds are still off: the backup on disk holds what the user had.
            if (std::optional<EventSoundScheme> left = ReadEventSoundBackup(EventSoundBackupPath())) {
                WriteEventSounds(Silenced(*left));
                d.soundBackup = std::move(left);
            } else if (std::optional<EventSoundScheme> now = CollectEventSounds()) {
                d.soundBackup = now;
                QDir().mkpath(QFileInfo(EventSoundBackupPath()).absolutePath());
                // In this branch the sounds are silenced only after the backup file was written.
                if (WriteEventSoundBackup(EventSoundBackupPath(), *now, app.str(kSoundBackupName)))
                    WriteEventSounds(Silenced(*now));
            } else {
                app.log(QStringLiteral("  system sounds: not supported on this desktop"));
            }
        }
    } else {
        RestoreEventSounds(app);
    }
    // Sound backup and setting feed the restore-entry need, so it is checked after each change.
    CheckRegSet(app, false);
}

void ApplyPriority(Application& app, int priority) {
    if (!app.desktop.active)
        return;
    // The process id is logged in upper-case hex, so pid 4660 shows as 1234.
    app.log(QStringLiteral("updating priority (Process %1)").arg(QString::number(::getpid(), 16).toUpper()));
    const QString error = SetProcessNice(NiceForPriority(priority));
    if (!error.isEmpty()) {
        app.log(QStringLiteral("  priority not changed: ") + error);
        return;
    }
    // appliedPriority changes only after the nice value was set without error.
    app.desktop.appliedPriority = priority;
}

void StartDesktopIntegration(Application& app) {
    if (!app.desktop.active)
        return;
    app.desktop.autostart = MakeDesktopRegistration(app).autostart();
    app.desktop.restoreEntry = MakeDesktopRegistration(app).restoreEntryExists();
    ApplyWhileRunning(app, true);
    ApplyEventSounds(app);
    // Priority 0 leaves the niceness untouched at start.
    if (app.settings.Priority != 0)
        ApplyPriority(app, app.settings.Priority);
}

void EndDesktopIntegration(Application& app) {
    if (!app.desktop.active)
        return;
    RestoreEventSounds(app);
    ApplyWhileRunning(app, false);
    // Forced, so the restore entry is removed at the end of a run.
    CheckRegSet(app, true);
}

void RunRegistrationCleanUp(Application& app, bool uninstall) {
    if (!app.desktop.active)
        return;
    DesktopRegistration reg = MakeDesktopRegistration(app);
    app.desktop.autostart = reg.autostart();
    if (uninstall) {
        reg.setAutostart(false);
        app.desktop.autostart = false;
        app.settings.RegisterFolders = 0xF;
    }
    RestoreEventSounds(app);
    ApplyWhileRunning(app, false);
    if (uninstall) {
        // Also what was registered for good.
        reg.unregisterFolderVerb(FolderVerb::Open);
        reg.unregisterFolderVerb(FolderVerb::Enqueue);
        reg.unregisterPlaylistTypes();
    }
    // Forced as well, so clean-up always ends with the restore entry removed.
    CheckRegSet(app, true);
}

} // namespace tarnel
