/*
 * Formats the song time display and the samples that size its field. SongTimeText writes a
 * percentage for streams, position/length for pattern songs, or elapsed or remaining time. Its
 * layout widens from m:ss to mm:ss to h:mm:ss once length or position reaches ten minutes or an
 * hour. Shape gives the same layout with '*' for each digit. TimeFieldSamples replaces the '*'
 * with each digit from 0 to 9 to give ten samples.
 */
#include "ui_model/song_time_text.h"

namespace tarnel {

namespace {

constexpr int kTenMinutesMs = 600000;
constexpr int kHourMs = 3600000;

int Digits(int value) {
    return static_cast<int>(QString::number(value).size());
}

int HourDigits(int lengthMs) {
    return Digits(lengthMs / kHourMs);
}

bool LengthKnown(const SongClock& c) {
    // The length counts as known when it is positive and the position lies within it, or whenever
    // lengthForced is set.
    return (c.length > 0 && c.position >= 0 && c.position <= c.length) || c.lengthForced;
}

QString Two(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The shape of the time with '*' for digits that change (known length) or the "?" form (unknown length).
QString Shape(const SongClock& c, bool known) {
    if (c.unit == PositionUnit::Patterns) {
        if (!known && c.length <= 0)
            return QStringLiteral("??"
                                  "/??");
        return QString(Digits(c.length), known ? QLatin1Char('*') : QLatin1Char('?')) + QLatin1Char('/') +
               QString::number(c.length);
    }
    const QChar d = known ? QLatin1Char('*') : QLatin1Char('?');
    const bool patterns = c.unit == PositionUnit::MusicTime;
    // With a forced length the position may exceed the length, so the longer of the two picks the
    // layout.
    const int longest = known ? std::max(c.length, c.position) : c.length;
    if (longest < kTenMinutesMs || (!known && patterns))
        return QString(d) + QLatin1Char(':') + QString(2, d);
    if (longest < kHourMs)
        return QString(2, d) + QLatin1Char(':') + QString(2, d);
    return QString(HourDigits(c.length), d) + QLatin1Char(':') + QString(2, d) + QLatin1Char(':') +
           QString(2, d);
}

} // namespace

QString SongTimeText(const SongClock& c) {
    if (c.stream)
        return QLatin1Char(' ') + QString::number(c.position) + QStringLiteral("% ");
    if (!LengthKnown(c))
        return QLatin1Char(' ') + Shape(c, false);
    if (c.unit == PositionUnit::Patterns)
        return QStringLiteral(" %1/%2")
            .arg(c.position + 1, Digits(c.length), 10, QLatin1Char('0'))
            .arg(c.length);
    int seconds = 0;
    if (c.unit == PositionUnit::MusicTime)
        seconds = c.musicTimeMs / 1000;
    else
        seconds = (c.elapsed ? c.position : c.length - c.position) / 1000;
    seconds = std::max(seconds, 0);
    const int s = seconds % 60;
    if (c.length < kTenMinutesMs && c.position < kTenMinutesMs)
        return QStringLiteral(" %1:%2").arg(seconds / 60).arg(Two(s));
    if (c.length < kHourMs && c.position < kHourMs)
        return QStringLiteral(" %1:%2").arg(Two(seconds / 60)).arg(Two(s));
    return QStringLiteral(" %1:%2:%3")
        .arg(seconds / 3600, HourDigits(c.length), 10, QLatin1Char('0'))
        .arg(Two((seconds / 60) % 60))
        .arg(Two(s));
}

QStringList TimeFieldSamples(const SongClock& c) {
    // A stream's field fits any fill percentage.
    const QString shape =
        c.stream ? QStringLiteral(" ***% ") : QLatin1Char(' ') + Shape(c, LengthKnown(c)) + QLatin1Char(' ');
    QStringList samples;
    for (char digit = '0'; digit <= '9'; ++digit) {
        QString sample = shape;
        sample.replace(QLatin1Char('*'), QLatin1Char(digit));
        samples.append(sample);
    }
    return samples;
}

} // namespace tarnel
