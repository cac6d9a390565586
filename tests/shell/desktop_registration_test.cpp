/*
 * Tests desktop integration: quoting of desktop-entry Exec arguments, key-file edits that keep
 * unrelated content, and DesktopRegistration writing playlist associations, folder verbs,
 * autostart and restore entries. The fixture points every XDG folder at a temporary tree. It also
 * builds a child-process environment with the same variables, so GLib tools launched from the
 * tests read the same files. makeProgram places a shell script at the registered program path that
 * writes each argument on its own line to tmp/argv. launch compares that file with what a file
 * manager would pass. Tests that start gio or python3 gi skip when gio is not found.
 */
#include "shell/desktop_entries.h"
#include "shell/desktop_registration.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

TEST(ExecQuoting, ArgumentsStayOneArgumentWhateverTheyHold) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    // Each argument is wrapped in double quotes. A quote, $, backtick or backslash gets a
    // backslash, and that backslash is doubled again for desktop-entry string escaping. % is
    // doubled so it is not read as a field code.
    const Case cases[] = {
        {"/usr/bin/tarnel", R"("/usr/bin/tarnel")"},
        {"/opt/my player/tarnel", R"("/opt/my player/tarnel")"},
        {R"(/x" --shutdown "y)", R"("/x\\" --shutdown \\"y")"},
        {"/a$HOME`id`", R"("/a\\$HOME\\`id\\`")"},
        {R"(/back\slash)", R"("/back\\\\slash")"},
        {"/100%/tarnel", R"("/100%%/tarnel")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotedExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.quoted))
            << c.argument;
    // A newline or tab gives no result at all, so such an argument is refused rather than quoted.
    EXPECT_FALSE(QuotedExecArgument("/line\nbreak"));
    EXPECT_FALSE(QuotedExecArgument(QString("/tab\there")));
}

TEST(KeyFileEditing, OtherGroupsAndCommentsSurvive) {
    KeyFile f("# mine\n[Default Applications]\ntext/plain=editor.desktop;\n\n[X-Other]\nkeep=1\n");
    // A new key joins its group after the last existing key, before the blank line. A group added
    // and emptied again leaves no trace, and the comment and the other group stay as they were.
    f.setValue("Default Applications", "audio/x-mpegurl", "a.desktop;");
    f.setValue("Added Associations", "audio/x-mpegurl", "a.desktop;");
    f.remove("Added Associations", "audio/x-mpegurl");
    f.removeGroupIfEmpty("Added Associations");
    EXPECT_EQ(f.text(),
              "# mine\n[Default Applications]\ntext/plain=editor.desktop;\naudio/x-mpegurl=a.desktop;\n\n"
              "[X-Other]\nkeep=1\n");
    // A single & is dropped as the accelerator mark, and && turns into a literal &.
    EXPECT_EQ(WithoutAccelerator("En&queue in Tarnel"), "Enqueue in Tarnel");
    EXPECT_EQ(WithoutAccelerator("Rock && &Roll"), "Rock & Roll");
}

// A private home with a real program at the registered path that writes its arguments, one per line.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        paths.configHome = tmp.path() + "/config";
        paths.dataHome = tmp.path() + "/data";
        // dataDirs and configDirs point to a folder that does not exist, so no system-wide
        // defaults reach the lookups.
        paths.dataDirs = {tmp.path() + "/none"};
        paths.configDirs = {tmp.path() + "/none"};
        QDir().mkpath(paths.configHome);
        QDir().mkpath(paths.applicationsFolder());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.path());
        env.insert("XDG_CONFIG_HOME", paths.configHome);
        env.insert("XDG_DATA_HOME", paths.dataHome);
        env.insert("XDG_DATA_DIRS", paths.dataDirs.front());
        env.insert("XDG_CONFIG_DIRS", paths.configDirs.front());
        // XDG_CURRENT_DESKTOP is removed so child lookups do not depend on the desktop the tests
        // run under.
        env.remove("XDG_CURRENT_DESKTOP");
    }
    void makeProgram(const QString& folder) {
        QDir().mkpath(folder);
        paths.program = folder + "/tarnel";
        QFile script(paths.program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script rewrites tmp/argv on every run, so launch reads only the arguments of the
        // last launch.
        script.write(
            ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + tmp.path() + "/argv'\n")
                .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The five labels are passed in the order the registration expects; each log line it writes is
    // collected in logged.
    DesktopRegistration registration() {
        return DesktopRegistration(paths,
                                   {"Tarnel", "Playlist ($ file)", "Open with &Tarnel", "En&queue in Tarnel",
                                    "Tarnel (Restore settings)"},
                                   [this](const QString& line) { logged.append(line); });
    }
    // Truncates and replaces the whole mimeapps list.
    void writeList(const QByteArray& text) {
        QFile f(paths.mimeappsList());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Returns an empty string when the list does not exist.
    QString list() const {
        QFile f(paths.mimeappsList());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Launches a desktop entry through GLib, as a file manager does, with one folder; the program's argv.
    QStringList launch(const QString& id, const QString& folder) {
        // The script exits with 2 when the entry is not found and 1 when the launch fails, so the
        // exit code check tells the two apart.
        QProcess py;
        py.setProcessEnvironment(env);
        py.start(
            "/usr/bin/python3",
            {"-c",
             "import sys, gi\ngi.require_version('Gio', '2.0')\nfrom gi.repository import Gio\n"
             "app = Gio.DesktopAppInfo.new(sys.argv[1])\n"
             "sys.exit(2 if app is None else 0 if app.launch([Gio.File.new_for_path(sys.argv[2])], None) "
             "else 1)\n",
             id, folder});
        EXPECT_TRUE(py.waitForFinished(20000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        // The launch returns before the script runs, so this waits up to 100 × 50 ms = 5 s for
        // tmp/argv, then 100 ms more for writing to finish. If the file never appears, an empty
        // list is returned.
        for (int i = 0; i < 100 && !QFile::exists(tmp.path() + "/argv"); ++i)
            QThread::msleep(50);
        QThread::msleep(100);
        QFile argv(tmp.path() + "/argv");
        if (!argv.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(argv.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir tmp;
    DesktopPaths paths;
    QProcessEnvironment env;
    QStringList logged;
};

// Becoming default stores other.desktop under X-Tarnel Original Defaults. A second registration
// must not replace it with the program's own id.
TEST_F(RegistrationTest, DefaultIsKeptOnceAndGivenBack) {
    makeProgram(tmp.path() + "/bin");
    writeList("[Default Applications]\naudio/x-mpegurl=other.desktop;\n");
    DesktopRegistration reg = registration();
    reg.registerPlaylistTypes(true);
    EXPECT_EQ(reg.defaultApplication("audio/x-mpegurl"), DesktopRegistration::playlistsId());
    EXPECT_TRUE(reg.detectPlaylistTypes().registered);
    EXPECT_TRUE(reg.detectPlaylistTypes().isDefault);
    // Registering again never overwrites the kept default with our own.
    reg.registerPlaylistTypes(true);
    EXPECT_TRUE(list().contains("[X-Tarnel Original Defaults]\naudio/x-mpegurl=other.desktop;"))
        << list().toStdString();
    EXPECT_TRUE(list().contains("application/xspf+xml=\n")) << "no earlier default is kept as empty";

    // Without the default the kept one comes back, the registration stays.
    reg.registerPlaylistTypes(false);
    // Dropping the default gives other.desktop back and removes the X-Tarnel group, while the
    // entry stays registered.
    EXPECT_EQ(reg.defaultApplication("audio/x-mpegurl"), "other.desktop");
    EXPECT_TRUE(reg.detectPlaylistTypes().registered);
    EXPECT_FALSE(list().contains("X-Tarnel")) << list().toStdString();

    // Unregistering restores the stored defaults; a type that had none is left with no default and
    // no trace of the program's ids.
    reg.registerPlaylistTypes(true);
    reg.unregisterPlaylistTypes();
    EXPECT_EQ(reg.defaultApplication("audio/x-mpegurl"), "other.desktop");
    EXPECT_EQ(reg.defaultApplication("application/xspf+xml"), "");
    EXPECT_FALSE(reg.detectPlaylistTypes().registered);
    EXPECT_FALSE(list().contains("vornak-tarnel")) << list().toStdString();
}

// If another program took the default after registration, unregistering leaves that program in
// place instead of restoring the stored default.
TEST_F(RegistrationTest, AnotherProgramsDefaultSetMeanwhileIsLeftAlone) {
    makeProgram(tmp.path() + "/bin");
    writeList("[Default Applications]\naudio/x-mpegurl=other.desktop;\n");
    DesktopRegistration reg = registration();
    reg.registerPlaylistTypes(true);
    QString text = list();
    text.replace("audio/x-mpegurl=vornak-tarnel-playlists.desktop;", "audio/x-mpegurl=third.desktop;");
    writeList(text.toUtf8());
    reg.unregisterPlaylistTypes();
    EXPECT_EQ(reg.defaultApplication("audio/x-mpegurl"), "third.desktop");
}

TEST_F(RegistrationTest, FolderVerbsNeedADefaultFileManagerAndPassAFolderAsOneArgument) {
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "python3-gi or gio missing (scripts/install-deps.sh)";
    makeProgram(tmp.path() + "/my bin");
    DesktopRegistration reg = registration();
    // With no default handler for inode/directory, the verb is refused and the reason is logged.
    EXPECT_FALSE(reg.registerFolderVerb(FolderVerb::Enqueue));
    EXPECT_TRUE(logged.contains("Folder verbs not registered: no default file manager"));
    EXPECT_FALSE(reg.folderVerbRegistered(FolderVerb::Enqueue));

    writeList("[Default Applications]\ninode/directory=files.desktop;\n");
    ASSERT_TRUE(reg.registerFolderVerb(FolderVerb::Enqueue));
    // The program path has a space and the folder has a space and "$HOME", so the script must
    // still receive exactly two arguments, both literal.
    const QString folder = tmp.path() + "/a folder $HOME";
    QDir().mkpath(folder);
    EXPECT_EQ(launch(DesktopRegistration::folderVerbId(FolderVerb::Enqueue), folder),
              (QStringList{"--enqueue", folder}));
    reg.unregisterFolderVerb(FolderVerb::Enqueue);
    EXPECT_FALSE(reg.folderVerbRegistered(FolderVerb::Enqueue));
}

TEST_F(RegistrationTest, AQuoteInTheProgramPathCannotInjectASwitch) {
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "python3-gi or gio missing (scripts/install-deps.sh)";
    // The program path holds quotes and a switch, but the launch must pass only the playlist file
    // as one argument.
    makeProgram(tmp.path() + "/x\" --shutdown \"y");
    registration().registerPlaylistTypes(false);
    QFile song(tmp.path() + "/list.m3u");
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.close();
    EXPECT_EQ(launch(DesktopRegistration::playlistsId(), song.fileName()), QStringList{song.fileName()});
    QProcess gio;
    gio.setProcessEnvironment(env);
    // gio mime lists the playlists entry as a handler for the type even though it was registered
    // without becoming default.
    gio.start("gio", {"mime", "audio/x-mpegurl"});
    ASSERT_TRUE(gio.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(gio.readAllStandardOutput()).contains(DesktopRegistration::playlistsId()));
}

TEST_F(RegistrationTest, AutostartAndTheRestoreEntry) {
    makeProgram(tmp.path() + "/bin");
    DesktopRegistration reg = registration();
    EXPECT_FALSE(reg.autostart());
    reg.setAutostart(true);
    EXPECT_TRUE(reg.autostart());
    reg.setRestoreEntry(true);
    EXPECT_TRUE(reg.restoreEntryExists());
    QFile entry(paths.autostartFolder() + "/vornak-tarnel-restore.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The restore entry runs the quoted program path with --restorereg.
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains("Exec=\"" + paths.program + "\" --restorereg\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(entry.fileName()).constData(), &st), 0);
    // Masking with 07777 keeps the permission and special bits, so the file must be exactly
    // rw-r--r--.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    reg.setAutostart(false);
    reg.setRestoreEntry(false);
    EXPECT_FALSE(reg.autostart());
    EXPECT_FALSE(reg.restoreEntryExists());
}

TEST_F(RegistrationTest, ALinkLeadingOutOfTheUsersFoldersIsNotWrittenThrough) {
    makeProgram(tmp.path() + "/bin");
    QFile outside(tmp.path() + "/outside");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("untouched\n");
    outside.close();
    // The mimeapps list is a link to a file outside the XDG folders. Registering must leave that
    // file unchanged and leave the link as a link.
    ASSERT_TRUE(QFile::link(outside.fileName(), paths.mimeappsList()));
    registration().registerPlaylistTypes(true);
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "untouched\n");
    EXPECT_TRUE(QFileInfo(paths.mimeappsList()).isSymLink());
}

} // namespace
} // namespace tarnel
