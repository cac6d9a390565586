/*
 * Connects the options dialog's integration interface to the application. Each override forwards
 * to a directory-list, desktop-registration or priority routine, and the integer registration
 * modes the dialog uses are turned into the desktop's choices and back.
 */
#include "app/options_integration.h"

#include "app/application.h"
#include "refresh/directory_list_operations.h"
#include "shell/desktop_integration.h"

namespace tarnel {

namespace {

// Maps 2 to Always and 1 to WhileRunning; any other value, negative ones included, maps to
// Disabled.
RegistrationMode ModeOf(int shown) {
    return shown == 2   ? RegistrationMode::Always
           : shown == 1 ? RegistrationMode::WhileRunning
                        : RegistrationMode::Disabled;
}

} // namespace

void AppOptionsIntegration::directoryListChanged() {
    BuildDirectoryList(m_app);
}

RegistrationModes AppOptionsIntegration::registrations(int registerFolders) {
    // When the player is not registered with the desktop, the modes come from the stored bits
    // instead of from the desktop.
    if (!m_app.desktop.active)
        return RegistrationModesFromBits(registerFolders);
    const RegistrationChoices c = ShownRegistrations(m_app);
    return {static_cast<int>(c.playlists), c.playlistsDefault, static_cast<int>(c.folderOpen),
            static_cast<int>(c.folderEnqueue)};
}

void AppOptionsIntegration::applyRegistrations(const RegistrationModes& modes) {
    RegistrationChoices c;
    c.playlists = ModeOf(modes.playlists);
    c.playlistsDefault = modes.defaultProgram;
    c.folderOpen = ModeOf(modes.folderOpen);
    c.folderEnqueue = ModeOf(modes.folderEnqueue);
    c.autostart = m_app.desktop.autostart; // switched on its own
    ApplyRegistrations(m_app, c);
}

bool AppOptionsIntegration::autostart() {
    return m_app.desktop.autostart;
}

void AppOptionsIntegration::setAutostart(bool on) {
    SetAutostart(m_app, on);
}

void AppOptionsIntegration::applyPriority(int priority) {
    ApplyPriority(m_app, priority);
}

// The mode argument is not used; the routine reads the value already stored in the settings.
void AppOptionsIntegration::eventSoundsChanged(int) {
    ApplyEventSounds(m_app); // from DisableWindowsSounds, already stored
}

} // namespace tarnel
