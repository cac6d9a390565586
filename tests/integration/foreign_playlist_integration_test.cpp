// The real program given a foreign playlist on its command line: it loads the songs and stations
// and writes them into its default playlist at the end.
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(ForeignPlaylistProgram, LoadsAPlsArgumentAndSavesItsSongsInTheDefaultPlaylistAtTheEnd) {
    TARNEL_REQUIRE_FIXTURES();
    const QString sampled = test::FixturesDir() + "/sampled";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString list = tmp.path() + "/My Lists/Party & Friends.pls";
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/My Lists"));
    {
        // One song by its path, one as an encoded file: URI, a station, a title line and a line to skip.
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[playlist]\r\nFile1=" + sampled + "/tone-440hz-2s.mp3\r\nTitle1=A tone\r\nFile2=" +
                 QUrl::fromLocalFile(sampled + "/tone-550hz-2.5s.ogg").toString(QUrl::FullyEncoded) +
                 "\r\nFile3=http://test/fm\r\nFile4=\r\nFile5=" + sampled +
                 "/README.md\r\nNumberOfEntries=5\r\nVersion=2\r\n")
                    .toUtf8());
    }
    const QString base = tmp.path() + "/party";
    const QStringList log = test::RunUntilStartedThenTerminate(base, {list});
    EXPECT_TRUE(log.contains("Loading playlist (" + list + ")")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("  (pls playlist)"));
    EXPECT_TRUE(log.contains("Saving playlist (m3u8 utf8 Tarnel): " + base + ".m3u8"));

    QFile saved(base + ".m3u8");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << log.join('\n').toStdString();
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("\r\n#Radio=http://test/fm\r\nhttp://test/fm\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith(("\r\n#Dir=0," + sampled + "\r\n" + sampled + "/tone-440hz-2s.mp3\r\n" +
                                sampled + "/tone-550hz-2.5s.ogg\r\n")
                                   .toUtf8()))
        << bytes.toStdString();
}

} // namespace
} // namespace tarnel
