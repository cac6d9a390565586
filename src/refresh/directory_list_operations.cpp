/*
 * Keeps the directory list's entries, caption, position and menu commands in step with the
 * playlist and the settings. Widgets are driven only through the optional DirectoryListPort in
 * screen, and every call checks for null, so the core works with no screen attached.
 * BuildDirectoryList rebuilds the entries and hands off to FollowCaretFolder, which maps the caret
 * to an entry and sets the caption. FollowCaretFolder in turn rebuilds when the entries' sentinel
 * no longer equals the playlist row count. Every position change goes through ApplyPosition, which
 * also refreshes the Enlarge/Shrink and alignment command states.
 */
#include "refresh/directory_list_operations.h"

#include "app/application.h"

#include <algorithm>

namespace tarnel {

namespace {

constexpr int kGoToListCommand = 420;
constexpr int kFirstAlignmentCommand = 424; // 424..427: drop-down, on top, on the left, automatic
constexpr int kShrinkCommand = 428;
constexpr int kEnlargeCommand = 429;

void SetCaption(Application& app, const QString& caption) {
    DirectoryListState& d = app.directoryList;
    d.caption = caption;
    if (d.screen != nullptr)
        d.screen->captionChanged(caption);
}

void ApplyPosition(Application& app, int position, bool relayout) {
    DirectoryListState& d = app.directoryList;
    d.position = position;
    UpdateDirectoryListCommands(app);
    if (d.screen != nullptr)
        d.screen->applyPosition(position, relayout);
}

void CloseDropDown(Application& app) {
    DirectoryListState& d = app.directoryList;
    if (d.position == 0 && d.screen != nullptr && d.screen->dropDownOpen())
        d.screen->setDropDownOpen(false);
}

} // namespace

void BuildDirectoryList(Application& app) {
    DirectoryListState& d = app.directoryList;
    // The drop-down is closed before its entries are replaced under it.
    CloseDropDown(app);
    d.entries.build(app.playlist.rows);
    const int n = d.entries.count();
    // One folder leaves nothing to choose, so the list and its go-to command are enabled only from
    // two entries on.
    d.enabled = n > 1;
    app.commands.enable(kGoToListCommand, d.enabled);
    if (d.screen != nullptr)
        d.screen->entriesRebuilt(n, d.enabled);
    if (n == 0) {
        app.log(QStringLiteral("ClearDirCap due xBuildDirs"));
        SetCaption(app, {});
    }
    // Only automatic alignment (3) moves the list here: four song folders keep a drop-down, five
    // dock it on the left.
    if (app.settings.DirectoryListAlignment == 3) {
        const int wanted = DirectoryListPositionFor(3, d.entries.songFolderCount());
        if (wanted != d.position)
            ApplyPosition(app, wanted, true);
    }
    // Forced, because build reset the current entry and it must be chosen again from the caret.
    FollowCaretFolder(app, true, false);
}

void FollowCaretFolder(Application& app, bool force, bool keepListSelection) {
    DirectoryListState& d = app.directoryList;
    // Rows are in flux during a reading; DirectoryListReading calls back here with force when it
    // ends.
    if (app.autoRefresh.reading)
        return;
    // The entry after the last one holds the row count the entries were built from.
    if (d.entries.count() > 0 && d.entries.nodeRow(d.entries.count()) != app.playlist.count()) {
        // The rows changed and the entries have not caught up yet.
        BuildDirectoryList(app);
        // The rebuild calls back here with force; the sentinel then matches, so the calls do not
        // loop.
        return;
    }
    // No caret (a negative index) is treated as row 0.
    const int caret = std::max(0, app.playlist.view().caretIndex());
    if (d.entries.count() == 0 || (!force && d.entries.inCurrentRange(caret))) {
        app.log(QStringLiteral("LeaveDirCap"));
        return;
    }
    const int entry = d.entries.entryOf(caret);
    d.entries.setCurrent(entry);
    // JumpToDirectory passes true because the move came from the list's own selection.
    if (!keepListSelection && d.screen != nullptr)
        d.screen->selectEntry(entry);
    app.log(QStringLiteral("SetDirCap"));
    // The caption is the path of the entry's folder row.
    const QString caption = app.playlist.rows.path(d.entries.nodeRow(entry));
    app.log(QStringLiteral("DirCap: ") + caption);
    SetCaption(app, caption);
}

void ClearDirectoryList(Application& app) {
    DirectoryListState& d = app.directoryList;
    d.entries.clear();
    d.enabled = false;
    app.commands.enable(kGoToListCommand, false);
    if (d.screen != nullptr)
        d.screen->entriesRebuilt(0, false);
    app.log(QStringLiteral("ClearDirCap due ClearPLEx"));
    SetCaption(app, {});
    // An emptied playlist has no song folders, so automatic mode returns to the drop-down.
    if (app.settings.DirectoryListAlignment == 3 && d.position != 0)
        ApplyPosition(app, 0, true);
}

void DirectoryListReading(Application& app, bool on) {
    DirectoryListState& d = app.directoryList;
    if (on) {
        app.log(QStringLiteral("ClearDirCap due SetAutoDoing"));
        SetCaption(app, {});
        CloseDropDown(app);
        // The row count stays but the list is disabled; enabled is left untouched so the end of
        // the reading restores it.
        if (d.screen != nullptr)
            d.screen->entriesRebuilt(d.entries.count(), false);
        return;
    }
    app.log(QStringLiteral("WantDirCap from SetAutoDoing (force)"));
    if (d.screen != nullptr)
        d.screen->entriesRebuilt(d.entries.count(), d.enabled);
    FollowCaretFolder(app, true, false);
}

void SetDirectoryListAlignment(Application& app, int alignment) {
    DirectoryListState& d = app.directoryList;
    // Out-of-range values are clamped to 0..3; the menu radio check moves only when the setting
    // changes.
    alignment = std::clamp(alignment, 0, 3);
    if (alignment != app.settings.DirectoryListAlignment) {
        app.settings.DirectoryListAlignment = alignment;
        app.commands.radioCheck(kFirstAlignmentCommand, kFirstAlignmentCommand + 3,
                                kFirstAlignmentCommand + alignment);
    }
    // The position is derived again even for an unchanged setting, so automatic mode follows the
    // current song-folder count.
    const int wanted = DirectoryListPositionFor(alignment, d.entries.songFolderCount());
    if (wanted != d.position)
        ApplyPosition(app, wanted, true);
}

void ToggleDirectoryList(Application& app) {
    // (position + 2) % 3 maps 0 to 2, 2 to 1 and 1 to 0, and the result is always a fixed
    // alignment, never 3.
    SetDirectoryListAlignment(app, (app.directoryList.position + 2) % 3);
}

void ResizeDirectoryList(Application& app, bool enlarge) {
    Settings& s = app.settings;
    const int step = enlarge ? 1 : -1;
    int* value = nullptr;
    int low = 0;
    int high = 0;
    // Only the docked positions have a size; the drop-down returns untouched.
    if (app.directoryList.position == 1) {
        value = &s.DirectoryListTopHeight;
        low = kTopHeightMin;
        high = kTopHeightMax;
    } else if (app.directoryList.position == 2) {
        value = &s.DirectoryListLeftWidth;
        low = kLeftWidthMin;
        high = kLeftWidthMax;
    } else {
        return;
    }
    // Example: on top at height 8, enlarging clamps 9 back to 8, so nothing changed and no
    // relayout is requested.
    const int next = std::clamp(*value + step, low, high);
    const bool changed = next != *value;
    *value = next;
    UpdateDirectoryListCommands(app);
    if (changed && app.directoryList.screen != nullptr)
        app.directoryList.screen->sizeChanged();
}

void UpdateDirectoryListCommands(Application& app) {
    const Settings& s = app.settings;
    bool enlarge = false;
    bool shrink = false;
    // At the drop-down position both commands stay greyed.
    if (app.directoryList.position == 1) {
        enlarge = s.DirectoryListTopHeight < kTopHeightMax;
        shrink = s.DirectoryListTopHeight > kTopHeightMin;
    } else if (app.directoryList.position == 2) {
        enlarge = s.DirectoryListLeftWidth < kLeftWidthMax;
        shrink = s.DirectoryListLeftWidth > kLeftWidthMin;
    }
    app.commands.enable(kEnlargeCommand, enlarge);
    app.commands.enable(kShrinkCommand, shrink);
    app.commands.radioCheck(kFirstAlignmentCommand, kFirstAlignmentCommand + 3,
                            kFirstAlignmentCommand + std::clamp(s.DirectoryListAlignment, 0, 3));
}

void EndTopSplitterDrag(Application& app, int value) {
    DirectoryListState& d = app.directoryList;
    Settings& s = app.settings;
    // -1 comes from TopHeightForDrag for a drag at or above the header; with the list on the left
    // no branch applies and nothing changes.
    if (value != -1 && d.position == 0) {
        // Dragged down out of the header: the list docks on top.
        s.DirectoryListTopHeight = value;
        // Docking by drag also replaces an automatic alignment with the fixed on-top one.
        s.DirectoryListAlignment = 1;
        ApplyPosition(app, 1, true);
    } else if (value != -1 && d.position == 1) {
        s.DirectoryListTopHeight = value;
        UpdateDirectoryListCommands(app);
        if (d.screen != nullptr)
            d.screen->sizeChanged();
    } else if (value == -1 && d.position == 1) {
        // Dragged up onto the header: back to a drop-down list.
        s.DirectoryListAlignment = 0;
        ApplyPosition(app, 0, true);
    }
}

void EndLeftSplitterDrag(Application& app, int value) {
    DirectoryListState& d = app.directoryList;
    if (d.position != 2)
        return;
    // Clamped again, so a value outside 20..80 is never stored.
    app.settings.DirectoryListLeftWidth = std::clamp(value, kLeftWidthMin, kLeftWidthMax);
    UpdateDirectoryListCommands(app);
    if (d.screen != nullptr)
        d.screen->sizeChanged();
}

void JumpToDirectory(Application& app) {
    DirectoryListState& d = app.directoryList;
    Playlist& pl = app.playlist;
    if (pl.count() == 0 || d.screen == nullptr)
        return;
    const int entry = d.screen->selectedEntry();
    // A selection of -1, or one beyond the rebuilt entries, is ignored.
    if (entry < 0 || entry >= d.entries.count())
        return;
    // With a single row the caret is not moved; only the caption follows.
    if (pl.count() > 1) {
        // From below: the folder row ends up near the top of the playlist.
        pl.view().selectAndScroll(pl.count() - 1, true);
        pl.view().selectAndScroll(d.entries.nodeRow(entry), false);
    }
    // Not forced, and the list's selection is kept: the caption changes only if the caret left the
    // current entry's rows.
    FollowCaretFolder(app, false, true);
}

void GoToDirectoryList(Application& app) {
    DirectoryListState& d = app.directoryList;
    if (d.screen == nullptr)
        return;
    // For the drop-down the command toggles, and closing it does not take the focus; the docked
    // positions only take the focus.
    if (d.position == 0) {
        if (d.screen->dropDownOpen()) {
            d.screen->setDropDownOpen(false);
            return;
        }
        d.screen->setDropDownOpen(true);
    }
    d.screen->focusList();
}

} // namespace tarnel
