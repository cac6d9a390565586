// The real program with a real drive: an ext4 image on a loop device, mounted and unmounted while the player
// runs and plays from it. UDisks2 (which would call the loop device "not a drive") is a scripted stand-in on
// a private system bus that declares it a USB stick; the desktop's unmount announcements are KDE's device
// signals on a private session bus. Needs the right to set up loop devices and mount (root).
#include "support/audio_test_support.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tarnel {
namespace {

using test::DiagnosticLogTexts;
using test::WaitForLogLine;

int RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return -1;
    if (out != nullptr)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class DriveProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"ffmpeg", "losetup", "mkfs.ext4"})
            if (Sbin(tool).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
        ASSERT_NO_FATAL_FAILURE(startBuses());
        if (IsSkipped())
            return;
        stick = root + "/media/STICK";
        ASSERT_TRUE(QDir().mkpath(stick));
        ASSERT_TRUE(QDir().mkpath(root + "/own"));
        ASSERT_TRUE(QDir().mkpath(root + "/image/music"));
        ASSERT_TRUE(QDir().mkpath(root + "/image/tarnel"));
        const char* tone = "sine=frequency=440:sample_rate=44100:duration=40";
        ASSERT_TRUE(test::MakeSong((root + "/own/home.flac").toStdString(), tone, {"-c:a", "flac"}));
        for (const char* name : {"one.flac", "two.flac"})
            ASSERT_TRUE(
                test::MakeSong((root + "/image/music/" + name).toStdString(), tone, {"-c:a", "flac"}));

        // The drive: an ext4 image made from the folder, on a loop device.
        QFile image(root + "/stick.img");
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.resize(32 << 20));
        image.close();
        ASSERT_EQ(RunTool(Sbin("mkfs.ext4"), {"-q", "-F", "-d", root + "/image", image.fileName()}), 0);
        QByteArray out;
        if (RunTool(Sbin("losetup"), {"--find", "--show", image.fileName()}, &out) != 0)
            GTEST_SKIP() << "no loop device can be set up here (needs root)";
        loop = QString::fromLocal8Bit(out.trimmed());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(loop).constData(), &st), 0);

        udisksControl("AddDrive",
                      {"string:" + QFileInfo(loop).fileName(), QString("uint32:%1").arg(major(st.st_rdev)),
                       QString("uint32:%1").arg(minor(st.st_rdev)), "string:removable", "string:STICK"});
    }
    // The private session and system buses, the scripted UDisks2 on the system bus, and the player's
    // environment.
    void startBuses() {
        for (const char* tool : {"dbus-daemon", "dbus-send"})
            if (Sbin(tool).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
        if (!QFile::exists("/usr/bin/python3"))
            GTEST_SKIP() << "/usr/bin/python3 is missing";
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        session = std::make_unique<test::PrivateSessionBus>(root + "/session");
        ASSERT_TRUE(session->started());
        systemBus = std::make_unique<test::PrivateSystemBus>(root + "/system");
        ASSERT_TRUE(systemBus->started()) << systemBus->error().toStdString();
        udisks.start("/usr/bin/python3",
                     {TARNEL_TESTS_DIR "/integration/mock_udisks2.py", systemBus->address()});
        ASSERT_TRUE(waitForMock("ready", 15000)) << udisks.readAllStandardError().toStdString();
        env = test::OffscreenEnvironment();
        session->applyTo(env);
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus->address());
        env.insert("LANGUAGE", "en");
    }
    void TearDown() override {
        stopPlayer();
        if (mounted)
            ::umount2(QFile::encodeName(stick).constData(), MNT_DETACH);
        if (!loop.isEmpty())
            RunTool(Sbin("losetup"), {"-d", loop});
        if (udisks.state() != QProcess::NotRunning) {
            udisks.terminate();
            udisks.waitForFinished(5000);
        }
    }

    static QString Sbin(const QString& tool) {
        const QString found = QStandardPaths::findExecutable(tool);
        return found.isEmpty() ? QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}) : found;
    }
    bool waitForMock(const QString& line, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            udisks.waitForReadyRead(100);
            mockLines += QString::fromUtf8(udisks.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            if (mockLines.contains(line))
                return true;
        }
        return false;
    }
    void udisksControl(const QString& method, const QStringList& args) {
        ASSERT_EQ(RunTool("dbus-send", QStringList{"--bus=" + systemBus->address(), "--print-reply",
                                                   "--dest=org.freedesktop.UDisks2",
                                                   "/org/freedesktop/UDisks2", "test.Control." + method} +
                                           args),
                  0);
    }
    // What KDE's device notifier sends before it unmounts the stick.
    // What KDE's device notifier sends about the stick: before it unmounts it (teardownRequested), and its
    // failure to (teardownDone with an error).
    void solidSignal(const QString& member, const QStringList& args = {}) {
        const QString udi = "/org/freedesktop/UDisks2/block_devices/" + QFileInfo(loop).fileName();
        const QString path =
            "/org/kde/solid/Device_" + QString::fromLatin1(udi.toUtf8().toPercentEncoding("", ".~-", '_'));
        ASSERT_EQ(
            RunTool("dbus-send",
                    QStringList{"--session", "--type=signal", path, "org.kde.Solid.Device." + member} + args,
                    nullptr, env),
            0);
    }
    void announceUnmount() { solidSignal("teardownRequested"); }
    bool mountStick() {
        if (::mount(QFile::encodeName(loop).constData(), QFile::encodeName(stick).constData(), "ext4", 0,
                    nullptr) != 0) {
            mountError = std::strerror(errno);
            return false;
        }
        mounted = true;
        return true;
    }
    // The kernel's answer to a plain unmount: 0 or the errno.
    int unmountStick() {
        if (::umount(QFile::encodeName(stick).constData()) != 0)
            return errno;
        mounted = false;
        return 0;
    }
    // The settings file (silent output, repeat all, plus `settings`) and the playlist file with `playlist`
    // after its header.
    static void WritePlayerFiles(const QString& base, const QByteArray& settings, const QString& playlist) {
        QDir().mkpath(QFileInfo(base).path());
        QFile ini(base + ".ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("OutputDevice=silent\r\nRepeatMode=1\r\n" + settings);
        ini.close();
        QFile list(base + ".m3u8");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(("\xEF\xBB\xBF#Tarnel100m3u\r\n" + playlist).toUtf8());
    }
    // The settings and a playlist with one song of our own and an auto-refresh folder on the stick.
    void writeFiles(const QString& base) {
        WritePlayerFiles(base, {},
                         "#AutoDir=" + stick + "/music\r\n#Dir=0," + root + "/own\r\n" + root +
                             "/own/home.flac\r\n");
    }
    void startPlayer(const QString& playerBase, const QStringList& extra = {}) {
        base = playerBase;
        // The log lines waited for are this run's.
        QFile::remove(base + ".dbg");
        player.setProcessEnvironment(env);
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        player.start(test::TarnelProgram(), QStringList{"--base=" + base + ".ini", "--multiinst"} + extra);
        ASSERT_TRUE(player.waitForStarted(10000));
        ASSERT_TRUE(WaitForLogLine(base + ".dbg", "Performing misc options", 60000));
        // Mounts count as drives once UDisks2 has listed them.
        ASSERT_TRUE(WaitForLogLine(base + ".dbg", "  drives from UDisks2", 30000));
    }
    void stopPlayer() {
        if (player.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(player.processId()), SIGTERM);
        player.waitForFinished(30000);
    }
    int remote(const QStringList& args, QByteArray* out = nullptr) {
        return RunTool(test::BinDir() + "/tarnel-remote", args, out, env);
    }
    // The song that plays now (empty while none or in a transition).
    QString playing() {
        QByteArray out;
        if (remote({"song", "800"}, &out) != 0)
            return {};
        QString text;
        bool on = false;
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("text="))
                text = QString::fromUtf8(line.mid(5));
            if (line == "playing=1")
                on = true;
        }
        return on ? text : QString();
    }
    bool waitForSong(const QString& path, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (playing() == path)
                return true;
            QThread::msleep(200);
        }
        return false;
    }
    std::string logTail() const {
        const QStringList log = DiagnosticLogTexts(base + ".dbg");
        return log.mid(std::max<qsizetype>(0, log.size() - 40)).join('\n').toStdString();
    }
    // Waits until the log holds `line` `n` times.
    bool waitForCount(const QString& line, int n) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (count(line) >= n)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    int count(const QString& line) const { return int(DiagnosticLogTexts(base + ".dbg").count(line)); }
    // Mounts the stick with the player running and waits until its folder was read in.
    void plugStick() {
        if (!mountStick())
            GTEST_SKIP() << "mounting the image is refused here: " << mountError;
        ASSERT_TRUE(WaitForLogLine(base + ".dbg", "  adding " + stick + "/music", 30000));
    }
    // Plays the stick's first song: the one after the song of our own.
    void playFromStick() {
        ASSERT_TRUE(waitForSong(root + "/own/home.flac", 30000));
        ASSERT_EQ(remote({"cmd", "204"}), 0);
        ASSERT_TRUE(waitForSong(stick + "/music/one.flac", 30000)) << "now: " << playing().toStdString();
    }

    // The player on a base path of its own plays the first song of a stick plugged in while it runs.
    void startPlayingFromStick() {
        ASSERT_NO_FATAL_FAILURE(writeFiles(root + "/home/player"));
        ASSERT_NO_FATAL_FAILURE(startPlayer(root + "/home/player"));
        ASSERT_NO_FATAL_FAILURE(plugStick());
        if (!IsSkipped()) {
            ASSERT_NO_FATAL_FAILURE(playFromStick());
        }
    }

    QTemporaryDir tmp;
    QString root;
    QString stick;
    QString loop;
    QString base;
    bool mounted = false;
    std::string mountError;
    std::unique_ptr<test::PrivateSessionBus> session;
    std::unique_ptr<test::PrivateSystemBus> systemBus;
    QProcess udisks;
    QStringList mockLines;
    QProcessEnvironment env;
    QProcess player;
};

TEST_F(DriveProgramTest, APluggedStickAddsItsFolderAndPullingItWhileItsSongPlaysGoesOnWithTheNextSong) {
    ASSERT_NO_FATAL_FAILURE(startPlayingFromStick());
    if (IsSkipped())
        return;

    // Pulled out: the mount is gone at once (the engine still holds the file).
    ASSERT_EQ(::umount2(QFile::encodeName(stick).constData(), MNT_DETACH), 0);
    mounted = false;
    ASSERT_TRUE(WaitForLogLine(base + ".dbg", "  CurrentSong: affected", 30000));
    EXPECT_TRUE(waitForSong(root + "/own/home.flac", 30000)) << "now: " << playing().toStdString();
    EXPECT_EQ(count("  Removing affected songs from list"), 1);
    EXPECT_EQ(player.state(), QProcess::Running);
    // The stick's songs left the playlist: the next song is our own again.
    ASSERT_EQ(remote({"cmd", "204"}), 0);
    QThread::msleep(1000);
    EXPECT_TRUE(waitForSong(root + "/own/home.flac", 30000)) << "now: " << playing().toStdString();
}

TEST_F(DriveProgramTest, AnAnnouncedUnmountStopsTheSongSoTheUnmountSucceedsAndAFailedOneResumesIt) {
    ASSERT_NO_FATAL_FAILURE(startPlayingFromStick());
    if (IsSkipped())
        return;

    // The desktop's unmount fails, told by UDisks2's job, by KDE's answer, or by the mount still being there
    // after a while: the song plays on from the stick where it was.
    const std::function<void()> failures[] = {
        [this] {
            udisksControl("FailUnmount", {"string:" + QFileInfo(loop).fileName(), "string:target is busy"});
        },
        [this] {
            solidSignal("teardownDone",
                        {"int32:14", "variant:string:target is busy",
                         "string:/org/freedesktop/UDisks2/block_devices/" + QFileInfo(loop).fileName()});
        },
        [] {},
    };
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        QThread::msleep(2000);
        announceUnmount();
        ASSERT_TRUE(waitForCount("  permitted (player is locked now)", int(i) + 1));
        ASSERT_TRUE(waitForCount("  CurrentSong: affected", int(i) + 1));
        ASSERT_FALSE(waitForSong(stick + "/music/one.flac", 500)) << "the song was not stopped";
        failures[i]();
        ASSERT_TRUE(waitForSong(stick + "/music/one.flac", 30000))
            << i << ": now " << playing().toStdString();
        const QStringList log = DiagnosticLogTexts(base + ".dbg");
        EXPECT_EQ(log.count("DeviceChange: query remove failed"), int(i) + 1);
        EXPECT_EQ(log.count("  unmount failed: target is busy"), std::min<int>(int(i) + 1, 2));
        const QStringList resumed = log.filter(QRegularExpression("^  IsPosition: \\d+$"));
        ASSERT_EQ(resumed.size(), qsizetype(i) + 1);
        EXPECT_GE(resumed.back().mid(14).toInt(), 1000) << i << ": the song started again from its beginning";
    }

    // Announced again: the player lets go, so the kernel's unmount goes through (the desktop retries a busy
    // unmount for a while).
    announceUnmount();
    ASSERT_TRUE(waitForCount("  CurrentSong: affected", int(std::size(failures)) + 1));
    int error = EBUSY;
    QElapsedTimer t;
    t.start();
    while ((error = unmountStick()) == EBUSY && t.elapsed() < 10000)
        QThread::msleep(200);
    EXPECT_EQ(error, 0) << std::strerror(error);
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "DeviceChange: removal complete", 30000));
    EXPECT_TRUE(waitForSong(root + "/own/home.flac", 30000)) << "now: " << playing().toStdString();
    EXPECT_EQ(player.state(), QProcess::Running);
}

TEST_F(DriveProgramTest, TheDriveWithTheProgramsFilesStaysUnlessThePlayerQuitsForIt) {
    if (!mountStick())
        GTEST_SKIP() << "mounting the image is refused here: " << mountError;
    ASSERT_NO_FATAL_FAILURE(writeFiles(stick + "/tarnel/player"));

    // Without --portquit the player keeps its drive: the kernel refuses the unmount.
    ASSERT_NO_FATAL_FAILURE(startPlayer(stick + "/tarnel/player"));
    announceUnmount();
    ASSERT_TRUE(WaitForLogLine(base + ".dbg", "  denied (player is locked)", 30000));
    EXPECT_EQ(unmountStick(), EBUSY);
    EXPECT_EQ(player.state(), QProcess::Running);
    stopPlayer();

    // With it the player ends, and then the unmount goes through.
    ASSERT_NO_FATAL_FAILURE(startPlayer(stick + "/tarnel/player", {"--portquit"}));
    announceUnmount();
    ASSERT_TRUE(player.waitForFinished(30000)) << "the player did not quit for its drive:\n" << logTail();
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg")
                    .contains("Unloading main form finished, should now terminate (Quitting finished)"));
    EXPECT_EQ(unmountStick(), 0);
}

// An optical drive in the scripted UDisks2 whose device is a disc image's CUE sheet, so the real engine reads
// the "disc" in it: links to the fixture image, there while the disc is in. Needs no loop device.
class CdDriveProgramTest : public DriveProgramTest {
protected:
    void SetUp() override {
        TARNEL_REQUIRE_FIXTURES();
        image = test::FixturesDir() + "/cd/tones";
        if (!QFile::exists(image + ".cue") || !QFile::exists(image + ".bin"))
            GTEST_SKIP() << "the CD image fixture is missing: " << image.toStdString() << ".cue";
        ASSERT_NO_FATAL_FAILURE(startBuses());
        if (IsSkipped())
            return;
        ASSERT_TRUE(QDir().mkpath(root + "/drive"));
        cue = root + "/drive/tones.cue";
        udisksControl("AddDriveAt",
                      {"string:sr7", "uint32:11", "uint32:7", "string:optical", "string:", "string:" + cue});
    }
    // The disc goes in (its sheet and data appear where the drive reads) or comes out.
    void setDisc(bool in) {
        for (const char* extension : {".cue", ".bin"}) {
            const QString link = root + "/drive/tones" + extension;
            if (in)
                ASSERT_TRUE(QFile::link(image + extension, link)) << link.toStdString();
            else
                ASSERT_TRUE(QFile::remove(link)) << link.toStdString();
        }
        udisksControl("SetMedia", {"string:sr7", in ? "boolean:true" : "boolean:false"});
    }
    // Settings and a playlist whose only entry is an auto-refresh folder on the drive: the disc.
    void writeFiles(const QString& playerBase) {
        WritePlayerFiles(playerBase, "AutoPlay=0\r\n", "#AutoDir=" + cue + "\r\n");
    }
    QString image; // the fixture's files without their extension
    QString cue;   // the drive's device: the sheet while the disc is in
};

TEST_F(CdDriveProgramTest, ADiscPutInAddsItsTracksToTheAutoRefreshFolderOnTheDriveAndTakingItOutRemovesThem) {
    ASSERT_NO_FATAL_FAILURE(writeFiles(root + "/home/player"));
    ASSERT_NO_FATAL_FAILURE(startPlayer(root + "/home/player"));

    ASSERT_NO_FATAL_FAILURE(setDisc(true));
    ASSERT_TRUE(WaitForLogLine(base + ".dbg", "  adding " + cue, 30000)) << logTail();
    EXPECT_EQ(count("Trying AutoRefresh on new device (drives: " + cue + ")"), 1);
    EXPECT_EQ(count("  no audio tracks on " + cue), 0);
    // The disc's first track is the playlist's first song, and it plays as CD audio.
    ASSERT_EQ(remote({"cmd", "201"}), 0);
    ASSERT_TRUE(waitForSong(cue + "/Track01.cda", 30000)) << "now: " << playing().toStdString() << "\n"
                                                          << logTail();
    QByteArray out;
    ASSERT_EQ(remote({"song", "800"}, &out), 0);
    EXPECT_TRUE(out.split('\n').contains("kind=3")) << out.toStdString();

    // Taken out while one of its tracks plays: the track stops and the disc's songs leave the playlist; with
    // the playlist empty the auto-refresh folder is read again and finds no disc.
    ASSERT_NO_FATAL_FAILURE(setDisc(false));
    ASSERT_TRUE(WaitForLogLine(base + ".dbg", "  Removing affected songs from list", 30000)) << logTail();
    EXPECT_EQ(count("  CurrentSong: affected"), 1);
    QThread::msleep(1000);
    ASSERT_EQ(remote({"cmd", "201"}), 0);
    QThread::msleep(1000);
    EXPECT_EQ(playing(), QString()) << "nothing is left to play";
    EXPECT_EQ(player.state(), QProcess::Running);

    // Put in again: the tracks are back.
    ASSERT_NO_FATAL_FAILURE(setDisc(true));
    ASSERT_TRUE(waitForCount("  adding " + cue, 2)) << logTail();
    ASSERT_EQ(remote({"cmd", "201"}), 0);
    EXPECT_TRUE(waitForSong(cue + "/Track01.cda", 30000)) << "now: " << playing().toStdString();
}

} // namespace
} // namespace tarnel
