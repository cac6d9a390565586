#pragma once

#include "ui_model/ports.h"

namespace tarnel {

class Application;
class MusicFileTypes;

// The types the sound system plays, and those of them the user enabled (all of them when none are set).
MusicFileTypes SupportedFileTypes();
MusicFileTypes EnabledFileTypes(const Application& app);

// An automatic reading runs (a playlist load, a folder scan, a refresh): the rows must not change under it.
bool ReadingRunning(Application& app);

// Whether songs may be added now: not while busy (for commands), nor during an automatic reading, nor when
// the playlist is (almost) full.
bool AddingRefused(Application& app, bool command);

// Shows "reading files" for as long as it lives, then the state that was shown before.
class ReadingStatus {
public:
    explicit ReadingStatus(Application& app);
    ~ReadingStatus();
    ReadingStatus(const ReadingStatus&) = delete;
    ReadingStatus& operator=(const ReadingStatus&) = delete;

private:
    Application& m_app;
    PlayerState m_before;
};

// Add file(s): several files of one folder, chosen in the file requester, under a row for their folder.
// True when songs were added.
bool AddFilesCommand(Application& app);
// Add directory: a folder tree chosen in the folder requester. True when a folder was read.
bool AddDirectoryCommand(Application& app);
// Copy to playlist end / Crop in empty playlist: the selected songs, grouped anew under folder rows, at the
// end of the playlist or as the whole playlist.
void CopyToPlaylistEnd(Application& app);
void CropPlaylist(Application& app);
// Every row's selection flips.
void InvertPlaylistSelection(Application& app);

} // namespace tarnel
