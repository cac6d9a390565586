#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

// How a song counts its position.
enum class PositionUnit {
    Milliseconds, // sampled files, CD tracks and trackers the engine times in ms
    Patterns,     // a tracker that reports its place as pattern numbers
    MusicTime,    // a tracker counted in patterns but shown by its playing time
};

// What the time display needs to know about the song that is heard.
struct SongClock {
    bool stream = false; // an internet stream: `position` is its fill percentage
    PositionUnit unit = PositionUnit::Milliseconds;
    int length = 0;            // ms or patterns; 0 or less: unknown
    int position = 0;          // ms or pattern
    int musicTimeMs = 0;       // the playing time of a MusicTime tracker
    bool lengthForced = false; // the engine vouches for the length even though the position is outside it
    bool elapsed = false;      // show the time played instead of the time left
};

// The time text with its leading blank: " 4:05", " 05/42", " 1:05:00", " ?:??", " 37% ".
QString SongTimeText(const SongClock& clock);

// The ten texts whose widest sets the width of the time field: the time's shape framed by blanks, with each
// of the digits 0..9 standing for every digit.
QStringList TimeFieldSamples(const SongClock& clock);

} // namespace tarnel
