/*
 * Exercises the log formatting helpers, DiagnosticLog and PlayLog against a fake clock. The clock
 * starts at 2009-03-07 09:05:03.007, which appears in every expected line. DiagnosticLog hands
 * each formatted line to a debug callback. Once open succeeds, it also writes the line to a file
 * with CRLF breaks, in whatever encoding that file has at the time. PlayLog writes time-and-path
 * lines either to one file, whose old content is discarded, or to one file per calendar day,
 * picked at each play.
 */
#include "base/log.h"
#include "base/text_file.h"
#include "support/fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LogFormat, LinesAndNames) {
    const QDateTime when(QDate(2009, 3, 7), QTime(9, 5, 3, 7));
    // Month has no padding, while day, hours, minutes and seconds take two digits and milliseconds
    // take three: March 7 at 7 ms gives 2009-3-07 and .007.
    EXPECT_EQ(FormatLogLine(when, "Starting playback"), "2009-3-07, 09:05:03.007 Starting playback");
    EXPECT_EQ(FormatLogLine(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59, 999)), "x"),
              "2026-12-15, 23:59:59.999 x");
    EXPECT_EQ(FormatPlayLine(when, "/m/a.mp3"), "09:05:03 /m/a.mp3");
    // The daily name drops the last character of the base path and appends _year.month.day.log. So
    // player becomes playe, and for base /b/t only /b/ remains; the month again has no padding.
    EXPECT_EQ(DailyPlayLogName("/home/u/player", QDate(2009, 12, 2)), "/home/u/playe_2009.12.02.log");
    EXPECT_EQ(DailyPlayLogName("/b/t", QDate(2027, 1, 31)), "/b/_2027.1.31.log");
}

TEST(LogFormat, ByteSizesUseBinaryUnits) {
    // Units step by 1024, and a unit is used only once the value reaches 4096 of the one below, so
    // 4095 bytes stay bytes and 1 GiB shows as 1024 MiB. Rounding comes after the unit is picked:
    // 4194303 bytes are 4095.999 KiB and print as 4096 KiB, not 4 MiB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 Byte"},           {4095, "4095 Byte"},
        {4096, "4 KiB"},         {(4ull << 20) - 1, "4096 KiB"},
        {4ull << 20, "4 MiB"},   {1ull << 30, "1024 MiB"},
        {24ull << 30, "24 GiB"}, {(16ull << 30) + (512ull << 20), "16 GiB"}, // 16.5 rounds to even
        {5ull << 40, "5 TiB"},   {~0ull, "16 EiB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}

TEST(DiagnosticLog, WritesUtf16LinesAndRecreatesADeletedFile) {
    QTemporaryDir tmp;
    test::FakeClock clock;
    QStringList debug;
    DiagnosticLog log(clock, [&](const QString& l) { debug.append(l); });
    log.log("before the file"); // only the debug output
    const QString path = tmp.path() + "/t.dbg";
    ASSERT_TRUE(log.open(path));
    log.log(QString::fromUtf8("Größe ♪"));
    // Moves the fake clock 1500 ms ahead, so the next line is stamped 09:05:04.507.
    clock.advance(1500);
    log.log("second");

    EXPECT_EQ(debug, QStringList({"2009-3-07, 09:05:03.007 before the file",
                                  QString::fromUtf8("2009-3-07, 09:05:03.007 Größe ♪"),
                                  "2009-3-07, 09:05:04.507 second"}));
    QByteArray expected("\xFF\xFE", 2);
    const QString body =
        QString::fromUtf8("2009-3-07, 09:05:03.007 Größe ♪\r\n2009-3-07, 09:05:04.507 second\r\n");
    // Copies the string's UTF-16 code units byte for byte, which matches UTF-16LE on a
    // little-endian host.
    expected.append(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
    EXPECT_EQ(Bytes(path), expected);

    // Deleting the file must not stop logging: the next line recreates it as UTF-16LE, holding
    // only that line.
    ASSERT_TRUE(QFile::remove(path));
    log.log("after delete");
    const TextFileContent again = ReadTextFile(path);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.encoding, TextEncoding::Utf16Le);
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_EQ(again.lines[0], "2009-3-07, 09:05:04.507 after delete");
}

// A file name with a line break must not split a log line in two.
TEST(DiagnosticLog, LineBreaksInTextAreWrittenVisiblyOnOneLine) {
    QTemporaryDir tmp;
    test::FakeClock clock;
    QStringList debug;
    DiagnosticLog log(clock, [&](const QString& l) { debug.append(l); });
    ASSERT_TRUE(log.open(tmp.path() + "/t.dbg"));
    // CR and LF become %0D and %0A in both the callback and the file, so the entry stays on one
    // line.
    log.log("Loading /m/a\r\nb\rc.mp3");
    PlayLog plays(clock);
    ASSERT_TRUE(plays.open(tmp.path() + "/t", false));
    plays.logPlay("/m/x\ny.mp3");

    EXPECT_EQ(debug, QStringList{"2009-3-07, 09:05:03.007 Loading /m/a%0D%0Ab%0Dc.mp3"});
    const TextFileContent file = ReadTextFile(tmp.path() + "/t.dbg");
    EXPECT_EQ(file.lines, std::vector<QString>{debug.value(0)});
    const TextFileContent played = ReadTextFile(tmp.path() + "/t.log");
    EXPECT_EQ(played.lines, std::vector<QString>{"09:05:03 /m/x%0Ay.mp3"});
}

TEST(DiagnosticLog, AppendsInTheFilesOwnEncoding) {
    QTemporaryDir tmp;
    test::FakeClock clock;
    DiagnosticLog log(clock, {});
    const QString path = tmp.path() + "/t.dbg";
    ASSERT_TRUE(log.open(path));
    QFile f(path);
    // Replaces the open log's file with UTF-8 content that has a byte order mark, so the next line
    // must follow in UTF-8.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\xEF\xBB\xBF"
            "old\r\n");
    f.close();
    log.log(QString::fromUtf8("ä"));
    EXPECT_EQ(Bytes(path), QByteArray("\xEF\xBB\xBF"
                                      "old\r\n") +
                               QString::fromUtf8("2009-3-07, 09:05:03.007 ä\r\n").toUtf8());
}

TEST(DiagnosticLog, UnwritableFolderLeavesOnlyTheDebugOutput) {
    test::FakeClock clock;
    QStringList debug;
    DiagnosticLog log(clock, [&](const QString& l) { debug.append(l); });
    // Open fails when the folder is missing; lines still reach the callback, and fileLogging
    // reports false.
    EXPECT_FALSE(log.open("/nonexistent-folder/for/sure/t.dbg"));
    log.log("still here");
    EXPECT_EQ(debug.size(), 1);
    EXPECT_FALSE(log.fileLogging());
}

TEST(PlayLog, TruncatedFileOrDailyFiles) {
    QTemporaryDir tmp;
    test::FakeClock clock;
    const QString base = tmp.path() + "/player";
    {
        QFile old(base + ".log");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("from yesterday");
    }
    PlayLog plain(clock);
    ASSERT_TRUE(plain.open(base, false));
    plain.logPlay("/m/one.mp3");
    const auto content = ReadTextFile(base + ".log");
    ASSERT_TRUE(content.ok);
    EXPECT_EQ(content.lines, std::vector<QString>{"09:05:03 /m/one.mp3"});

    PlayLog daily(clock);
    ASSERT_TRUE(daily.open(base, true));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/playe_2009.3.07.log")); // nothing touched until a song plays
    daily.logPlay("/m/two.mp3");
    // One second past midnight, the next play goes to the next day's file, and the earlier line
    // stays in the 3.07 file.
    clock.setLocalNow(QDateTime(QDate(2009, 3, 8), QTime(0, 0, 1)));
    daily.logPlay("/m/three.mp3");
    EXPECT_EQ(ReadTextFile(tmp.path() + "/playe_2009.3.07.log").lines,
              std::vector<QString>{"09:05:03 /m/two.mp3"});
    EXPECT_EQ(ReadTextFile(tmp.path() + "/playe_2009.3.08.log").lines,
              std::vector<QString>{"00:00:01 /m/three.mp3"});
}

TEST(DiagnosticLog, ProblemLinesAreTheOnesATerminalShowsUnasked) {
    // Case matters: "Not found:" counts as a problem line, while the indented lower-case "not
    // found." does not.
    for (const char* line : {"### Error 6310", "Error saving configuration", "  loading failed (3)",
                             "Could not regKey: Ctrl+Alt+X, 0", "Not found: /music/gone", "Warning: odd"})
        EXPECT_TRUE(IsProblemLine(QString::fromUtf8(line))) << line;
    for (const char* line :
         {"Performing misc options", "Loading player form", "  not found. removing", "Tarnel music player"})
        EXPECT_FALSE(IsProblemLine(QString::fromUtf8(line))) << line;
}

} // namespace
} // namespace tarnel
