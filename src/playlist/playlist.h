#pragma once

#include "playlist/add_buffer.h"
#include "playlist/playlist_ports.h"
#include "playlist/playlist_rows.h"

#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace tarnel {

// The block shuffle of random mode: each block of 16 rows is visited in a fixed scrambled order from a
// random starting point, so every row of a block plays once before any row of it repeats.
struct ShuffleState {
    static constexpr std::array<std::uint8_t, 16> kPermutation{4,  0, 6,  2, 11, 9,  13, 7,
                                                               15, 1, 12, 5, 8,  10, 3,  14};
    std::vector<std::uint8_t> cursor; // one per block of 16 rows
    std::mt19937 random;
};

// The queue of one: the song that plays after the current one.
struct NextSong {
    int row = 0;
    QString path; // empty: nothing queued
    QString title;
    bool queued() const { return !path.isEmpty(); }
};

// A song the player started, for the history list.
struct PreviousSong {
    QString path;
    QString title;
    QString startTime; // "hh:mm:ss", local time
};

// The quick-find result rows; kept valid while rows are removed.
struct SearchResults {
    static constexpr int kMaxResults = 2048;
    // A changed text or playlist is searched again once it has rested this long.
    static constexpr int kStaleDelayMs = 1100;
    std::vector<int> rows;
    bool stale = false;
    std::optional<std::int64_t> staleSinceMs; // unset: the delay has not started yet
    QString text;    // the quick-find text, lower case; kept while the panel is closed
    int message = 0; // the string shown as the only row instead of results; 0: the results

    // Row `removed` left the playlist: drop it from the results and close up the ones after it.
    void rowRemoved(int removed);
    // The rows (ascending) left the playlist in one pass.
    void rowsRemoved(std::span<const int> removed);
};

// The find dialog's search.
struct FindState {
    QString text; // at most 255 characters
    bool down = true;
    bool matchCase = false; // remembered for the dialog; the search ignores case
};

// Where the playlist came from and where it goes when saved.
struct PlaylistFileState {
    QString fileName;
    bool needsSaveAs = false;
    QString lastDialogFolder;
    // Called after every load that read the file, with the load's restore-state flag.
    std::function<void(bool restoreState)> loaded;
};

// After an automatic selection change the delete commands wait, so a key press meant for the old row does
// not delete the new one.
struct DeleteLock {
    std::int64_t startMs = 0;
    int durationMs = 0;

    void request(std::int64_t nowMs, int ms);
    bool locked(std::int64_t nowMs) const { return nowMs - startMs < durationMs; }
    void clear() { durationMs = 0; }
};

// The playlist and everything that points into it. Operations live beside it as functions on the
// Application, because they reach the settings, the log and the ports.
class Playlist {
public:
    static constexpr int kMaxPreviousSongs = 1024;

    Playlist();
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    // Sizes the arrays for `capacity` rows and seeds random mode (start-up).
    void setCapacity(std::int64_t capacity, std::uint32_t seed = std::random_device{}());
    // Gives back the arrays but one element (shut-down).
    void shrinkToOne();

    int count() const { return rows.count(); }
    int capacity() const { return rows.capacity(); }
    int nearFullThreshold() const { return m_nearFullThreshold; }

    PlaylistRows rows;
    AddBuffer addBuffer;
    int curItem = 0; // PLCurItem
    QString currentSongPath;
    QString currentSongTitle;
    NextSong next;
    ShuffleState shuffle;
    std::deque<PreviousSong> previousSongs;
    SearchResults searchResults;
    FindState find;
    PlaylistFileState file;
    DeleteLock deleteLock;
    bool nearFull = false;
    bool abortReading = false;
    int readingProgress = 0;
    QString lastAddDirectory;
    QString lastAddFilesFolder;
    // Whether a block device is one of the optical drives the drive list knows (beyond /dev/sr*); unset:
    // only /dev/sr* count.
    std::function<bool(const QString& device)> knownOpticalDrive;

    // The ports: unset ones do nothing.
    PlaylistViewPort& view() { return m_view ? *m_view : m_noView; }
    PreviousSongsViewPort& previousSongsView() { return m_previousView ? *m_previousView : m_noPrevious; }
    NextSongDisplayPort& nextSongDisplay() { return m_nextDisplay ? *m_nextDisplay : m_noNextDisplay; }
    SongStartPort& songStart() { return m_songStart ? *m_songStart : m_noSongStart; }
    AutoRefreshPort& autoRefresh() { return m_autoRefresh ? *m_autoRefresh : m_noAutoRefresh; }
    SearchViewPort& searchView() { return m_searchView ? *m_searchView : m_noSearchView; }
    void connect(PlaylistViewPort* v) { m_view = v; }
    void connect(PreviousSongsViewPort* v) { m_previousView = v; }
    void connect(NextSongDisplayPort* d) { m_nextDisplay = d; }
    void connect(SongStartPort* s) { m_songStart = s; }
    void connect(AutoRefreshPort* a) { m_autoRefresh = a; }
    void connect(SearchViewPort* s) { m_searchView = s; }

private:
    class NoView final : public PlaylistViewPort {
    public:
        void rowsAppended(int, int) override {}
        void rowsRemoved(std::span<const int>) override {}
        void renumberFrom(int) override {}
        void cleared() override {}
        int rowCount() const override { return 0; }
        int itemData(int) const override { return -1; }
        int caretIndex() const override { return -1; }
        void setCaretIndex(int) override {}
        int selectedCount() const override { return 0; }
        void selectAndScroll(int, bool) override {}
        void rowChanged(int) override {}
        std::vector<int> selectedRows() const override { return {}; }
        void invertSelection() override {}
        void scrollToRow(int) override {}
        void pageKey(bool) override {}
        void directoryStructureChanged() override {}
        void showReadingProgress(bool) override {}
        void setReadingProgress(int) override {}
    };
    class NoPreviousSongsView final : public PreviousSongsViewPort {
    public:
        void previousSongAppended(int) override {}
        void oldestPreviousSongDropped() override {}
    };
    class NoNextSongDisplay final : public NextSongDisplayPort {
    public:
        void setNextSongTooltips(const QString&, const QString&, const QString&) override {}
    };
    class NoSongStart final : public SongStartPort {
    public:
        bool startSong(int, int) override { return false; }
        bool isPlaying() const override { return false; }
        bool songLoaded() const override { return false; }
        void stopPlayback() override {}
        void leavePlayingState() override {}
        bool streamPlaying() const override { return false; }
        void stopStream() override {}
        bool trackerPlaying() const override { return false; }
        void setTrackerLooping(bool) override {}
    };
    class NoAutoRefresh final : public AutoRefreshPort {
    public:
        bool hasDirectories() const override { return false; }
        void perform(AutoRefreshCause) override {}
        bool readingRunning() const override { return false; }
    };

    class NoSearchView final : public SearchViewPort {
    public:
        bool panelOpen() const override { return false; }
        void showPanel() override {}
        void resultsChanged() override {}
        bool openFindDialog() override { return false; }
    };

    int m_nearFullThreshold = 0;
    PlaylistViewPort* m_view = nullptr;
    PreviousSongsViewPort* m_previousView = nullptr;
    NextSongDisplayPort* m_nextDisplay = nullptr;
    SongStartPort* m_songStart = nullptr;
    AutoRefreshPort* m_autoRefresh = nullptr;
    SearchViewPort* m_searchView = nullptr;
    NoView m_noView;
    NoPreviousSongsView m_noPrevious;
    NoNextSongDisplay m_noNextDisplay;
    NoSongStart m_noSongStart;
    NoAutoRefresh m_noAutoRefresh;
    NoSearchView m_noSearchView;
};

} // namespace tarnel
