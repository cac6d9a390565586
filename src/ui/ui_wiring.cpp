/*
 * UiWiring connects the Qt side to the application. It builds the shell with hooks that run
 * application actions. attach() then creates the screens, the tray icon, the sound dialogs, the
 * options and power screens and the keyboard lights, and puts their ports into the application.
 * Screens reach the main window only through callbacks, because createWindows() makes it later.
 * Every hook checks for an attached application first, and screenReady() needs the main window to
 * exist.
 */
#include "ui/ui_wiring.h"

#include "actions/execute_action.h"
#include "app/power.h"
#include "app/presets.h"
#include "app/shutdown.h"
#include "app/tray.h"
#include "player/transport.h"
#include "shell/xkb_lights.h"
#include "timers/timer_files.h"
#include "ui/local_keys.h"
#include "ui_model/shortcut_texts.h"

#include <QGuiApplication>

namespace tarnel {

namespace {

// The keyboard lights through the toolkit's own X connection; none offscreen or without X. On Wayland the
// X server is the compositor's stand-in (XWayland): its lock states would change how X programs type while
// the keyboard's lights stayed as they were.
std::unique_ptr<KeyboardLightsPort> OpenKeyboardLights() {
    // With WAYLAND_DISPLAY set the program has no lights at all.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    // nativeInterface is null when the app does not run on X11, for example offscreen.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? XkbLights::open(x11->connection()) : nullptr;
}

} // namespace

// hooks() only builds lambdas that capture this; none of them runs during construction.
UiWiring::UiWiring(const Clock& clock, MessagePump& pump) : m_clock(clock), m_pump(pump), m_shell(hooks()) {}

MainWindowHooks UiWiring::hooks() {
    MainWindowHooks h;
    h.requestQuit = [this] {
        // Closing the window asks for the quit action; it runs from the main loop, not inside the close
        // event.
        m_pump.postWork([this] {
            if (m_app == nullptr)
                return;
            // The quit actions that power the computer down start their countdown; the others quit.
            const QuitAction q = m_app->shell.switches.quitAction;
            if (q == QuitAction::ShutDownComputer || q == QuitAction::Hibernate || q == QuitAction::Standby)
                QuitByQuitAction(*m_app);
            else
                PlainQuit(*m_app);
        });
    };
    // The result is false only before attach().
    h.executeAction = [this](int slot, bool fromUser) {
        if (m_app == nullptr)
            return false;
        ExecuteAction(*m_app, slot, fromUser);
        return true;
    };
    h.setVolume = [this](int volume) {
        if (m_app != nullptr)
            SetVolume(*m_app, volume, true);
    };
    // View 1 is the search panel, 2 the timers, and 3 the radio; any other view, or one whose
    // screen does not exist yet, gets null.
    h.createView = [this](int view, QWidget* parent) -> QWidget* {
        if (view == 1 && m_search)
            return m_search->createPanel(parent);
        if (view == 3 && m_radio)
            return m_radio->createView(parent);
        return view == 2 && m_timers ? m_timers->createView(parent) : nullptr;
    };
    h.listEntry = [this](MenuList list, int position) {
        if (m_app != nullptr && list == MenuList::Timers)
            ImportListedTimerFile(*m_app, position);
        else if (m_app != nullptr && list == MenuList::Presets)
            LoadListedPreset(*m_app, position);
    };
    // Hides into the tray only with TrayMinimize on, while not already hidden and not quitting.
    h.minimised = [this] {
        if (m_app != nullptr && m_app->settings.TrayMinimize && !m_app->tray.hidden && !m_app->shell.quit)
            HideIntoTray(*m_app);
    };
    return h;
}

void UiWiring::attach(Application& app) {
    m_app = &app;
    m_shell.attach(app);
    // Each screen gets a callback rather than a pointer, since the main window may not exist yet.
    m_soundDialogs = std::make_unique<QtSoundDialogs>(m_clock, app.strings,
                                                      [this]() -> QWidget* { return m_shell.mainWindow(); });
    app.sound.dialogs = m_soundDialogs.get();
    m_search = std::make_unique<SearchScreen>(app, [this] { return m_shell.mainWindow(); });
    m_timers = std::make_unique<TimersScreen>(app, [this] { return m_shell.mainWindow(); });
    m_tray = std::make_unique<TrayIcon>(
        app, [this]() -> QMainWindow* { return m_shell.mainWindow(); },
        [this]() -> MenuSet* { return m_shell.mainWindow() ? &m_shell.mainWindow()->menus() : nullptr; });
    app.tray.port = m_tray.get();
    m_radio = std::make_unique<RadioScreen>(app, [this] { return m_shell.mainWindow(); });
    m_autoRefreshSetup =
        std::make_unique<AutoRefreshSetupScreen>(app, [this] { return m_shell.mainWindow(); });
    m_options = std::make_unique<OptionsScreen>(app, [this] { return m_shell.mainWindow(); });
    m_optionsIntegration = std::make_unique<AppOptionsIntegration>(app);
    m_options->setIntegration(m_optionsIntegration.get());
    m_shell.setOptionsOpener([this](const QString& caption) { m_options->showOptions(caption); });
    m_power =
        std::make_unique<PowerCountdownScreen>(app, [this]() -> QWidget* { return m_shell.mainWindow(); });
    app.commands.setListener(nullptr);
    // Without lights the port is null.
    m_lights = OpenKeyboardLights();
    app.lights.port = m_lights.get();
}

void UiWiring::screenReady() {
    // The keys and shortcut texts need the main window, so without it nothing happens.
    if (m_app == nullptr || m_shell.mainWindow() == nullptr)
        return;
    InstallLocalKeys(*m_app, *m_shell.mainWindow());
    GreyActionsWithoutOperation(*m_app);
    RefreshShortcutTexts(*m_app, ScreenKeyDisplayNames(m_app->strings));
}

} // namespace tarnel
