/*
 * Removes rows on user commands and when files go missing. Each removal works out a row list
 * (RowsOfSelection, MissingRows, FindVanishedBlock or a flag test), passes it to the view-sync
 * removal functions, then compacts empty folder rows. BusyScope and AutoDoingScope set application
 * states for a scope and reset them on every exit. RemoveSelected, CheckMissingFile and
 * RemoveAllMissing do not remove rows while a reading runs.
 */
#include "playlist/remove_items.h"

#include "app/application.h"
#include "playlist/add_commands.h"
#include "playlist/compact_empty_nodes.h"
#include "playlist/near_full_state.h"
#include "playlist/playlist_search.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/removal_rows.h"
#include "playlist/song_lookup.h"

#include <algorithm>

namespace tarnel {

namespace {

// The busy state for as long as it lives.
class BusyScope {
public:
    // Set in the constructor and cleared in the destructor, so every return, early ones included,
    // ends the busy state.
    explicit BusyScope(Application& app) : m_app(app) { app.setBusy(true); }
    ~BusyScope() { m_app.setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Application& m_app;
};

// An automatic reading for as long as it lives, so nothing else changes the rows meanwhile.
class AutoDoingScope {
public:
    explicit AutoDoingScope(Application& app) : m_app(app) { app.setAutoDoing(true); }
    ~AutoDoingScope() { m_app.setAutoDoing(false); }
    AutoDoingScope(const AutoDoingScope&) = delete;
    AutoDoingScope& operator=(const AutoDoingScope&) = delete;

private:
    Application& m_app;
};

QString CountLine(Application& app) {
    // The view's row count and the model's count side by side, logged around node compaction to
    // compare them.
    return QString::number(app.playlist.view().rowCount()) + QStringLiteral("?=") +
           QString::number(app.playlist.count());
}

void LeaveStateWhenEmpty(Application& app) {
    Playlist& pl = app.playlist;
    // An empty playlist leaves the playing state only when no song is loaded.
    if (pl.count() == 0 && !pl.songStart().songLoaded())
        pl.songStart().leavePlayingState();
}

} // namespace

bool RemoveSelected(Application& app, bool songsOnly) {
    Playlist& pl = app.playlist;
    // Taken before the checks, so even a refused call sets busy and clears it again.
    BusyScope busy(app);
    if (pl.count() == 0 || ReadingRunning(app) || pl.view().selectedCount() == 0)
        return false;
    app.log(QStringLiteral("Removing items"));
    {
        // The reading state ends at the closing brace, before empty folder rows are compacted.
        AutoDoingScope reading(app);
        const std::vector<int> selected = pl.view().selectedRows();
        RemoveRowsMovingCaret(app, RowsOfSelection(pl.rows, selected, songsOnly));
    }
    CompactEmptyNodes(app, false);
    CheckOldItems(app);
    return true;
}

void RemoveCurrentOnCommand(Application& app) {
    Playlist& pl = app.playlist;
    const int row = FindSongByPath(pl, pl.currentSongPath);
    // A result of 0 counts as not found; only a song row is removed, through the selection path
    // with songsOnly on.
    if (row == 0 || row >= pl.count() || !pl.rows.isSong(row))
        return;
    pl.view().selectAndScroll(row, false);
    RemoveSelected(app, true);
}

void CheckMissingFile(Application& app, int row) {
    Playlist& pl = app.playlist;
    if (row < 0 || row >= pl.count())
        return;
    app.log(QStringLiteral("Checking file: ") + pl.rows.path(row));
    // Anything present, a folder included, keeps the row.
    if (ProbePath(pl.rows.pathUtf8(row)) != PathKind::Missing)
        return;
    // An auto-refresh row is not removed here; the refresh reads its folders again.
    if ((pl.rows.flags(row) & kAutoRefreshItem) != 0) {
        app.log(QStringLiteral("  not found. is autorefresh"));
        ReadingStatus status(app);
        pl.autoRefresh().perform(AutoRefreshCause::MissingSong);
        LeaveStateWhenEmpty(app);
        return;
    }
    if (!app.settings.RemoveMissingSongs) {
        app.log(QStringLiteral("  not found."));
        return;
    }
    if (ReadingRunning(app)) {
        app.log(QStringLiteral("  not found. cannot remove currently"));
        return;
    }
    app.log(QStringLiteral("  not found. removing"));

    // The block covers the song and the folders above it that vanished too; each step of the walk
    // is logged.
    const VanishedBlock block = FindVanishedBlock(pl.rows, row, ProbePath, [&](const char* step) {
        app.log(QStringLiteral("ExtRemoving ") + QLatin1String(step));
    });
    // A current row of 0 never counts as inside the block.
    const bool currentInside =
        pl.curItem != 0 && pl.curItem >= block.first && pl.curItem < block.first + block.count;
    std::vector<int> rows(static_cast<std::size_t>(block.count));
    for (int i = 0; i < block.count; ++i)
        rows[static_cast<std::size_t>(i)] = block.first + i;
    RemoveRowsMovingCaret(app, rows);
    // The player goes on with the row after the current one: that is the row that followed the block.
    if (currentInside)
        pl.curItem = std::max(block.first - 1, 0);
    app.log(QStringLiteral("BeforeCheckThisSong: ") + CountLine(app));
    app.log(QStringLiteral("BeforeCheckEmptyNodes: ") + CountLine(app));
    CompactEmptyNodes(app, false);
    app.log(QStringLiteral("AfterCheckEmptyNodes: ") + CountLine(app));
    LeaveStateWhenEmpty(app);
}

void RemoveAllMissing(Application& app) {
    Playlist& pl = app.playlist;
    // Refused on an empty playlist or while busy or reading.
    if (pl.count() == 0 || app.shell.busy || ReadingRunning(app))
        return;
    {
        AutoDoingScope reading(app);
        ReadingStatus status(app);
        // The scopes close in reverse order at the brace: busy first, then status, then the
        // reading state.
        BusyScope busy(app);
        MarkResultsStale(app);
        // At least 1, so the progress division never divides by zero.
        const int last = std::max(pl.count() - 1, 1);
        pl.view().showReadingProgress(true);
        const std::vector<int> removed = MissingRows(pl.rows, ProbePath, [&](int row) {
            // Progress scaled to 0..65535 in 64-bit math: row 512 with last 1000 gives 33553.
            pl.view().setReadingProgress(static_cast<int>(static_cast<std::int64_t>(row) * 65535 / last));
        });
        RemoveRowsMovingCaret(app, removed);
        pl.view().showReadingProgress(false);
        CompactEmptyNodes(app, false);
        CheckOldItems(app);
    }
    // Runs after all the scopes have closed.
    RunSearch(app);
}

void RemoveRowsByOrigin(Application& app, bool autoRefreshRows, bool silent) {
    Playlist& pl = app.playlist;
    std::vector<int> removed;
    // Picks the rows whose auto-refresh bit matches `autoRefreshRows`: true takes the refreshed
    // rows, false all the others.
    for (int r = 0; r < pl.count(); ++r)
        if (((pl.rows.flags(r) & kAutoRefreshItem) != 0) == autoRefreshRows)
            removed.push_back(r);
    if (removed.empty())
        return;
    app.log(autoRefreshRows ? QStringLiteral("Removing AutoRefresh songs")
                            : QStringLiteral("Removing Non-Refresh songs"));
    if (silent) {
        // Silent removal skips the view update, the stale mark and the new search; the caller
        // rebuilds the view.
        RemoveRowsSilently(app, removed);
        return;
    }
    MarkResultsStale(app);
    RemoveRowsMovingCaret(app, removed);
    RunSearch(app);
}

} // namespace tarnel
