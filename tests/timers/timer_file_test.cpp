/*
 * Tests the timer-file reader and writer and the single-line parser against a fake shell whose
 * clock stands at 10:00:30. The fixture builds an Application on the fake's parts, writes input
 * files into a temporary folder and reads the timer list back as "HH:MM record" strings. Questions
 * about the IR/Messaging timer are answered from the fake's queued dialog answers, and import
 * progress is read from its debug lines.
 */
#include "support/fakes.h"
#include "timers/ir_timer.h"
#include "timers/timer_file_format.h"
#include "timers/timer_files.h"
#include "timers/timer_scheduler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarnel;
using tarnel::test::FakeShell;

namespace {

class TimerFileTest : public ::testing::Test {
protected:
    // English strings let the tests match dialog and log texts; the fixed time makes minute 600
    // "now", so a timer due in 60 minutes sits at 660.
    TimerFileTest() : app(f.clock, f.pump, f.ports(), f.sink()) {
        app.strings.load(Language::English);
        f.clock.setLocalNow(QDateTime(QDate(2026, 5, 4), QTime(10, 0, 30)));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    // Times and records are parallel arrays sharing one index, so the result checks both the order
    // of the list and what each entry holds.
    QStringList records() const {
        QStringList r;
        for (int i = 0; i < app.timers.list.count(); ++i)
            r.append(FormatTimerMinutes(app.timers.list.times[static_cast<std::size_t>(i)]) +
                     QLatin1Char(' ') + app.timers.list.records[static_cast<std::size_t>(i)]);
        return r;
    }

    QTemporaryDir dir;
    // Declared before app, which is built from f's parts, because members are built in declaration
    // order.
    FakeShell f;
    Application app;
};

struct LineCase {
    const char* line;
    int time; // -1: refused
    const char* record;
};

} // namespace

// From now = 600, "+ 23:00" gives (600 + 1380) % 1440 = 540 and "- 11:00" gives 600 - 660 + 1440 =
// 1380, so relative times wrap within one day; two-digit hours below 24, minutes below 60 and a
// comma are required.
TEST(TimerLineTest, TimesSignsAndRefusedLines) {
    const int now = 10 * 60;
    const LineCase cases[] = {
        {" 22:30, Good night=214|70|200", 22 * 60 + 30, "Good night=214|70|200"},
        {"07:05,x=204", 7 * 60 + 5, "x=204"},
        {"  +00:45 , Nap=205", now + 45, "Nap=205"},
        {"-00:10, x=204", now - 10, "x=204"},
        {"+ 23:00, x=204", (now + 23 * 60) % 1440, "x=204"},
        {"- 11:00, x=204", now - 11 * 60 + 1440, "x=204"},
        {"7:30, x=204", -1, ""},
        {"24:00, x=204", -1, ""},
        {"07:60, x=204", -1, ""},
        {"07-30, x=204", -1, ""},
        {"07:30 x=204", -1, ""}, // no ","
        {"+-07:30, x=204", -1, ""},
        {"0x:30, x=204", -1, ""},
        {"", -1, ""},
    };
    for (const LineCase& c : cases) {
        const auto line = ParseTimerLine(QString::fromUtf8(c.line), now);
        // ASSERT stops at the first case whose acceptance differs, so time and record are compared
        // only for accepted lines.
        ASSERT_EQ(line.has_value(), c.time >= 0) << c.line;
        if (line) {
            EXPECT_EQ(line->time, c.time) << c.line;
            EXPECT_EQ(line->record, QString::fromUtf8(c.record)) << c.line;
        }
    }
}

// The input mixes CR, CRLF and LF line ends, a UTF-8 encoded ä, a line without a time and a timer
// that fails to import; the two good timers remain, 10:05 first because from 10:00 it is due
// sooner than 22:30.
TEST_F(TimerFileTest, ExportWritesUtf16WithMarkAndReadsBackInAnyEncoding) {
    const QString source =
        write(QStringLiteral("in.tpt"), "[TarnelTimerSettings110]\n 22:30, Good night=214|70|200\r"
                                        "10:05,Soon=2, /music/\xC3\xA4\r\n"
                                        "bad line\n 08:00, Broken=204|0\n");
    ImportTimerFile(app, source, false);
    EXPECT_EQ(records(), (QStringList{QStringLiteral("10:05 Soon=2, /music/\u00e4"),
                                      QStringLiteral("22:30 Good night=214|70|200")}));
    EXPECT_EQ(f.debugLines.filter(QStringLiteral("Importing timer: Broken=204|0")).size(), 1);
    EXPECT_EQ(f.debugLines.filter(QStringLiteral("  failed")).size(), 1);

    const QString out = path(QStringLiteral("out.tpt"));
    ExportTimerFile(app, out, false);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString expected = QStringLiteral("[TarnelTimerSettings110]\r\n 10:05, Soon=2, /music/\u00e4\r\n"
                                            " 22:30, Good night=214|70|200\r\n");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
    EXPECT_EQ(bytes, utf16);

    // The same timers written as UTF-8 with its mark, and in the 8-bit encoding, read the same.
    const QStringList before = records();
    // ä fits the 8-bit encoding, so both variants carry exactly the text of the UTF-16 export.
    for (const QByteArray& variant : {QByteArray("\xEF\xBB\xBF") + expected.toUtf8(), expected.toLatin1()}) {
        app.timers.list.clearTimers(false);
        ImportTimerFile(app, write(QStringLiteral("v.tpt"), variant), false);
        EXPECT_EQ(records(), before);
    }
}

// Each refused file must leave the one existing timer untouched.
TEST_F(TimerFileTest, RefusedFilesLeaveTheListAlone) {
    app.timers.list.putTimer(-1, 600, QStringLiteral("Keep=214"), false);
    const QStringList before = records();
    const QByteArray body(" 11:00, New=215\r\n");
    const QString refused[] = {
        write(QStringLiteral("blank.tpt"), "[TarnelTimerSettings110] \r\n" + body),
        write(QStringLiteral("case.tpt"), "[tarnelTimerSettings110]\r\n" + body),
        write(QStringLiteral("empty.tpt"), ""),
        write(QStringLiteral("other.txt"), "[TarnelTimerSettings110]\r\n" + body),
        path(QStringLiteral("missing.tpt")),
    };
    for (const QString& p : refused) {
        ImportTimerFile(app, p, false);
        EXPECT_EQ(records(), before) << p.toStdString();
    }
    // A folder named like a timer file is no timer file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.tpt")));
    ImportTimerFile(app, path(QStringLiteral("folder.tpt")), false);
    EXPECT_EQ(records(), before);
    // Too large: refused without being read.
    QFile big(path(QStringLiteral("big.tpt")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[TarnelTimerSettings110]\r\n 11:00, New=215\r\n");
    // Only the size grows; the header and first line stay valid, so the size alone must cause the
    // refusal.
    ASSERT_TRUE(big.resize(64LL * 1024 * 1024));
    big.close();
    ImportTimerFile(app, big.fileName(), false);
    EXPECT_EQ(records(), before);
}

TEST_F(TimerFileTest, ImportStopsAtTheMaximumAndAsksAboutTheIrTimer) {
    QByteArray text("[TarnelTimerSettings110]\r\n");
    // Lines for i = 0..299 hold times 00:00 to 04:59, one minute apart; only 256 of them are
    // taken.
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral(" %1, t%2=214\r\n").arg(FormatTimerMinutes(i)).arg(i).toLatin1();
    const QString file = write(QStringLiteral("many.tpt"), text);
    ImportTimerFile(app, file, false);
    EXPECT_EQ(app.timers.list.count(), 256);
    EXPECT_EQ(f.debugLines.filter(QStringLiteral("  (maximum reached)")).size(), 1);

    // With the IR/Messaging timer set and Yes answered, it is kept beside the 256 file timers,
    // giving 257.
    SetIrTimer(app, 60);
    f.dialogs.answers = {kAnswerYes};
    ImportTimerFile(app, file, false);
    EXPECT_EQ(app.timers.list.count(), 257);
    EXPECT_EQ(IrTimerRemainingMinutes(app), 60);
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    EXPECT_TRUE(f.dialogs.asked.front().startsWith(QStringLiteral("Load timer settings: The IR/Messaging")));
    // The list is ordered by remaining time: the IR/Messaging timer, due in an hour, comes first.
    EXPECT_EQ(app.timers.list.times.front(), 660);
    // The earliest file timer, 00:00, is due 840 minutes after 10:00, so it comes right after the
    // IR/Messaging timer.
    EXPECT_EQ(app.timers.list.times[1], 0);

    f.dialogs.answers = {kAnswerNo};
    ImportTimerFile(app, file, false);
    EXPECT_EQ(IrTimerRemainingMinutes(app), -1);
}

// With only the IR/Messaging timer set, answering No leaves nothing to write, and neither call
// creates the file.
TEST_F(TimerFileTest, ExportAsksAboutTheIrTimerAndWritesNothingWhenRefused) {
    SetIrTimer(app, 30);
    const QString out = path(QStringLiteral("ir.tpt"));
    f.dialogs.answers = {kAnswerNo};
    ExportTimerFile(app, out, false);
    ExportTimerFile(app, out, true);
    EXPECT_FALSE(QFile::exists(out));
    f.dialogs.answers = {kAnswerYes};
    ExportTimerFile(app, out, false);
    EXPECT_TRUE(QFile::exists(out));

    // With user timers too: the requester, then the question whether to include the IR/Messaging timer.
    app.timers.list.putTimer(-1, 700, QStringLiteral("User=214"), false);
    SortTimers(app);
    // The fake requester returns the bare name "chosen"; the export adds .tpt and keeps the
    // requester's folder as the timer folder.
    f.dialogs.saveAnswers = {{path(QStringLiteral("chosen")), 0}};
    f.dialogs.answers = {kAnswerNo};
    ExportTimerFile(app, QString(), false);
    const QString chosen = path(QStringLiteral("chosen.tpt"));
    ASSERT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(app.timers.folder, dir.path());
    app.timers.list.clearTimers(false);
    ImportTimerFile(app, chosen, true);
    // Minute 700 reads back as 11:40; the IR/Messaging timer is absent because the answer was No.
    EXPECT_EQ(records(), QStringList{QStringLiteral("11:40 User=214")});
}
