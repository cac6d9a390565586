#pragma once

#include "playlist/formats/own_playlist_playback.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tarnel {

class Application;

// The first line of a playlist in the program's own format.
inline constexpr QStringView kOwnPlaylistHeader = u"#Tarnel100m3u";
inline constexpr std::string_view kOwnPlaylistHeaderUtf8 = "#Tarnel100m3u";

// The player state a playlist file carried, kept until the rows are read and the songs can be found.
struct StoredPlayerState {
    int currentRow = 0; // 0-based hint for currentPath
    QString currentPath;
    int nextRow = 0;
    QString nextPath;
    ResumeState resume = ResumeState::None;
    std::int64_t positionMs = 0;
    std::int64_t elapsedMs = 0;
    QString streamAddress;
    QString streamCaption;
    QString streamHomepage;
};

struct OwnPlaylistReadOptions {
    bool append = false;
    // Start-up: the next song and the resume state are taken, the playlist options are not.
    bool restoreState = false;
};

// Hands out the lines after the header piece by piece: fills `lines` with the next piece and returns false
// when there is none. A piece never ends inside a station's lines (it ends after a line that is no tag).
using OwnPlaylistPieces = std::function<bool(std::vector<std::string_view>& lines)>;

// Reads the lines after the header (valid UTF-8, `textBytes` in all) into the playlist, the auto-refresh list
// and the station list, and the player state into `state`. Unknown tags are ignored; bad depths, missing
// folders and files (when songs are checked on load) are logged and dropped, and folders left empty are
// removed. Waiting events are handled every 64 songs; the abort flag ends the reading. The caller builds the
// view's rows.
void ReadOwnPlaylist(Application& app, std::size_t textBytes, const OwnPlaylistPieces& pieces,
                     const OwnPlaylistReadOptions& options, StoredPlayerState& state);

} // namespace tarnel
