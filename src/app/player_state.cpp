/*
 * Stores the player state and the busy flag in the shell state and passes each on to the display
 * or the command state. The caption is read from the string table, with "$" replaced by the song
 * title.
 */
#include "app/player_state.h"

namespace tarnel {

QString CaptionForState(const StringTable& strings, PlayerState state, const QString& title) {
    // Captions are the even strings 1000, 1002, ... 1024, one per state in order.
    const int id = 1000 + 2 * static_cast<int>(state);
    return Fill(strings.text(id), {{u"$", title}});
}

void SetPlayerState(Application& app, PlayerState state, const QString& title) {
    app.shell.playerState = state;
    app.ports.display.setPlayerState(state);
    app.ports.display.setCaption(CaptionForState(app.strings, state, title));
}

void SetBusy(Application& app, bool on) {
    app.shell.busy = on;
    app.commands.setBusy(on);
}

} // namespace tarnel
