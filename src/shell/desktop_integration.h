#pragma once

#include "app/application.h"
#include "shell/desktop_registration.h"

namespace tarnel {

// RegisterFolders: what the player registers only while it runs.
inline constexpr int kFolderOpenWhileRunning = 1;
inline constexpr int kFolderEnqueueWhileRunning = 2;
inline constexpr int kPlaylistsWhileRunning = 4;
inline constexpr int kPlaylistsAsDefault = 8;

// The user's desktop folders, this program and the texts in the active language.
DesktopRegistration MakeDesktopRegistration(Application& app);

// Registers (on) or removes (off) everything whose while-running bit is set.
void ApplyWhileRunning(Application& app, bool on);
// Writes or removes the entry that cleans up at the next login after a crash: needed without autostart
// while something is registered or silenced only for the run. `force` removes it.
void CheckRegSet(Application& app, bool force);
void SetAutostart(Application& app, bool on);

// The three registration choices of the options page.
enum class RegistrationMode { Disabled = 0, WhileRunning = 1, Always = 2 };
struct RegistrationChoices {
    RegistrationMode playlists = RegistrationMode::Disabled;
    bool playlistsDefault = false;
    RegistrationMode folderOpen = RegistrationMode::Disabled;
    RegistrationMode folderEnqueue = RegistrationMode::Disabled;
    bool autostart = false;
};
// What the page shows, from the desktop's files and RegisterFolders.
RegistrationChoices ShownRegistrations(Application& app);
// Applies the page: RegisterFolders follows, the registrations are made or removed, autostart set and the
// restore entry brought up to date.
void ApplyRegistrations(Application& app, const RegistrationChoices& choices);

// Silences the desktop's event sounds while DisableWindowsSounds asks for it (2, or 1 in the MiniDisk
// record mode), gives them back otherwise; then brings the restore entry up to date.
void ApplyEventSounds(Application& app);
// Puts the event sounds back from the run's backup, or from the backup file a crashed run left.
void RestoreEventSounds(Application& app);
QString EventSoundBackupPath();

// p -2..3 as the process's nice value, logged; a refusal is logged and the applied priority stays.
void ApplyPriority(Application& app, int priority);

// The start-up's and the shut-down's part, and the whole of a --restorereg or --uninstallreg run.
void StartDesktopIntegration(Application& app);
void EndDesktopIntegration(Application& app);
void RunRegistrationCleanUp(Application& app, bool uninstall);

} // namespace tarnel
