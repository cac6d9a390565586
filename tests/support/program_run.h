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
// Starts the program on a private base path with --multiinst, waits until its start-up is done, ends it with
// SIGTERM and returns its log texts. Failures are reported through gtest.
QStringList RunUntilStartedThenTerminate(const QString& base, const QStringList& extraArguments,
                                         const QProcessEnvironment& env = OffscreenEnvironment());

} // namespace tarnel::test
