#include "playlist/batch_append.h"
#include "playlist/compact_empty_nodes.h"
#include "playlist/playlist_view_sync.h"
#include "playlist_bench_rig.h"

#include <benchmark/benchmark.h>

namespace tarnel {
namespace {

using bench::Rig;
using bench::SongPath;

// Resident memory (first, while the heap is fresh): a reserved capacity costs nothing before rows exist; then
// bytes per row beyond the path text at 10^6 rows of about 60 characters.
void ResidentBytesPerRow(benchmark::State& state) {
    for (auto _ : state) {
        const std::int64_t before = bench::ResidentBytes();
        Rig rig(7'000'000);
        const std::int64_t reserved = bench::ResidentBytes() - before;
        std::int64_t pathBytes = 0;
        const int n = 1'000'000;
        for (int i = 0; i < n; ++i) {
            const QString p = SongPath(i, 1000, n);
            pathBytes += p.size();
            rig.app.playlist.rows.append(p, 1);
        }
        const std::int64_t used = bench::ResidentBytes() - before - reserved;
        state.counters["reserved_resident_bytes"] = static_cast<double>(reserved);
        state.counters["path_bytes_per_row"] = static_cast<double>(pathBytes) / n;
        state.counters["resident_bytes_per_row"] = static_cast<double>(used) / n;
        state.counters["overhead_bytes_per_row"] = static_cast<double>(used - pathBytes) / n;
    }
}
BENCHMARK(ResidentBytesPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

// BatchAppend of n sorted paths in f folders, sorting on (the check that they are sorted is part of it).
void BatchAppendSorted(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int folders = static_cast<int>(state.range(1));
    std::vector<QString> paths;
    paths.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        paths.push_back(SongPath(i, folders, n));
    Rig rig(8'000'000);
    for (auto _ : state) {
        state.PauseTiming();
        rig.app.playlist.rows.clear();
        for (const QString& p : paths)
            rig.app.playlist.addBuffer.add(p);
        state.ResumeTiming();
        BatchAppend(rig.app, true, n, true);
    }
    if (rig.app.playlist.count() != n + 2 * folders + 1) // the shared folder, then artist and album rows
        state.SkipWithError("unexpected row count");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BatchAppendSorted)
    ->Args({100'000, 1'000})
    ->Args({100'000, 10'000})
    ->Args({1'000'000, 1'000})
    ->Args({1'000'000, 10'000})
    ->Unit(benchmark::kMillisecond);

// The same paths shuffled, so the sort does real work.
void BatchAppendShuffled(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<QString> paths;
    for (int i = 0; i < n; ++i)
        paths.push_back(SongPath(static_cast<int>((std::int64_t{i} * 7919) % n), 1000, n));
    Rig rig(8'000'000);
    for (auto _ : state) {
        state.PauseTiming();
        rig.app.playlist.rows.clear();
        for (const QString& p : paths)
            rig.app.playlist.addBuffer.add(p);
        state.ResumeTiming();
        BatchAppend(rig.app, true, n, true);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BatchAppendShuffled)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// 10^6 sorted paths in 1 000 folders, made once.
const std::vector<QString>& MillionPaths() {
    static const std::vector<QString> paths = [] {
        std::vector<QString> p;
        p.reserve(1'000'000);
        for (int i = 0; i < 1'000'000; ++i)
            p.push_back(SongPath(i, 1'000, 1'000'000));
        return p;
    }();
    return paths;
}

void Fill(Rig& rig) {
    for (const QString& p : MillionPaths())
        rig.app.playlist.addBuffer.add(p);
    BatchAppend(rig.app, false, rig.app.playlist.addBuffer.size(), true);
}

// Removing every second row of 10^6 in one pass.
void RemoveEverySecondRow(benchmark::State& state) {
    Rig rig(8'000'000);
    std::vector<int> rows;
    for (auto _ : state) {
        state.PauseTiming();
        rig.app.playlist.rows.clear();
        Fill(rig);
        rows.clear();
        for (int i = 1; i < rig.app.playlist.count(); i += 2)
            rows.push_back(i);
        state.ResumeTiming();
        RemoveRows(rig.app, rows);
    }
}
BENCHMARK(RemoveEverySecondRow)->Iterations(5)->Unit(benchmark::kMillisecond);

// CompactEmptyNodes over 10^6 rows, once with nothing to remove and once after every song of every second
// folder went.
void CompactEmptyNodesAtAMillion(benchmark::State& state) {
    const bool withEmptyFolders = state.range(0) != 0;
    Rig rig(8'000'000);
    for (auto _ : state) {
        state.PauseTiming();
        rig.app.playlist.rows.clear();
        Fill(rig);
        if (withEmptyFolders) {
            std::vector<int> rows;
            bool drop = false;
            for (int i = 1; i < rig.app.playlist.count(); ++i) {
                if (rig.app.playlist.rows.isNode(i))
                    drop = !drop;
                else if (drop)
                    rows.push_back(i);
            }
            rig.app.playlist.rows.removeRows(rows);
        }
        state.ResumeTiming();
        CompactEmptyNodes(rig.app, false);
    }
}
BENCHMARK(CompactEmptyNodesAtAMillion)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel
