/*
 * Starts the real application with its UiShell for UI tests and wires the main window's hooks to
 * state the test can read: executed action slots with their user flag, a count of quit requests,
 * and volume changes written into the application's settings. The shell is built first because the
 * application takes it as its ports. The constructor then attaches the two, roots the start-up
 * environment in a temporary directory, lets an optional callback script the fake layer and runs
 * start-up. The destructor shuts the application down.
 */
#pragma once

#include "app/application.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "ui/ui_shell.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tarnel {

// The real window and menus on a start-up against the scripted layer.
class WindowRun {
public:
    explicit WindowRun(QStringList args, const std::function<void(test::FakeLayer&)>& setUp = {}) {
        hooks.executeAction = [this](int slot, bool user) {
            actions.emplace_back(slot, user);
            return true;
        };
        // The lambda reads app only when it is called, so it relies on app being assigned below
        // before any volume change arrives.
        hooks.setVolume = [this](int v) { app->settings.Volume = v; };
        hooks.requestQuit = [this] { ++quitRequests; };
        ui = std::make_unique<UiShell>(hooks);
        app = std::make_unique<Application>(fake.clock, fake.pump, Ports{*ui, *ui, fake.dialogs, *ui},
                                            fake.sink());
        ui->attach(*app);
        env.locations.programPath = tmp.path() + "/tarnel";
        env.locations.configHome = tmp.path() + "/config";
        env.physicalMemory = 1ull << 30;
        env.uiLanguages = {"en-US"};
        env.arguments = std::move(args);
        if (setUp)
            setUp(layer);
        app->sound.loader = layer.loader();
        app->sound.dialogs = &soundDialogs;
        result = RunStartup(*app, env);
    }
    ~WindowRun() {
        if (app)
            ShutDown(*app);
    }
    MainWindow& window() { return *ui->mainWindow(); }
    MenuSet& menus() { return window().menus(); }
    template <class T = QWidget> T* child(const char* name) { return window().findChild<T*>(name); }

    QTemporaryDir tmp;
    test::FakeShell fake;
    test::FakeLayer layer;
    test::ScriptedSoundDialogs soundDialogs;
    MainWindowHooks hooks;
    std::vector<std::pair<int, bool>> actions;
    int quitRequests = 0;
    // Members are destroyed in reverse order, so after the destructor's ShutDown the application
    // goes before the shell it was built on.
    std::unique_ptr<UiShell> ui;
    std::unique_ptr<Application> app;
    StartupEnvironment env;
    StartupResult result = StartupResult::Quit;
};

} // namespace tarnel
