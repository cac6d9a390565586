#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tarnel::test {

// The real program as built beside the tests.
QString TarnelProgram();
// Offscreen, with no display and no session bus of the machine.
QProcessEnvironment OffscreenEnvironment();
// The texts of a diagnostic log file, without their time stamps.
QStringList DiagnosticLogTexts(const QString& path);
// Polls the diagnostic log until it holds `text`, for at most `ms` milliseconds.
bool WaitForLogLine(const QString& path, const QString& text, int ms);
// A private session bus and a private runtime folder (mode 0700) below `dir`, for the programs a test starts;
// the bus ends with the object.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QString& dir);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    bool started() const { return m_pid > 0; }
    // Points `env` at the bus and the runtime folder.
    void applyTo(QProcessEnvironment& env) const;

private:
    QString m_dir;
    int m_pid = 0;
};

// A private system bus below `dir` that lets everyone own and reach every name, for scripted system
// services; it ends with the object.
class PrivateSystemBus {
public:
    explicit PrivateSystemBus(const QString& dir);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;
    bool started() const { return m_pid > 0; }
    const QString& address() const { return m_address; }
    // What dbus-daemon said when it did not start.
    const QString& error() const { return m_error; }

private:
    int m_pid = 0;
    QString m_address;
    QString m_error;
};

// Starts the program on a private base path with --multiinst, waits until its start-up is done, ends it with
// SIGTERM and returns its log texts. Failures are reported through gtest.
QStringList RunUntilStartedThenTerminate(const QString& base, const QStringList& extraArguments,
                                         const QProcessEnvironment& env = OffscreenEnvironment());

} // namespace tarnel::test
