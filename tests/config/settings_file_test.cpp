/*
 * Checks the settings file from its line rules to its bytes on disk. It covers ApplySettingsLines
 * on lists of lines, WriteSettingsFile against a golden file, write-then-read round trips, four
 * input encodings, FailSave in each run mode, a missing file, a write failing under a file size
 * limit, and a write started on its own and finished later. The file tests run an Application over
 * a FakeShell inside a temporary folder and read the log from the fake's debug lines.
 */
#include "app/application.h"
#include "base/text_file.h"
#include "config/layer_settings.h"
#include "config/settings_file.h"
#include "support/fakes.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tarnel {
namespace {

// Builds lines from UTF-16 literals so cases can hold non-ASCII text unchanged.
std::vector<QString> Lines(std::initializer_list<const char16_t*> lines) {
    std::vector<QString> result;
    for (const char16_t* l : lines)
        result.push_back(QString::fromUtf16(l));
    return result;
}

// Joins lines with " | " so a whole file fits on one failure message line.
QString Join(const std::vector<QString>& lines) {
    QStringList l(lines.begin(), lines.end());
    return l.join(QLatin1String(" | "));
}

// Upper-cases the name, the form in which ActionSlotByName is given names elsewhere, such as
// PLAYSTOP.
int SlotOf(const char* name) {
    return ActionSlotByName(QString::fromLatin1(name).toUpper());
}

struct ReadCase {
    std::vector<QString> lines;
    std::function<void(Settings&)> expect; // applied to the defaults
    QStringList log = {};
    SettingsReadRules rules = {};
};

TEST(SettingsReading, LinesChangeExactlyTheSettingsTheyName) {
    // Rules that refuse the window position and FailSave lines, the way a registration run reads
    // them, as the file test below shows.
    SettingsReadRules registryRun;
    registryRun.takeWindowPosition = false;
    registryRun.takeFailSave = false;
    // From these cases: crossfade stays in 2 to 20; EndStreams stays at least 3 from zero and
    // keeps its sign (0 gives 3); EndTrackers and EndCDAudio stay within 60 of zero; IntroMode
    // stays between 20 and 99 in size, with 0 read as 20; Volume stays in 0 to 255, with text read
    // as 0 and overflow as 255. Names ignore case but not spaces. A later line overrides an
    // earlier one, but RegisterFolders lines are ORed (5 then 2 gives 7), and a short
    // PlayerWindowPos keeps the width and height already set.
    const ReadCase cases[] = {
        {Lines({u"CrossfadeTime=1"}), [](Settings& s) { s.CrossfadeTime = 2; }},
        {Lines({u"CrossfadeTime=30"}), [](Settings& s) { s.CrossfadeTime = 20; }},
        {Lines({u"EndStreams=0"}), [](Settings& s) { s.EndStreams = 3; }},
        {Lines({u"EndStreams=-2"}), [](Settings& s) { s.EndStreams = -3; }},
        {Lines({u"EndTrackers=-100", u"EndCDAudio=61"}),
         [](Settings& s) { s.EndTrackers = -60, s.EndCDAudio = 60; }},
        {Lines({u"IntroMode=5"}), [](Settings& s) { s.IntroMode = 20; }},
        {Lines({u"IntroMode=-150"}), [](Settings& s) { s.IntroMode = -99; }},
        {Lines({u"IntroMode=0"}), [](Settings& s) { s.IntroMode = 20; }},
        {Lines({u"Volume=300"}), [](Settings& s) { s.Volume = 255; }},
        {Lines({u"Volume=abc"}), [](Settings& s) { s.Volume = 0; }},
        {Lines({u"Volume=99999999999999999999"}), [](Settings& s) { s.Volume = 255; }},
        {Lines({u"Volume=-5"}), [](Settings& s) { s.Volume = 0; }},
        {Lines({u"volume=100"}), [](Settings& s) { s.Volume = 100; }},
        {Lines({u"Volume= 42x"}), [](Settings& s) { s.Volume = 42; }},
        // A line without "=" is a name with an empty value.
        {Lines({u"Volume"}), [](Settings& s) { s.Volume = 0; }},
        {Lines({u"Volume=10", u"Volume=20"}), [](Settings& s) { s.Volume = 20; }},
        {Lines({u" Volume=100"}), [](Settings&) {}, {"Unknown tag: < Volume> (tag ignored)"}},
        {Lines({u"Volume =100"}), [](Settings&) {}, {"Unknown tag: <Volume > (tag ignored)"}},
        {Lines({u"Bogus", u"", u"=5", u"Zap=1=2"}),
         [](Settings&) {},
         {"Unknown tag: <Bogus> (tag ignored)", "Unknown tag: <Zap> (tag ignored)"}},
        {Lines({u"PlayerWindowPos=10,20,-1,-1"}), [](Settings&) {}},
        {Lines({u"PlayerWindowPos=10,20,300,400"}),
         [](Settings& s) { s.PlayerWindowPos = QRect(10, 20, 300, 400); }},
        {Lines({u"PlayerWindowPos=10,20,300,400", u"PlayerWindowPos=5,6"}),
         [](Settings& s) { s.PlayerWindowPos = QRect(5, 6, 300, 400); }},
        {Lines({u"PlayerWindowPos=2000000000,0,2000000000,10"}),
         [](Settings& s) { s.PlayerWindowPos = QRect(1000000, 0, 1000000, 10); }},
        {Lines({u"PlayerWindowPos=10,20,300,400"}), [](Settings&) {}, {}, registryRun},
        {Lines({u"RegisterFolders=15", u"RegisterFolders=0"}), [](Settings& s) { s.RegisterFolders = 15; }},
        {Lines({u"RegisterFolders=5", u"RegisterFolders=2"}), [](Settings& s) { s.RegisterFolders = 7; }},
        {Lines({u"Spectrum=1", u"Spectrum=0"}), [](Settings& s) { s.Spectrum = 1; }},
        {Lines({u"Spectrum=6"}), [](Settings& s) { s.Spectrum = 2; }},
        {Lines({u"TrayMinimize=1"}), [](Settings& s) { s.TrayMinimize = true; }},
        {Lines({u"minimizetotray=1"}), [](Settings& s) { s.TrayMinimize = true; }},
        {Lines({u"GetMp3Format=0"}), [](Settings& s) { s.GetFileFormat = false; }},
        {Lines({u"AutoPlay=0", u"Fading=0", u"ElapsedTime=7", u"Sorting=x"}),
         [](Settings& s) { s.AutoPlay = false, s.Fading = false, s.ElapsedTime = true, s.Sorting = false; }},
        {Lines({u"DirectoryListAlignment=4", u"DirectoryListLeftWidth=19", u"DirectoryListTopHeight=9"}),
         [](Settings&) {}},
        {Lines({u"DirectoryListAlignment=0", u"DirectoryListLeftWidth=80", u"DirectoryListTopHeight=1"}),
         [](Settings& s) {
             // Edge values that are taken; in the case before, alignment 4 and left width 19 are
             // rejected and leave the defaults.
             s.DirectoryListAlignment = 0, s.DirectoryListLeftWidth = 80, s.DirectoryListTopHeight = 1;
         }},
        {Lines({u"PlayerWindowState=-1", u"TrayLeftClick=6", u"TitlesPosition=15", u"EndSongMode=3"}),
         [](Settings& s) {
             // Edge values that are taken. Their one-step-out neighbours -2, 7, 16 and 4 are
             // ignored in the next case, which also ignores RepeatMode 3, TrayRightClick -1 and
             // PlaylistDoubleClick 3.
             s.PlayerWindowState = -1, s.TrayLeftClick = 6, s.TitlesPosition = 15, s.EndSongMode = 3;
         }},
        {Lines({u"PlayerWindowState=-2", u"TrayLeftClick=7", u"TitlesPosition=16", u"EndSongMode=4",
                u"RepeatMode=3", u"TrayRightClick=-1", u"PlaylistDoubleClick=3"}),
         [](Settings&) {}},
        {Lines({u"Priority=9", u"TrackerPanSeperation=-1"}),
         [](Settings& s) { s.Priority = 3, s.TrackerPanSeperation = 0; }},
        {Lines({u"NoVerWarn=ABC 1.0", u"OutputDevice=Pulse = Out ", u"SoundFont=/x/GM.sf2",
                u"UsedFileTypes=MP3,Ogg"}),
         [](Settings& s) {
             // NoVerWarn is lowered. OutputDevice keeps the text after the first "=", with its
             // spaces and inner "=". UsedFileTypes is stored as written, not normalised.
             s.NoVerWarn = "abc 1.0", s.OutputDevice = "Pulse = Out ", s.SoundFont = "/x/GM.sf2";
             s.UsedFileTypes = "MP3,Ogg";
         }},
        {Lines({u"FailSave=1"}), [](Settings& s) { s.FailSave = true; }},
        {Lines({u"FailSave=1"}), [](Settings&) {}, {}, registryRun},
        {Lines({u"KeyPlayPlay=ctrl+shift+x"}), [](Settings& s) { s.Keys.codes[17] = 0x358; }},
        {Lines({u"keyplaypause=X"}),
         [](Settings& s) {
             s.Keys.codes[17] = 0; // X moves from PlayPlay to PlayPause; GlobPlayPlay keeps it
             s.Keys.codes[18] = 'X';
         }},
        {Lines({u"KEYPLAYPLAY="}), [](Settings& s) { s.Keys.codes[17] = 0; }},
        // Unknown actions, unreadable keys and unused slots are dropped without a word.
        {Lines({u"KeyNoSuchAction=X", u"KeyPlayPlay=NoSuchKey", u"Key=X", u"Keyboard"}), [](Settings&) {}},
    };
    // Each case starts from the defaults, and its expected record is the defaults plus its own
    // change; on failure, both records are printed as file lines.
    const Settings defaults = DefaultSettings(EngineSettingsFacts());
    for (const ReadCase& c : cases) {
        Settings expected = defaults;
        c.expect(expected);
        Settings actual = defaults;
        QStringList log;
        ApplySettingsLines(actual, c.lines, c.rules, [&log](const QString& l) { log.append(l); });
        EXPECT_TRUE(actual == expected)
            << Join(c.lines).toStdString()
            << "\n  got:      " << Join(SettingsFileLines(actual, false, false)).toStdString()
            << "\n  expected: " << Join(SettingsFileLines(expected, false, false)).toStdString();
        EXPECT_EQ(log, c.log) << Join(c.lines).toStdString();
    }
}

// Moves many settings off their defaults, including negative and zero values, a non-ASCII device
// name, a moved binding and a cleared one, so the golden file and the round trip cover them.
Settings ChangedSettings() {
    Settings s = DefaultSettings(EngineSettingsFacts());
    s.AllowFileDeleting = true;
    s.AutoPlay = false;
    s.CrossfadeTime = 7;
    s.DirectoryListAlignment = 2;
    s.EndStreams = 45;
    s.EndTrackers = -60;
    s.IntroMode = -45;
    s.NoVerWarn = "1.2.3";
    s.OutputDevice = QString::fromUtf16(u"Lautsprecher (\u00dcbertragung)");
    s.PlayerWindowPos = QRect(10, 20, 640, 480);
    s.PlayerWindowState = -1;
    s.Priority = -2;
    s.RegisterFolders = 5;
    s.RepeatMode = 0;
    s.SoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    s.Spectrum = 2;
    s.TrayMinimize = true;
    s.UsedFileTypes = "|mp3|flac|";
    s.Volume = 0;
    SetBinding(s.Keys, SlotOf("PlayPlay"), 0x358);
    SetBinding(s.Keys, SlotOf("InfoAbout"), 0x300 | 0x70);
    SetBinding(s.Keys, SlotOf("GlobShowMenuVol"), 0xAF);
    SetBinding(s.Keys, SlotOf("GlobVolUp"), 0x6B);
    SetBinding(s.Keys, SlotOf("PlayPause"), 0);
    return s;
}

// The string's UTF-16 code units as raw bytes, two per unit and without a byte order mark.
QByteArray Utf16Le(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// TARNEL_TESTS_DIR is a macro the build must define.
QString GoldenPath(const char* name) {
    return QStringLiteral(TARNEL_TESTS_DIR "/config/golden/") + name;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The ini path below is this base path plus ".ini".
        app.locations.basePath = tmp.path() + "/tarnel";
        // Writing is refused while settingsSaving is off, as a test below checks.
        app.shell.settingsSaving = true;
    }
    QString iniPath() const { return tmp.path() + "/tarnel.ini"; }
    // What was logged, without the time stamps.
    QStringList logged() const {
        QStringList texts;
        for (const QString& l : fake.debugLines)
            texts.append(l.section(u' ', 2));
        return texts;
    }
    QByteArray fileBytes() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& bytes) {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir tmp;
    test::FakeShell fake;
    // Declared after fake, so it is built after the fake it takes its clock, pump, ports and sink
    // from, and destroyed before it.
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
};

TEST_F(SettingsFileTest, WrittenFileIsUtf16WithByteOrderMarkAndCrLfInFixedOrder) {
    app.settings = ChangedSettings();
    ASSERT_TRUE(WriteSettingsFile(app, true, true));
    EXPECT_EQ(logged(), QStringList{"Saving settings"});

    // The golden text is one line per setting; the file adds the encoding and the line ends.
    QFile golden(GoldenPath("changed_settings.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    // Every line of the golden text becomes UTF-16LE with CRLF after an FF FE mark; skipping empty
    // parts drops the golden file's final newline.
    QByteArray expected("\xFF\xFE", 2);
    for (const QString& line : QString::fromUtf8(golden.readAll()).split(u'\n', Qt::SkipEmptyParts))
        expected += Utf16Le(line + "\r\n");
    const QByteArray actual = fileBytes();
    // The first bytes are checked on their own: the mark, then "All" of AllowFileDeleting, the
    // first line, in two-byte units.
    EXPECT_EQ(actual.left(8), QByteArray("\xFF\xFE"
                                         "A\0l\0l\0",
                                         8));
    EXPECT_EQ(actual, expected);
}

TEST_F(SettingsFileTest, WriteThenReadGivesTheSameRecord) {
    for (const Settings& original : {DefaultSettings(EngineSettingsFacts()), ChangedSettings()}) {
        app.settings = original;
        // The writer's FailSave and spectrum arguments are taken from the record so that reading
        // back yields the same values.
        ASSERT_TRUE(WriteSettingsFile(app, original.FailSave, original.Spectrum & 1));
        // Read onto a record without key bindings: every binding must come from the file.
        app.settings = Settings{};
        ReadSettingsFile(app);
        // The types are written without the outer "|" that normalising adds back.
        Settings expected = original;
        expected.UsedFileTypes = NormaliseUsedFileTypes(original.UsedFileTypes, EngineSettingsFacts());
        app.settings.UsedFileTypes =
            NormaliseUsedFileTypes(app.settings.UsedFileTypes, EngineSettingsFacts());
        EXPECT_TRUE(app.settings == expected)
            << Join(SettingsFileLines(app.settings, false, false)).toStdString();
    }
}

// Text values with line breaks: a path comes back whole, other text on one line; no line of the file is
// split and no value turns into a setting of its own.
TEST_F(SettingsFileTest, LineBreaksInTextValuesNeverStartANewLine) {
    app.settings = DefaultSettings(EngineSettingsFacts());
    // A path with a lone LF and a lone CR, and a device name with CRLF; both hold text shaped like
    // a setting line.
    app.settings.SoundFont = "/sf/new\nVolume=99\r.sf2";
    app.settings.OutputDevice = "Card\r\nFading=0";
    const int volume = app.settings.Volume;
    ASSERT_TRUE(WriteSettingsFile(app, false, false));
    const TextFileContent file = ReadTextFile(iniPath());
    ASSERT_TRUE(file.ok);
    // As many lines as the writer produces, so no value broke into extra lines.
    EXPECT_EQ(file.lines.size(), SettingsFileLines(app.settings, false, false).size());

    app.settings = Settings{};
    ReadSettingsFile(app);
    EXPECT_EQ(app.settings.SoundFont, "/sf/new\nVolume=99\r.sf2");
    // Each break character of a non-path value becomes a space, so CRLF gives two spaces.
    EXPECT_EQ(app.settings.OutputDevice, "Card  Fading=0");
    EXPECT_EQ(app.settings.Volume, volume);
}

TEST_F(SettingsFileTest, EveryEncodingOfTheFileReadsAlike) {
    // Uses all three line ends and a lower-case name, with non-ASCII letters in two values.
    const QString text =
        QString::fromUtf16(u"Volume=17\r\nOutputDevice=Kopfh\u00f6rer\nnoverwarn=V\u00c4\rFading=0");
    QByteArray latin1 = text.toLatin1();
    // UTF-16LE with its mark, UTF-8 with and without its mark, and Latin-1; ReadSettingsFile is
    // given no encoding and must tell them apart from the bytes.
    const QByteArray encodings[] = {QByteArray("\xFF\xFE", 2) + Utf16Le(text), "\xEF\xBB\xBF" + text.toUtf8(),
                                    text.toUtf8(), latin1};
    for (const QByteArray& bytes : encodings) {
        writeFile(bytes);
        app.settings = Settings{};
        ReadSettingsFile(app);
        EXPECT_EQ(app.settings.Volume, 17);
        EXPECT_EQ(app.settings.OutputDevice, QString::fromUtf16(u"Kopfh\u00f6rer"));
        // NoVerWarn is lowered on reading, Ä included.
        EXPECT_EQ(app.settings.NoVerWarn, QString::fromUtf16(u"v\u00e4"));
        EXPECT_FALSE(app.settings.Fading);
    }
    // Each of the four reads logs the file it opens.
    EXPECT_EQ(logged().count("Reading setup file (" + iniPath() + ")"), 4);
}

TEST_F(SettingsFileTest, FailSaveOfOneRequestsTheDialogOnlyInANormalRunWithoutNoFailSave) {
    writeFile("FailSave=1\r\nSpectrum=1\r\nPlayerWindowPos=1,2,3,4\r\n");
    ReadSettingsFile(app);
    // In a normal run, FailSave=1 requests the fail-save dialog and Spectrum=1 sets the start-up
    // analyzer state.
    EXPECT_TRUE(app.settings.FailSave);
    EXPECT_TRUE(app.shell.failSaveRequested);
    EXPECT_TRUE(app.shell.spectrumAtStart);
    EXPECT_EQ(app.settings.PlayerWindowPos, QRect(1, 2, 3, 4));

    Application noFailSave{fake.clock, fake.pump, fake.ports(), fake.sink()};
    noFailSave.locations = app.locations;
    // With the noFailSave switch, the FailSave line is not even taken into the record.
    noFailSave.shell.switches.noFailSave = true;
    ReadSettingsFile(noFailSave);
    EXPECT_FALSE(noFailSave.settings.FailSave);
    EXPECT_FALSE(noFailSave.shell.failSaveRequested);

    Application registryRun{fake.clock, fake.pump, fake.ports(), fake.sink()};
    registryRun.locations = app.locations;
    // An uninstall-registration run requests nothing and keeps the window position of an empty
    // Settings.
    registryRun.shell.runMode = RunMode::UninstallRegistration;
    ReadSettingsFile(registryRun);
    EXPECT_FALSE(registryRun.shell.failSaveRequested);
    EXPECT_EQ(registryRun.settings.PlayerWindowPos, Settings{}.PlayerWindowPos);
}

TEST_F(SettingsFileTest, MissingFileLogsAndKeepsTheDefaults) {
    app.settings = DefaultSettings(EngineSettingsFacts());
    ReadSettingsFile(app);
    EXPECT_EQ(logged(), QStringList{"Error reading setup file (" + iniPath() + ")"});
    // Reading failed before any line, so the record is left exactly as it was.
    EXPECT_TRUE(app.settings == DefaultSettings(EngineSettingsFacts()));
}

TEST_F(SettingsFileTest, TenThousandLinesAreAllRead) {
    QByteArray text;
    // The lines alternate LF and CRLF; the loop's last value is 9999 % 256 = 15, so a Volume of 33
    // shows that the final line, which has no line end, was read.
    for (int i = 0; i < 10000; ++i)
        text += "Volume=" + QByteArray::number(i % 256) + (i % 2 ? "\r\n" : "\n");
    writeFile(text + "Volume=33");
    ReadSettingsFile(app);
    EXPECT_EQ(app.settings.Volume, 33);
}

TEST_F(SettingsFileTest, NothingIsWrittenWhileSavingIsOff) {
    app.shell.settingsSaving = false;
    EXPECT_FALSE(WriteSettingsFile(app, true, false));
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(SettingsFileTest, FailedWriteKeepsThePreviousFileAndTheRecord) {
    app.settings = ChangedSettings();
    ASSERT_TRUE(WriteSettingsFile(app, false, false));
    const QByteArray before = fileBytes();
    // The file is larger than the 4096-byte limit set below, so rewriting the same record cannot
    // fit under it.
    ASSERT_GT(before.size(), 4096);

    app.settings.Volume = 99;
    const Settings inMemory = app.settings;
    fake.debugLines.clear();
    {
        // The limit object lives only in this block.
        test::FileSizeLimit limit(4096);
        EXPECT_FALSE(WriteSettingsFile(app, true, false));
    }
    EXPECT_EQ(logged(), (QStringList{"Saving settings", "Error saving configuration"}));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(app.settings == inMemory);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"tarnel.ini"}); // no temporary left
}

// The start-up's write replaces the file on a helper thread: its outcome is logged when it is waited for,
// and a later write waits for it, so the last one written is the one kept.
TEST_F(SettingsFileTest, AWriteLeftRunningIsWaitedForAndKeepsTheOrderOfWrites) {
    app.settings = ChangedSettings();
    ASSERT_TRUE(WriteSettingsFile(app, false, false));
    const QByteArray before = fileBytes();
    fake.debugLines.clear();
    {
        test::FileSizeLimit limit(4096);
        // Start only logs "Saving settings" and returns true; whether the write worked is known
        // only from Finish.
        EXPECT_TRUE(StartSettingsFileWrite(app, true, false));
        EXPECT_EQ(logged(), QStringList{"Saving settings"});
        // Waiting while the limit still holds reports the failure and logs it.
        EXPECT_FALSE(FinishSettingsFileWrite(app));
    }
    EXPECT_EQ(logged(), (QStringList{"Saving settings", "Error saving configuration"}));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(FinishSettingsFileWrite(app)); // nothing left to wait for

    app.settings.Volume = 11;
    // Volume changes between the start and the full write, so the file shows which write landed
    // last.
    ASSERT_TRUE(StartSettingsFileWrite(app, true, false));
    app.settings.Volume = 22;
    ASSERT_TRUE(WriteSettingsFile(app, false, false));
    // An empty record, so Volume below can only come from the file.
    app.settings = Settings{};
    ReadSettingsFile(app);
    EXPECT_EQ(app.settings.Volume, 22);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"tarnel.ini"}); // no temporary left
}

} // namespace
} // namespace tarnel
