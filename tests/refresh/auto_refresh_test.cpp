#include "actions/execute_action.h"
#include "refresh/auto_refresh.h"
#include "refresh/delayed_auto_refresh.h"
#include "refresh/drives.h"
#include "support/playlist_fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlaylistRig;

void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A playlist with one song of its own, and a folder tree read by auto-refresh.
class AutoRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        music = tmp.path() + QStringLiteral("/music");
        Touch(music + QStringLiteral("/a/one.mp3"));
        Touch(music + QStringLiteral("/a/b/c/two.mp3"));
        rig.pl.connect(&connection);
        rig.rows({"D0 /own", "1 /own/mine.mp3"});
        rig.app.autoRefresh.addDirectory(music);
    }
    // The paths of the rows, folder rows marked with a trailing "/", auto-refresh rows with a leading "+".
    QStringList paths() const {
        QStringList out;
        for (int i = 0; i < rig.pl.count(); ++i)
            out << ((rig.pl.rows.flags(i) & kAutoRefreshItem) != 0 ? QStringLiteral("+") : QString()) +
                       rig.pl.rows.path(i).replace(music, QStringLiteral("M")) +
                       (rig.pl.rows.isNode(i) ? QStringLiteral("/") : QString());
        return out;
    }
    int logged(const QString& line) const {
        return static_cast<int>(rig.shell.debugLines.filter(line).size());
    }

    QTemporaryDir tmp;
    QString music;
    PlaylistRig rig;
    AutoRefreshConnection connection{rig.app};
};

TEST_F(AutoRefreshTest, RefreshFollowsTheDiskAndKeepsTheCurrentSong) {
    PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    const QStringList first = {"/own/",        "/own/mine.mp3", "+M/",       "+M/a/",
                               "+M/a/one.mp3", "+M/a/b/",       "+M/a/b/c/", "+M/a/b/c/two.mp3"};
    EXPECT_EQ(paths(), first);
    EXPECT_TRUE(rig.view.inSync(rig.pl.count()));

    // The song that plays came from the folders; a file is added before it, another one goes.
    rig.pl.currentSongPath = music + QStringLiteral("/a/b/c/two.mp3");
    rig.pl.curItem = 7;
    Touch(music + QStringLiteral("/a/b/c/aaa.mp3"));
    Touch(music + QStringLiteral("/a/b/c/aab.mp3"));
    ASSERT_TRUE(QFile::remove(music + QStringLiteral("/a/one.mp3")));
    PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    EXPECT_EQ(paths(), (QStringList{"/own/", "/own/mine.mp3", "+M/", "+M/a/", "+M/a/b/", "+M/a/b/c/",
                                    "+M/a/b/c/aaa.mp3", "+M/a/b/c/aab.mp3", "+M/a/b/c/two.mp3"}));
    EXPECT_EQ(rig.pl.curItem, 8) << "the current song is found again by its path";
    EXPECT_EQ(rig.view.selections.back(), 8);
    EXPECT_TRUE(rig.view.inSync(rig.pl.count()));
    EXPECT_FALSE(rig.app.autoRefresh.reading);
    EXPECT_FALSE(rig.app.shell.busy);
    EXPECT_EQ(logged(QStringLiteral("Performing autorefresh")), 2);
}

TEST_F(AutoRefreshTest, WhoMayRefreshWhileAReadingRunsAndWithoutFolders) {
    PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    const int rows = rig.pl.count();
    Touch(music + QStringLiteral("/late.mp3"));

    // A reading runs: only forced refreshes go ahead, the others are dropped.
    rig.app.setAutoDoing(true);
    for (AutoRefreshCause dropped : {AutoRefreshCause::Command, AutoRefreshCause::Interval,
                                     AutoRefreshCause::Delayed, AutoRefreshCause::RanEmpty}) {
        PerformAutoRefresh(rig.app, dropped);
        EXPECT_EQ(rig.pl.count(), rows);
    }
    PerformAutoRefresh(rig.app, AutoRefreshCause::MissingSong);
    EXPECT_EQ(rig.pl.count(), rows + 1);
    EXPECT_TRUE(rig.app.autoRefresh.reading) << "the reading that ran before is still on";
    rig.app.setAutoDoing(false);

    // The folders are gone from the list: a forced refresh takes their songs away, a plain one leaves them.
    rig.app.autoRefresh.directories.clear();
    PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    EXPECT_EQ(rig.pl.count(), rows + 1);
    PerformAutoRefresh(rig.app, AutoRefreshCause::SetupChanged);
    EXPECT_EQ(paths(), (QStringList{"/own/", "/own/mine.mp3"}));
    EXPECT_TRUE(rig.view.inSync(rig.pl.count()));
}

TEST_F(AutoRefreshTest, MonitorsReportAChangeOnceAtTheirCheckInterval) {
    rig.app.autoRefresh.monitorMinutes = 2;
    PerformAutoRefresh(rig.app, AutoRefreshCause::SetupChanged);
    EXPECT_EQ(rig.app.autoRefreshRun.monitors.count(), 1);
    EXPECT_EQ(logged(QStringLiteral("Added 1 autorefresh monitor items")), 1);
    const int rows = rig.pl.count();

    for (int i = 0; i < 5; ++i)
        Touch(music + QStringLiteral("/a/b/c/new%1.mp3").arg(i));
    rig.shell.clock.advance(119000);
    AutoRefreshTick(rig.app);
    EXPECT_EQ(rig.pl.count(), rows) << "nothing before the interval";
    rig.shell.clock.advance(1000);
    AutoRefreshTick(rig.app);
    EXPECT_EQ(rig.pl.count(), rows + 5);
    EXPECT_EQ(logged(QStringLiteral("  done, changed")), 1);
    EXPECT_EQ(logged(QStringLiteral("Performing autorefresh")), 2);

    // The refresh renewed the monitors; the next check finds nothing.
    rig.shell.clock.advance(120000);
    AutoRefreshTick(rig.app);
    EXPECT_EQ(logged(QStringLiteral("  done, unchanged")), 1);
    EXPECT_EQ(logged(QStringLiteral("Performing autorefresh")), 2);

    // Check interval off: no monitors, no checks.
    rig.app.autoRefresh.monitorMinutes = -2;
    PerformAutoRefresh(rig.app, AutoRefreshCause::SetupChanged);
    EXPECT_EQ(rig.app.autoRefreshRun.monitors.count(), 0);
}

TEST_F(AutoRefreshTest, AChangeSeenBeforeTheMonitorsAreRenewedForADriveIsStillCheckedLater) {
    const QString stick = tmp.path() + QStringLiteral("/stick");
    Touch(stick + QStringLiteral("/songs/s.mp3"));
    rig.app.autoRefresh.addDirectory(stick + QStringLiteral("/songs"));
    rig.app.autoRefresh.monitorMinutes = 2;
    PerformAutoRefresh(rig.app, AutoRefreshCause::SetupChanged);
    const int rows = rig.pl.count();

    Touch(music + QStringLiteral("/a/b/c/new.mp3"));
    // The drive's folders are read with monitors made afresh.
    DriveArrived(rig.app, {stick});
    EXPECT_EQ(logged(QStringLiteral("  adding ") + stick + QStringLiteral("/songs")), 1);
    rig.shell.clock.advance(120000);
    AutoRefreshTick(rig.app);
    EXPECT_EQ(logged(QStringLiteral("  done, changed")), 1);
    EXPECT_EQ(rig.pl.count(), rows + 1) << "the new song, the drive's folder once";
    rig.shell.clock.advance(120000);
    AutoRefreshTick(rig.app);
    EXPECT_EQ(logged(QStringLiteral("  done, unchanged")), 1);
}

TEST_F(AutoRefreshTest, TheRefreshIntervalReadsTheFoldersWithoutMonitors) {
    rig.app.autoRefresh.timerMinutes = 10;
    PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    Touch(music + QStringLiteral("/later.mp3"));
    rig.shell.clock.advance(10 * 60000 - 1);
    AutoRefreshTick(rig.app);
    EXPECT_FALSE(paths().contains(QStringLiteral("+M/later.mp3")));
    rig.shell.clock.advance(1);
    AutoRefreshTick(rig.app);
    EXPECT_TRUE(paths().contains(QStringLiteral("+M/later.mp3")));
}

TEST_F(AutoRefreshTest, DelayedRefreshTakesTheSongsAwayAndReadsThemAMinuteLater) {
    PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    ExecuteAction(rig.app, 89, true);
    EXPECT_EQ(paths(), (QStringList{"/own/", "/own/mine.mp3"}));
    EXPECT_TRUE(rig.app.autoRefresh.delayedPending);
    rig.shell.clock.advance(59999);
    CheckDelayedAutoRefresh(rig.app);
    EXPECT_EQ(rig.pl.count(), 2);
    rig.shell.clock.advance(1);
    CheckDelayedAutoRefresh(rig.app);
    EXPECT_EQ(rig.pl.count(), 8);
    EXPECT_FALSE(rig.app.autoRefresh.delayedPending);

    // Refused under --nouserautorefresh.
    rig.app.shell.switches.noUserAutoRefresh = true;
    ExecuteAction(rig.app, 89, true);
    EXPECT_EQ(rig.pl.count(), 8);
}

TEST_F(AutoRefreshTest, SetupTakesTheFoldersByTheListRulesAndRefreshes) {
    const QString inner = music + QStringLiteral("/a");
    ASSERT_TRUE(ApplyAutoRefreshSetup(rig.app, {inner, music + QStringLiteral("/"), inner}, 15, -5));
    EXPECT_EQ(rig.app.autoRefresh.directories, std::vector<QString>{music});
    EXPECT_EQ(rig.app.autoRefresh.timerMinutes, 15);
    EXPECT_EQ(rig.app.autoRefresh.monitorMinutes, -5);
    EXPECT_EQ(rig.pl.count(), 8);
    EXPECT_TRUE(rig.app.commands.isEnabled(411));

    ASSERT_TRUE(ApplyAutoRefreshSetup(rig.app, {}, 15, -5));
    EXPECT_EQ(rig.pl.count(), 2);
    EXPECT_FALSE(rig.app.commands.isEnabled(414));

    rig.app.setAutoDoing(true);
    EXPECT_FALSE(ApplyAutoRefreshSetup(rig.app, {music}, 15, -5)) << "refused while a reading runs";
    EXPECT_TRUE(rig.app.autoRefresh.directories.empty());
}

} // namespace
} // namespace tarnel
