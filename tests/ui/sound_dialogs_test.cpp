/*
 * Drives the Qt sound-system dialogs through start-up, fail-save, reset and version-warning flows,
 * answering each modal dialog from a ModalScript as it opens. Each test queues expected dialog ids
 * with a step for each, arms the script, then calls the blocking entry point. While that call
 * waits inside the dialog's own event loop, the script polls every 10 ms for the active modal
 * widget, runs the next step on it and re-arms. The fixture puts a FakeLayer behind the sound
 * loader and a QtSoundDialogs behind the dialogs port, with program and config paths under a
 * temporary directory.
 */
#include "app/application.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "sound/sound_operations.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "ui/dialogs/sound_dialogs.h"
#include "ui/ui_text_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Creates one QApplication for the whole test process on the first call; argc and argv are static
// because QApplication keeps referring to them for its lifetime, and later calls find the instance
// and do nothing.
void EnsureQApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
}

// Looks up a control by the object name "c" plus its id, so 2000 finds "c2000"; returns null when
// the dialog has no such child.
template <class T = QWidget> T* Ctl(QWidget* dialog, int id) {
    return dialog->findChild<T*>(QStringLiteral("c%1").arg(id));
}

// Acts on modal dialogs as they come up, one step per dialog, in order.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;
    // Steps are consumed front first, one by each new modal dialog, in the order they were queued.
    void expect(int dialogId, Step step) { m_steps.push_back({dialogId, std::move(step)}); }
    // Single-shot and re-armed after each poll, so polling goes on only while steps remain.
    ModalScript() {
        m_timer.setSingleShot(true);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    }
    // Must run before the blocking call that opens the first dialog; the timer then fires inside
    // that dialog's event loop.
    void arm() { m_timer.start(); }
    // Tests check this to catch a queued dialog that never appeared.
    bool finished() const { return m_steps.empty(); }
    // Object names of the dialogs handled, in order, which helps when an id does not match.
    QStringList seen;

private:
    void poll() {
        // The timer is not re-armed here, so polling stops once the script is used up.
        if (m_steps.empty())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        // Each dialog is a new object, often at the address of the one before: mark the ones handled.
        if (modal == nullptr || !modal->isVisible() || modal->property("scripted").toBool()) {
            arm();
            return;
        }
        // Marked before the step runs, so a dialog still showing on the next poll is not given a
        // second step.
        modal->setProperty("scripted", true);
        seen.append(modal->objectName());
        auto [id, step] = std::move(m_steps.front());
        m_steps.pop_front();
        // A wrong dialog fails the expectation, but the step still runs on it.
        EXPECT_EQ(modal->objectName(), QStringLiteral("d%1").arg(id));
        step(modal);
        // Re-armed so the following dialog, for example the second of the three reset dialogs, is
        // handled too.
        arm();
    }
    std::deque<std::pair<int, Step>> m_steps;
    QTimer m_timer; // a pending poll dies with the script
};

// The ASSERTs return only from Click, so the calling step carries on after a missing or disabled
// button.
void Click(QWidget* dialog, int id) {
    auto* button = Ctl<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Runs a nested event loop for real milliseconds so the open dialog's timers and repaints can act
// on the clock the test has just advanced.
void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class SoundDialogsTest : public ::testing::Test {
protected:
    // Every test starts from English strings, 1 GiB of physical memory and an en-US UI language,
    // with program and config paths inside the temporary directory.
    void SetUp() override {
        EnsureQApplication();
        ASSERT_TRUE(tmp.isValid());
        app.strings.load(Language::English);
        app.sound.loader = layer.loader();
        app.sound.dialogs = &port;
        env.locations.programPath = tmp.path() + "/tarnel";
        env.locations.configHome = tmp.path() + "/config";
        env.physicalMemory = 1ull << 30;
        env.uiLanguages = {"en-US"};
        app.locations.programBase = tmp.path() + "/tarnel";
    }
    // The log lines the FakeShell collected, as text.
    QStringList log() const { return test::LogTexts(fake.debugLines); }

    QTemporaryDir tmp;
    test::FakeShell fake;
    test::FakeLayer layer;
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
    QtSoundDialogs port{fake.clock, app.strings, [] { return nullptr; }};
    StartupEnvironment env;
    ModalScript script;
};

// The first load fails; inside the error dialog the layer is switched to Bound before button 2090
// is pressed, so the second load succeeds and start-up reaches the message loop with two loads
// counted and the layer's reasons logged.
TEST_F(SoundDialogsTest, RetryLoadsTheLayerAgainAndTheStartGoesOn) {
    layer.outcome = LayerOutcome::CannotLoad;
    script.expect(2000, [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Error");
        EXPECT_EQ(Ctl<QLabel>(d, 2000)->text(),
                  "Sound system layer (tarnel.lay) cannot load.\nProbably a required library is missing.");
        EXPECT_FALSE(Ctl<QPushButton>(d, 2095)->isEnabled()); // no help folder beside the program
        layer.outcome = LayerOutcome::Bound;
        Click(d, 2090);
    });
    script.arm();
    // RunStartup blocks in the modal dialog until the armed script answers it.
    EXPECT_EQ(RunStartup(app, env), StartupResult::RunMessageLoop);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(layer.loads, 2);
    EXPECT_TRUE(log().contains("  Error: Layer cannot load"));
    EXPECT_TRUE(log().contains("  libgone.so.1: cannot open shared object file"));
    EXPECT_TRUE(log().contains("  layer: Fake layer 1.0"));
    EXPECT_TRUE(app.sound.open);
}

// Button 2091 in the incompatible-layer dialog makes RunStartup return Quit with the shell's quit
// flag set; ShutDown then runs only its last part, so no player form is loaded, no timers are
// killed, the window is gone and no tarnel.ini is written.
TEST_F(SoundDialogsTest, QuitEndsTheStartThroughTheShutDownPath) {
    layer.outcome = LayerOutcome::Incompatible;
    script.expect(2000, [&](QWidget* d) {
        EXPECT_EQ(Ctl<QLabel>(d, 2000)->text(), "Sound system layer (tarnel.lay) is incompatible.");
        Click(d, 2091);
    });
    script.arm();
    ASSERT_EQ(RunStartup(app, env), StartupResult::Quit);
    EXPECT_TRUE(app.shell.quit);
    EXPECT_EQ(layer.loads, 1);
    ShutDown(app); // what the program does when the start gives up
    const QStringList lines = log();
    EXPECT_TRUE(lines.contains("  quitting"));
    EXPECT_FALSE(lines.contains("Loading player form"));
    EXPECT_FALSE(lines.contains("Killing timers and virtual window")); // the quit flag was set: only the end
    EXPECT_EQ(lines.last(), "Unloading main form finished, should now terminate (Quitting finished)");
    EXPECT_FALSE(fake.window.exists);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/tarnel.ini"));
}

// The countdown reads the FakeShell clock, not real time: after 4500 ms the label shows 6 seconds,
// and Spin gives the dialog's timer a turn to notice. Another 5500 ms makes 10 s, and the dialog
// closes on its own with device alsa:0 and accurate-stream checking on.
TEST_F(SoundDialogsTest, FailsaveCountdownPressesOkAfterTenSeconds) {
    ASSERT_TRUE(StartLayer(app));
    script.expect(2070, [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Failsave");
        EXPECT_EQ(Ctl<QLabel>(d, 2099)->text(), "10 sec. remaining");
        EXPECT_EQ(Ctl<QComboBox>(d, 2040)->count(), 2);
        fake.clock.advance(4500);
        Spin(300);
        EXPECT_EQ(Ctl<QLabel>(d, 2099)->text(), "6 sec. remaining");
        EXPECT_TRUE(d->isVisible());
        fake.clock.advance(5500);
    });
    script.arm();
    EXPECT_TRUE(OfferFailSave(app, false));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(app.settings.OutputDevice, "alsa:0");
    EXPECT_TRUE(app.settings.CheckAccurateStreams);
}

// A choice in combo 2040 clears the countdown label and stops the countdown, so even 20000 ms on
// the clock leaves the dialog open; then checkbox 2045 and button 2090 give device pulse:desk,
// accurate-stream checking off and low-performance mode on.
TEST_F(SoundDialogsTest, ChoosingInTheFailsaveDialogStopsTheCountdown) {
    ASSERT_TRUE(StartLayer(app));
    script.expect(2070, [&](QWidget* d) {
        auto* combo = Ctl<QComboBox>(d, 2040);
        combo->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the signal is emitted by hand.
        emit combo->activated(1);
        EXPECT_TRUE(Ctl<QLabel>(d, 2099)->text().isEmpty());
        fake.clock.advance(20000);
        Spin(300);
        ASSERT_TRUE(d->isVisible());
        Ctl<QCheckBox>(d, 2045)->click();
        Click(d, 2090);
    });
    script.arm();
    EXPECT_TRUE(OfferFailSave(app, false));
    EXPECT_EQ(app.settings.OutputDevice, "pulse:desk");
    EXPECT_FALSE(app.settings.CheckAccurateStreams);
    EXPECT_TRUE(app.sound.lowPerformance);
}

// With Init failing, the reset keeps reopening dialog 2101, whose button 2091 stays disabled:
// pressing 2090 on the same device and closing the dialog both bring it back, and only choosing
// entry 1 leads to a working Init(1).
TEST_F(SoundDialogsTest, AResetThatCannotOpenKeepsShowingTheDeviceChoiceWithoutQuit) {
    ASSERT_TRUE(StartLayer(app));
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    layer.initResults = {false, false, false};
    script.expect(2101, [&](QWidget* d) {
        EXPECT_FALSE(Ctl<QPushButton>(d, 2091)->isEnabled());
        EXPECT_EQ(Ctl<QLabel>(d, 2000)->text(),
                  "Error initialising soundsystem. You can now try another output device.");
        auto* combo = Ctl<QComboBox>(d, 2040);
        EXPECT_TRUE(combo->isEnabled());
        EXPECT_EQ(combo->itemText(1), "PulseAudio - Desk speakers");
        Click(d, 2090);
    });
    script.expect(2101, [&](QWidget* d) {
        EXPECT_FALSE(Ctl<QPushButton>(d, 2091)->isEnabled());
        d->close(); // the close box does not end the program either
    });
    script.expect(2101, [&](QWidget* d) {
        Ctl<QComboBox>(d, 2040)->setCurrentIndex(1);
        Click(d, 2090);
    });
    script.arm();
    ResetSoundSystem(app);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(app.sound.open);
    EXPECT_FALSE(app.shell.quit);
    EXPECT_EQ(app.settings.OutputDevice, "pulse:desk");
    // SetEndCallback as the layer's last call shows that the reset went on to finish setting up
    // the reopened output.
    EXPECT_EQ(layer.callLog.back(), "SetEndCallback");
    EXPECT_EQ(layer.calls("Init(1)"), 1);
}

// settingsSaving is set before the dialog opens, and the test requires checkbox 2260 to be
// enabled; ticking it then stores the layer's version string in NoVerWarn.
TEST_F(SoundDialogsTest, TheVersionWarningCanBeSilencedForThisVersion) {
    layer.queries[32] = 11;
    ASSERT_TRUE(StartLayer(app));
    app.shell.settingsSaving = true;
    script.expect(2102, [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Sound system info");
        EXPECT_EQ(Ctl<QLabel>(d, 2080)->text(), "Fake sound system\nUntested version");
        auto* box = Ctl<QCheckBox>(d, 2260);
        ASSERT_TRUE(box->isEnabled());
        box->click();
        Click(d, 2090);
    });
    script.arm();
    ShowVersionWarning(app);
    EXPECT_EQ(app.settings.NoVerWarn, "1.0-fake");
}

// Both UI text tables come from Qt resources and their sorted key lists must match. The two inline
// parses show the format: key and text split by a tab, CRLF line ends allowed, a literal
// backslash-n becoming a newline, and a key with empty text left out of the table.
TEST(UiTexts, GermanHasExactlyTheEnglishKeys) {
    QFile en(":/lang/en/ui.tsv"), de(":/lang/de/ui.tsv");
    ASSERT_TRUE(en.open(QIODevice::ReadOnly));
    ASSERT_TRUE(de.open(QIODevice::ReadOnly));
    auto english = UiTextTable::parse(en.readAll()).keys(), german = UiTextTable::parse(de.readAll()).keys();
    std::sort(english.begin(), english.end());
    std::sort(german.begin(), german.end());
    EXPECT_EQ(english, german);
    EXPECT_EQ(UiTextTable::parse("D1/caption\tA\\nB\r\nD1/2\t\n").value("D1/caption"), "A\nB");
    EXPECT_FALSE(UiTextTable::parse("D1/2\t\n").contains("D1/2"));
}

} // namespace
} // namespace tarnel
