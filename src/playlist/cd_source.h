#pragma once

#include <QString>
#include <functional>
#include <string_view>
#include <sys/types.h>

namespace tarnel {

struct CdTrack;
class MusicFileTypes;

// A source whose audio tracks are read like a folder's songs: an optical drive's device node (/dev/sr*, or a
// block device `knownOptical` names) or a disc image's CUE sheet.
bool IsCdSource(const QString& path, const std::function<bool(const QString& device)>& knownOptical = {});
// The same for a path already looked at with stat(): `mode` is its st_mode.
bool IsCdSourceFile(std::string_view utf8Path, mode_t mode,
                    const std::function<bool(const QString& device)>& knownOptical = {});

// A CD track's "Track" name and the songs under a CD source: "<source>/TrackNN.cda".
bool IsCdTrackPath(const QString& path);
// What a playlist file may list as a song: one of the `playable` types, or a CD track (which has no file of
// its own).
bool IsSongOrCdTrack(const MusicFileTypes& playable, std::string_view utf8Path);
// The source a CD track's path lies in ("/dev/sr0" for "/dev/sr0/Track01.cda"), empty for another path.
QString CdSourceOfTrack(const QString& path);

// The row title of a track: "Performer - Title (m:ss)" from its CD-TEXT, the title alone without a
// performer, else its file name ("Track01.cda (m:ss)"); without a known length the time is left out.
QString CdTrackTitle(const CdTrack& track);

} // namespace tarnel
