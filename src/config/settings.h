#pragma once

#include "config/key_bindings.h"

#include <QRect>
#include <QString>

namespace tarnel {

// Every user setting, named after its key in the settings file, with its default.
struct Settings {
    bool AllowFileDeleting = false;
    bool AutoPlay = true;
    bool AutoPauseOnUserSwitch = true;
    bool AutoSwitchIRadioView = true;
    bool BlockIDEWhileLoading = false;
    bool CDDA = false;
    bool CDDAJitterCorrection = false;
    bool CheckAccurateStreams = true;
    bool CheckSongsOnPlaylistLoad = false;
    int CrossfadeTime = 12; // seconds, 2..20
    int DirectoryListAlignment = 3;
    int DirectoryListLeftWidth = 33;
    int DirectoryListTopHeight = 4;
    int DisableWindowsSounds = 1;
    bool ElapsedTime = false;
    int EndSongMode = 1;
    int EndStreams = -7;
    int EndTrackers = 5;
    int EndCDAudio = 5;
    bool Fading = true;
    bool FailSave = false;
    bool FollowSong = true;
    bool GetFileInfos = true;
    bool GetFileFormat = true;
    bool GlobalPlayKeys = false;
    bool IgnoreUnderscored = false;
    int IntroMode = -30; // |value| 20..99 seconds; intro mode is on when positive
    KeyBindings Keys;    // one "Key<ActionName>" line per action; DefaultSettings() fills the defaults
    QString NoVerWarn;
    QString OutputDevice;
    QRect PlayerWindowPos{-1, -1, -1, -1}; // x, y, width, height as stored; -1 width or height: default size
    int PlayerWindowState = 1;
    int PlaylistDoubleClick = 1;
    int PlaylistUpdateInterval = 0;
    int Priority = 0;
    bool RadioAutoClose = true;
    bool RandomSeek = true;
    int RegisterFolders = 0;
    bool RemoveMissingSongs = true;
    bool RemovePlayedSongs = false;
    bool RemoveSkippedSongs = false;
    int RepeatMode = 2;
    bool SearchAutoClose = true;
    bool SearchAutoPlay = true;
    bool ShowFullPath = false;
    bool ShowFullTitle = false;
    QString SoundFont;
    bool Sorting = true;
    int Spectrum = 0; // bit 0: analyzer on at start, bit 1: alternate analyzer
    int TitlesPosition = 0;
    int TitlesWhenMinimized = 0;
    int TrackerPanSeperation = 75;
    bool TrayIcon = true;
    int TrayLeftClick = 1;
    bool TrayMinimize = false;
    int TrayRightClick = 1;
    QString UsedFileTypes; // as read: "mp3,ogg"; normalised: "|mp3|ogg|"
    bool UsePlaylistSettings = true;
    int Volume = 200;

    bool operator==(const Settings&) const = default;
};

} // namespace tarnel
