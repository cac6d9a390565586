#pragma once

#include "player/crossfade_tables.h"

#include <QStringList>

namespace tarnel {

// What the song start knows when the new song has loaded and it must choose how to move over to it.
struct CrossfadeSituation {
    int settingIndex = 10; // row of the CrossfadeTime setting
    int newLength = 0;     // ms, or patterns for a pattern-counting tracker
    bool newCountsPatterns = false;
    bool crossfade = false; // a crossfade was asked for
    bool forced = false;    // the old song ends now, whatever its timing
    int indexInUse = 0;     // the row the old song was started with

    // The old song (only read with crossfade).
    int oldLength = 0;
    int oldPosition = 0;
    bool oldIsStream = false;
    bool oldIsTracker = false;
    bool oldCountsPatterns = false;
    bool oldTrackerFinished = false; // the layer says the tracker looped back
    bool layerTimesTrackers = false; // layer query 6 bit 0: tracker times are comparable to ms
    bool trackerLoopFlag = false;    // the player tick saw the tracker loop
};

struct CrossfadeDecision {
    enum class Outcome {
        NoCrossfade,   // start the new song plainly
        QueueTooShort, // abort the new song and queue it (marked as a failed crossfade)
        QueueRetime,   // abort the new song and queue it; the tick crossfades into it later
        JustAdvance,   // stop the old song and start the new one without crossfade
        Crossfade,     // crossfade with row `e`
    };
    Outcome outcome = Outcome::NoCrossfade;
    int i = 0;          // the row the new song's length allows
    int w = 0;          // the row the old song's remaining time allows
    int e = 0;          // the row of the crossfade
    int indexInUse = 0; // the row in use from now on
    QStringList log;    // the lines for the diagnostic log, in order
};

// Chooses the crossfade row for the new song and whether the crossfade happens at all.
CrossfadeDecision DecideCrossfade(const CrossfadeTables& tables, const CrossfadeSituation& s);

} // namespace tarnel
