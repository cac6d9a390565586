/*
 * Chooses how playback moves from the old song to the newly loaded one. The new song's length
 * steps the setting's row down to one it fits (i). The old song's remaining time steps it down
 * further (w). The crossfade uses the smallest of those and the row already in use (e). A
 * too-short or looping case queues the new song or just advances, and a shrunken row whose old
 * song still has more time left than the row's window is queued to be retimed; the log gathers the
 * diagnostic lines in order.
 */
#include "player/crossfade_decision.h"

#include <algorithm>

namespace tarnel {

namespace {

// An internet stream has no end to measure; it always leaves room for the longest crossfade.
constexpr int kStreamRemainingMs = 360000;

// An out-of-range index reads the nearest end row, so a stray value never indexes past the table.
const CrossfadeRow& Row(const CrossfadeTable& table, int index) {
    return table[static_cast<std::size_t>(std::clamp(index, 0, kCrossfadeRows - 1))];
}

// Row r is the crossfade of r + 2 seconds, so index 3 prints "5".
QString Seconds(int index) {
    return QString::number(index + 2);
}

} // namespace

CrossfadeDecision DecideCrossfade(const CrossfadeTables& tables, const CrossfadeSituation& s) {
    using Outcome = CrossfadeDecision::Outcome;
    CrossfadeDecision d;
    const CrossfadeTable& table = s.newCountsPatterns ? tables.patterns : tables.ms;

    int i = std::clamp(s.settingIndex, 0, kCrossfadeRows - 1);
    // Example in the ms table (minimumLength = 3000 r + 12000): setting 10 and a 30000 ms song;
    // row 6 needs more than 30000, so the loop steps on to row 5 (27000 < 30000) and i = 5, a 7 s
    // crossfade.
    while (i > 0 && Row(table, i).minimumLength >= s.newLength)
        --i;
    // Below the row's tooShort a song never crossfades; below minimumLength only a forced start
    // still may. Row 0 is never stepped past, so the second clause is what catches short songs
    // there. Example: row 5 has tooShort 17600.
    const bool tooShort =
        s.newLength < Row(table, i).tooShort || (s.newLength < Row(table, i).minimumLength && !s.forced);
    d.i = i;
    d.indexInUse = i;

    int w = 0;
    int remaining = 0;
    if (s.crossfade) {
        remaining = s.oldLength - s.oldPosition;
        // A stream is given the fixed remaining time only when the new song is timed in ms; a
        // pattern-counting new song keeps the measured difference.
        if (!s.newCountsPatterns && s.oldIsStream)
            remaining = kStreamRemainingMs;
        w = i;
        // w starts at i, so w is never above i.
        while (w > 0 && Row(table, w).minimumRemaining >= remaining)
            --w;
    }
    d.w = w;
    // i and w are filled in before this return, even without a crossfade.
    if (!s.crossfade) {
        d.outcome = Outcome::NoCrossfade;
        return d;
    }

    const bool looping = s.oldIsTracker && s.oldTrackerFinished;
    d.log.append(looping ? QStringLiteral("  tracker is looping: yes")
                         : QStringLiteral("  tracker is looping: no"));
    const int e = std::min({s.indexInUse, i, w});
    d.e = e;

    // Forced, looping or tracker-loop cases just advance; only an unforced, non-looping too-short
    // song is queued.
    if (tooShort || looping) {
        if (!(s.forced || looping || s.trackerLoopFlag)) {
            d.log.append(QStringLiteral("  new song too short to crossfade, playing after current song"));
            d.outcome = Outcome::QueueTooShort;
        } else {
            d.log.append(QStringLiteral("  crossfade aborted, just advancing!"));
            d.outcome = Outcome::JustAdvance;
        }
        return d;
    }

    // A retime is only considered when the row shrank from the one in use and the start is not
    // forced. Pattern trackers compare in the pattern table, other songs in the ms table; a
    // tracker timed in ms without layerTimesTrackers matches neither branch, so retry stays false
    // and it crossfades.
    if (!s.forced && e != s.indexInUse) {
        d.log.append(QStringLiteral("  check new timings!"));
        d.log.append(QStringLiteral("  Old  xFadeTime: ") + Seconds(s.indexInUse));
        d.log.append(QStringLiteral("  New  xFadeTime: ") + Seconds(i));
        d.log.append(QStringLiteral("  Fade left time: ") + Seconds(w));
        d.log.append(QStringLiteral("  Used xFadeTime: ") + Seconds(e));
        bool retry = false;
        if (s.oldIsTracker && s.oldCountsPatterns) {
            retry = remaining > Row(tables.patterns, e).windowLow;
        } else if (!s.oldIsTracker || s.layerTimesTrackers) {
            const CrossfadeRow& row = Row(tables.ms, e);
            d.log.append(QStringLiteral("LengthCur:              ") + QString::number(s.oldLength));
            d.log.append(QStringLiteral("LengthLeftCur:          ") +
                         QString::number(s.oldLength - s.oldPosition));
            d.log.append(QStringLiteral("CrossFadeMinPos:        ") + QString::number(row.windowHigh));
            d.log.append(QStringLiteral("CrossFadeMaxPos:        ") + QString::number(row.windowLow));
            d.log.append(QStringLiteral("CrossFadeMinRemainTime: ") + QString::number(row.minimumRemaining));
            retry = remaining > row.windowLow;
            d.log.append(QStringLiteral("Result:                 ") + QString::number(retry ? 1 : 0));
        }
        if (retry) {
            d.log.append(QStringLiteral("  new timings!"));
            d.outcome = Outcome::QueueRetime;
            return d;
        }
    }
    d.outcome = Outcome::Crossfade;
    return d;
}

} // namespace tarnel
