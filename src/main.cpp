#include "app/application.h"
#include "app/main_loop.h"
#include "app/termination_signals.h"
#include "app/usage_text.h"
#include "base/qt_message_pump.h"
#include "playlist/playlist_capacity.h"
#include "sound/layer_loading.h"
#include "sound/layer_preload.h"
#include "ui/qt_translations.h"
#include "ui/ui_wiring.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <memory>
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

    // The engine loads beside the window system's start; the layer step binds it as usual.
    const LocationEnvironment locations = LocationEnvironment::fromSystem();
    auto preload = std::make_unique<LayerPreload>(
        DefaultLayerCandidates(StripExtension(NormalisePath(locations.programPath))).libraries);

    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication qtApp(qtArgc, qtArgv.data());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Tarnel"));
    QApplication::setOrganizationName(QStringLiteral("vornak"));
    InstallQtTranslations(qtApp, ChooseLanguage(QLocale::system().uiLanguages()));
    // Lets the desktop match the windows to the installed launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("vornak-tarnel"));

    SystemClock clock;
    QtMessagePump pump;
    UiWiring ui(clock, pump);
    // On a terminal only problems, unless asked for every diagnostic line.
    const bool verbose = early.hasSwitch(u"VERBOSE") || qEnvironmentVariableIntValue("TARNEL_VERBOSE") != 0;
    Application app(clock, pump, ui.ports(), StandardErrorSink(verbose));
    ui.attach(app);

    StartupEnvironment env;
    env.arguments = arguments;
    env.locations = locations;
    env.physicalMemory = PhysicalMemoryBytes();
    env.uiLanguages = QLocale::system().uiLanguages();
    RunPlayer(app, env, [&ui, &preload] {
        preload.reset(); // bound by now (or refused): nothing more to hold
        ui.screenReady();
    });
    return 0;
}
