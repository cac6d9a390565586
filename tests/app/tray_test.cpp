/*
 * Tests how the tray icon, the hidden window and tray clicks follow the tray settings, the player
 * state and whether a tray exists at all. RecordingTray implements TrayPort and writes each
 * request as a short event text ("add", "delete", "hide", "menu N default M" and so on), so tests
 * compare their order or the last one. start() performs start-up's first ApplyTrayState and then
 * clears the events, so a test sees only what its own calls cause. app.tray.applied keeps the tray
 * state last applied. The tests expect 1 after hiding with TrayMinimize alone, 2 while the icon is
 * always shown, and 3 once that window is also hidden.
 */
#include "actions/execute_action.h"
#include "app/application.h"
#include "app/tray.h"
#include "support/fakes.h"
#include "ui_model/caption_texts.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// The tray and the window it hides, as a list of what was asked of them.
class RecordingTray final : public TrayPort {
public:
    // Tests flip trayExists to make the tray vanish or return in the middle of a run.
    bool available() const override { return trayExists; }
    void setShown(bool on) override {
        shown = on;
        events.append(on ? "add" : "delete");
    }
    void update(PlayerState, const QString& tip) override { toolTip = tip; }
    // Reports every menu as shown and records its slot and bold default item.
    bool popupMenu(int slot, int defaultId) override {
        events.append(QStringLiteral("menu %1 default %2").arg(slot).arg(defaultId));
        return true;
    }
    // Only the slot in emptySlot counts as empty. -1 means none.
    bool menuEmpty(int slot) const override { return slot == emptySlot; }
    void hideWindow() override {
        windowVisible = false;
        events.append("hide");
    }
    void showWindowMinimised() override {
        windowVisible = true;
        events.append("minimised");
    }
    // Records no event, only that the window is visible again.
    void showWindowAsItWas() override { windowVisible = true; }
    void showWindow(bool activate) override {
        windowVisible = true;
        events.append(activate ? "front+focus" : "front");
    }

    bool trayExists = true;
    bool shown = false;
    bool windowVisible = true;
    int emptySlot = -1;
    QString toolTip;
    QStringList events;
};

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.strings.load(Language::English);
        app.tray.port = &tray;
    }
    // The start-up's first application of the tray state.
    void start() {
        // Resetting applied to 0 makes this apply behave as the first one.
        app.tray.applied = 0;
        ApplyTrayState(app, false);
        tray.events.clear();
    }
    QStringList logged() const {
        QStringList texts;
        // Drops the first two space-separated fields of each debug line and keeps the text after
        // them.
        for (const QString& l : fake.debugLines)
            texts.append(l.section(u' ', 2));
        return texts;
    }

    test::FakeShell fake;
    RecordingTray tray;
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
};

TEST_F(TrayTest, MinimiseOnlyTrayComesAndGoesWithTheHiddenWindow) {
    app.settings.TrayIcon = false;
    app.settings.TrayMinimize = true;
    app.settings.TrayLeftClick = 0;
    // With TrayIcon off, the icon exists only while the window is hidden in the tray.
    start();
    EXPECT_FALSE(tray.shown);

    HideIntoTray(app);
    EXPECT_TRUE(app.tray.hidden);
    EXPECT_FALSE(tray.windowVisible);
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(app.tray.applied, 1);

    // With left click 0, the click brings the window to the front with focus, and the icon is
    // deleted last.
    TrayClicked(app, false);
    EXPECT_FALSE(app.tray.hidden);
    EXPECT_TRUE(tray.windowVisible);
    EXPECT_FALSE(tray.shown);
    EXPECT_TRUE(tray.events.contains("front+focus"));
    EXPECT_EQ(tray.events.last(), "delete");
}

TEST_F(TrayTest, AlwaysShownIconStaysWhileTheWindowGoesAndComes) {
    app.settings.TrayIcon = true;
    app.settings.TrayMinimize = true;
    start();
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(app.tray.applied, 2);
    HideIntoTray(app);
    EXPECT_EQ(app.tray.applied, 3);
    // Shown without the focus (GlobShowPlayerAlt): the window comes back without taking it.
    ShowPlayerFromTray(app, false);
    EXPECT_EQ(app.tray.applied, 2);
    EXPECT_TRUE(tray.windowVisible);
    EXPECT_FALSE(tray.events.contains("front+focus"));
    EXPECT_FALSE(tray.events.contains("add"));
    EXPECT_FALSE(tray.events.contains("delete"));
}

TEST_F(TrayTest, WithoutATrayTheWindowIsOnlyMinimisedAndTheLackLoggedOnce) {
    tray.trayExists = false;
    app.settings.TrayIcon = true;
    app.settings.TrayMinimize = true;
    start();
    EXPECT_FALSE(tray.shown);
    // Each attempt minimises the window through the window port instead of hiding it. The missing
    // tray is logged only on the first attempt.
    HideIntoTray(app);
    HideIntoTray(app);
    EXPECT_FALSE(app.tray.hidden);
    EXPECT_TRUE(tray.windowVisible);
    EXPECT_EQ(fake.window.minimiseCalls, 2);
    EXPECT_EQ(logged().count("Tray not available, minimising instead"), 1);
}

TEST_F(TrayTest, WindowHiddenInATrayThatGoesAwayComesBackMinimised) {
    app.settings.TrayMinimize = true;
    start();
    HideIntoTray(app);
    ASSERT_FALSE(tray.windowVisible);
    tray.trayExists = false;
    TrayTick(app);
    EXPECT_FALSE(tray.windowVisible); // the tray is asked every 30 s, not every second
    // Thirty seconds on, the check finds the tray gone and brings the window back without an icon.
    fake.clock.advance(30000);
    TrayTick(app);
    EXPECT_TRUE(tray.windowVisible);
    EXPECT_FALSE(app.tray.hidden);
    EXPECT_FALSE(tray.shown);
    // It appears again: the icon the settings ask for comes back.
    tray.trayExists = true;
    fake.clock.advance(30000);
    TrayTick(app);
    EXPECT_TRUE(tray.shown);
}

// left and right are the TrayLeftClick and TrayRightClick option values. rightClick picks the
// button pressed. situation sets the state before the click.
struct ClickCase {
    const char* name;
    int left, right;
    bool rightClick;
    std::function<void(Application&)> situation;
    QString expected; // the last tray event
};

TEST_F(TrayTest, ClicksOpenTheMenuTheStateAndOptionsChoose) {
    const ClickCase cases[] = {
        {"right click while reading: show player and abort reading", 1, 1, true,
         [](Application& a) { a.autoRefresh.reading = true; }, "menu 7 default 0"},
        {"reading while a song loads: show player only", 1, 1, true,
         [](Application& a) { a.autoRefresh.reading = true, a.player.loadingState = 1; }, "menu 6 default 0"},
        {"busy", 4, 1, false, [](Application& a) { a.shell.busy = true; }, "menu 6 default 0"},
        {"kiosk: the kiosk menu", 1, 1, true, [](Application& a) { a.shell.kiosk = true; },
         "menu 2 default 0"},
        {"kiosk: volume on the left", 6, 1, false, [](Application& a) { a.shell.kiosk = true; },
         "menu 4 default 0"},
        {"menu with play in bold", 1, 1, true, [](Application&) {}, "menu 3 default 2102"},
        {"advanced menu with skip in bold", 2, 2, true, [](Application&) {}, "menu 2 default 2105"},
        {"left: the menu", 4, 0, false, [](Application&) {}, "menu 3 default 0"},
        {"left: the volume menu", 6, 0, false, [](Application&) {}, "menu 4 default 0"},
        {"left shows the player", 0, 1, false, [](Application&) {}, "front+focus"},
    };
    // Each case gets its own fake shell, tray and Application, so no state carries over between
    // cases.
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeShell f;
        RecordingTray t;
        Application a(f.clock, f.pump, f.ports(), f.sink());
        a.tray.port = &t;
        a.settings.TrayLeftClick = c.left;
        a.settings.TrayRightClick = c.right;
        a.tray.applied = 0;
        ApplyTrayState(a, false);
        c.situation(a);
        TrayClicked(a, c.rightClick);
        ASSERT_FALSE(t.events.isEmpty());
        EXPECT_EQ(t.events.last(), c.expected);
    }
}

// The global keys' menus pop up at the mouse; the volume menu in kiosk mode only with --volume.
TEST_F(TrayTest, GlobalKeysPopUpTheirMenus) {
    start();
    // Slots 160, 161 and 162 pop up menus 3, 2 and 4, none with a bold default.
    for (int slot : {160, 161, 162})
        ExecuteAction(app, slot, true);
    EXPECT_EQ(tray.events, QStringList({"menu 3 default 0", "menu 2 default 0", "menu 4 default 0"}));
    tray.events.clear();
    app.shell.kiosk = true;
    // In kiosk mode without --volume, slot 162 does nothing.
    ExecuteAction(app, 162, true);
    EXPECT_TRUE(tray.events.isEmpty());
    app.shell.switches.volume = true;
    ExecuteAction(app, 162, true);
    EXPECT_EQ(tray.events, QStringList({"menu 4 default 0"}));
}

TEST_F(TrayTest, ClickWhereNoIconShouldBeIsOnlyLogged) {
    // With TrayIcon off and the window not hidden, no icon should exist, so a click is only
    // logged.
    app.settings.TrayIcon = false;
    start();
    TrayClicked(app, true);
    EXPECT_TRUE(tray.events.isEmpty());
    EXPECT_TRUE(logged().contains("### Debug Info: InvSysIconClickEvent"));
}

TEST_F(TrayTest, ToolTipIsTheCaptionCutTo63Characters) {
    start();
    // A 100-character title makes the caption longer than the 63-character limit.
    const QString title(100, u'x');
    app.setPlayerState(PlayerState::Playing, title);
    const QString caption = CaptionForState(app.strings, PlayerState::Playing, title);
    ASSERT_GT(caption.size(), 63);
    EXPECT_EQ(tray.toolTip, caption.left(63));
    // The cut is applied again on each state change, not only the first.
    app.setPlayerState(PlayerState::Paused, title);
    EXPECT_EQ(tray.toolTip, CaptionForState(app.strings, PlayerState::Paused, title).left(63));
}

} // namespace
} // namespace tarnel
