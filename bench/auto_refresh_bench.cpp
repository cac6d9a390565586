#include "playlist/playlist_view_sync.h"
#include "playlist_bench_rig.h"
#include "refresh/auto_refresh.h"
#include "refresh/directory_list.h"
#include "shell/tree_change_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace tarnel {
namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 20;

// 20 000 files in 1 000 folders (50 artists of 20 albums).
const QTemporaryDir& Tree() {
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        for (int f = 0; f < kFolders; ++f) {
            const QString folder = d.path() + QStringLiteral("/Artist %1/Album %2").arg(f / 20).arg(f % 20);
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const QByteArray path = QFile::encodeName(
                    folder + QStringLiteral("/%1 Title.mp3").arg(i, 2, 10, QLatin1Char('0')));
                ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
            }
        }
        return d;
    }();
    return dir;
}

// Appends `songs` songs of the user's own in folders of `perFolder`.
void FillOwnRows(Playlist& pl, int songs, int perFolder) {
    for (int i = 0; i < songs; ++i) {
        if (i % perFolder == 0)
            pl.rows.append(
                QStringLiteral("/home/listener/Music/Artist %1").arg(i / perFolder, 5, 10, QLatin1Char('0')),
                kDirectoryNode);
        pl.rows.append(bench::SongPath(i, songs / perFolder, songs), 1);
    }
}

// The refresh of the tree inside a playlist of 100 000 rows: the tree's songs go and are read again.
void AutoRefreshInLargePlaylist(benchmark::State& state) {
    bench::Rig rig(1'000'000);
    AutoRefreshConnection connection(rig.app);
    rig.app.playlist.connect(&connection);
    rig.app.settings.UsedFileTypes = QStringLiteral("mp3");
    FillOwnRows(rig.app.playlist, 100'000 - 21'051, 20);
    rig.app.autoRefresh.addDirectory(Tree().path());
    PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    for (auto _ : state)
        PerformAutoRefresh(rig.app, AutoRefreshCause::Command);
    state.counters["rows"] = rig.app.playlist.count();
}
BENCHMARK(AutoRefreshInLargePlaylist)->Unit(benchmark::kMillisecond)->UseRealTime();

// Setting up the change monitors: one watch per folder of the tree (1 051 folders), afresh and as the
// renewal after a refresh (the old watches are dropped first).
void MonitorSetUp(benchmark::State& state) {
    const QString root = Tree().path();
    TreeChangeWatch watch;
    for (auto _ : state) {
        state.PauseTiming();
        watch.clear();
        state.ResumeTiming();
        watch.add(root);
    }
    state.counters["watches"] = watch.monitor(0).watches;
}
BENCHMARK(MonitorSetUp)->Unit(benchmark::kMillisecond)->UseRealTime();

void MonitorRenewal(benchmark::State& state) {
    const QString root = Tree().path();
    TreeChangeWatch watch;
    for (auto _ : state) {
        watch.clear();
        watch.add(root);
    }
    state.counters["watches"] = watch.monitor(0).watches;
}
BENCHMARK(MonitorRenewal)->Unit(benchmark::kMillisecond)->UseRealTime();

// The directory list's entries from 10^6 rows in 10^4 folders, and following the caret through them.
void DirectoryListRebuild(benchmark::State& state) {
    bench::Rig rig(2'000'000);
    FillOwnRows(rig.app.playlist, 1'000'000 - 10'000, 99);
    DirectoryEntries entries;
    for (auto _ : state)
        entries.build(rig.app.playlist.rows);
    state.counters["entries"] = entries.count();
}
BENCHMARK(DirectoryListRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void DirectoryListFollowCaret(benchmark::State& state) {
    bench::Rig rig(2'000'000);
    FillOwnRows(rig.app.playlist, 1'000'000 - 10'000, 99);
    DirectoryEntries entries;
    entries.build(rig.app.playlist.rows);
    int caret = 0;
    for (auto _ : state) {
        caret = (caret + 7919) % rig.app.playlist.count();
        benchmark::DoNotOptimize(entries.entryOf(caret));
    }
}
BENCHMARK(DirectoryListFollowCaret);

} // namespace
} // namespace tarnel
