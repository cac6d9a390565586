/*
 * Tests the help action end to end with a fake xdg-open placed first on PATH, which records the
 * address it is given. The fixture builds a help folder with English pages, a German welcome page
 * and no German timers page. Tests compare the recorded address with the page expected for the
 * player's language, or expect none in secure mode or without help.
 */
#include "actions/execute_action.h"
#include "base/help_pages.h"
#include "support/fakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tarnel;
using tarnel::test::FakeShell;

namespace {

// An ASSERT failure in a void helper returns only from this helper, not from the test.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The program beside its help folder, and an xdg-open first on PATH that records the address it was given.
class HelpCommandTest : public ::testing::Test {
protected:
    HelpCommandTest() : app(f.clock, f.pump, f.ports(), f.sink()) {
        app.strings.load(Language::English);
        app.locations.programBase = dir.path() + "/lib/tarnel";
        // The expected addresses show that helpFolder() resolves to lib/tarnel-help beside
        // programBase.
        QDir().mkpath(app.locations.helpFolder() + "/de");
        WriteFile(app.locations.helpFolder() + "/welcome.htm", "<html lang=\"en\"></html>");
        WriteFile(app.locations.helpFolder() + "/de/welcome.htm", "<html lang=\"de\"></html>");
        WriteFile(app.locations.helpFolder() + "/timers.htm", "<html lang=\"en\"></html>");
        app.shell.helpAvailable = true;

        QDir().mkpath(dir.path() + "/path");
        const QString opener = dir.path() + "/path/xdg-open";
        // The script writes to a .part file and then renames it, so the test never reads a
        // half-written address.
        WriteFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened.toUtf8() + ".part\" && mv \"" +
                              opened.toUtf8() + ".part\" \"" + opened.toUtf8() + "\"\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedPath = qgetenv("PATH");
        // Prepended so this xdg-open is found first; the destructor puts the old PATH back.
        qputenv("PATH", QFile::encodeName(dir.path() + "/path:") + savedPath);
    }
    ~HelpCommandTest() override { qputenv("PATH", savedPath); }

    // What the desktop was asked to open, or empty after two seconds.
    QString openedAddress() {
        QElapsedTimer t;
        t.start();
        // The opener runs as a separate process, so the file is polled every 10 ms for up to 2 s.
        while (!QFile::exists(opened) && t.elapsed() < 2000)
            QThread::msleep(10);
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    // Declared after dir, so dir.path() is ready when this initialiser runs.
    QString opened = dir.path() + "/opened";
    QByteArray savedPath;
    FakeShell f;
    Application app;
};

} // namespace

TEST_F(HelpCommandTest, OpensTheWelcomePageInTheLanguageOfThePlayer) {
    ExecuteAction(app, 112, true);
    EXPECT_EQ(openedAddress(), "file://" + dir.path() + "/lib/tarnel-help/welcome.htm");

    // Removed so the second wait sees only the address from the German call.
    QFile::remove(opened);
    app.strings.load(Language::German);
    ExecuteAction(app, 112, true);
    EXPECT_EQ(openedAddress(), "file://" + dir.path() + "/lib/tarnel-help/de/welcome.htm");
}

TEST_F(HelpCommandTest, APageWithoutGermanVersionIsShownInEnglish) {
    // German has no timers page, so the English page's path is returned.
    EXPECT_EQ(HelpPagePath(app.locations.helpFolder(), Language::German, "timers.htm"),
              app.locations.helpFolder() + "/timers.htm");
}

TEST_F(HelpCommandTest, NothingOpensInSecureModeOrWithoutTheHelpFolder) {
    app.shell.secure = true;
    ExecuteAction(app, 112, true);
    app.shell.secure = false;
    app.shell.helpAvailable = false;
    ExecuteAction(app, 112, true);
    // Only the message for the second call, made without the help folder, is checked here.
    EXPECT_TRUE(f.debugLines.last().endsWith("No help pages at " + app.locations.helpFolder()))
        << f.debugLines.join('\n').toStdString();
    // This waits the full two seconds and finds nothing, so neither call opened a page.
    EXPECT_EQ(openedAddress(), QString());
}
