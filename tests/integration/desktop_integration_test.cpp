/*
 * Runs the built program as a child process on a private home, with XDG folders and a key-file
 * GSettings backend under a temporary folder. It checks what the program changes on the desktop
 * with gio, gsettings and /proc: the default application for playlists and its return, the
 * autostart entry that undoes registrations after a crash, silenced event sounds and their
 * restoring, and the nice value of each thread. Each test writes the player's ini, starts the
 * player and waits for a start-up log line, then ends it with SIGTERM or kills it with SIGKILL to
 * stand for a crash.
 */
#include "base/text_file.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {
namespace {

using test::DiagnosticLogTexts;
using test::TarnelProgram;
using test::WaitForLogLine;

// The real program on a private home: its registrations as the desktop's own tools read them, the event
// sounds in a key-file GSettings backend, the priority read back from /proc.
class DesktopProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ::chmod(QFile::encodeName(tmp.path()).constData(), 0777);
        config = tmp.path() + "/config";
        data = tmp.path() + "/data";
        QDir().mkpath(config);
        QDir().mkpath(data + "/applications");
        env = test::OffscreenEnvironment();
        env.insert("HOME", tmp.path());
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_DATA_HOME", data);
        // The data and config search folders point at empty places, so only the private ones are
        // seen.
        env.insert("XDG_DATA_DIRS", data + "/none");
        env.insert("XDG_CONFIG_DIRS", config + "/none");
        // GSettings keeps its values in a file under XDG_CONFIG_HOME instead of the user's session
        // settings.
        env.insert("GSETTINGS_BACKEND", "keyfile");
        env.insert("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas");
        // English messages, since a check below matches gio's English output.
        env.insert("LANGUAGE", "en");
        // The player's files are this base plus ".ini", ".dbg" and ".err".
        base = tmp.path() + "/player";
    }
    void TearDown() override {
        // A player still running after a failed check is stopped.
        if (player.state() != QProcess::NotRunning) {
            ::kill(pid_t(player.processId()), SIGTERM);
            player.waitForFinished(30000);
        }
    }
    void writeSettings(const QString& lines) {
        QFile ini(base + ".ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(lines.toUtf8());
    }
    void startPlayer(const QStringList& wrapper = {}) {
        QFile::remove(base + ".dbg"); // the previous run's lines must not count
        player.setProcessEnvironment(env);
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(base + ".err");
        const QStringList args{"--base=" + base + ".ini", "--multiinst"};
        if (wrapper.isEmpty())
            player.start(TarnelProgram(), args);
        else
            player.start(wrapper.front(), wrapper.mid(1) + QStringList{TarnelProgram()} + args);
        ASSERT_TRUE(player.waitForStarted(10000));
        // This log line marks the end of start-up; the checks that follow expect the registrations
        // and sound changes to be in place by then.
        ASSERT_TRUE(WaitForLogLine(base + ".dbg", "Performing misc options", 30000));
    }
    void endPlayer() {
        ::kill(pid_t(player.processId()), SIGTERM);
        ASSERT_TRUE(player.waitForFinished(30000))
            << DiagnosticLogTexts(base + ".dbg").join('\n').toStdString();
        EXPECT_EQ(player.exitCode(), 0);
    }
    void crashPlayer() {
        ::kill(pid_t(player.processId()), SIGKILL);
        player.waitForFinished(30000);
    }
    // Runs a helper with the test environment and returns its exit code; its standard output goes
    // to out when out is given.
    int run(const QString& program, const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        if (out != nullptr)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    }
    QString eventSounds() {
        QString out;
        run("gsettings", {"get", "org.gnome.desktop.sound", "event-sounds"}, &out);
        return out.trimmed();
    }
    QString restoreEntry() const { return config + "/autostart/vornak-tarnel-restore.desktop"; }
    QString playlistsEntry() const { return data + "/applications/vornak-tarnel-playlists.desktop"; }
    QString soundBackup() const { return config + "/vornak/Tarnel/soundscheme-backup.ini"; }

    QTemporaryDir tmp;
    QString config;
    QString data;
    QProcessEnvironment env;
    QString base;
    QProcess player;
};

TEST_F(DesktopProgramTest, WhileRunningDefaultGoesAndTheEarlierDefaultComesBack) {
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "gio missing (libglib2.0-bin, scripts/install-deps.sh)";
    // Another player is the default for m3u; GLib ignores entries whose program does not exist.
    QFile other(data + "/applications/other-player.desktop");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\nMimeType=audio/x-mpegurl;\n");
    other.close();
    QFile list(config + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // An extra group the player must leave untouched when it rewrites mimeapps.list.
    list.write("[Default Applications]\naudio/x-mpegurl=other-player.desktop;\n\n[X-Other]\nkeep=1\n");
    list.close();
    writeSettings("RegisterFolders=12\r\nDisableWindowsSounds=0\r\n");
    startPlayer();

    QString out;
    ASSERT_EQ(run("gio", {"mime", "audio/x-mpegurl"}, &out), 0);
    EXPECT_TRUE(
        out.startsWith("Default application for “audio/x-mpegurl”: vornak-tarnel-playlists.desktop") ||
        out.contains(": vornak-tarnel-playlists.desktop\n"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("other-player.desktop")) << out.toStdString();
    EXPECT_TRUE(QFile::exists(restoreEntry()));

    endPlayer();
    // After a normal end, the previous default is back and neither of the player's entries is
    // left.
    ASSERT_EQ(run("gio", {"mime", "audio/x-mpegurl"}, &out), 0);
    EXPECT_TRUE(out.contains(": other-player.desktop\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("vornak-tarnel")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(playlistsEntry()));
    EXPECT_FALSE(QFile::exists(restoreEntry()));
    const QString kept = QString::fromUtf8([&] {
        QFile f(config + "/mimeapps.list");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // The foreign group survives, and no group of the player's own remains.
    EXPECT_TRUE(kept.contains("[X-Other]\nkeep=1")) << kept.toStdString();
    EXPECT_FALSE(kept.contains("X-Tarnel")) << kept.toStdString();
}

TEST_F(DesktopProgramTest, AfterACrashRestoreRegTakesBackRegistrationsAndSounds) {
    if (QStandardPaths::findExecutable("gsettings").isEmpty())
        GTEST_SKIP() << "gsettings missing (libglib2.0-bin, scripts/install-deps.sh)";
    // Sounds start on, so silencing is visible.
    ASSERT_EQ(run("gsettings", {"set", "org.gnome.desktop.sound", "event-sounds", "true"}), 0);
    writeSettings("RegisterFolders=4\r\nDisableWindowsSounds=2\r\n");
    startPlayer();
    EXPECT_EQ(eventSounds(), "false");
    EXPECT_TRUE(QFile::exists(soundBackup()));
    EXPECT_TRUE(QFile::exists(playlistsEntry()));
    ASSERT_TRUE(QFile::exists(restoreEntry()));
    const std::vector<QString> entry = ReadTextFile(restoreEntry(), TextEncoding::Utf8).lines;
    // The autostart entry runs the program by its quoted full path with --restorereg.
    EXPECT_TRUE(std::find(entry.begin(), entry.end(), "Exec=\"" + TarnelProgram() + "\" --restorereg") !=
                entry.end());
    crashPlayer();
    // The crash left the sounds silenced.
    EXPECT_EQ(eventSounds(), "false");

    // What the desktop runs at the next login.
    EXPECT_EQ(run(TarnelProgram(), {"--base=" + base + ".ini", "--restorereg"}), 0);
    EXPECT_EQ(eventSounds(), "true");
    EXPECT_FALSE(QFile::exists(soundBackup()));
    EXPECT_FALSE(QFile::exists(playlistsEntry()));
    EXPECT_FALSE(QFile::exists(restoreEntry()));
    // The log names the clean-up step.
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg").contains("RestoreRegRemove"));
}

TEST_F(DesktopProgramTest, SoundsComeBackAtTheEndAndAfterACrashAtTheNextStart) {
    if (QStandardPaths::findExecutable("gsettings").isEmpty())
        GTEST_SKIP() << "gsettings missing (libglib2.0-bin, scripts/install-deps.sh)";
    ASSERT_EQ(run("gsettings", {"set", "org.gnome.desktop.sound", "event-sounds", "true"}), 0);
    writeSettings("DisableWindowsSounds=2\r\n");
    startPlayer();
    EXPECT_EQ(eventSounds(), "false");
    endPlayer();
    EXPECT_EQ(eventSounds(), "true");
    EXPECT_FALSE(QFile::exists(soundBackup()));

    // A crash while silent, then a start that silences again: the user's value is not lost.
    startPlayer();
    crashPlayer();
    startPlayer();
    EXPECT_EQ(eventSounds(), "false");
    endPlayer();
    EXPECT_EQ(eventSounds(), "true");

    // A crash, then a start that does not want silence gives them back at once.
    startPlayer();
    crashPlayer();
    // The next start no longer wants silence, so the backup from the crashed run is applied at
    // once and removed.
    writeSettings("DisableWindowsSounds=0\r\n");
    startPlayer();
    EXPECT_EQ(eventSounds(), "true");
    EXPECT_FALSE(QFile::exists(soundBackup()));
    endPlayer();
}

// The nice value of every thread of a process (field 19 of its stat lines).
QList<int> ThreadNiceValues(qint64 pid) {
    QList<int> values;
    const QString folder = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(folder + "/" + task + "/stat");
        // A thread may end between listing and opening; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        // The command name in brackets may contain spaces or ')', so fields are split after the
        // last ')'; the +2 skips ") ".
        const QStringList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        values.append(fields.value(16).toInt()); // field 19 counted from the state (field 3)
    }
    return values;
}

TEST_F(DesktopProgramTest, PriorityReachesEveryThreadAndARefusalIsLogged) {
    writeSettings("Priority=-1\r\nDisableWindowsSounds=0\r\n");
    startPlayer();
    const QList<int> nice = ThreadNiceValues(player.processId());
    // More than one thread, so the check covers threads beyond the main one.
    ASSERT_GT(nice.size(), 1);
    for (int n : nice)
        EXPECT_EQ(n, 10);
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg")
                    .contains(QStringLiteral("updating priority (Process %1)")
                                  .arg(QString::number(player.processId(), 16).toUpper())));
    endPlayer();

    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "the refusal needs root and setpriv to run the player as another user";
    ::chmod(QFile::encodeName(config).constData(), 0777);
    ::chmod(QFile::encodeName(data).constData(), 0777);
    base = tmp.path() + "/nobody"; // its own files: the first run's belong to root
    writeSettings("Priority=2\r\nDisableWindowsSounds=0\r\n");
    ::chmod(QFile::encodeName(base + ".ini").constData(), 0666);
    // A runtime folder the other user can use, inside the world-writable temporary folder.
    env.insert("XDG_RUNTIME_DIR", tmp.path());
    // Runs the player as user and group 65534, with no extra groups.
    startPlayer({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    // Priority=2 is refused for that user: the log records Permission denied and every thread
    // stays at nice 0.
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg").contains("  priority not changed: Permission denied"));
    for (int n : ThreadNiceValues(player.processId()))
        EXPECT_EQ(n, 0);
    endPlayer();
}

} // namespace
} // namespace tarnel
