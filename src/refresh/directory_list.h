#pragma once

#include <QString>
#include <vector>

namespace tarnel {

class PlaylistRows;

// The folder rows of the playlist, one entry each in row order, and the entry the playlist caret is in.
class DirectoryEntries {
public:
    // One pass over the rows.
    void build(const PlaylistRows& rows);
    void clear();

    int count() const { return static_cast<int>(m_nodes.size()) - (m_nodes.empty() ? 0 : 1); }
    // The playlist row of entry k's folder row.
    int nodeRow(int entry) const { return m_nodes[static_cast<std::size_t>(entry)]; }
    // Folders that directly hold songs (a run of folder rows before a song counts once).
    int songFolderCount() const { return m_songFolders; }

    // The entry whose rows hold `caret`: the last one whose folder row is at or before it, the first one for
    // a caret above every folder row. O(log n).
    int entryOf(int caret) const;
    // Whether `caret` still lies in the rows of the current entry.
    bool inCurrentRange(int caret) const { return caret >= m_rangeStart && caret <= m_rangeEnd; }
    // Makes `entry` the current one.
    void setCurrent(int entry);
    int current() const { return m_current; }
    int rangeStart() const { return m_rangeStart; }
    int rangeEnd() const { return m_rangeEnd; }

private:
    std::vector<int> m_nodes; // folder rows, then the playlist's row count
    int m_songFolders = 0;
    int m_current = -1;
    int m_rangeStart = 0;
    int m_rangeEnd = -1;
};

// Where the list is: 0 drops down from the header, 1 docked on top, 2 docked on the left.
// The alignment setting adds 3, automatic: a drop-down while fewer than five folders hold songs.
int DirectoryListPositionFor(int alignment, int songFolderCount);
// Full paths are shown only when the list drops down or is docked on top, and the setting asks for them.
inline bool FullPathsShown(bool showFullPath, int position) {
    return showFullPath && position < 2;
}

// The sizes a docked list may have: tenths of the height on top, percent of the width on the left.
inline constexpr int kTopHeightMin = 1;
inline constexpr int kTopHeightMax = 8;
inline constexpr int kLeftWidthMin = 20;
inline constexpr int kLeftWidthMax = 80;

// The height chosen by dragging the splitter to `y` (client coordinates): -1 at or above the header's bottom
// edge (the list folds back into the header), else tenths of the available height, 1..8.
int TopHeightForDrag(int y, int headerBottom, int available);
// The width chosen by dragging the splitter to `x`, in percent of the client width without the splitter.
int LeftWidthForDrag(int x, int clientWidth, int splitterWidth);

// The widgets of the directory list, as the core drives them.
class DirectoryListPort {
public:
    virtual ~DirectoryListPort() = default;
    // The entries were built again: the list holds `count` rows (none selected) and is usable when `enabled`.
    virtual void entriesRebuilt(int count, bool enabled) = 0;
    virtual void selectEntry(int entry) = 0;
    virtual int selectedEntry() const = 0;
    virtual void captionChanged(const QString& caption) = 0;
    // The list goes to `position` (the window is laid out again with `relayout`); rows may look different.
    virtual void applyPosition(int position, bool relayout) = 0;
    // The docked list's size changed: lay out again.
    virtual void sizeChanged() = 0;
    virtual bool dropDownOpen() const = 0;
    virtual void setDropDownOpen(bool open) = 0;
    // The keyboard focus goes into the list.
    virtual void focusList() = 0;
    // The welcome panel gives way to the playlist; true when it was shown.
    virtual bool leaveWelcomeView() = 0;
};

// What the directory list keeps between playlist changes.
struct DirectoryListState {
    DirectoryEntries entries;
    int position = 0; // 0 drop-down, 1 on top, 2 on the left
    QString caption;  // the folder the caret is in
    bool enabled = false;
    DirectoryListPort* screen = nullptr;
};

} // namespace tarnel
