#include "app/power.h"

#include "app/shutdown.h"

#include <QTimer>
#include <algorithm>

namespace tarnel {

namespace {

constexpr int kCaptionBase = 2949; // + the action: "Shutting down computer..." and the others
constexpr std::uint32_t kCountdownMs = 32000;
constexpr int kStepMs = 200;

bool Busy(const Application& app) {
    return app.shell.busy || app.autoRefresh.reading;
}

void Perform(Application& app, PowerAction action) {
    if (app.power.system != nullptr)
        app.power.system->perform(action);
    else
        app.log(QStringLiteral("  power action %1: no system service").arg(static_cast<int>(action)));
}

void Request(Application& app, PowerAction action) {
    PowerState& p = app.power;
    if (p.countdownOpen || app.shell.quit)
        return;
    p.pending = action;
    if (Busy(app))
        p.deferred = true;
    else
        RunPowerCountdown(app);
}

} // namespace

void RequestPowerCode(Application& app, int code) {
    switch (code) {
    case 2:
        Request(app, PowerAction::ShutDown);
        break;
    case 4:
    case 5:
    case 6:
        Request(app, static_cast<PowerAction>(code - 2));
        break;
    default:
        break;
    }
}

void QuitByQuitAction(Application& app) {
    switch (app.shell.switches.quitAction) {
    case QuitAction::Plain:
        PlainQuit(app);
        break;
    case QuitAction::ShutDownComputer:
        Request(app, PowerAction::ShutDown);
        break;
    case QuitAction::Hibernate:
        Request(app, PowerAction::Hibernate);
        break;
    case QuitAction::Standby:
        Request(app, PowerAction::StandBy);
        break;
    case QuitAction::SessionDialog:
        if (app.power.system != nullptr)
            app.power.system->sessionDialog();
        else
            app.log(QStringLiteral("  no session manager"));
        break;
    }
}

void RunPowerCountdown(Application& app) {
    PowerState& p = app.power;
    p.deferred = false;
    if (p.pending == PowerAction::None || p.countdownOpen)
        return;
    p.countdownOpen = true;
    p.chosen = PowerAction::None;
    p.openedStamp = TickStamp(app.clock);

    // The bar moves and the countdown ends from this timer while the dialog's own loop runs.
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&app] { PowerCountdownStep(app); });
    steps.start(kStepMs);
    if (p.screen != nullptr) {
        p.screen->runCountdown(app.str(kCaptionBase + static_cast<int>(p.pending)));
        // Cancel, Escape and the close box end the dialog without choosing anything.
        if (p.chosen == PowerAction::None)
            p.pending = PowerAction::None;
    } else {
        // Without a screen nothing can show the countdown, and nothing may power the machine down unseen.
        p.pending = PowerAction::None;
    }
    steps.stop();
    p.countdownOpen = false;

    const PowerAction chosen = p.chosen;
    p.chosen = PowerAction::None;
    switch (chosen) {
    case PowerAction::None:
        break;
    case PowerAction::ShutDown:
        // The player ends first (settings and playlist saved), then the computer.
        app.shell.computerShutDownRequested = true;
        app.shell.shutDownComputer = [&app] { Perform(app, PowerAction::ShutDown); };
        ShutDown(app);
        break;
    default:
        Perform(app, chosen);
        break;
    }
}

void PowerCountdownStep(Application& app) {
    PowerState& p = app.power;
    if (!p.countdownOpen)
        return;
    const std::uint32_t elapsed = TickElapsed(p.openedStamp, TickStamp(app.clock));
    if (p.screen != nullptr)
        p.screen->setCountdownProgress(static_cast<int>(std::min<std::uint32_t>((elapsed + 160) / 320, 100)));
    if (elapsed >= kCountdownMs && !Busy(app) && !app.tick.running && p.chosen == PowerAction::None) {
        p.chosen = p.pending;
        p.pending = PowerAction::None;
        if (p.screen != nullptr)
            p.screen->closeCountdown();
    }
}

void CheckDeferredPower(Application& app) {
    if (!app.power.deferred || Busy(app) || app.power.countdownOpen)
        return;
    app.power.deferred = false;
    // The dialog runs from the main loop, not inside the tick that found the way free.
    app.pump.postWork([&app] {
        if (app.power.pending != PowerAction::None && !app.power.countdownOpen && !app.shell.quit) {
            if (Busy(app))
                app.power.deferred = true;
            else
                RunPowerCountdown(app);
        }
    });
}

} // namespace tarnel
