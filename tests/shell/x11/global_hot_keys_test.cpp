/*
 * Runs GlobalHotKeys against a private X server shared by the whole suite, using xdotool to press
 * keys and setxkbmap to switch layouts. The Application is built on FakeShell, whose debug lines
 * and clock the tests read. Start grabs the keys bound to global actions and collects every slot
 * the hot keys run into ran. readEvents takes the server's events, while poll checks what is held
 * and drives repeats by the fake clock; each test calls them by hand in the order its case needs.
 * Without Xvfb or xdotool the fixture's tests are skipped.
 */
#include "actions/key_binding_editing.h"
#include "config/virtual_keys.h"
#include "shell/global_hot_keys.h"
#include "shell/x11_keyboard.h"
#include "support/fakes.h"
#include "support/private_x_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tarnel;
using tarnel::test::FakeShell;
using tarnel::test::PrivateXServer;

namespace {

class GlobalHotKeysTest : public ::testing::Test {
protected:
    // The QCoreApplication and the X server are made once per suite and torn down server first.
    // argc and argv are static so they outlive the application.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_hotkeys_x11";
        static char* argv[] = {name, nullptr};
        s_app = std::make_unique<QCoreApplication>(argc, argv);
        s_x = std::make_unique<PrivateXServer>();
    }
    static void TearDownTestSuite() {
        s_x.reset();
        s_app.reset();
    }

    // Default key bindings with global play keys turned on, so Start has keys to grab.
    GlobalHotKeysTest() : app(f.clock, f.pump, f.ports(), f.sink()) {
        app.settings.Keys = DefaultKeyBindings();
        app.settings.GlobalPlayKeys = true;
    }

    void SetUp() override {
        if (s_x->display().isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed: global keys cannot be tried on an X server";
    }

    std::unique_ptr<GlobalHotKeys> Start() {
        auto keys =
            std::make_unique<GlobalHotKeys>(app, s_x->display(), [this](int slot) { ran.push_back(slot); });
        // EXPECT rather than ASSERT: gtest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(keys->available());
        keys->registerGlobalKeys(true);
        return keys;
    }

    // Reads what the server sent until `count` actions ran or two seconds passed.
    void WaitForRuns(GlobalHotKeys& keys, std::size_t count) {
        // 200 rounds of 10 ms make the two seconds; the loop stops early once count actions have
        // run.
        for (int i = 0; i < 200 && ran.size() < count; ++i) {
            keys.readEvents();
            QThread::msleep(10);
        }
    }

    // True if any debug line contains text as a substring.
    bool Logged(const QString& text) const {
        for (const QString& line : f.debugLines)
            if (line.contains(text))
                return true;
        return false;
    }

    static std::unique_ptr<QCoreApplication> s_app;
    static std::unique_ptr<PrivateXServer> s_x;
    FakeShell f;
    Application app;
    std::vector<int> ran;
};

std::unique_ptr<QCoreApplication> GlobalHotKeysTest::s_app;
std::unique_ptr<PrivateXServer> GlobalHotKeysTest::s_x;

} // namespace

TEST_F(GlobalHotKeysTest, CtrlAltKeyRunsTheGlobalActionAlsoWithNumLockOn) {
    auto keys = Start();
    EXPECT_TRUE(Logged(QStringLiteral("Registering global keys")));
    // Slots are the action numbers the callback receives: 116 has a key in the default bindings,
    // 117 has none.
    EXPECT_TRUE(keys->isRegistered(116));  // GlobPlayPlay = X
    EXPECT_FALSE(keys->isRegistered(117)); // unbound

    ASSERT_TRUE(s_x->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}));
    WaitForRuns(*keys, 1);
    EXPECT_EQ(ran, (std::vector<int>{116}));

    // The poll saw nothing held, so the same key runs again on its next press, also with Num Lock on.
    keys->poll();
    // With Num Lock on, the press carries an extra modifier and must still reach slot 116. The
    // second Num_Lock turns it off again for the tests that follow.
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}));
    WaitForRuns(*keys, 2);
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    EXPECT_EQ(ran, (std::vector<int>{116, 116}));

    // The plain key is not taken from other programs.
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("key"), QStringLiteral("x")}));
    // Without Ctrl+Alt the press is not grabbed, so neither readEvents nor poll runs an action,
    // and ran stays at two entries.
    keys->poll();
    WaitForRuns(*keys, 3);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(GlobalHotKeysTest, AKeyHeldByAnotherProgramIsLoggedAndLeftOut) {
    auto other = X11Keyboard::connect(s_x->display());
    ASSERT_TRUE(other);
    // The other connection holds Ctrl+Alt+X first, so this program's grab of the same combination
    // fails.
    ASSERT_EQ(other->grab(XK_x, X11Keyboard::kControl | X11Keyboard::kAlt), X11Keyboard::GrabResult::Grabbed);

    auto keys = Start();
    // The log line gives the slot, then the key in hex, then a number in parentheses.
    EXPECT_TRUE(Logged(QStringLiteral("Could not regKey: 116, 58 (0)")));
    EXPECT_FALSE(keys->isRegistered(116));
    EXPECT_TRUE(keys->isRegistered(115)); // the other keys still work

    // Turning the keys off gives them back: another program can take them now.
    keys->registerGlobalKeys(false);
    EXPECT_TRUE(Logged(QStringLiteral("Unregistering global keys")));
    EXPECT_FALSE(keys->isRegistered(115));
    // Ctrl+Alt+Z, which slot 115 held, can now be grabbed by the other connection.
    EXPECT_EQ(other->grab(XK_z, X11Keyboard::kControl | X11Keyboard::kAlt), X11Keyboard::GrabResult::Grabbed);
}

TEST_F(GlobalHotKeysTest, ANewBindingGivesTheOldKeyBackAndTakesTheNewOne) {
    auto keys = Start();
    // Rebinding slot 116 to Shift+Y with the hot keys object passed in releases Ctrl+Alt+X and
    // grabs Ctrl+Alt+Shift+Y, as the grab and the press below show.
    BindActionKey(app, 116, kShiftBit | 'Y', keys.get());
    auto other = X11Keyboard::connect(s_x->display());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->grab(XK_x, X11Keyboard::kControl | X11Keyboard::kAlt), X11Keyboard::GrabResult::Grabbed);
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+y")}));
    WaitForRuns(*keys, 1);
    EXPECT_EQ(ran, (std::vector<int>{116}));
}

TEST_F(GlobalHotKeysTest, CombinationsTheServerKeepsAreNeverTaken) {
    // The Add and F11 bindings are refused and logged with the key in hex: 107 is 6B and 122 is
    // 7A.
    SetBinding(app.settings.Keys, 130, 107);             // GlobVolUp = Add
    SetBinding(app.settings.Keys, 167, 122);             // GlobToolResetSndSystem = F11
    SetBinding(app.settings.Keys, 156, kShiftBit | 116); // Shift+F5 arrives
    SetBinding(app.settings.Keys, 131, 174);             // volume down: a special key, taken alone
    auto keys = Start();
    EXPECT_TRUE(Logged(QStringLiteral("Could not regKey: 130, 6B (0)")));
    EXPECT_TRUE(Logged(QStringLiteral("Could not regKey: 167, 7A (0)")));
    EXPECT_FALSE(keys->isRegistered(130));
    // Shift+F5 is registered despite the extra Shift.
    EXPECT_TRUE(keys->isRegistered(156));
    ASSERT_TRUE(keys->isRegistered(131));

    // The volume key is pressed without Ctrl or Alt and still runs slot 131.
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("key"), QStringLiteral("XF86AudioLowerVolume")}));
    WaitForRuns(*keys, 1);
    EXPECT_EQ(ran, (std::vector<int>{131}));
}

TEST_F(GlobalHotKeysTest, AHeldKeyRepeatsAfter250MsThenEvery40Ms) {
    auto keys = Start();
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+v")}));
    WaitForRuns(*keys, 1);
    ASSERT_EQ(ran, (std::vector<int>{119})); // GlobPlayStop

    // The server's own auto-repeat presses are no new presses.
    keys->poll();
    // The timing, counted from the first run: 249 ms gives nothing, 250 ms gives the second run,
    // 289 ms nothing, 290 ms the third and 330 ms the fourth.
    f.clock.advance(249);
    keys->poll();
    EXPECT_EQ(ran.size(), 1u);
    f.clock.advance(1);
    keys->poll();
    EXPECT_EQ(ran.size(), 2u);
    f.clock.advance(39);
    keys->poll();
    EXPECT_EQ(ran.size(), 2u);
    f.clock.advance(1);
    keys->poll();
    f.clock.advance(40);
    keys->poll();
    EXPECT_EQ(ran, (std::vector<int>{119, 119, 119, 119}));

    // Once the key-up has been read, a further 100 ms brings no repeat.
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+v")}));
    keys->readEvents();
    f.clock.advance(100);
    keys->poll();
    EXPECT_EQ(ran.size(), 4u);
}

// Slot 163, on Ctrl+Alt+T, does not repeat: five polls 100 ms apart while the key is held leave a
// single run.
TEST_F(GlobalHotKeysTest, HoldingTheTitleKeyDoesNotRunItAgain) {
    auto keys = Start();
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+t")}));
    WaitForRuns(*keys, 1);
    for (int i = 0; i < 5; ++i) {
        f.clock.advance(100);
        keys->poll();
    }
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+t")}));
    EXPECT_EQ(ran, (std::vector<int>{163}));
}

TEST_F(GlobalHotKeysTest, MouseSideButtonIsPolledWithCtrlAlt) {
    // The back button is bound to slot 120 and checked by poll together with Ctrl and Alt.
    SetBinding(app.settings.Keys, 120, kMouseBackKey); // GlobPlayNext on the back button
    auto keys = Start();
    ASSERT_TRUE(keys->isRegistered(120));

    ASSERT_TRUE(s_x->xdotool({QStringLiteral("mousedown"), QStringLiteral("8")}));
    keys->poll();
    EXPECT_TRUE(ran.empty()); // without Ctrl+Alt the button stays the other program's

    ASSERT_TRUE(s_x->xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt")}));
    // With the button still down and Ctrl+Alt now held, one poll 100 ms later runs slot 120.
    f.clock.advance(100);
    keys->poll();
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")}));
    ASSERT_TRUE(s_x->xdotool({QStringLiteral("mouseup"), QStringLiteral("8")}));
    EXPECT_EQ(ran, (std::vector<int>{120}));
}

// After a layout change the keys are grabbed again on their new key codes, so Ctrl+Alt+Z under the
// German layout must still run slot 115.
TEST_F(GlobalHotKeysTest, KeysAreTakenAgainAfterTheKeyboardMappingChanged) {
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed";
    auto keys = Start();
    // The German layout swaps Y and Z: GlobPlayPrev's Z now sits on another key code.
    const auto layout = [](const char* name) {
        QProcess p;
        p.start(QStringLiteral("setxkbmap"),
                {QStringLiteral("-display"), QString::fromLatin1(s_x->display()), QString::fromLatin1(name)});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(layout("de"));
    // About 200 ms of reading lets the mapping change reach readEvents before the press.
    for (int i = 0; i < 20; ++i) {
        keys->readEvents();
        QThread::msleep(10);
    }
    const bool pressed = s_x->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+z")});
    WaitForRuns(*keys, 1);
    // The US layout is restored before the assertions, so a failure cannot leave the shared server
    // on the German layout for the tests that follow.
    ASSERT_TRUE(layout("us"));
    ASSERT_TRUE(pressed);
    EXPECT_EQ(ran, (std::vector<int>{115}));
}

// On an unreachable display, available is false and registering only logs one line. Nothing is
// grabbed, and the GlobalPlayKeys setting stays on.
TEST(GlobalHotKeysWithoutX, NoDisplayIsLoggedAndTheSettingKept) {
    FakeShell f;
    Application app(f.clock, f.pump, f.ports(), f.sink());
    app.settings.Keys = DefaultKeyBindings();
    app.settings.GlobalPlayKeys = true;
    GlobalHotKeys keys(app, QByteArrayLiteral("/nonexistent/socket:0"));
    EXPECT_FALSE(keys.available());
    keys.registerGlobalKeys(true);
    EXPECT_TRUE(f.debugLines.filter(QStringLiteral("Global keys not available on this session")).size() == 1);
    EXPECT_FALSE(keys.isRegistered(116));
    EXPECT_TRUE(app.settings.GlobalPlayKeys);
}
