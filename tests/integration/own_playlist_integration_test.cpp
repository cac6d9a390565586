/*
 * Runs the real program with a playlist in its own m3u8 format and, after a normal end, checks the
 * default playlist written beside its base path. The saved file must keep the header lines, the
 * current song, the station and the folder entries. A second test runs kiosk mode twice and
 * expects the default playlist to be written only with --save.
 */
#include "base/text_file.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(OwnPlaylistProgram, LoadsThePlaylistArgumentAndSavesItAsTheDefaultPlaylistAtTheEnd) {
    TARNEL_REQUIRE_FIXTURES();
    const QString sampled = test::FixturesDir() + "/sampled";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString list = tmp.path() + "/Party List.m3u8";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file begins with a UTF-8 byte order mark and uses CRLF line ends; both are expected
        // back unchanged at the start of the saved file.
        f.write(("\xEF\xBB\xBF#Tarnel100m3u\r\n#AutoRefreshTimer=15\r\n#CurrentSong=3," + sampled +
                 "/tone-550hz-2.5s.ogg\r\n#Radio=Test FM\r\nhttp://test/fm\r\n#Dir=0," + sampled + "\r\n" +
                 sampled + "/tone-440hz-2s.mp3\r\n" + sampled + "/README.md\r\n" + sampled +
                 "/tone-550hz-2.5s.ogg\r\n")
                    .toUtf8());
    }
    const QString base = tmp.path() + "/party";
    const QStringList log = test::RunUntilStartedThenTerminate(base, {list});
    EXPECT_TRUE(log.contains("Loading playlist (" + list + ")"));
    EXPECT_TRUE(log.contains("Saving playlist (m3u8 utf8 Tarnel): " + base + ".m3u8"));

    QFile saved(base + ".m3u8");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << log.join('\n').toStdString();
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF#Tarnel100m3u\r\n#AutoRefreshTimer=15\r\n"));
    EXPECT_TRUE(bytes.contains(("\r\n#CurrentSong=3," + sampled + "/tone-550hz-2.5s.ogg\r\n").toUtf8()));
    // README.md is in the input but is not between the two tones here, so on save the file that is
    // not a song is dropped and the order of the rest is kept.
    EXPECT_TRUE(bytes.endsWith(("\r\n#Radio=Test FM\r\nhttp://test/fm\r\n#Dir=0," + sampled + "\r\n" +
                                sampled + "/tone-440hz-2s.mp3\r\n" + sampled + "/tone-550hz-2.5s.ogg\r\n")
                                   .toUtf8()));
}

// No fixtures are needed: only whether the file exists is checked.
TEST(OwnPlaylistProgram, KioskModeSavesTheDefaultPlaylistOnlyWhenAskedTo) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    test::RunUntilStartedThenTerminate(tmp.path() + "/kiosk", {"--kiosk"});
    EXPECT_FALSE(QFile::exists(tmp.path() + "/kiosk.m3u8"));
    test::RunUntilStartedThenTerminate(tmp.path() + "/saving", {"--kiosk", "--save"});
    EXPECT_TRUE(QFile::exists(tmp.path() + "/saving.m3u8"));
}

} // namespace
} // namespace tarnel
