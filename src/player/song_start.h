#pragma once

#include <QString>

namespace tarnel {

class Application;

// What a song start is asked to do; see StartFlag for the meaning of each.
struct SongStartRequest {
    bool fadeOld = false;
    bool startSilent = false;
    bool crossfade = false;
    bool forced = false;
    bool startPaused = false;
    // Empty: the current playlist row. Otherwise an internet stream: address, caption and homepage on lines.
    QString streamText;
    // A stream that fails to connect leaves the song that plays playing: the old song stops only once the
    // stream is loaded.
    bool keepOnFailure = false;
};

SongStartRequest RequestFromFlags(int startFlags, const QString& streamText = {});

// Starts the current playlist row (or the stream): waits for room, loads, decides the crossfade, starts and
// records the song. True when the request was handled (started, queued as next song, or nothing to play).
// The caller holds the busy state.
bool SongStart(Application& app, const SongStartRequest& request);

} // namespace tarnel
