#include "refresh/delayed_auto_refresh.h"

#include "app/application.h"

namespace tarnel {

namespace {

constexpr std::int64_t kDelayedAutoRefreshMs = 60000;

} // namespace

void CheckDelayedAutoRefresh(Application& app) {
    AutoRefreshList& r = app.autoRefresh;
    if (r.delayedPending && r.delayedTransportStamp != app.player.transportStamp)
        r.delayedPending = false;
    if (!r.delayedPending || app.shell.busy || app.clock.steadyMs() - r.delayedSince < kDelayedAutoRefreshMs)
        return;
    r.delayedPending = false;
    app.playlist.autoRefresh().perform();
    app.playlist.view().directoryStructureChanged();
}

void CancelDelayedAutoRefresh(Application& app) {
    app.autoRefresh.delayedPending = false;
}

} // namespace tarnel
