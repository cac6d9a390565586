#include "base/text_file.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

using test::DiagnosticLogTexts;
using test::TarnelProgram;
using test::WaitForLogLine;

// Players and clients on a private runtime directory, so that they meet each other and nothing else.
class RemoteProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        runtime = tmp.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        env = test::OffscreenEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("LANGUAGE", "en");
        env.remove("XDG_ACTIVATION_TOKEN");
        env.remove("DESKTOP_STARTUP_ID");
    }
    void TearDown() override {
        for (QProcess* p : players) {
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGTERM);
                p->waitForFinished(30000);
            }
            delete p;
        }
    }
    // A first instance on its own base path, running once its start-up is done.
    QProcess* startPlayer(const QString& base, const QStringList& args = {}) {
        auto* p = new QProcess;
        players.push_back(p);
        p->setProcessEnvironment(env);
        // Its log lines also go to standard error: nobody reads them here, so they must not fill a pipe.
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(TarnelProgram(), QStringList{"--base=" + base + ".ini"} + args);
        EXPECT_TRUE(p->waitForStarted(10000));
        EXPECT_TRUE(WaitForLogLine(base + ".dbg", "Performing misc options", 30000));
        return p;
    }
    void endPlayer(QProcess* p) {
        ::kill(pid_t(p->processId()), SIGTERM);
        EXPECT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0); // a sanitizer finding ends it with another code
    }
    // A run to its end; the exit code, with its output kept.
    int run(const QString& program, const QStringList& args, QString* out = nullptr,
            const QString& workDir = {}) {
        QProcess p;
        p.setProcessEnvironment(env);
        if (!workDir.isEmpty())
            p.setWorkingDirectory(workDir);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        if (out != nullptr)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    }
    QString remoteTool() const { return test::BinDir() + "/tarnel-remote"; }
    QString makeFolder(const QString& name, const QStringList& songs) {
        const QString dir = tmp.path() + "/" + name;
        QDir().mkpath(dir);
        for (const QString& s : songs) {
            QFile f(dir + "/" + s);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not really music");
        }
        return dir;
    }

    QTemporaryDir tmp;
    QString runtime;
    QProcessEnvironment env;
    std::vector<QProcess*> players;
};

TEST_F(RemoteProgramTest, SecondStartHandsOverAndEnds) {
    const QString first = makeFolder("first", {"a.mp3", "b.mp3"});
    makeFolder("second", {"c.mp3"});
    const QString base = tmp.path() + "/one";
    QProcess* player = startPlayer(base, {first});
    ASSERT_TRUE(QFile::exists(runtime + "/tarnel-remote.sock"));

    // A relative folder with --enqueue, from another working folder: appended as an absolute path.
    QElapsedTimer wall;
    wall.start();
    EXPECT_EQ(run(TarnelProgram(), {"--base=" + tmp.path() + "/two.ini", "--enqueue", "second"}, nullptr,
                  tmp.path()),
              0);
    const qint64 handOverMs = wall.elapsed();
    const QStringList second = DiagnosticLogTexts(tmp.path() + "/two.dbg");
    EXPECT_TRUE(second.contains("Sending m3u command to previous instance"));
    EXPECT_TRUE(second.contains("  success")) << second.join('\n').toStdString();
    EXPECT_FALSE(second.contains("Loading & initializing layer"));
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "  Received (Mode 2): " + tmp.path() + "/second", 10000));
    std::printf("second start handing over: %lld ms wall (ASan build)\n", static_cast<long long>(handOverMs));

    // Without an argument the running player is asked to show itself.
    EXPECT_EQ(run(TarnelProgram(), {"--base=" + tmp.path() + "/three.ini"}), 0);
    EXPECT_TRUE(DiagnosticLogTexts(tmp.path() + "/three.dbg").contains("  success"));

    // The client drives the same player: a query, a gap and a refused bad request.
    QString out;
    EXPECT_EQ(run(remoteTool(), {"cmd", "2"}, &out), 0);
    EXPECT_EQ(out.trimmed(), "0");
    EXPECT_EQ(run(remoteTool(), {"song", "801"}, &out), 0);
    EXPECT_TRUE(out.contains("kind=0")) << out.toStdString();
    EXPECT_EQ(run(remoteTool(), {"cmd", "nonsense"}), 1);

    endPlayer(player);
    const QStringList log = DiagnosticLogTexts(base + ".dbg");
    EXPECT_TRUE(log.contains("Remote control socket: " + runtime + "/tarnel-remote.sock"));
    EXPECT_FALSE(QFile::exists(runtime + "/tarnel-remote.sock"));
    // Both folders are in the playlist saved at the end.
    const auto saved = ReadTextFile(base + ".m3u8");
    const QString text = QStringList(saved.lines.begin(), saved.lines.end()).join('\n');
    EXPECT_TRUE(text.contains(first + "/a.mp3")) << text.toStdString();
    EXPECT_TRUE(text.contains(tmp.path() + "/second/c.mp3")) << text.toStdString();
}

// Logging out while a message box waits for its answer: the box is closed and the player ends in order from
// its main loop (ending inside the box's own loop freed the window under it).
TEST_F(RemoteProgramTest, AnEndSignalClosesAnOpenMessageBoxFirst) {
    const QString base = tmp.path() + "/boxed";
    QProcess* player = startPlayer(base);
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(remoteTool(), {"text", "0"}); // shows a test message in the player and waits for it
    ASSERT_TRUE(client.waitForStarted(10000));
    QThread::msleep(1500);
    EXPECT_EQ(client.state(), QProcess::Running) << "the message box was not shown";
    endPlayer(player);
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg")
                    .contains("Unloading main form finished, should now terminate (Quitting finished)"));
    EXPECT_TRUE(client.waitForFinished(10000));
}

TEST_F(RemoteProgramTest, NoPlayerStaleSocketAndMultiInstance) {
    EXPECT_EQ(run(remoteTool(), {"cmd", "1"}), 2);

    // A player killed outright leaves its socket file; the next one replaces it.
    QProcess* crashed = startPlayer(tmp.path() + "/crashed");
    ::kill(pid_t(crashed->processId()), SIGKILL);
    crashed->waitForFinished(10000);
    ASSERT_TRUE(QFile::exists(runtime + "/tarnel-remote.sock"));
    EXPECT_EQ(run(remoteTool(), {"cmd", "1"}), 2);
    const QString base = tmp.path() + "/next";
    QProcess* next = startPlayer(base);
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg").contains("  no previous instance found"));
    QString out;
    EXPECT_EQ(run(remoteTool(), {"cmd", "1"}, &out), 0);
    EXPECT_EQ(out.trimmed(), "0");

    // A --multiinst run beside it finds the lock taken and runs without the socket.
    const QString extra = tmp.path() + "/extra";
    QProcess* multi = startPlayer(extra, {"--multiinst"});
    EXPECT_TRUE(
        DiagnosticLogTexts(extra + ".dbg").contains("Remote control socket in use by another instance"));
    endPlayer(multi);
    EXPECT_EQ(run(remoteTool(), {"cmd", "1"}), 0); // the first one's socket is still there

    // Another user is refused by the player even when the directory lets it through.
    if (QStandardPaths::findExecutable("setpriv").isEmpty() || !QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "setpriv or python3 missing";
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0711);
    ::chmod(QFile::encodeName(runtime).constData(), 0711);
    ::chmod(QFile::encodeName(runtime + "/tarnel-remote.sock").constData(), 0666);
    // Connected, then closed by the player before or after the request: no reply either way.
    const QString script = "import socket,sys\n"
                           "s=socket.socket(socket.AF_UNIX)\n"
                           "s.connect(sys.argv[1])\n"
                           "try:\n"
                           "  s.sendall(b'TRM1\\x02\\x00\\x00\\x00\\x01\\x00\\x00\\x00' + bytes(8))\n"
                           "  print(len(s.recv(16)))\n"
                           "except OSError:\n"
                           "  print(0)\n";
    QProcess foreign;
    foreign.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
                              script, runtime + "/tarnel-remote.sock"});
    ASSERT_TRUE(foreign.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(foreign.readAllStandardOutput()).trimmed(), "0")
        << foreign.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "Remote control: refused peer uid 65534", 5000));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    endPlayer(next);
}

} // namespace
} // namespace tarnel
