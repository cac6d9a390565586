/*
 * Tests RandomPick's block shuffle. Each 16-row block keeps a cursor into the fixed 16-entry
 * ShuffleState::kPermutation, and a pick walks that block's order. Entries naming rows past the
 * end, or folder rows, are passed over, and an empty or folder-only playlist yields 0.
 */
#include "playlist/random_pick.h"
#include "support/playlist_fakes.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace tarnel {
namespace {

using test::PlaylistRig;

void AddSongs(PlaylistRig& rig, int n) {
    for (int i = 0; i < n; ++i)
        rig.pl.rows.append(QStringLiteral("/m/%1.mp3").arg(i), 1);
}

TEST(RandomPick, BlockShuffleOnFortySongs) {
    PlaylistRig rig(100000, 12345);
    AddSongs(rig, 40);
    // The first three block cursors are copied before any pick, since picks advance them.
    const std::vector<std::uint8_t> startCursor(rig.pl.shuffle.cursor.begin(),
                                                rig.pl.shuffle.cursor.begin() + 3);

    std::map<int, std::vector<int>> perBlock;
    for (int i = 0; i < 400; ++i) {
        const int row = RandomPick(rig.app);
        ASSERT_GE(row, 0);
        ASSERT_LT(row, 40) << "rows 40..47 of the last block are drawn but rejected";
        // 40 songs fill blocks 0 and 1 and half of block 2, rows 32 to 39.
        perBlock[row / 16].push_back(row % 16);
    }
    ASSERT_EQ(perBlock.size(), 3u) << "blocks 0, 1 and 2 are drawn";

    // Blocks 0 and 1 are full: each walks the fixed order from the position after its random start.
    for (int b = 0; b < 2; ++b) {
        const std::vector<int>& got = perBlock[b];
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_EQ(got[k],
                      ShuffleState::kPermutation[(startCursor[static_cast<std::size_t>(b)] + 1 + k) % 16])
                << "block " << b << " pick " << k;
        std::set<int> firstRound(got.begin(), got.begin() + 16);
        EXPECT_EQ(firstRound.size(), 16u) << "every row of a block plays once before any repeats";
    }
    // Block 2 holds rows 32..39; its cursor advances past rejected entries, so its picks keep the order with
    // the entries 8..15 left out.
    std::vector<int> expected;
    // This walks block 2's order from the step after its start, keeping only entries 0 to 7, the
    // rows that exist.
    for (int k = 1; expected.size() < perBlock[2].size(); ++k) {
        const int entry = ShuffleState::kPermutation[(startCursor[2] + k) % 16];
        if (entry < 8)
            expected.push_back(entry);
    }
    EXPECT_EQ(perBlock[2], expected);
}

TEST(RandomPick, NeverPicksAFolderRow) {
    PlaylistRig rig(100000, 99);
    rig.rows({"D0 /a", "1 /a/1.mp3", "1 /a/2.mp3", "D0 /b", "1 /b/3.mp3"});
    for (bool removeBoth : {false, true}) {
        // Folder rows 0 and 3 are never returned, whether or not played and skipped songs are
        // removed.
        rig.app.settings.RemovePlayedSongs = rig.app.settings.RemoveSkippedSongs = removeBoth;
        std::set<int> seen;
        for (int i = 0; i < 200; ++i)
            seen.insert(RandomPick(rig.app));
        EXPECT_EQ(seen, (std::set<int>{1, 2, 4})) << "remove played and skipped: " << removeBoth;
    }
}

TEST(RandomPick, NothingToPick) {
    PlaylistRig rig;
    EXPECT_EQ(RandomPick(rig.app), 0);
    rig.rows({"D0 /a", "D1 /a/b"});
    EXPECT_EQ(RandomPick(rig.app), 0) << "folder rows only: no endless search";
}

} // namespace
} // namespace tarnel
