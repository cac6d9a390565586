/*
 * Tests the mount and drive layer: parsing mount-table text, matching paths to mount points,
 * classifying block devices from a fake sysfs tree, and how the app reacts as drives arrive, leave
 * or are about to be unmounted. The DrivesTest fixture feeds MountsChanged hand-built MountEntry
 * lists and a stub classifier. It then reads back playlist rows, drive records, lock and busy
 * flags and debug log lines. SetUp runs DetectDrives with only the root mount, so a later
 * MountsChanged that includes the stick counts as an arrival. The last test makes a real tmpfs
 * mount and skips when mounting is not allowed.
 */
#include "refresh/auto_refresh.h"
#include "refresh/drives.h"
#include "shell/mount_table.h"
#include "support/playlist_fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>

namespace tarnel {
namespace {

using test::PlaylistRig;

// Creates the parent folders, then an empty file; an ASSERT inside this void helper returns only
// from the helper, so the calling test goes on after a failed create.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(MountTable, LinesAreParsedWithEscapesAndMountPointsMatchByWholeComponents) {
    // The \040 in the second line is the mount table's octal escape for a space. The third line
    // lacks the fields, so the parser must drop it, leaving three entries.
    const QByteArray text =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "97 22 8:17 / /media/u/MY\\040STICK rw,nosuid shared:50 master:2 - vfat /dev/sdb1 rw\n"
        "broken line\n"
        "98 22 0:61 / /media/u/A rw - tmpfs tmpfs rw\n";
    const std::vector<MountEntry> m = ParseMountInfo(text);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1].mountId, 97);
    EXPECT_EQ(m[1].major, 8u);
    EXPECT_EQ(m[1].minor, 17u);
    EXPECT_EQ(m[1].mountPoint, "/media/u/MY STICK");
    EXPECT_EQ(m[1].fsType, "vfat");
    EXPECT_EQ(m[1].source, "/dev/sdb1");
    // The tmpfs line lands at index 2, which shows the broken line was skipped rather than kept as
    // an empty entry.
    EXPECT_EQ(m[2].fsType, "tmpfs");

    struct Case {
        const char* path;
        const char* mount;
        bool on;
    };
    // A mount matches only on whole path components: "/media/u/AB" shares the text prefix
    // "/media/u/A" but is not on it, a parent folder is not on its child's mount, and "/" holds
    // every path.
    const Case cases[] = {{"/media/u/A/x.mp3", "/media/u/A", true},
                          {"/media/u/A", "/media/u/A", true},
                          {"/media/u/AB/x.mp3", "/media/u/A", false},
                          {"/media/u", "/media/u/A", false},
                          {"/anything", "/", true}};
    for (const Case& c : cases)
        EXPECT_EQ(PathOnMount(c.path, c.mount), c.on) << c.path << " on " << c.mount;
}

TEST(MountTable, SysfsTellsOpticalRemovableAndHotPluggableDrives) {
    QTemporaryDir sys;
    const QString root = sys.path();
    struct Device {
        const char* id;
        const char* path; // below devices/
        const char* removable;
        bool partition;
        int kind;
    };
    // Each entry is laid out like sysfs: a folder under devices/, a removable flag in the disk
    // folder, a partition marker file for partitions, and a dev/block/<major:minor> link to the
    // folder.
    const Device devices[] = {
        {"11:0", "pci0/ata1/block/sr0", "1", false, 5},
        {"8:17", "pci0/usb2/2-1/block/sdb/sdb1", "1", true, 2},
        {"8:33", "pci0/usb2/2-2/block/sdc/sdc1", "0", true, 3},
        {"259:2", "pci0/nvme/block/nvme0n1/nvme0n1p2", "0", true, 0},
    };
    QDir().mkpath(root + "/dev/block");
    for (const Device& d : devices) {
        const QString dir = root + "/devices/" + d.path;
        QDir().mkpath(dir);
        // For a partition the removable flag is read from the parent disk folder, e.g. sdb1's flag
        // sits in .../block/sdb/removable.
        const QString disk = d.partition ? QFileInfo(dir).path() : dir;
        QFile f(disk + "/removable");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(d.removable);
        f.close();
        if (d.partition)
            Touch(dir + "/partition");
        ASSERT_TRUE(QFile::link(dir, root + "/dev/block/" + d.id));
    }
    for (const Device& d : devices) {
        const QStringList id = QString(d.id).split(':');
        EXPECT_EQ(ClassifyBlockDevice(root, id[0].toUInt(), id[1].toUInt()), d.kind) << d.path;
    }
    // 7:7 has no link under dev/block, so classification falls back to kind 0.
    EXPECT_EQ(ClassifyBlockDevice(root, 7, 7), 0) << "an unknown device";
}

// Mount points are folders of a temporary tree; which device counts as a drive is decided by the test.
class DrivesTest : public ::testing::Test {
protected:
    // The stick holds three songs in two folders. The stub gives major 8 kind 2 and every other
    // device kind 0, so only the stick mount counts as a drive. The playlist starts with the /own
    // rows, and base has only the root mount.
    void SetUp() override {
        stick = tmp.path() + QStringLiteral("/media/STICK");
        Touch(stick + QStringLiteral("/music/one.mp3"));
        Touch(stick + QStringLiteral("/music/sub/two.mp3"));
        Touch(stick + QStringLiteral("/other/three.mp3"));
        rig.app.drives.classify = [](unsigned major, unsigned) { return major == 8 ? 2 : 0; };
        rig.rows({"D0 /own", "1 /own/mine.mp3"});
        base = {MountEntry{1, 259, 2, QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/x")}};
        rig.app.drives.mounts = base;
        DetectDrives(rig.app);
    }
    // The stick mount uses major 8, so the stub classifies it as a drive while the root mount
    // stays kind 0.
    std::vector<MountEntry> withStick() const {
        std::vector<MountEntry> m = base;
        m.push_back({97, 8, 17, stick, QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")});
        return m;
    }
    // Replaces the temporary stick path with "S" so expected rows do not depend on the temporary
    // folder's name.
    QStringList paths() const {
        QStringList out;
        for (int i = 0; i < rig.pl.count(); ++i)
            out << rig.pl.rows.path(i).replace(stick, QStringLiteral("S"));
        return out;
    }

    QTemporaryDir tmp;
    QString stick;
    PlaylistRig rig;
    std::vector<MountEntry> base;
};

// Only the auto-refresh folder on the stick is read on arrival, sub-folders included. The stick's
// other folder and the folder elsewhere add nothing, and the "adding" log line appears exactly
// once.
TEST_F(DrivesTest, ArrivalReadsTheAutoRefreshFoldersOnTheDriveAndRemovalTakesThemAway) {
    rig.app.autoRefresh.addDirectory(stick + QStringLiteral("/music"));
    rig.app.autoRefresh.addDirectory(tmp.path() + QStringLiteral("/elsewhere"));
    MountsChanged(rig.app, withStick());
    ASSERT_EQ(rig.app.drives.drives.size(), 1u);
    EXPECT_EQ(rig.app.drives.drives[0].kind, 2);
    EXPECT_EQ(paths(), (QStringList{"/own", "/own/mine.mp3", "S/music", "S/music/one.mp3", "S/music/sub",
                                    "S/music/sub/two.mp3"}));
    EXPECT_TRUE(rig.view.inSync(rig.pl.count()));
    EXPECT_EQ(rig.shell.debugLines.filter("  adding " + stick + "/music").size(), 1);

    // Pulled without notice: the folders it brought go, the player is not left locked.
    MountsChanged(rig.app, base);
    EXPECT_EQ(paths(), (QStringList{"/own", "/own/mine.mp3"}));
    // After a removal with no pre-unmount, the drive list is empty, and the lock, busy and reading
    // flags are all back to false.
    EXPECT_TRUE(rig.app.drives.drives.empty());
    EXPECT_FALSE(rig.app.drives.locked);
    EXPECT_FALSE(rig.app.shell.busy);
    EXPECT_FALSE(rig.app.autoRefresh.reading);
    EXPECT_TRUE(rig.view.inSync(rig.pl.count()));
}

// With neither setting, rows under a removed stick stay. RemoveMissingSongs drops them. An
// auto-refresh folder elsewhere does not drop them.
TEST_F(DrivesTest, WhatARemovalTakesDependsOnTheSettings) {
    struct Case {
        bool removeMissing;
        bool autoRefresh;
        QStringList after;
    };
    const Case cases[] = {
        {false, false, {"/own", "/own/mine.mp3", "S/other", "S/other/three.mp3"}},
        {true, false, {"/own", "/own/mine.mp3"}},
        {false, true, {"/own", "/own/mine.mp3", "S/other", "S/other/three.mp3"}},
    };
    // Each case uses a fresh rig so settings and rows do not carry over. DetectDrives runs with
    // the stick already mounted, so the later MountsChanged with base is purely a removal.
    for (const Case& c : cases) {
        PlaylistRig r;
        r.app.drives.classify = rig.app.drives.classify;
        r.app.drives.mounts = withStick();
        DetectDrives(r.app);
        r.rows({"D0 /own", "1 /own/mine.mp3"});
        const QByteArray other = (stick + "/other").toUtf8();
        const QByteArray song = (stick + "/other/three.mp3").toUtf8();
        r.rows({("D0 " + other).constData(), ("1 " + song).constData()});
        r.app.settings.RemoveMissingSongs = c.removeMissing;
        if (c.autoRefresh)
            r.app.autoRefresh.addDirectory(QStringLiteral("/somewhere"));
        MountsChanged(r.app, base);
        QStringList got;
        for (int i = 0; i < r.pl.count(); ++i)
            got << r.pl.rows.path(i).replace(stick, QStringLiteral("S"));
        EXPECT_EQ(got, c.after) << c.removeMissing << c.autoRefresh;
    }
}

TEST_F(DrivesTest, KioskModeDetectsOnlyTheDrivesItsSwitchesAllow) {
    struct Case {
        bool kiosk;
        bool cd;
        bool dd;
        bool detected;
        const char* log;
    };
    // Outside kiosk mode the stick is detected and read. Kiosk mode with no switch logs that
    // detection is ignored. With only the cd switch, detection runs and logs but keeps no drive.
    // The dd switch lets the stick in and refreshes it.
    const Case cases[] = {
        {false, false, false, true, "Trying AutoRefresh on new device (drives: "},
        {true, false, false, false, "Detecting CD drives ignored (kiosk mode)"},
        {true, true, false, false, "  detected: "},
        {true, false, true, true, "  Refresh (drives: "},
    };
    for (const Case& c : cases) {
        PlaylistRig r;
        r.app.drives.classify = rig.app.drives.classify;
        r.app.drives.mounts = base;
        r.app.shell.kiosk = c.kiosk;
        r.app.shell.switches.cd = c.cd;
        r.app.shell.switches.dd = c.dd;
        r.app.autoRefresh.addDirectory(stick + QStringLiteral("/music"));
        MountsChanged(r.app, withStick());
        EXPECT_EQ(r.app.drives.drives.size(), c.detected ? 1u : 0u) << c.kiosk << c.cd << c.dd;
        // The new rig starts with no rows, so any row means the stick's music folder was read.
        EXPECT_EQ(r.pl.count() > 0, c.detected) << c.kiosk << c.cd << c.dd;
        EXPECT_FALSE(r.shell.debugLines.filter(c.log).isEmpty()) << c.log;
    }
}

// An unmount is refused while auto-refresh is running, with a "denied" log line. It is also
// refused when basePath lies on the stick. Once accepted, it locks the drives, marks the shell
// busy and switches the player state, and DriveUnmountFailed releases the lock and busy flag.
TEST_F(DrivesTest, AnUnmountIsRefusedWhileAReadingRunsAndForTheProgramsOwnDrive) {
    MountsChanged(rig.app, withStick());
    rig.app.setAutoDoing(true);
    EXPECT_FALSE(DrivePreUnmount(rig.app, {stick}));
    EXPECT_EQ(rig.shell.debugLines.filter("  denied (player is locked)").size(), 1);
    rig.app.setAutoDoing(false);

    rig.app.locations.basePath = stick + QStringLiteral("/tarnel");
    EXPECT_FALSE(DrivePreUnmount(rig.app, {stick}));
    // basePath is moved off the stick first; otherwise the accepted case below would be refused
    // for the basePath reason.
    rig.app.locations.basePath = tmp.path() + QStringLiteral("/home/tarnel");

    EXPECT_TRUE(DrivePreUnmount(rig.app, {stick}));
    EXPECT_TRUE(rig.app.drives.locked);
    EXPECT_TRUE(rig.app.shell.busy);
    EXPECT_EQ(rig.app.shell.playerState, PlayerState::RemovingDevices);
    DriveUnmountFailed(rig.app);
    EXPECT_FALSE(rig.app.drives.locked);
    EXPECT_FALSE(rig.app.shell.busy);
}

TEST_F(DrivesTest, OpticalDrivesCountWithoutADiscAndAnAudioCDArrivesAtTheDrive) {
    // The stub reports an optical device with no mount, so it is listed as a second drive with
    // kind 5 and no mount points. The "detected" log line ends with its device path after the
    // stick's mount point.
    rig.app.drives.opticalDrives = [] {
        return std::vector<OpticalDevice>{{11, 0, QStringLiteral("/dev/sr0")}};
    };
    MountsChanged(rig.app, withStick());
    ASSERT_EQ(rig.app.drives.drives.size(), 2u);
    EXPECT_EQ(rig.app.drives.drives[1].kind, 5);
    EXPECT_TRUE(rig.app.drives.drives[1].mountPoints.isEmpty());
    EXPECT_EQ(rig.shell.debugLines.filter(QRegularExpression(" detected: " + stick + " /dev/sr0$")).size(),
              1);

    // Clears the log so the following filter counts only lines written by DriveArrived.
    rig.shell.debugLines.clear();
    DriveArrived(rig.app, {QStringLiteral("/dev/sr0")});
    EXPECT_EQ(rig.shell.debugLines.filter("Trying AutoRefresh on new device (drives: /dev/sr0)").size(), 1);
    EXPECT_FALSE(rig.app.shell.busy);
    // The two rows are the /own ones from SetUp; the disc arrival added nothing and left the shell
    // not busy.
    EXPECT_EQ(rig.pl.count(), 2) << "no auto-refresh folder lies on the disc";
}

TEST_F(DrivesTest, AnAnnouncedUnmountClosesTheMonitorsOnTheDriveUntilItIsOver) {
    Touch(tmp.path() + QStringLiteral("/home/h.mp3"));
    const QString onStick = stick + QStringLiteral("/music");
    const QString home = tmp.path() + QStringLiteral("/home");
    rig.app.autoRefresh.addDirectory(onStick);
    rig.app.autoRefresh.addDirectory(home);
    // Two folders are monitored: one on the stick and one at home.
    rig.app.autoRefresh.monitorMinutes = 2;
    MountsChanged(rig.app, withStick());
    SetAutoRefreshMonitors(rig.app, true);
    TreeChangeWatch& monitors = rig.app.autoRefreshRun.monitors;
    const auto& dirs = rig.app.autoRefresh.directories;
    // The stick folder's index is looked up instead of assumed; with exactly two folders the home
    // one is 1 - s.
    const int s = static_cast<int>(std::find(dirs.begin(), dirs.end(), onStick) - dirs.begin());
    const int h = 1 - s;

    // The pre-unmount closes only the monitor whose folder is on the stick and logs it. A file
    // created meanwhile yields no change from poll.
    ASSERT_TRUE(DrivePreUnmount(rig.app, {stick}));
    EXPECT_EQ(rig.shell.debugLines.filter("  Temp. disable AR for " + onStick).size(), 1);
    EXPECT_FALSE(monitors.monitor(s).valid);
    EXPECT_TRUE(monitors.monitor(h).valid);
    Touch(onStick + QStringLiteral("/while.mp3"));
    EXPECT_TRUE(monitors.poll().empty()) << "the drive's folder is not watched meanwhile";

    // A failed unmount reopens only the stick's monitor, with no re-enable line for home. A file
    // created afterwards is reported under index s.
    DriveUnmountFailed(rig.app);
    EXPECT_EQ(rig.shell.debugLines.filter("  Re-Enable AR for " + onStick).size(), 1);
    EXPECT_TRUE(rig.shell.debugLines.filter("  Re-Enable AR for " + home).isEmpty());
    Touch(onStick + QStringLiteral("/after.mp3"));
    EXPECT_EQ(monitors.poll(), std::vector<int>{s});
}

// A real mount on this machine: the watch sees it come and go. Needs the right to mount.
TEST(MountWatch, ATmpfsMountAndUnmountAreReported) {
    QTemporaryDir tmp;
    const QString point = tmp.path() + QStringLiteral("/mnt");
    QDir().mkpath(point);
    // A QCoreApplication is made only when none exists, since Qt allows one per process;
    // processEvents in waitFor needs it.
    std::unique_ptr<QCoreApplication> qt;
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        qt = std::make_unique<QCoreApplication>(argc, argv);
    MountWatch watch;
    int changes = 0;
    watch.changed = [&changes] { ++changes; };
    const QByteArray target = QFile::encodeName(point);
    // The watch is created before mounting, so the mount itself is the first counted change;
    // without the right to mount the test is skipped.
    if (::mount("tarneltest", target.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is refused here: " << std::strerror(errno);
    // Pumps events in 50 ms slices until n changes are counted or 5 s pass, so a missing
    // notification fails the EXPECT instead of hanging.
    auto waitFor = [&changes](int n) {
        QElapsedTimer t;
        t.start();
        while (changes < n && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    waitFor(1);
    // The table is read and checked while the tmpfs is still mounted; the unmount after it must
    // then raise the count to 2.
    const std::vector<MountEntry> mounted = watch.read();
    const bool listed = std::any_of(mounted.begin(), mounted.end(), [&](const MountEntry& m) {
        return m.mountPoint == point && m.fsType == "tmpfs";
    });
    ::umount(target.constData());
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(listed);
    waitFor(2);
    EXPECT_GE(changes, 2);
}

} // namespace
} // namespace tarnel
