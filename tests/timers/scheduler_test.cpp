/*
 * Tests the timer scheduler against a FakeShell clock. Timers go in as minutes of the day,
 * CheckTimers runs once per simulated second, and results are read from the "ShouldDoTimer: " log
 * lines, the order of the timer list and the remaining minutes. The cases cover the day's edges,
 * two timers on one minute, a blocked scheduler, record descriptions and validation, the IR
 * timer's commands and its shutdown, clearing all timers, and daylight saving changes in a fixed
 * zone.
 */
#include "support/fakes.h"
#include "timers/ir_timer.h"
#include "timers/timer_list.h"
#include "timers/timer_scheduler.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace tarnel;
using tarnel::test::FakeShell;

namespace {

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() : app(f.clock, f.pump, f.ports(), f.sink()) {
        app.strings.load(Language::English);
        // Every test starts at 10:00:30, so the first check falls mid-minute in minute 600.
        setTime(10, 0, 30);
    }
    void setTime(int h, int m, int s = 0) {
        f.clock.setLocalNow(QDateTime(QDate(2026, 5, 4), QTime(h, m, s)));
    }
    void add(int h, int m, const QString& record) {
        // A time h:m becomes minute h*60+m, e.g. 10:02 is 602; each put is followed by a sort
        // because the tests read the list in order.
        app.timers.list.putTimer(-1, h * 60 + m, record, false);
        SortTimers(app);
    }
    // Runs the once-a-second check for `seconds` seconds.
    void run(int seconds) {
        // Each second checks before the clock moves, so run(60) from 10:00:30 checks 10:00:30
        // through 10:01:29.
        for (int i = 0; i < seconds; ++i) {
            CheckTimers(app);
            f.clock.advance(1000);
        }
    }
    // The log lines after their time stamps.
    QStringList logged(const QString& part) const {
        QStringList lines;
        for (const QString& line : f.debugLines)
            if (const qsizetype at = line.indexOf(part); at >= 0)
                lines.append(line.mid(at));
        return lines;
    }
    bool logged(const char* line) const {
        // True when some line, from its first match of `line` on, is exactly `line`, i.e. ends
        // with it.
        return logged(QString::fromUtf8(line)).contains(QString::fromUtf8(line));
    }
    QStringList performed() const { return logged(QStringLiteral("ShouldDoTimer: ")); }

    FakeShell f;
    Application app;
};

} // namespace

TEST_F(SchedulerTest, ATimerIsPerformedAtItsMinuteOnceAndAgainTheNextDay) {
    add(10, 2, QStringLiteral("Infos=214"));
    add(10, 5, QStringLiteral("Later=215"));
    app.settings.GetFileInfos = false;
    // From 10:00:30 the first 60 checks end at 10:01:29, before 602; the next 60 reach 10:02.
    run(60);
    EXPECT_TRUE(performed().isEmpty());
    run(60);
    ASSERT_EQ(performed(), QStringList{QStringLiteral("ShouldDoTimer: Infos=214")});
    EXPECT_TRUE(app.settings.GetFileInfos);
    EXPECT_TRUE(logged("Timer event... (timer: 602, xTimerEv(0): 602, LastTimer: 601)"));
    EXPECT_TRUE(logged("  Event # 214: Show file infos: on"));
    EXPECT_TRUE(logged("Timer event... (Lasttimer changed: 602"));
    // Right after performing, the timer is a day away until the minute changes; then the list re-sorts.
    EXPECT_EQ(app.timers.list.times.front(), 602);
    EXPECT_TRUE(TimerViewLine(app, 0).contains(QStringLiteral("(24:00 remaining)")));
    run(60);
    EXPECT_EQ(app.timers.list.times.front(), 605);
    EXPECT_EQ(app.timers.list.times.back(), 602);
    // At minute 603 the performed timer, now at index 1, is 1439 minutes away: 837 to midnight
    // plus 602.
    EXPECT_EQ(app.timers.list.remainingMinutes(1, MinuteOfDay(app)), 1439);
    // Another 24 hours and two minutes pass both minutes again, giving four performances in all.
    run(24 * 3600 + 120);
    EXPECT_EQ(performed().size(), 4); // each of the two, on both days
}

TEST_F(SchedulerTest, EdgesOfTheDayAndSharedMinutes) {
    // 23:59 seen first at 00:00 is not performed late; it is due 1439 minutes later.
    setTime(23, 58, 59);
    add(23, 59, QStringLiteral("Late=215"));
    app.timers.dialogOpen = true;
    // 61 checks with the dialog open cover 23:58:59 through 23:59:59, so minute 1439 passes
    // unchecked and the clock stands at 00:00:00.
    run(61);
    app.timers.dialogOpen = false;
    run(120);
    EXPECT_TRUE(performed().isEmpty());
    // After run(120) it is 00:02, minute 2, so 23:59 is 1437 minutes away.
    EXPECT_EQ(app.timers.list.remainingMinutes(0, MinuteOfDay(app)), 1439 - 2);

    // Two timers on one minute (an import can do that): only the first is performed; both move to the end.
    app.timers.list.clearTimers(false);
    setTime(8, 0, 50);
    add(8, 1, QStringLiteral("First=214"));
    add(8, 1, QStringLiteral("Second=215"));
    add(9, 0, QStringLiteral("Other=216"));
    // 130 checks from 08:00:50 reach 08:02:59; minute 481 is seen, and once 482 begins the list
    // re-sorts with 540 first.
    run(130);
    EXPECT_EQ(performed(), QStringList{QStringLiteral("ShouldDoTimer: First=214")});
    EXPECT_EQ(app.timers.list.times, (std::vector<int>{540, 481, 481}));
}

TEST_F(SchedulerTest, TheSchedulerWaitsWhileBlocked) {
    add(10, 1, QStringLiteral("x=214"));
    // Blocked through its whole minute: not performed late.
    app.setBusy(true);
    // 120 checks from 10:00:30 end at 10:02:29, covering all of 10:01.
    run(120);
    app.setBusy(false);
    run(60);
    EXPECT_TRUE(performed().isEmpty());
}

// A record with 30 events performs all 30 but shows and validates only the first 24.
TEST_F(SchedulerTest, AllEventsArePerformedButTwentyFourShown) {
    QString record = QStringLiteral("=");
    // Builds "=65|65|...|0", with a '|' before each event but the first, 65 for the first 24
    // events and 0 for the last six.
    for (int i = 0; i < 30; ++i)
        record +=
            (i ? QStringLiteral("|") : QString()) + (i < 24 ? QStringLiteral("65") : QStringLiteral("0"));
    add(10, 1, record);
    run(60);
    EXPECT_EQ(logged(QStringLiteral("  Event #")).size(), 30);
    const TimerTexts texts = DescribeTimerRecord(app.strings, record, true);
    EXPECT_EQ(texts.description.count(QStringLiteral("Volume up")), 24);
    EXPECT_TRUE(texts.valid); // the six bad events lie beyond the 24th
}

struct DescribeCase {
    const char* record;
    const char* description;
    const char* files;
    bool valid;
};

TEST_F(SchedulerTest, RecordTextsAndValidation) {
    const DescribeCase cases[] = {
        {"=204|65", "Play; Volume up", "", true},
        {"Good night = 214|70|200", "Good night", "", true},
        {"Wake=204|0", "Wake", "", false},
        {"=204|0", "Play; ???", "", false},
        {"=7", "", "", false}, // a heading is no event
        {"=2, /music/x |6,/p.m3u", "Add directory; Load playlist", "/music/x, /p.m3u", true},
        {"=6", "Load playlist", "", false},     // a file event without its file
        {"=6,", "Load playlist", "???", false}, // ... or with an empty one
        {"=20,/x", "Next song", "", false},     // a file on an event that takes none
        {"no equals sign", "???", "", false},   // read as events from its start
        {"", "???", "", false},
    };
    for (const DescribeCase& c : cases) {
        const TimerTexts t = DescribeTimerRecord(app.strings, QString::fromUtf8(c.record), true);
        EXPECT_EQ(t.description, QString::fromUtf8(c.description)) << c.record;
        EXPECT_EQ(t.files, QString::fromUtf8(c.files)) << c.record;
        EXPECT_EQ(t.valid, c.valid) << c.record;
    }
    // Text up to '=' is dropped; a number is read with its sign and ends at the first non-digit; a
    // file after ',' is trimmed and the flag is true only when a comma was there; an empty last
    // field gives a 0 event.
    EXPECT_EQ(ParseTimerEvents(QStringLiteral("d=+20x|-3,  f  |")),
              (std::vector<TimerEvent>{{20, {}, false}, {-3, QStringLiteral("f"), true}, {0, {}, false}}));
}

struct IrCase {
    const char* name;
    int remainingBefore; // -1: no IR timer
    IrTimerCommand command;
    int remainingAfter; // -1: removed
};

TEST_F(SchedulerTest, IrMessagingTimerCommands) {
    // Extend adds 30 and removes the timer when that goes beyond 150 (121 + 30 = 151). Shorten
    // takes 30 off, so 30 reaches 0 and is removed, and 10 wraps and is dropped.
    const IrCase cases[] = {
        {"extend at 100", 100, IrTimerCommand::Extend, 130},
        {"extend at 120", 120, IrTimerCommand::Extend, 150},
        {"extend at 121 goes beyond 150", 121, IrTimerCommand::Extend, -1},
        {"extend creates", -1, IrTimerCommand::Extend, 30},
        {"shorten at 100", 100, IrTimerCommand::Shorten, 70},
        {"shorten at 30 removes", 30, IrTimerCommand::Shorten, -1},
        {"shorten at 10 wraps and is dropped", 10, IrTimerCommand::Shorten, -1},
        {"shorten without timer", -1, IrTimerCommand::Shorten, -1},
        {"set 90 replaces", 10, IrTimerCommand::Set90, 90},
        {"set 120 creates", -1, IrTimerCommand::Set120, 120},
        {"remove", 50, IrTimerCommand::Remove, -1},
    };
    for (const IrCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a list holding only the user timer at 23:00, at minute 600, since
        // the fixture's time never moves here.
        app.timers.list.clearTimers(false);
        add(23, 0, QStringLiteral("User=214"));
        const int now = MinuteOfDay(app);
        if (c.remainingBefore >= 0) {
            // Set30 creates the IR timer; putTimer then moves it to exactly remainingBefore
            // minutes ahead, wrapping past midnight.
            ApplyIrTimerCommand(app.timers.list, IrTimerCommand::Set30, now, IrTimerRecord(app));
            app.timers.list.putTimer(app.timers.list.irIndex, (now + c.remainingBefore) % 1440, {}, true);
            SortTimers(app);
        }
        switch (c.command) {
        case IrTimerCommand::Extend:
            ExtendIrTimer(app);
            break;
        case IrTimerCommand::Shorten:
            ShortenIrTimer(app);
            break;
        case IrTimerCommand::Remove:
            RemoveIrTimer(app);
            break;
        default:
            // The remaining commands set a fixed time, with the minutes taken from the command's
            // value, so Set90 leaves 90 and Set120 leaves 120.
            SetIrTimer(app, (static_cast<int>(c.command) - 514) * 30);
            break;
        }
        EXPECT_EQ(IrTimerRemainingMinutes(app), c.remainingAfter);
        // Two timers while the IR timer stays beside the user's; one when it was removed or never
        // made.
        EXPECT_EQ(app.timers.list.count(), c.remainingAfter >= 0 ? 2 : 1);
    }
    EXPECT_EQ(IrTimerRecord(app), QStringLiteral("Shutdown timer (IR Event)=200"));
}

TEST_F(SchedulerTest, TheIrTimerIsPerformedOnceAndItsShutdownGoesToThePowerHandling) {
    std::vector<PowerRequest> requests;
    app.timers.powerRequest = [&requests](PowerRequest r) { requests.push_back(r); };
    add(22, 0, QStringLiteral("Evening=214"));
    SetIrTimer(app, 30);
    // 31 minutes from 10:00:30 pass 10:30, where the IR timer set 30 minutes ahead falls; runAll
    // then runs what was posted to the pump before the requests are checked.
    run(31 * 60);
    f.pump.runAll();
    EXPECT_EQ(performed().size(), 1);
    EXPECT_EQ(requests, std::vector<PowerRequest>{PowerRequest::ShutDown});
    EXPECT_EQ(IrTimerRemainingMinutes(app), -1);
    // Only the user's 22:00 timer is left; the IR timer is removed once performed.
    EXPECT_EQ(app.timers.list.count(), 1);
}

TEST_F(SchedulerTest, ClearAllKeepsTheIrTimerOnlyWhenAsked) {
    add(12, 0, QStringLiteral("a=214"));
    SetIrTimer(app, 60);
    f.dialogs.answers = {kAnswerYes};
    // With Yes the IR timer is kept: one timer is left, still 60 minutes away.
    ClearAllTimers(app);
    EXPECT_EQ(app.timers.list.count(), 1);
    EXPECT_EQ(IrTimerRemainingMinutes(app), 60);
    f.dialogs.answers = {kAnswerNo};
    ClearAllTimers(app);
    EXPECT_TRUE(app.timers.list.empty());
    EXPECT_FALSE(app.commands.isChecked(441));
    EXPECT_TRUE(logged("Timer disabled"));
}

// The scheduler follows the local clock across daylight saving time in a fixed zone.
class DaylightSavingTest : public SchedulerTest {
protected:
    // TZ is saved, set to a zone with daylight saving and applied with tzset before any test of
    // the suite, so local time follows it; TearDownTestSuite restores the old value or unsets it.
    static void SetUpTestSuite() {
        const char* tz = std::getenv("TZ");
        s_oldTz = tz != nullptr ? QByteArray(tz) : QByteArray();
        s_hadTz = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    static void TearDownTestSuite() {
        if (s_hadTz)
            setenv("TZ", s_oldTz.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void setDay(QDate day, int h, int m) { f.clock.setLocalNow(QDateTime(day, QTime(h, m), Qt::LocalTime)); }

    // Static, since the suite's set-up and tear-down are static.
    static inline QByteArray s_oldTz;
    static inline bool s_hadTz = false;
};

TEST_F(DaylightSavingTest, TheSkippedMinuteIsNotPerformedAndTheRepeatedOneOnlyOnce) {
    // Without zone data the abbreviation is empty and local time would not switch, so the test is
    // skipped.
    if (QDateTime::currentDateTime().timeZoneAbbreviation().isEmpty())
        GTEST_SKIP() << "no time zone data";
    // Last Sunday of March: 02:00 jumps to 03:00.
    setDay(QDate(2026, 3, 29), 1, 58);
    ASSERT_EQ(QDateTime(QDate(2026, 3, 29), QTime(1, 59), Qt::LocalTime).addSecs(60).time(), QTime(3, 0))
        << "the zone has no daylight saving time here";
    add(2, 30, QStringLiteral("Skipped=214"));
    add(3, 0, QStringLiteral("After=215"));
    // Ten minutes from 01:58 run through 01:58 and 01:59, then 03:00 to 03:07, so minute 150 never
    // comes and 180 does.
    run(10 * 60);
    EXPECT_EQ(performed(), QStringList{QStringLiteral("ShouldDoTimer: After=215")});

    // Last Sunday of October: 03:00 goes back to 02:00, so 02:30 comes twice.
    app.timers.list.clearTimers(false);
    // Cleared so performed() counts only the October run.
    f.debugLines.clear();
    setDay(QDate(2026, 10, 25), 1, 50);
    ASSERT_TRUE(f.clock.localNow().isDaylightTime());
    add(2, 30, QStringLiteral("Twice=214"));
    add(3, 30, QStringLiteral("Once=215"));
    // 180 minutes from 01:50 summer time pass 02:30, fall back at 03:00 to 02:00, pass 02:30 again
    // and end at 03:50, so Twice must not be performed a second time.
    run(180 * 60);
    EXPECT_FALSE(f.clock.localNow().isDaylightTime());
    EXPECT_EQ(performed(), (QStringList{QStringLiteral("ShouldDoTimer: Twice=214"),
                                        QStringLiteral("ShouldDoTimer: Once=215")}));
}
