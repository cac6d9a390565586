/*
 * Chooses a random song row using the playlist's shuffle state, whose generator and per-block
 * cursors carry over between calls.
 */
#include "playlist/random_pick.h"

#include "app/application.h"

#include <random>

namespace tarnel {

int RandomPick(Application& app) {
    Playlist& pl = app.playlist;
    const int count = pl.count();
    // Without a song row no pick can ever succeed.
    if (count == 0 || pl.rows.songCount() == 0)
        return 0;
    std::mt19937& random = pl.shuffle.random;

    if (app.settings.RemovePlayedSongs && app.settings.RemoveSkippedSongs) {
        std::uniform_int_distribution<int> any(0, count - 1);
        for (;;) {
            const QTime now = app.clock.localNow().time();
            // Minutes of the day times 100 plus hundredths of a second: 10:05:00.370 gives 605 *
            // 100 + 37 = 60537.
            const std::int64_t t = (now.hour() * 60 + now.minute()) * 100 + now.msec() / 10;
            const int index = static_cast<int>((t + any(random)) % count);
            if (pl.rows.isSong(index))
                return index;
        }
    }

    // Blocks run from 0 to count / 16 inclusive, so the last block may be partial or lie wholly
    // past the end; an index at or past count is drawn again.
    const int blocks = count / 16;
    std::uniform_int_distribution<int> block(0, blocks);
    for (;;) {
        const int b = block(random);
        std::uint8_t& cursor = pl.shuffle.cursor[static_cast<std::size_t>(b)];
        // Each visit advances that block's own cursor, wrapping after 16.
        cursor = static_cast<std::uint8_t>((cursor + 1) % 16);
        const int index = b * 16 + ShuffleState::kPermutation[cursor];
        if (index < count && pl.rows.isSong(index))
            return index;
    }
}

} // namespace tarnel
