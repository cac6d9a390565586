// What the player reads from UDisks2, against a scripted UDisks2 on a private system bus, and the names the
// desktop's unmount announcements use.
#include "shell/mount_table.h"
#include "shell/udisks_drives.h"
#include "shell/unmount_requests.h"
#include "support/program_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tarnel {
namespace {

// As the cases show, a Solid path escapes each special character of the UDisks2 object path as an
// underscore and two hex digits: _2F for / and _5F for _. Anything that is not Solid's path for a
// UDisks2 block device yields an empty string.
TEST(UnmountRequests, SolidDevicePathsNameTheUDisksBlockObject) {
    struct Case {
        const char* path;
        const char* block;
    };
    const Case cases[] = {
        {"/org/kde/solid/Device__2Forg_2Ffreedesktop_2FUDisks2_2Fblock_5Fdevices_2Fsdb1",
         "/org/freedesktop/UDisks2/block_devices/sdb1"},
        {"/org/kde/solid/Device__2Forg_2Ffreedesktop_2FUDisks2_2Fblock_5Fdevices_2Fsr0",
         "/org/freedesktop/UDisks2/block_devices/sr0"},
        // Not a UDisks2 device (a phone over MTP), and not Solid's path at all.
        {"/org/kde/solid/Device__2Forg_2Fkde_2Fsolid_2Fmtp", ""},
        {"/org/freedesktop/UDisks2/block_devices/sdb1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnmountRequests::SolidBlockObject(c.path), c.block) << c.path;
}

TEST(MountTable, SysfsListsTheOpticalDrives) {
    QTemporaryDir sys;
    // Each entry is name:major:minor. It becomes class/block/<name>/dev holding major:minor and a
    // newline, as sysfs lays it out.
    for (const char* entry : {"sr0:11:0", "sr1:11:1", "sda:8:0"}) {
        const QStringList f = QString(entry).split(':');
        ASSERT_TRUE(QDir().mkpath(sys.path() + "/class/block/" + f[0]));
        QFile dev(sys.path() + "/class/block/" + f[0] + "/dev");
        ASSERT_TRUE(dev.open(QIODevice::WriteOnly));
        dev.write((f[1] + ':' + f[2] + '\n').toLatin1());
    }
    const std::vector<OpticalDevice> optical = ListOpticalDevices(sys.path());
    // sda is left out. The two sr entries come back in order, each named by its /dev path and
    // carrying its numbers.
    ASSERT_EQ(optical.size(), 2u);
    EXPECT_EQ(optical[0].device, "/dev/sr0");
    EXPECT_EQ(optical[1].device, "/dev/sr1");
    EXPECT_EQ(optical[1].major, 11u);
    EXPECT_EQ(optical[1].minor, 1u);
}

class UDisksDrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test is skipped rather than failed where the tools for the private bus or the
        // scripted service are not installed.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() || !QFile::exists("/usr/bin/python3"))
            GTEST_SKIP() << "dbus-daemon or python3 missing (scripts/install-deps.sh installs them)";
        bus = std::make_unique<test::PrivateSystemBus>(tmp.path() + "/system");
        ASSERT_TRUE(bus->started()) << bus->error().toStdString();
        // Before the program's first use of the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus->address().toUtf8());
        // Only one QCoreApplication may exist per process, so one made earlier is reused; one made
        // here is owned by the fixture.
        if (QCoreApplication::instance() == nullptr)
            qt = std::make_unique<QCoreApplication>(argc, argv);
        mock.start("/usr/bin/python3", {TARNEL_TESTS_DIR "/integration/mock_udisks2.py", bus->address()});
        // Waits up to 15 s for the script's first output and requires it to contain ready, showing
        // the script's error output otherwise.
        ASSERT_TRUE(mock.waitForReadyRead(15000));
        ASSERT_TRUE(mock.readAllStandardOutput().contains("ready"))
            << mock.readAllStandardError().toStdString();
    }
    void TearDown() override {
        if (mock.state() != QProcess::NotRunning) {
            mock.terminate();
            mock.waitForFinished(5000);
        }
    }
    // Calls a method on the scripted service's root object through dbus-send, with arguments in
    // dbus-send's type:value form. A non-zero exit fails the test with the tool's error text.
    void control(const QStringList& args) {
        QProcess call;
        call.start("dbus-send", QStringList{"--bus=" + bus->address(), "--print-reply",
                                            "--dest=org.freedesktop.UDisks2", "/org/freedesktop/UDisks2"} +
                                    args);
        ASSERT_TRUE(call.waitForFinished(10000));
        ASSERT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
    }
    void addDrive(const char* name, int major, int minor, const char* kind, const char* label) {
        control({"test.Control.AddDrive", QString("string:") + name, QString("uint32:%1").arg(major),
                 QString("uint32:%1").arg(minor), QString("string:") + kind, QString("string:") + label});
    }
    // Runs the Qt event loop in 50 ms slices until done() holds or 10 s pass, so replies and
    // signals from the bus reach the object under test. Returns the final check, so a timeout
    // reads as false.
    template <typename Done> bool waitFor(Done done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    // Qt requires argc and argv to stay valid while the QCoreApplication lives. They are declared
    // before qt, so they are destroyed after it.
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QTemporaryDir tmp;
    std::unique_ptr<test::PrivateSystemBus> bus;
    std::unique_ptr<QCoreApplication> qt;
    QProcess mock;
};

TEST_F(UDisksDrivesTest, KindsLabelsDiscsAndFailedUnmountsComeFromTheService) {
    addDrive("sr0", 11, 0, "optical", "");
    addDrive("sdb1", 8, 17, "removable", "MY STICK");
    addDrive("sdc1", 8, 33, "fixed", "");
    addDrive("sda2", 8, 2, "system", "");
    addDrive("sdd1", 8, 49, "hidden", "");
    UDisksDrives drives;
    int changes = 0;
    drives.changed = [&changes] { ++changes; };
    EXPECT_FALSE(drives.known()) << "the answer comes later, the caller never waits";
    ASSERT_TRUE(waitFor([&] { return drives.known(); }));
    // The first full answer from the service runs changed exactly once.
    EXPECT_EQ(changes, 1);

    struct Case {
        unsigned major;
        unsigned minor;
        int kind;
    };
    // The expected kinds are optical 5, removable 2 and fixed 3. System and hidden drives both
    // give 0, and 7:0, which the service never listed, gives -1.
    for (const Case& c :
         {Case{11, 0, 5}, Case{8, 17, 2}, Case{8, 33, 3}, Case{8, 2, 0}, Case{8, 49, 0}, Case{7, 0, -1}})
        EXPECT_EQ(drives.kind(c.major, c.minor), c.kind) << c.major << ':' << c.minor;
    EXPECT_EQ(drives.label(8, 17), "MY STICK");
    // This list comes from the service's drives rather than sysfs: of the five added, only sr0 is
    // optical.
    const std::vector<OpticalDevice> optical = drives.opticalDrives();
    ASSERT_EQ(optical.size(), 1u);
    EXPECT_EQ(optical[0].device, "/dev/sr0");

    // A stick plugged in later.
    addDrive("sde1", 8, 65, "removable", "LATER");
    // The waiting loop gives the object time to learn of the new drive. changed may run more than
    // once meanwhile, hence at least 2.
    ASSERT_TRUE(waitFor([&] { return drives.kind(8, 65) == 2; }));
    EXPECT_GE(changes, 2);

    // An audio CD goes in: no mount, the drive's disc arrives.
    QStringList discs;
    drives.mediaArrived = [&discs](const QString& device) { discs << device; };
    control({"test.Control.SetMedia", "string:sr0", "boolean:true"});
    ASSERT_TRUE(waitFor([&] { return !discs.isEmpty(); }));
    EXPECT_EQ(discs, QStringList{"/dev/sr0"});

    // The desktop's unmount of the stick fails in a job of the service.
    QStringList failed;
    drives.unmountFailed = [&failed](unsigned major, unsigned minor, const QString& message) {
        failed << QString("%1:%2 %3").arg(major).arg(minor).arg(message);
    };
    control({"test.Control.FailUnmount", "string:sdb1", "string:target is busy"});
    ASSERT_TRUE(waitFor([&] { return !failed.isEmpty(); }));
    // The failure is reported with sdb1's numbers, 8:17, and the service's message as given.
    EXPECT_EQ(failed, QStringList{"8:17 target is busy"});
    unsigned major = 0;
    unsigned minor = 0;
    // deviceOf maps a UDisks2 block object path to its major and minor, here 17 for sdb1. It
    // returns false for an object the service does not have.
    EXPECT_TRUE(drives.deviceOf("/org/freedesktop/UDisks2/block_devices/sdb1", major, minor));
    EXPECT_EQ(minor, 17u);
    EXPECT_FALSE(drives.deviceOf("/org/freedesktop/UDisks2/block_devices/nothing", major, minor));
}

} // namespace
} // namespace tarnel
