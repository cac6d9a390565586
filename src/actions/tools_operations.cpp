#include "actions/area_operations.h"
#include "app/application.h"
#include "app/tray.h"
#include "base/help_pages.h"
#include "player/transport.h"
#include "radio/radio_operations.h"
#include "shell/file_manager.h"

#include <QProcess>

namespace tarnel::operations {

namespace {
constexpr int kShowPlayerActivate = 158; // GlobShowPlayerDef; GlobShowPlayerAlt leaves the focus
} // namespace

void ResetSound(Application& app, int) {
    TransportResetSoundSystem(app);
}

// The desktop's mixer for the PulseAudio server the player plays through.
void OpenVolumeMixer(Application& app, int) {
    if (!QProcess::startDetached(QStringLiteral("pavucontrol"), {}))
        app.log(QStringLiteral("Could not start the volume control (pavucontrol)"));
}

// The help's first page in the desktop's browser.
void OpenHelp(Application& app, int) {
    if (!app.shell.helpAvailable) {
        app.log(QStringLiteral("No help pages at ") + app.locations.helpFolder());
        return;
    }
    const QString page =
        HelpPagePath(app.locations.helpFolder(), app.strings.language(), QStringLiteral("welcome.htm"));
    if (!OpenWithDesktop(page))
        app.log(QStringLiteral("Could not open the help (xdg-open): ") + page);
}

void AboutBox(Application& app, int) {
    app.ports.dialogs.messageBox(app.str(3700 + 113), app.shell.aboutText, MessageIcon::Information,
                                 MessageButtons::Ok);
}

void ShowPlayer(Application& app, int slot) {
    ShowPlayerFromTray(app, slot == kShowPlayerActivate);
}

// The menu, the advanced menu or the volume menu at the mouse (global keys 160..162).
void ShowMenuFromKey(Application& app, int slot) {
    PopupMenuFromKey(app, slot - 160);
}

void ShowPreviousSongs(Application& app, int) {
    app.ports.window.showPreviousSongs();
}

void RadioView(Application& app, int) {
    ShowRadioView(app);
}

void RadioReconnect(Application& app, int) {
    ReconnectCurrentStream(app);
}

void RadioHomepage(Application& app, int) {
    OpenCurrentHomepage(app);
}

} // namespace tarnel::operations
