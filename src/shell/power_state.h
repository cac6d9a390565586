#pragma once

#include <QString>
#include <cstdint>

namespace tarnel {

// What the computer is asked to do after the countdown.
enum class PowerAction { None = 0, ShutDown = 1, Hibernate = 2, StandBy = 3, MonitorsOff = 4 };

// The system's side of the power actions: logind on the system bus, the X server's display power, the
// desktop's log-out dialog. Each call returns at once; results are only logged.
class PowerSystemPort {
public:
    virtual ~PowerSystemPort() = default;
    virtual void perform(PowerAction action) = 0;
    // The desktop's own shut-down dialog; nothing happens without a session manager that offers one.
    virtual void sessionDialog() = 0;
};

// The countdown dialog: modal, owned by the main window, with a caption, one line of text, a progress bar
// (0..100) and a Cancel button. `runCountdown` returns when the dialog was closed, by `closeCountdown`,
// Cancel, Escape or its close box.
class PowerScreenPort {
public:
    virtual ~PowerScreenPort() = default;
    virtual void runCountdown(const QString& caption) = 0;
    virtual void setCountdownProgress(int percent) = 0;
    virtual void closeCountdown() = 0;
};

struct PowerState {
    PowerSystemPort* system = nullptr; // null: the actions are only logged
    PowerScreenPort* screen = nullptr; // null: no dialog, the countdown is only driven by its steps
    PowerAction pending = PowerAction::None;
    bool deferred = false; // asked for while busy or reading: the tick starts the countdown
    bool countdownOpen = false;
    std::uint32_t openedStamp = 0;
    PowerAction chosen = PowerAction::None; // what the countdown hands over when it runs out
};

} // namespace tarnel
