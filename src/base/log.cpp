/*
 * Formats and writes the diagnostic and play logs. Each line is stamped from the injected Clock,
 * has its line breaks made visible and is appended to its file; a failed append turns that file's
 * logging off. Diagnostic lines also reach the DebugSink, which on a terminal filters them through
 * IsProblemLine. The log file is created with a UTF-16LE byte order mark. Play lines go to one
 * file or, with daily logging, to a file named after the date of each line.
 */
#include "base/log.h"

#include "base/one_line_text.h"
#include "base/text_file.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnel {

bool IsProblemLine(QStringView line) {
    // Matched case-insensitively anywhere in the line, so "Errors occurred" and "load FAILED" both
    // count.
    static constexpr QStringView kMarks[] = {u"error", u"fail",    u"could not",  u"cannot",
                                             u"###",   u"warning", u"not found: "};
    return std::any_of(std::begin(kMarks), std::end(kMarks),
                       [line](QStringView mark) { return line.contains(mark, Qt::CaseInsensitive); });
}

DebugSink StandardErrorSink(bool verbose) {
    return [verbose](const QString& line) {
        if (!verbose && !IsProblemLine(line))
            return;
        const QByteArray bytes = line.toUtf8();
        // Written as UTF-8 with a newline; no timestamp is added here, since the line arrives
        // already formatted by FormatLogLine.
        std::fprintf(stderr, "%s\n", bytes.constData());
    };
}

QString FormatLogLine(const QDateTime& when, const QString& text) {
    const QDate d = when.date();
    const QTime t = when.time();
    // Each arg() fills the lowest remaining marker, in order. Only the month has no padding: 7
    // March 2009, 14:05:09.042 gives "2009-3-07, 14:05:09.042 ".
    return QStringLiteral("%1-%2-%3, %4:%5:%6.%7 ")
               .arg(d.year(), 4, 10, QLatin1Char('0'))
               .arg(d.month())
               .arg(d.day(), 2, 10, QLatin1Char('0'))
               .arg(t.hour(), 2, 10, QLatin1Char('0'))
               .arg(t.minute(), 2, 10, QLatin1Char('0'))
               .arg(t.second(), 2, 10, QLatin1Char('0'))
               .arg(t.msec(), 3, 10, QLatin1Char('0')) +
           text;
}

QString FormatPlayLine(const QDateTime& when, const QString& text) {
    const QTime t = when.time();
    return QStringLiteral("%1:%2:%3 ")
               .arg(t.hour(), 2, 10, QLatin1Char('0'))
               .arg(t.minute(), 2, 10, QLatin1Char('0'))
               .arg(t.second(), 2, 10, QLatin1Char('0')) +
           text;
}

QString DailyPlayLogName(const QString& basePath, const QDate& date) {
    // The last character of the base path is dropped before "_": base "abcX" on 7 March 2009 gives
    // "abc_2009.3.07.log".
    return basePath.left(basePath.size() - 1) + QStringLiteral("_%1.%2.%3.log")
                                                    .arg(date.year(), 4, 10, QLatin1Char('0'))
                                                    .arg(date.month())
                                                    .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString FormatByteSize(std::uint64_t bytes) {
    if (bytes < 4096)
        return QString::number(bytes) + QLatin1String(" Byte");
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int k = 1;
    // Each unit is used while the size is below 4 of the next one.
    while (k < 6 && bytes >= (std::uint64_t{4} << (10 * (k + 1))))
        ++k;
    // The result is rounded to the nearest whole number: 5000 bytes is 4.88 KiB and prints "5
    // KiB".
    const float value = static_cast<float>(bytes) / static_cast<float>(std::uint64_t{1} << (10 * k));
    return QString::number(static_cast<long long>(std::nearbyint(value))) + QLatin1Char(' ') +
           QLatin1String(kUnits[k - 1]);
}

bool CreateUtf16LogFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The open succeeds only if both bytes of the byte order mark are written.
    return file.write("\xFF\xFE", 2) == 2;
}

DiagnosticLog::DiagnosticLog(const Clock& clock, DebugSink sink) : m_clock(clock), m_sink(std::move(sink)) {}

bool DiagnosticLog::open(const QString& path) {
    m_path = path;
    m_fileLogging = CreateUtf16LogFile(path);
    return m_fileLogging;
}

void DiagnosticLog::log(const QString& text) {
    // Escaping keeps one message on one file line, even when the text holds CR or LF.
    const QString line = FormatLogLine(m_clock.localNow(), EscapeLineBreaks(text));
    // After a failed append the file is not tried again until open() is called; the sink still
    // receives every line.
    if (m_fileLogging && !AppendLineToTextFile(m_path, line + QLatin1String("\r\n")))
        m_fileLogging = false;
    if (m_sink)
        m_sink(line);
}

bool PlayLog::open(const QString& basePath, bool daily) {
    m_basePath = basePath;
    m_daily = daily;
    // With daily files nothing is created now, so the log counts as enabled without any check on
    // the folder.
    m_enabled = daily || CreateUtf16LogFile(basePath + QLatin1String(".log"));
    return m_enabled;
}

QString PlayLog::currentPath() const {
    return m_daily ? DailyPlayLogName(m_basePath, m_clock.localNow().date())
                   : m_basePath + QLatin1String(".log");
}

void PlayLog::logPlay(const QString& text) {
    if (!m_enabled)
        return;
    const QDateTime now = m_clock.localNow();
    // The path is taken from the date of each line, so after midnight lines go to the new day's
    // file.
    const QString path =
        m_daily ? DailyPlayLogName(m_basePath, now.date()) : m_basePath + QLatin1String(".log");
    if (!AppendLineToTextFile(path, FormatPlayLine(now, EscapeLineBreaks(text)) + QLatin1String("\r\n")))
        m_enabled = false;
}

} // namespace tarnel
