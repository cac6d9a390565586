#pragma once

#include "app/application.h"
#include "app/options_integration.h"
#include "ui/dialogs/auto_refresh_setup_dialog.h"
#include "ui/dialogs/power_countdown_dialog.h"
#include "ui/dialogs/sound_dialogs.h"
#include "ui/options/options_screen.h"
#include "ui/tray/tray_icon.h"
#include "ui/ui_shell.h"
#include "ui/views/radio_screen.h"
#include "ui/views/search_screen.h"
#include "ui/views/timers_screen.h"

namespace tarnel {

class Clock;
class MessagePump;

// The one place that connects the core's ports to the widgets: the main window's hooks, the screen the core
// talks to, the sound system's dialogs and, once the window exists, its own keys and the shortcut texts.
class UiWiring {
public:
    UiWiring(const Clock& clock, MessagePump& pump);
    UiWiring(const UiWiring&) = delete;
    UiWiring& operator=(const UiWiring&) = delete;

    // The screen as the application is created with it.
    Ports ports() { return Ports{m_shell, m_shell, m_shell, m_shell}; }
    // Connects the widgets to the run; before the start-up.
    void attach(Application& app);
    // The window exists and the message loop is about to run.
    void screenReady();

private:
    MainWindowHooks hooks();

    const Clock& m_clock;
    MessagePump& m_pump;
    Application* m_app = nullptr;
    UiShell m_shell;
    std::unique_ptr<QtSoundDialogs> m_soundDialogs;
    std::unique_ptr<SearchScreen> m_search;
    std::unique_ptr<TimersScreen> m_timers;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<RadioScreen> m_radio;
    std::unique_ptr<AutoRefreshSetupScreen> m_autoRefreshSetup;
    std::unique_ptr<AppOptionsIntegration> m_optionsIntegration;
    std::unique_ptr<OptionsScreen> m_options;
    std::unique_ptr<PowerCountdownScreen> m_power;
    std::unique_ptr<KeyboardLightsPort> m_lights;
};

} // namespace tarnel
