#include "refresh/directory_list.h"
#include "refresh/directory_list_operations.h"
#include "support/playlist_fakes.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlaylistRig;

class RecordingDirectoryList final : public DirectoryListPort {
public:
    void entriesRebuilt(int n, bool on) override {
        count = n;
        enabled = on;
        selected = -1;
        ++rebuilds;
    }
    void selectEntry(int entry) override { selected = entry; }
    int selectedEntry() const override { return selected; }
    void captionChanged(const QString& c) override { caption = c; }
    void applyPosition(int position, bool) override { positions.push_back(position); }
    void sizeChanged() override { ++resized; }
    bool dropDownOpen() const override { return open; }
    void setDropDownOpen(bool o) override { open = o; }
    void focusList() override { ++focused; }
    bool leaveWelcomeView() override { return false; }

    int count = 0;
    bool enabled = false;
    int selected = -1;
    QString caption;
    std::vector<int> positions;
    int rebuilds = 0;
    int resized = 0;
    bool open = false;
    int focused = 0;
};

struct DirectoryRig {
    PlaylistRig rig;
    RecordingDirectoryList screen;
    Application& app = rig.app;
    DirectoryRig() { app.directoryList.screen = &screen; }
    int logged(const char* text) const {
        const QStringList& lines = rig.shell.debugLines;
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [text](const QString& l) { return l.endsWith(text); }));
    }
};

// Two folders with songs, a folder holding only a subfolder, and its subfolder with songs.
void FillMusic(PlaylistRig& rig) {
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "D0 /n", "D1 /n/deep", "2 /n/deep/c.mp3", "D0 /o",
              "1 /o/d.mp3"});
}

TEST(DirectoryList, EntriesAreTheFolderRowsAndOnlyFoldersWithSongsCount) {
    DirectoryRig d;
    FillMusic(d.rig);
    BuildDirectoryList(d.app);
    const DirectoryEntries& e = d.app.directoryList.entries;
    ASSERT_EQ(e.count(), 4);
    EXPECT_EQ((std::vector<int>{e.nodeRow(0), e.nodeRow(1), e.nodeRow(2), e.nodeRow(3)}),
              (std::vector<int>{0, 3, 4, 6}));
    EXPECT_EQ(e.songFolderCount(), 3) << "/n holds only a subfolder";
    EXPECT_EQ(d.screen.count, 4);
    EXPECT_TRUE(d.screen.enabled);
    EXPECT_TRUE(d.app.commands.isEnabled(420));

    // One folder: the list and Go to directory list are off, the header still names it.
    DirectoryRig one;
    one.rig.rows({"D0 /m", "1 /m/a.mp3"});
    BuildDirectoryList(one.app);
    EXPECT_FALSE(one.screen.enabled);
    EXPECT_FALSE(one.app.commands.isEnabled(420));
    EXPECT_EQ(one.screen.caption, "/m");

    // Songs without any folder row (a plain list of files): no entries, nothing to follow.
    DirectoryRig flat;
    flat.rig.rows({"0 /x.mp3", "0 /y.mp3"});
    BuildDirectoryList(flat.app);
    flat.rig.view.caret = 1;
    FollowCaretFolder(flat.app, true, false);
    EXPECT_EQ(flat.screen.count, 0);
    EXPECT_EQ(flat.screen.caption, "");
}

TEST(DirectoryList, TheCaptionFollowsTheCaretAndStaysPutWithinAFolder) {
    DirectoryRig d;
    FillMusic(d.rig);
    BuildDirectoryList(d.app);
    struct Case {
        int caret;
        int entry;
        const char* caption;
    };
    const Case cases[] = {{2, 0, "/m"}, {5, 2, "/n/deep"}, {4, 2, "/n/deep"}, {3, 1, "/n"}, {7, 3, "/o"}};
    for (const Case& c : cases) {
        d.rig.view.caret = c.caret;
        FollowCaretFolder(d.app, false, false);
        EXPECT_EQ(d.screen.selected, c.entry) << c.caret;
        EXPECT_EQ(d.screen.caption, c.caption) << c.caret;
    }
    // Within the same folder only "LeaveDirCap" is logged.
    const int set = d.logged("SetDirCap");
    d.rig.view.caret = 6;
    FollowCaretFolder(d.app, false, false);
    EXPECT_EQ(d.logged("SetDirCap"), set);
    EXPECT_GE(d.logged("LeaveDirCap"), 1);

    // A reading keeps everything as it is; its end puts the list back on the caret's folder.
    d.app.setAutoDoing(true);
    EXPECT_EQ(d.screen.caption, "");
    EXPECT_FALSE(d.screen.enabled);
    d.rig.view.caret = 1;
    FollowCaretFolder(d.app, true, false);
    EXPECT_EQ(d.screen.caption, "");
    d.app.setAutoDoing(false);
    EXPECT_EQ(d.screen.caption, "/m");
    EXPECT_TRUE(d.screen.enabled);

    // No caret counts as row 0.
    d.rig.view.caret = -1;
    FollowCaretFolder(d.app, true, false);
    EXPECT_EQ(d.screen.selected, 0);
}

TEST(DirectoryList, AutomaticModeDropsDownBelowFiveSongFoldersAndDocksLeftFromFive) {
    DirectoryRig d;
    d.app.settings.DirectoryListAlignment = 3;
    d.rig.rows({"D0 /1", "1 /1/a.mp3", "D0 /2", "1 /2/a.mp3", "D0 /3", "1 /3/a.mp3", "D0 /4", "1 /4/a.mp3",
                "D0 /only", "D1 /only/sub"});
    BuildDirectoryList(d.app);
    EXPECT_EQ(d.app.directoryList.position, 0);
    d.rig.rows({"2 /only/sub/a.mp3"});
    BuildDirectoryList(d.app);
    EXPECT_EQ(d.app.directoryList.position, 2);
    EXPECT_EQ(d.screen.positions, std::vector<int>{2});

    d.rig.pl.rows.clear();
    d.rig.view.cleared();
    BuildDirectoryList(d.app);
    EXPECT_EQ(d.app.directoryList.position, 0);
    EXPECT_EQ(d.screen.caption, "");
    EXPECT_EQ(d.logged("ClearDirCap due xBuildDirs"), 1);
}

TEST(DirectoryList, ToggleCyclesThroughTheConcretePositionsAndSizesStopAtTheirLimits) {
    DirectoryRig d;
    d.app.settings.DirectoryListAlignment = 3;
    const int expected[] = {2, 1, 0};
    for (int position : expected) {
        ToggleDirectoryList(d.app);
        EXPECT_EQ(d.app.directoryList.position, position);
        EXPECT_EQ(d.app.settings.DirectoryListAlignment, position) << "the toggle leaves the automatic mode";
        EXPECT_TRUE(d.app.commands.isChecked(424 + position));
        EXPECT_FALSE(d.app.commands.isChecked(427));
    }

    struct Case {
        int position;
        int start;
        bool enlarge;
        int after;
        bool enlargeOn;
        bool shrinkOn;
    };
    const Case cases[] = {
        {1, 8, true, 8, false, true},   {1, 2, false, 1, true, false},   {1, 4, true, 5, true, true},
        {2, 80, true, 80, false, true}, {2, 21, false, 20, true, false}, {0, 4, true, 4, false, false},
    };
    for (const Case& c : cases) {
        SetDirectoryListAlignment(d.app, c.position);
        int& size =
            c.position == 2 ? d.app.settings.DirectoryListLeftWidth : d.app.settings.DirectoryListTopHeight;
        size = c.start;
        ResizeDirectoryList(d.app, c.enlarge);
        EXPECT_EQ(size, c.after) << c.position << " " << c.start;
        EXPECT_EQ(d.app.commands.isEnabled(429), c.enlargeOn) << c.position << " " << c.start;
        EXPECT_EQ(d.app.commands.isEnabled(428), c.shrinkOn) << c.position << " " << c.start;
    }
}

TEST(DirectoryList, SplitterDragsDockUndockAndStayInRange) {
    // header bottom 20, 400 pixels available
    struct Top {
        int y;
        int value;
    };
    for (const Top& c :
         {Top{20, -1}, Top{10, -1}, Top{30, -1}, Top{40, 1}, Top{239, 5}, Top{400, 8}, Top{999, 8}})
        EXPECT_EQ(TopHeightForDrag(c.y, 20, 400), c.value) << c.y;
    for (int x : {-50, 0, 100, 304, 999, 5000}) {
        const int v = LeftWidthForDrag(x, 504, 4);
        EXPECT_GE(v, 20);
        EXPECT_LE(v, 80);
    }
    EXPECT_EQ(LeftWidthForDrag(250, 504, 4), 50);

    DirectoryRig d;
    d.app.settings.DirectoryListAlignment = 0;
    EndTopSplitterDrag(d.app, 6);
    EXPECT_EQ(d.app.directoryList.position, 1);
    EXPECT_EQ(d.app.settings.DirectoryListAlignment, 1);
    EXPECT_EQ(d.app.settings.DirectoryListTopHeight, 6);
    EXPECT_TRUE(d.app.commands.isChecked(425));
    EndTopSplitterDrag(d.app, -1);
    EXPECT_EQ(d.app.directoryList.position, 0);
    EXPECT_EQ(d.app.settings.DirectoryListAlignment, 0);
    EXPECT_EQ(d.screen.positions, (std::vector<int>{1, 0}));
}

TEST(DirectoryList, JumpMovesThePlaylistCaretToTheChosenFolder) {
    DirectoryRig d;
    FillMusic(d.rig);
    BuildDirectoryList(d.app);
    d.screen.selected = 2;
    JumpToDirectory(d.app);
    EXPECT_EQ(d.rig.view.caret, 4);
    EXPECT_EQ(d.rig.view.selections, (std::vector<int>{7, 4})) << "scrolled in from below";
    EXPECT_EQ(d.rig.view.selectedRows(), std::vector<int>{4});
    FollowCaretFolder(d.app, false, false);
    EXPECT_EQ(d.screen.caption, "/n/deep");
}

} // namespace
} // namespace tarnel
