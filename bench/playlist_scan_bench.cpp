/*
 * Times how long ScanDirectory takes to turn a tree of 20 000 empty mp3 files into playlist rows,
 * beside `find | sort` over the same tree as a floor. The tree is built on first use and shared by
 * both benchmarks.
 */
#include "playlist/music_file_types.h"
#include "playlist/scan_directory.h"
#include "playlist_bench_rig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tarnel {
namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 20;

// 20 000 files in 1 000 folders (50 artists of 20 albums), with a few files of other types beside them.
const QTemporaryDir& Tree() {
    // Built once, on the first call, and kept for the whole run.
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        for (int f = 0; f < kFolders; ++f) {
            // Folder f goes under artist f / 20 and album f % 20; f = 45 gives "Artist 2/Album 5",
            // so 1 000 folders make 50 artists.
            const QString folder = d.path() + QStringLiteral("/Artist %1/Album %2").arg(f / 20).arg(f % 20);
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const QByteArray path = QFile::encodeName(
                    folder + QStringLiteral("/%1 Title.mp3").arg(i, 2, 10, QLatin1Char('0')));
                ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
            }
            // jpg is not among the scanned types, so these files must add no rows.
            const QByteArray cover = QFile::encodeName(folder + QStringLiteral("/cover.jpg"));
            ::close(::open(cover.constData(), O_CREAT | O_WRONLY, 0644));
        }
        return d;
    }();
    return dir;
}

void ScanDirectoryTree(benchmark::State& state) {
    const QString root = Tree().path();
    const MusicFileTypes types({QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("flac")});
    bench::Rig rig(8'000'000);
    for (auto _ : state) {
        // Each scan starts from an empty playlist, so the count check below sees one scan's rows.
        rig.app.playlist.rows.clear();
        ScanDirectory(rig.app, root, 0, true, 0, 0, kProgressRange, types);
    }
    // One root row, 50 artist rows, 1 000 album rows and 20 000 songs: 21 051.
    if (rig.app.playlist.count() != 1 + 50 + kFolders + kFolders * kFilesPerFolder)
        state.SkipWithError("unexpected row count");
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(ScanDirectoryTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: `find DIR -type f | sort` on the same tree.
void FindAndSortFloor(benchmark::State& state) {
    const QByteArray command = "find '" + QFile::encodeName(Tree().path()) + "' -type f | sort >/dev/null";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("find | sort failed");
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(FindAndSortFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tarnel
