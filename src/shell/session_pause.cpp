/*
 * Pauses playback when the user's session stops being the active one, and resumes it on return.
 * s.left and s.paused carry state between calls, so a change is acted on only once per switch.
 */
#include "shell/session_pause.h"

#include "app/application.h"
#include "player/transport.h"

namespace tarnel {

void CheckSession(Application& app) {
    const Player& p = app.player;
    SessionState& s = app.session;
    const bool active = s.active();
    if (!active && app.settings.AutoPauseOnUserSwitch && !s.left) {
        app.log(QStringLiteral("Leaving session"));
        s.left = true;
        // The flag records only a pause made here; playback that was already paused is left as it
        // is on return.
        s.paused = p.playing && !p.paused;
        if (s.paused)
            TransportPauseToggle(app);
    } else if (active && s.left) {
        app.log(QStringLiteral("ReEntering session"));
        s.left = false;
        if (p.playing && p.paused && s.paused)
            TransportPauseToggle(app);
        s.paused = false;
    }
}

} // namespace tarnel
