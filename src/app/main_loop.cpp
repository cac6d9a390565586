#include "app/main_loop.h"

#include "app/application.h"
#include "app/fade_timer_driver.h"
#include "app/remote/remote_control.h"
#include "app/shutdown.h"
#include "app/termination_signals.h"
#include "app/tick.h"
#include "app/tick_timer.h"
#include "shell/global_hot_keys.h"
#include "shell/logind_power.h"
#include "shell/logind_session.h"

#include <QCoreApplication>

namespace tarnel {

void RunPlayer(Application& app, const StartupEnvironment& env, const std::function<void()>& screenReady) {
    // Whether the user's session is in front: playback pauses while another user has the seat.
    LogindSession session;
    app.session.port = &session;
    // A real run registers with the desktop, silences its sounds as asked and sets the priority.
    app.desktop.active = true;

    // Logout, kill and Ctrl+C end the session in order, whatever the quit action.
    TerminationSignals terminationSignals([&app](int) { ShutDownOnSignal(app); });
    // Power off, hibernate and suspend; the sound system closes before the machine sleeps, and a system
    // shut-down ends the player in order too.
    LogindPower power(app, [&app] { ShutDownOnSignal(app); });

    // Hand-overs of later starts, other programs' commands and the desktop's media-player controls.
    RemoteControl remoteControl(app);

    if (RunStartup(app, env) == StartupResult::RunMessageLoop && app.ports.window.windowsExist()) {
        // The heartbeat: song ends, crossfade windows, stalls, intro mode, auto-play and the other parts'
        // turns.
        TickTimer tickTimer([&app] {
            if (!app.shell.quit)
                Tick(app);
        });
        // Volume ramps and crossfades move ten times a second; the title displays follow the loudest song.
        // While they move, the tick shares their wake-ups.
        FadeTimerDriver fadeTimer(app, &tickTimer);
        tickTimer.start();
        // Global keys are taken from the X server while the player runs.
        GlobalHotKeys globalKeys(app);
        app.globalKeys = &globalKeys;
        if (app.settings.GlobalPlayKeys)
            globalKeys.registerGlobalKeys(true);
        if (screenReady)
            screenReady();
        app.shell.messageLoopRunning = true;
        QCoreApplication::exec();
        app.shell.messageLoopRunning = false;
        app.globalKeys = nullptr;
    } else {
        // A start-up that gave up has set the quit flag: only the final tear-down runs.
        ShutDown(app);
    }
    app.session.port = nullptr;
    app.diagnostics.stop();
}

} // namespace tarnel
