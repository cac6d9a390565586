#pragma once

#include "player/crossfade_tables.h"

#include <QStringList>
#include <functional>

namespace tarnel {

// Where a song starts when playback should not always begin at its start (intro mode or an end-after
// limit): a random point that still leaves the song's end for the crossfade.
struct RandomStartPlan {
    int offset = 0; // ms; the song is started at offset + 1000
    QStringList log;
};

// `reserveMs` is the intro time (intro mode) or the end-after time; `draw(n)` gives a uniform integer 0..n.
RandomStartPlan PlanRandomStart(const CrossfadeTables& tables, int length, int settingIndex, bool introMode,
                                int reserveMs, const std::function<int(int)>& draw);

} // namespace tarnel
