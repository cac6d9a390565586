#pragma once

#include "base/clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace tarnel {

// Where a diagnostic line goes besides the file: standard error in the program, a recorder in tests.
using DebugSink = std::function<void(const QString& line)>;
// Every line when verbose; otherwise only the lines that report a problem (IsProblemLine).
DebugSink StandardErrorSink(bool verbose);
// A diagnostic line that tells of an error or a failure, worth showing on a terminal unasked.
bool IsProblemLine(QStringView line);

// "2009-3-07, 14:05:09.042 text": month unpadded, day and time zero-padded.
QString FormatLogLine(const QDateTime& when, const QString& text);
// "14:05:09 text".
QString FormatPlayLine(const QDateTime& when, const QString& text);
// The daily play-log name: the base path without its last character, "_", year "." month "." day, ".log".
QString DailyPlayLogName(const QString& basePath, const QDate& date);
// Sizes with a binary unit: "4095 Byte", "16 GiB", ...
QString FormatByteSize(std::uint64_t bytes);

// The diagnostic log: every line goes to the debug sink and, once the file is open, to base path + ".dbg".
// The file is opened and closed for every line, so other programs can read it while the player runs.
class DiagnosticLog {
public:
    DiagnosticLog(const Clock& clock, DebugSink sink);

    // Creates the file anew (UTF-16LE with a byte order mark); file logging starts when that succeeded.
    bool open(const QString& path);
    void log(const QString& text);
    void stop() { m_fileLogging = false; }

    bool fileLogging() const { return m_fileLogging; }
    const QString& path() const { return m_path; }

private:
    const Clock& m_clock;
    DebugSink m_sink;
    QString m_path;
    bool m_fileLogging = false;
};

// The play log: which songs were played and which radio titles were heard.
class PlayLog {
public:
    explicit PlayLog(const Clock& clock) : m_clock(clock) {}

    // With daily files nothing is touched yet; otherwise base path + ".log" is created anew.
    bool open(const QString& basePath, bool daily);
    void logPlay(const QString& text);

    bool enabled() const { return m_enabled; }
    // The file the next line goes to.
    QString currentPath() const;

    // The upper-cased path of the last song written, so a restart of the same song is not logged twice.
    QString lastLoggedSong;

private:
    const Clock& m_clock;
    QString m_basePath;
    bool m_daily = false;
    bool m_enabled = false;
};

// Creates (or truncates) a file holding only a UTF-16LE byte order mark.
bool CreateUtf16LogFile(const QString& path);

} // namespace tarnel
