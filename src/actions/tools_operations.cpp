#include "actions/area_operations.h"
#include "app/application.h"
#include "player/transport.h"

#include <QProcess>

namespace tarnel::operations {

void ResetSound(Application& app, int) {
    TransportResetSoundSystem(app);
}

// The desktop's mixer for the PulseAudio server the player plays through.
void OpenVolumeMixer(Application& app, int) {
    if (!QProcess::startDetached(QStringLiteral("pavucontrol"), {}))
        app.log(QStringLiteral("Could not start the volume control (pavucontrol)"));
}

void AboutBox(Application& app, int) {
    app.ports.dialogs.messageBox(app.str(3700 + 113), app.shell.aboutText, MessageIcon::Information,
                                 MessageButtons::Ok);
}

void ShowPlayer(Application& app, int) {
    app.ports.window.showMainWindow(ShowState::Normal);
    if (app.playlist.view().selectedCount() <= 1)
        app.playlist.view().selectAndScroll(app.playlist.curItem, false);
}

void ShowPreviousSongs(Application& app, int) {
    app.ports.window.showPreviousSongs();
}

} // namespace tarnel::operations
