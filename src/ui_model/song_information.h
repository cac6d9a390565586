#pragma once

#include "base/string_table.h"

#include <QString>

namespace tarnel {

// What the engine reports about a loaded song (its song-information record).
struct SongFacts {
    bool valid = false; // the format fields hold
    int frequency = 0;
    int bitrate = 0;
    int channels = 0;
    bool bonus = false;
    int factor = 1;
    bool tagged = false; // the tag fields hold
    int year = 0;
    int track = 0;
    QString artist;
    QString title;
    QString album;
    // An internet stream's station name and address, empty when unknown.
    QString station;
    QString stationAddress;
};

// How the song plays, for its description.
enum class SongFormat { None, Sampled, Stream, Midi, Tracker, ExclusiveTracker, CdAudio };

// The information line, the file-format description and the format picture (0 none .. 6 stream, with its
// colour as 0x00BBGGRR, 0 for the text colour).
struct SongInformation {
    QString infoLine;
    QString description;
    int picture = 0;
    unsigned colour = 0;
};

// The song information of a song with extension `extension`, or of an internet stream (whose homepage is
// named only where web links are allowed).
SongInformation DescribeSong(const StringTable& strings, SongFormat format, const QString& extension,
                             const SongFacts& facts, bool webLinks = true);

} // namespace tarnel
