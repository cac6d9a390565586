/*
 * Helpers that start the built program away from the machine's desktop and buses. They provide an
 * offscreen environment, private session and system dbus-daemon instances that end with their
 * objects, and a reader for the program's diagnostic log. RunUntilStartedThenTerminate ties them
 * together: it starts the program, polls the log until start-up is logged, ends the program with
 * SIGTERM and returns the log texts.
 */
#include "support/program_run.h"

#include "base/text_file.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel::test {

QString TarnelProgram() {
    return BinDir() + "/tarnel";
}

QProcessEnvironment OffscreenEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    // Never the machine's system bus (logind would power it off), never the user's desktop settings,
    // registrations or autostart entries: a test that needs them sets its own.
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarnel-test-system-bus");
    // The process ID keeps test programs running at once apart; the folders are not created here.
    const QString desktop = QDir::tempPath() + QStringLiteral("/tarnel-test-desktop-%1").arg(::getpid());
    env.insert("XDG_CONFIG_HOME", desktop + "/config");
    env.insert("XDG_DATA_HOME", desktop + "/data");
    env.insert("GSETTINGS_BACKEND", "memory");
    return env;
}

PrivateSessionBus::PrivateSessionBus(const QString& dir) : m_dir(dir) {
    // The runtime folder is made before the bus starts and is then limited to its owner.
    QDir().mkpath(dir + "/run");
    ::chmod(QFile::encodeName(dir + "/run").constData(), 0700);
    QProcess bus;
    // --fork makes this process exit once the daemon runs, and --print-pid=1 writes the daemon's
    // PID to standard output.
    bus.start("dbus-daemon", {"--session", "--fork", "--print-pid=1", "--address=unix:path=" + dir + "/bus"});
    if (bus.waitForFinished(10000))
        m_pid = bus.readAllStandardOutput().trimmed().toInt();
}

PrivateSessionBus::~PrivateSessionBus() {
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

void PrivateSessionBus::applyTo(QProcessEnvironment& env) const {
    env.insert("XDG_RUNTIME_DIR", m_dir + "/run");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir + "/bus");
}

PrivateSystemBus::PrivateSystemBus(const QString& dir) {
    QDir().mkpath(dir);
    QFile conf(dir + "/system.conf");
    if (!conf.open(QIODevice::WriteOnly)) {
        m_error = conf.errorString();
        return;
    }
    // Configures a system-type bus listening at dir/bus with EXTERNAL authentication and a default
    // policy that allows every send, ownership and user.
    conf.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>system</type><listen>unix:path=" +
                dir +
                "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n")
                   .toUtf8());
    conf.close();
    QProcess bus;
    bus.start("dbus-daemon", {"--config-file=" + conf.fileName(), "--fork", "--print-pid=1"});
    if (!bus.waitForFinished(10000)) {
        m_error = "dbus-daemon did not start";
        return;
    }
    m_pid = bus.readAllStandardOutput().trimmed().toInt();
    // Standard error is kept even when the daemon started, where it is usually empty.
    m_error = QString::fromLocal8Bit(bus.readAllStandardError());
    m_address = "unix:path=" + dir + "/bus";
}

PrivateSystemBus::~PrivateSystemBus() {
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

QStringList DiagnosticLogTexts(const QString& path) {
    QStringList texts;
    for (const QString& line : ReadTextFile(path).lines) {
        const auto comma = line.indexOf(", ");
        // Everything up to the first space after the first ", " is dropped, e.g. "a, b c d" gives
        // "c d"; a line without ", ", or with no space after it, is kept whole.
        texts.append(comma < 0 ? line : line.mid(line.indexOf(' ', comma + 2) + 1));
    }
    return texts;
}

bool WaitForLogLine(const QString& path, const QString& text, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // The whole file is read again each round, and `text` must equal a line's whole text;
        // rounds are 50 ms apart.
        if (DiagnosticLogTexts(path).contains(text))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QStringList RunUntilStartedThenTerminate(const QString& base, const QStringList& extraArguments,
                                         const QProcessEnvironment& env) {
    QProcess player;
    player.setProcessEnvironment(env);
    // The log is read from base.dbg, next to the base.ini passed to the program.
    player.start(TarnelProgram(), QStringList{"--base=" + base + ".ini", "--multiinst"} + extraArguments);
    EXPECT_TRUE(player.waitForStarted(10000)) << player.errorString().toStdString();
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "Performing misc options", 30000))
        << player.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    EXPECT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    return DiagnosticLogTexts(base + ".dbg");
}

} // namespace tarnel::test
