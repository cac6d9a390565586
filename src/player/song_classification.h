#pragma once

#include <QString>

namespace tarnel {

struct FileTypeLists;

// How the player treats a song: which layer kind loads it and which exclusive class it belongs to.
struct SongClass {
    bool valid = true; // false: a CD track path without a track number
    int kind = 0;
    int exclusiveClass = 0;
    int cdTrack = 0;
};

// Classifies a playlist song by its extension (lists in "|ext|" form); exclusive trackers are exclusive
// only while the layer cannot play two of them at once (`trackersMix` false).
SongClass ClassifySong(const QString& path, const FileTypeLists& types, bool trackersMix);
SongClass ClassifyStream();

// The CD track number of a "...TrackNN.cda" path: the last run of digits that begins before the
// extension; 0 when there is none.
int CdTrackNumber(const QString& path);

} // namespace tarnel
