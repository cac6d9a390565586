/*
 * Recording and scripted implementations of the playlist ports, plus a rig that builds an
 * Application on a FakeShell and connects the view, previous-songs, next-song, song-start and
 * auto-refresh ones to its playlist. RecordingPlaylistView mirrors the list widget. Appends give
 * each new row its index as item data, removals compact the rows and the selection, and
 * renumberFrom rewrites item data, so inSync can tell whether the model kept the mirror numbered
 * 0..n-1. The other ports mostly record calls or return flags a test sets. ScriptedSongStart
 * writes back into the Playlist it was given. PlaylistRig::rows fills the row store directly and
 * tells the view itself, and layout reads the rows back for comparison.
 */
#pragma once

#include "app/application.h"
#include "playlist/playlist_ports.h"
#include "support/fakes.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace tarnel::test {

// Keeps the rows' item data, the caret and the selection the way the list widget does, so that the model's
// upkeep of the mirror can be checked.
class RecordingPlaylistView final : public PlaylistViewPort {
public:
    // Item data is the row's index at append time, e.g. first 3 and n 2 add 3 and 4; it matches
    // the row's index only when `first` equals the current row count.
    void rowsAppended(int first, int n) override {
        appendCalls.push_back({first, n});
        for (int i = 0; i < n; ++i)
            rowData.push_back(first + i);
    }
    // `rows` are matched in a single pass with `next`, so they must be ascending; a row out of
    // order or past the end stays. Example: rows 0..4 with {1, 3} selected, removing {1, 4},
    // leaves item data [0, 2, 3] and selection {2}, until renumberFrom(1) makes it [0, 1, 2].
    void rowsRemoved(std::span<const int> rows) override {
        removeCalls.emplace_back(rows.begin(), rows.end());
        std::vector<int> kept;
        std::set<int> keptSelection;
        std::size_t next = 0;
        for (int r = 0; r < static_cast<int>(rowData.size()); ++r) {
            if (next < rows.size() && rows[next] == r) {
                ++next;
                continue;
            }
            // A kept selected row takes its new index, the number of rows kept before it.
            if (selected.count(r))
                keptSelection.insert(static_cast<int>(kept.size()));
            kept.push_back(rowData[static_cast<std::size_t>(r)]);
        }
        rowData.swap(kept);
        selected.swap(keptSelection);
        // The caret is only clamped to the new last row, -1 when no row is left.
        caret = std::min(caret, static_cast<int>(rowData.size()) - 1);
    }
    // Rows from `first` on get their index as item data; rows before `first` are untouched.
    void renumberFrom(int first) override {
        for (int i = first; i < static_cast<int>(rowData.size()); ++i)
            rowData[static_cast<std::size_t>(i)] = i;
    }
    // Counted in `clears` so a test can tell a clear from removing every row.
    void cleared() override {
        rowData.clear();
        selected.clear();
        caret = -1;
        ++clears;
    }
    int rowCount() const override { return static_cast<int>(rowData.size()); }
    int itemData(int row) const override { return rowData[static_cast<std::size_t>(row)]; }
    int caretIndex() const override { return caret; }
    void setCaretIndex(int row) override { caret = row; }
    int selectedCount() const override { return static_cast<int>(selected.size()); }
    // Without keepOthers the row becomes the only selection; either way the caret moves to it and
    // it is recorded in `selections`.
    void selectAndScroll(int row, bool keepOthers) override {
        if (!keepOthers)
            selected.clear();
        selected.insert(row);
        caret = row;
        selections.push_back(row);
    }
    void scrollToRow(int row) override { scrolls.push_back(row); }
    void pageKey(bool down) override { pages.push_back(down); }
    void rowChanged(int row) override { changedRows.push_back(row); }
    // Ascending, since the selection is a std::set.
    std::vector<int> selectedRows() const override { return {selected.begin(), selected.end()}; }
    // Every row in 0..rowCount()-1 swaps between selected and unselected; the caret stays where it
    // was.
    void invertSelection() override {
        std::set<int> inverted;
        for (int row = 0; row < rowCount(); ++row)
            if (selected.count(row) == 0)
                inverted.insert(row);
        selected = std::move(inverted);
    }
    void directoryStructureChanged() override { ++directoryRebuilds; }
    void showReadingProgress(bool on) override { progressShown.push_back(on); }
    void setReadingProgress(int value) override { progress.push_back(value); }

    // Whether the mirror holds exactly `count` rows numbered 0..count-1.
    bool inSync(int count) const {
        if (rowCount() != count)
            return false;
        for (int i = 0; i < count; ++i)
            if (itemData(i) != i)
                return false;
        return true;
    }

    struct Append {
        int first;
        int n;
    };
    std::vector<int> rowData; // item data of each row
    std::set<int> selected;
    int caret = -1;
    // One entry per rowsAppended call, with its arguments as given.
    std::vector<Append> appendCalls;
    // The row list of each rowsRemoved call, in call order.
    std::vector<std::vector<int>> removeCalls;
    // Each row passed to selectAndScroll, in call order.
    std::vector<int> selections;
    std::vector<int> scrolls;
    std::vector<bool> pages; // the page keys sent, true for down
    std::vector<int> changedRows;
    std::vector<bool> progressShown;
    std::vector<int> progress;
    int directoryRebuilds = 0;
    int clears = 0;
};

// Records the index of each appended previous song and counts how often the oldest was dropped.
class RecordingPreviousSongsView final : public PreviousSongsViewPort {
public:
    void previousSongAppended(int index) override { appended.push_back(index); }
    void oldestPreviousSongDropped() override { ++dropped; }
    std::vector<int> appended;
    int dropped = 0;
};

class RecordingNextSongDisplay final : public NextSongDisplayPort {
public:
    // Each call replaces all three texts, kept in the order stop, indicator, end song.
    void setNextSongTooltips(const QString& stop, const QString& indicator, const QString& endSong) override {
        tooltips = {stop, indicator, endSong};
    }
    QStringList tooltips;
};

// Starts songs by a script: `playable` decides per row (all play by default); each attempt takes
// `msPerStart` on the fake clock. A started song becomes the current song, as the real start does.
class ScriptedSongStart final : public SongStartPort {
public:
    ScriptedSongStart(Playlist& playlist, FakeClock& clock) : m_playlist(playlist), m_clock(clock) {}

    // The attempt, its flags and the clock advance come before `playable` is asked, so refused
    // rows still appear in `attempts` and cost msPerStart. Only accepted rows reach `started` and
    // change the current song. An empty `playable` accepts every row.
    bool startSong(int row, int startFlags) override {
        attempts.push_back(row);
        flags.push_back(startFlags);
        m_clock.advance(msPerStart);
        if (playable && !playable(row))
            return false;
        started.push_back(row);
        m_playlist.currentSongPath = m_playlist.rows.path(row);
        m_playlist.currentSongTitle = m_playlist.rows.title(row);
        playing = loaded = true;
        return true;
    }
    bool isPlaying() const override { return playing; }
    bool songLoaded() const override { return loaded; }
    void stopPlayback() override {
        playing = loaded = false;
        ++stops;
    }
    // Unlike stopPlayback, `loaded` stays true, so a test can tell leaving the playing state from
    // stopping.
    void leavePlayingState() override {
        playing = false;
        ++leftPlaying;
    }
    // `stream` and `tracker` are set only by tests; stopStream clears `stream` and counts the
    // call.
    bool streamPlaying() const override { return stream; }
    void stopStream() override {
        stream = false;
        ++streamStops;
    }
    bool trackerPlaying() const override { return tracker; }
    void setTrackerLooping(bool on) override { looping.push_back(on); }

    std::function<bool(int)> playable;
    int msPerStart = 0;
    std::vector<int> attempts;
    std::vector<int> started;
    std::vector<int> flags;
    std::vector<bool> looping;
    bool playing = false;
    bool loaded = false;
    bool stream = false;
    bool tracker = false;
    int stops = 0;
    int leftPlaying = 0;
    int streamStops = 0;

private:
    // References to the rig's playlist and clock, which must outlive this object.
    Playlist& m_playlist;
    FakeClock& m_clock;
};

class FakeAutoRefresh final : public AutoRefreshPort {
public:
    bool hasDirectories() const override { return directories; }
    // Each call is counted and its cause kept in order; `directories` and `reading` are answers a
    // test sets.
    void perform(AutoRefreshCause cause) override {
        ++performed;
        causes.push_back(cause);
    }
    bool readingRunning() const override { return reading; }
    bool directories = false;
    bool reading = false;
    int performed = 0;
    std::vector<AutoRefreshCause> causes;
};

class RecordingSearchView final : public SearchViewPort {
public:
    bool panelOpen() const override { return open; }
    void showPanel() override { open = true; }
    void resultsChanged() override { ++changes; }
    // True only on the first call, since `dialogs` is counted before the comparison; every later
    // call returns false.
    bool openFindDialog() override { return ++dialogs == 1; }
    bool open = true;
    int changes = 0;
    int dialogs = 0;
};

// An application with every playlist port faked and connected.
struct PlaylistRig {
    // Declared first because `app` is built from its clock, pump, ports and sink, and members are
    // built in declaration order; `player` likewise needs `shell` and `app` before it.
    FakeShell shell;
    Application app;
    Playlist& pl = app.playlist;
    RecordingPlaylistView view;
    RecordingPreviousSongsView previousView;
    RecordingNextSongDisplay nextDisplay;
    ScriptedSongStart player{app.playlist, shell.clock};
    FakeAutoRefresh autoRefresh;

    // `pump` replaces the shell's fake pump, for tests that act while events are pumped.
    explicit PlaylistRig(std::int64_t capacity = 100000, std::uint32_t seed = 7, MessagePump* pump = nullptr)
        : app(shell.clock, pump ? *pump : shell.pump, shell.ports(), shell.sink()) {
        app.strings.load(Language::English);
        pl.setCapacity(capacity, seed);
        pl.connect(&view);
        pl.connect(&previousView);
        pl.connect(&nextDisplay);
        pl.connect(&player);
        pl.connect(&autoRefresh);
    }

    // Appends rows directly: "D<depth> path" for a folder row, "<depth> path" for a song; rows reach the
    // view as an append does.
    void rows(std::initializer_list<const char*> spec) {
        // Rows added by this call start at the old count, so one rowsAppended at the end covers
        // the whole batch.
        const int first = pl.count();
        for (const char* s : spec) {
            const QString line = QString::fromUtf8(s);
            // Example: "D2 /music" is a folder row with its space at index 2 and depth text "2";
            // "0 /a.mp3" has depth text "0" before the space at index 1. Each spec needs a space
            // between depth and path.
            const bool node = line.startsWith(QLatin1Char('D'));
            const int space = line.indexOf(QLatin1Char(' '));
            const int depth = line.mid(node ? 1 : 0, space - (node ? 1 : 0)).toInt();
            // The path is the text after the first space; a folder row's flags combine the depth
            // with kDirectoryNode.
            pl.rows.append(QStringView(line).mid(space + 1),
                           static_cast<std::uint16_t>(depth | (node ? kDirectoryNode : 0)));
        }
        view.rowsAppended(first, pl.count() - first);
    }

    // The rows as "D<depth> title" / "<depth> title", for comparing whole playlists.
    QStringList layout() const {
        // Uses each row's title, not its path, so expected layouts are written with titles.
        QStringList out;
        for (int i = 0; i < pl.count(); ++i)
            out << (pl.rows.isNode(i) ? QStringLiteral("D") : QString()) + QString::number(pl.rows.depth(i)) +
                       QLatin1Char(' ') + pl.rows.title(i);
        return out;
    }
};

} // namespace tarnel::test
