#include "playlist/batch_append.h"
#include "playlist/song_lookup.h"
#include "playlist_bench_rig.h"

#include <benchmark/benchmark.h>

namespace tarnel {
namespace {

// FindSongByPath at its worst: every row has the length of the wanted path and none matches, or only the
// last one does.
void FindSongByPathWorstCase(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool lastMatches = state.range(1) != 0;
    bench::Rig rig(8'000'000);
    for (int i = 0; i < n; ++i)
        rig.app.playlist.addBuffer.add(bench::SongPath(i, 1000, n));
    BatchAppend(rig.app, false, n, true);
    const QString wanted =
        lastMatches ? rig.app.playlist.rows.path(rig.app.playlist.count() - 1)
                    : bench::SongPath(n - 1, 1000, n).replace(QLatin1String(".mp3"), QLatin1String(".ogg"));
    int found = -1;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = FindSongByPath(rig.app.playlist, wanted));
    if ((found != 0) != lastMatches)
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(FindSongByPathWorstCase)
    ->Args({10'000, 0})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel
