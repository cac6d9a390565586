#pragma once

#include <QString>
#include <span>
#include <vector>

namespace tarnel {

// The playlist list view as the model sees it: a mirror that holds exactly `count` rows, row i carrying item
// data i and drawn from row i of the model. The model tells it every change and renumbers after removals.
class PlaylistViewPort {
public:
    virtual ~PlaylistViewPort() = default;

    // Rows first..first+n-1 were appended; each carries its index as item data.
    virtual void rowsAppended(int first, int n) = 0;
    // The listed rows (ascending, numbered as before the removal) are deleted in one pass; the rows after
    // them close up with their selection but keep their item data until renumberFrom. The caret keeps its
    // number, clamped to the last row; the model moves it where it belongs.
    virtual void rowsRemoved(std::span<const int> rows) = 0;
    // Rows from `first` on get item data equal to their row number.
    virtual void renumberFrom(int first) = 0;
    virtual void cleared() = 0;

    virtual int rowCount() const = 0;
    virtual int itemData(int row) const = 0;
    virtual int caretIndex() const = 0;
    virtual void setCaretIndex(int row) = 0;
    virtual int selectedCount() const = 0;
    // Selects the row and scrolls it into view; other rows keep their selection only with keepOthers.
    virtual void selectAndScroll(int row, bool keepOthers) = 0;
    virtual void scrollToRow(int row) = 0;
    // The list's own Page Up / Page Down key, as if pressed in the list.
    virtual void pageKey(bool down) = 0;
    // The selected rows, ascending.
    virtual std::vector<int> selectedRows() const = 0;
    virtual void invertSelection() = 0;
    // Row `row` looks different now (the next-song mark came or went): draw it again.
    virtual void rowChanged(int row) = 0;

    // The folder structure changed: the directory list rebuilds from the rows.
    virtual void directoryStructureChanged() = 0;
    // The progress bar while a folder is read: shown, value 0..65535, hidden.
    virtual void showReadingProgress(bool on) = 0;
    virtual void setReadingProgress(int value) = 0;
};

// The previously played songs list: row i shows history entry i.
class PreviousSongsViewPort {
public:
    virtual ~PreviousSongsViewPort() = default;
    // Entry `index` was added as the last row. If the selection was on the row before it, it moves to this
    // one; the horizontal extent grows to the widest title.
    virtual void previousSongAppended(int index) = 0;
    // The oldest entry was dropped; the rows after it move up and are renumbered.
    virtual void oldestPreviousSongDropped() = 0;
};

// The next-song indicator, the stop and end-song buttons' tooltips.
class NextSongDisplayPort {
public:
    virtual ~NextSongDisplayPort() = default;
    virtual void setNextSongTooltips(const QString& stopButton, const QString& indicator,
                                     const QString& endSongButton) = 0;
};

// The song start and what the playlist needs to know of playback. The player connects it.
class SongStartPort {
public:
    virtual ~SongStartPort() = default;
    // Starts playlist row `row`; true when it started. The start records the current song's path and title
    // and adds the song to the history.
    virtual bool startSong(int row, int startFlags) = 0;
    virtual bool isPlaying() const = 0;
    virtual bool songLoaded() const = 0;
    virtual void stopPlayback() = 0;
    // Leaves the playing state for stopped (no song is loaded any more).
    virtual void leavePlayingState() = 0;
    virtual bool streamPlaying() const = 0;
    virtual void stopStream() = 0;
    // Tracker modules loop inside the sound system unless a next song waits.
    virtual bool trackerPlaying() const = 0;
    virtual void setTrackerLooping(bool on) = 0;
};

// Why the auto-refresh folders are read again; each cause has its own way of doing it.
enum class AutoRefreshCause {
    Command,         // the Perform autorefresh command or a remote request
    Interval,        // the refresh interval elapsed
    Delayed,         // a delayed refresh is due
    MonitorsChanged, // the change monitors saw something
    SetupChanged,    // the folders or intervals were changed in the setup
    MissingSong,     // a song to be played is gone and came from the folders
    AutoPlayEmpty,   // automatic playback found the playlist empty
    AfterLoad,       // a playlist was loaded
    RanEmpty,        // the playlist ran empty on playback start, song end or skip
    CurrentRemoved,  // the playlist ran empty by removing the current song
};

// The auto-refresh folders, as far as the playlist needs them.
class AutoRefreshPort {
public:
    virtual ~AutoRefreshPort() = default;
    virtual bool hasDirectories() const = 0;
    virtual void perform(AutoRefreshCause cause) = 0;
    // An automatic reading (a folder read, a drop, a refresh) runs and the playlist must not change under it.
    virtual bool readingRunning() const = 0;
};

// The quick-find panel, the find dialog and the file manager, as the playlist's search commands see them.
class SearchViewPort {
public:
    virtual ~SearchViewPort() = default;
    virtual bool panelOpen() const = 0;
    // Shows the quick-find panel in place of the view shown before, the focus in its edit box.
    virtual void showPanel() = 0;
    // The results, the message row or the stale state changed: the result list draws them again.
    virtual void resultsChanged() = 0;
    // Opens the find dialog; false when one is open already.
    virtual bool openFindDialog() = 0;
};

} // namespace tarnel
