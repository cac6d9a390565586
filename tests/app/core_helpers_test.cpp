/*
 * These tests cover three small helpers. Tick stamps are masked to 30 bits and never zero, and
 * elapsed time is measured across the wrap. The playlist capacity comes from physical memory,
 * clamped to fixed bounds. CommandState reports each real change of a code to its listener once
 * and ignores codes outside its range.
 */
#include "base/clock.h"
#include "playlist/playlist_capacity.h"
#include "support/fakes.h"
#include "ui_model/command_state.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Worked example: from 0x3FFFFF00 up to the wrap at 0x40000000 is 0x100 ticks, and 0x100 more
// after it gives 0x200.
TEST(TickStamp, MasksTo30BitsAndNeverReturnsZero) {
    EXPECT_EQ(TickStampFromMs(5), 5u);
    EXPECT_EQ(TickStampFromMs(0x40000000), kTickMask); // would be 0
    EXPECT_EQ(TickStampFromMs(0x40000001), 1u);
    EXPECT_EQ(TickElapsed(0x3FFFFF00, 0x100), 0x200u); // across the wrap
    EXPECT_EQ(TickElapsed(100, 350), 250u);
}

// Worked example: 1 GiB divided by 256 and then by 14 gives 299593. 100 MiB falls below the
// minimum and is raised to kMinPlaylistCapacity.
TEST(PlaylistCapacity, FromPhysicalMemory) {
    EXPECT_EQ(ComputePlaylistCapacity(1ull << 30), (1ll << 30) / 256 / 14);
    EXPECT_EQ(ComputePlaylistCapacity(100ull << 20), kMinPlaylistCapacity);
    EXPECT_EQ(ComputePlaylistCapacity(~0ull), kMaxPlaylistCapacity);
}

// Repeating enable or radioCheck adds no second notification. A radio check reports every code of
// its group, 110 to 112.
TEST(CommandState, ChangesReachTheListenerOnce) {
    CommandState state;
    test::RecordingCommandListener listener;
    state.setListener(&listener);
    state.enable(10, false);
    state.enable(10, false);
    state.check(301, true);
    state.radioCheck(110, 112, 111);
    state.radioCheck(110, 112, 111);
    state.setShortcutText(1, "Ctrl+O", "");
    state.enable(1000, false); // outside the code range: ignored
    state.setBusy(true);
    EXPECT_EQ(listener.changed, (std::vector<int>{10, 301, 110, 111, 112, 1}));
    EXPECT_EQ(listener.busyChanges, std::vector<bool>{true});
    EXPECT_FALSE(state.isEnabled(10));
    EXPECT_TRUE(state.entry(111).checked);
    EXPECT_TRUE(state.entry(110).radio);
    EXPECT_FALSE(state.entry(110).checked);
    EXPECT_EQ(state.entry(1).localKey, "Ctrl+O");
    EXPECT_EQ(CommandState::codeOfMenuItem(2301), 301);
}

} // namespace
} // namespace tarnel
