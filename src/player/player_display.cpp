/*
 * Picks the player state shown to the user from the player's loading state, slot count and playing
 * and paused flags, and sends it with a caption.
 */
#include "player/player_display.h"

#include "app/application.h"

#include <QRegularExpression>

namespace tarnel {

void RefreshPlayerStateDisplay(Application& app) {
    const ShellState& shell = app.shell;
    if (shell.quit || shell.startupPhase)
        return;
    const Player& p = app.player;
    PlayerState state = PlayerState::Stopped;
    if (p.loadingState == 1)
        state = PlayerState::LoadingSong;
    else if (p.loadingState == 2)
        state = PlayerState::Connecting;
    else if (p.slotsInUse > 2)
        state = PlayerState::Fading;
    else if (p.songLoaded() && p.playing)
        state = p.paused ? PlayerState::Paused : PlayerState::Playing;
    // Connecting always sends, even when unchanged. Its caption comes from the stream text's
    // lines: "addr\nName" shows Name, and a lone "addr" leaves the second line empty and shows
    // addr.
    if (state == PlayerState::Connecting) {
        // The station's caption, or its address when it has none.
        const QStringList lines = p.connectingStream.split(QRegularExpression(QStringLiteral("[\r\n]")));
        const QString caption = lines.value(1).isEmpty() ? lines.value(0) : lines.value(1);
        app.setPlayerState(state, caption);
        return;
    }
    if (state != shell.playerState || !p.displayedTitle.isEmpty())
        app.setPlayerState(state, p.displayedTitle);
}

} // namespace tarnel
