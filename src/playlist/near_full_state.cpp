/*
 * Greys the three add commands while the row count is above the near-full threshold and enables
 * them again below it. pl.nearFull remembers the last state, so commands change only on a
 * crossing.
 */
#include "playlist/near_full_state.h"

#include "app/application.h"

namespace tarnel {

namespace {

constexpr int kAddCommands[] = {10, 11, 12}; // Add file(s), Add directory, Add playlist

void EnableAddCommands(Application& app, bool on) {
    for (int code : kAddCommands)
        app.commands.enable(code, on);
}

} // namespace

void UpdateNearFullState(Application& app) {
    Playlist& pl = app.playlist;
    const bool nearFull = pl.count() > pl.nearFullThreshold();
    if (nearFull == pl.nearFull)
        return;
    pl.nearFull = nearFull;
    EnableAddCommands(app, !nearFull);
}

void ResetNearFullState(Application& app) {
    Playlist& pl = app.playlist;
    pl.nearFull = false;
    if (pl.count() <= pl.nearFullThreshold())
        EnableAddCommands(app, true);
}

} // namespace tarnel
