// The real program loads a timer file at start-up and performs its event at the minute, on a clock that
// faketime starts ten seconds before that minute: time enough for a start-up on a busy machine to have begun
// playing, so the test waits seconds, not a minute.
#include "base/text_file.h"
#include "support/audio_test_support.h"
#include "support/program_run.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::DiagnosticLogTexts;
using test::MakeSong;
using test::OffscreenEnvironment;
using test::OnPath;
using test::TarnelProgram;
using test::WaitForLogLine;

TEST(TimerIntegration, LoadTimerPerformsNextSongAtItsMinute) {
    if (!OnPath("faketime"))
        GTEST_SKIP() << "faketime is not installed; it starts the program's clock just before a minute";
    if (!OnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed; it makes the test songs";
    QTemporaryDir dir;
    const QString songs = dir.filePath("songs");
    ASSERT_TRUE(QDir().mkpath(songs));
    for (const char* name : {"01 first.flac", "02 second.flac"})
        ASSERT_TRUE(MakeSong((songs + "/" + name).toStdString(), "aevalsrc=0.3*sin(2*PI*440*t):s=48000:d=60",
                             {"-c:a", "flac"}));
    const QString timers = dir.filePath("evening.tpt");
    {
        TextFileWriter writer(timers, TextEncoding::Utf16Le, true);
        writer.writeLine(u"[TarnelTimerSettings110]");
        writer.writeLine(u" 21:30, Skip=20");
        ASSERT_TRUE(writer.commit());
    }

    QProcessEnvironment env = OffscreenEnvironment();
    env.remove("PULSE_SERVER");
    env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    // The fake clock's library is loaded before the sanitizer's runtime.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    const QString base = dir.filePath("player");
    QProcess player;
    player.setProcessEnvironment(env);
    player.start("faketime", {"-f", "@2026-05-04 21:29:50", TarnelProgram(), "--base=" + base + ".ini",
                              "--multiinst", "--play", "--loadtimer=" + timers, songs});
    ASSERT_TRUE(player.waitForStarted(10000)) << player.errorString().toStdString();
    const QString log = base + ".dbg";
    const bool performed = WaitForLogLine(log, "Timer event... (Lasttimer changed: 1290", 60000);
    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    EXPECT_TRUE(player.waitForFinished(30000));
    const QStringList lines = DiagnosticLogTexts(log);
    const std::string text = lines.join('\n').toStdString();
    ASSERT_TRUE(performed) << text << player.readAllStandardError().toStdString();

    EXPECT_TRUE(lines.contains("Importing timer: Skip=20")) << text;
    const qsizetype event = lines.indexOf("  Event #  20: Next song");
    ASSERT_GE(event, 0) << text;
    EXPECT_EQ(lines[event - 1], "ShouldDoTimer: Skip=20");
    // Playback had started on one of the songs; the event moved it on to the other.
    qsizetype before = -1;
    for (qsizetype i = 0; i < event; ++i)
        if (lines[i].startsWith("Playitem: "))
            before = i;
    ASSERT_GE(before, 0) << "nothing played before the timer's minute\n" << text;
    qsizetype after = -1;
    for (qsizetype i = event; i < lines.size() && after < 0; ++i)
        if (lines[i].startsWith("Playitem: "))
            after = i;
    ASSERT_GE(after, 0) << text;
    EXPECT_NE(lines[after], lines[before]);
    EXPECT_TRUE(lines[after].startsWith("Playitem: " + songs + "/0")) << text;
}

} // namespace
} // namespace tarnel
