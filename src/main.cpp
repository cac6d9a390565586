#include "actions/execute_action.h"
#include "actions/shortcut_texts.h"
#include "app/application.h"
#include "app/qt_message_pump.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/termination_signals.h"
#include "app/usage_text.h"
#include "player/fade_timer.h"
#include "player/logind_session.h"
#include "player/player_tick.h"
#include "player/transport.h"
#include "playlist/playlist_capacity.h"
#include "shell/global_hot_keys.h"
#include "ui/local_keys.h"
#include "ui/main_window.h"
#include "ui/quick_menus.h"
#include "ui/song_line.h"
#include "ui/sound_dialogs.h"
#include "ui/ui_shell.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <vector>

using namespace tarnel;

namespace {

QStringList ArgumentsAsTyped(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fputs(bytes.constData(), stream);
}

} // namespace

int main(int argc, char** argv) {
    TerminationSignals::blockInThisThread();

    // Qt gets only the program name (and the platform), so it never takes an argument meant for the player.
    std::vector<char*> qtArgv{argv[0]};
    char platformSwitch[] = "-platform";
    char xcb[] = "xcb";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qtArgv.push_back(platformSwitch);
        qtArgv.push_back(xcb);
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;

    const QStringList arguments = ArgumentsAsTyped(argc, argv);
    const CommandLine early(arguments);
    if (early.hasSwitch(u"HELP") || early.hasSwitch(u"VERSION")) {
        QCoreApplication core(qtArgc, qtArgv.data());
        if (early.hasSwitch(u"HELP"))
            Print(stdout, UsageText(ChooseLanguage(QLocale::system().uiLanguages())));
        else
            Print(stdout, VersionText() + QLatin1Char('\n'));
        return 0;
    }

    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication qtApp(qtArgc, qtArgv.data());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Tarnel"));
    QApplication::setOrganizationName(QStringLiteral("vornak"));

    SystemClock clock;
    QtMessagePump pump;
    Application* appPtr = nullptr;
    MainWindowHooks windowHooks;
    windowHooks.requestQuit = [&pump, &appPtr] {
        // Closing the window asks for the quit action; it runs from the main loop, not inside the close
        // event.
        pump.postWork([&appPtr] {
            if (appPtr)
                PlainQuit(*appPtr);
        });
    };
    windowHooks.executeAction = [&appPtr](int slot, bool fromUser) {
        if (appPtr == nullptr)
            return false;
        ExecuteAction(*appPtr, slot, fromUser);
        return true;
    };
    windowHooks.setVolume = [&appPtr](int volume) {
        if (appPtr)
            SetVolume(*appPtr, volume, true);
    };
    UiShell ui(windowHooks);
    Application app(clock, pump, Ports{ui, ui, ui}, StandardErrorSink());
    appPtr = &app;
    ui.attach(app);
    // The run-time menu lists follow the documents folder and the engine's soundfonts.
    app.player.hooks.quickMenus = [&app, &ui] {
        if (ui.mainWindow() != nullptr)
            RefreshQuickMenus(app, ui.mainWindow()->menus());
    };
    // Until the title and time displays exist, one plain line shows the song and its time.
    const auto songLine = [&app, &ui] {
        if (ui.mainWindow() != nullptr)
            ShowSongLine(app, *ui.mainWindow());
    };
    app.player.hooks.timeText = songLine;
    app.player.hooks.titleDisplay = songLine;
    app.player.hooks.songInfoCleared = songLine;
    app.player.hooks.soundFontMenuChanged = [&app, &ui] {
        if (ui.mainWindow() != nullptr)
            ShowSoundFontMenu(app.player.soundFontMenu, ui.mainWindow()->menus());
    };
    QtSoundDialogs soundDialogs(clock, app.strings, [&ui]() -> QWidget* { return ui.mainWindow(); });
    app.sound.dialogs = &soundDialogs;
    app.commands.setListener(nullptr);
    // Whether the user's session is in front: playback pauses while another user has the seat.
    LogindSession session;
    app.player.tick.session = &session;

    // Logout, kill and Ctrl+C end the session in order, whatever the quit action.
    TerminationSignals terminationSignals([&app](int) { ShutDown(app); });

    StartupEnvironment env;
    env.arguments = arguments;
    env.locations = LocationEnvironment::fromSystem();
    env.physicalMemory = PhysicalMemoryBytes();
    env.uiLanguages = QLocale::system().uiLanguages();

    if (RunStartup(app, env) == StartupResult::RunMessageLoop && ui.windowsExist()) {
        // Volume ramps and crossfades move ten times a second.
        QTimer fadeTimer;
        fadeTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&fadeTimer, &QTimer::timeout, [&app] {
            if (!app.shell.quit)
                FadeTimerStep(app);
        });
        fadeTimer.start(100);
        // The player's heartbeat: song ends, crossfade windows, stalls, intro mode, auto-play.
        QTimer playerTick;
        QObject::connect(&playerTick, &QTimer::timeout, [&app] {
            if (!app.shell.quit)
                PlayerTick(app);
        });
        playerTick.start(1000);
        // Keys: local ones in the window, global ones taken from the X server while the player runs.
        GlobalHotKeys globalKeys(app);
        app.globalKeys = &globalKeys;
        if (app.settings.GlobalPlayKeys)
            globalKeys.registerGlobalKeys(true);
        InstallLocalKeys(app, *ui.mainWindow());
        RefreshShortcutTexts(app, ScreenKeyDisplayNames(app.strings));
        app.shell.messageLoopRunning = true;
        QApplication::exec();
        app.shell.messageLoopRunning = false;
        app.globalKeys = nullptr;
    } else {
        // A start-up that gave up has set the quit flag: only the final tear-down runs.
        ShutDown(app);
    }
    app.diagnostics.stop();
    return 0;
}
