// Loading and saving playlists in the program's own format: 10^4 to 10^6 rows, 1000 songs per folder,
// 60-character paths; loading also with every song checked on disk (files that exist).
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "support/headless_application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace tarnel {
namespace {

struct Rig : test::HeadlessApplication {
    Rig() : HeadlessApplication(2000000) {}
};

constexpr int kSongsPerFolder = 1000;

// A saved playlist of `rows` rows under `root`; with `createFiles` the songs exist on disk.
struct Fixture {
    QTemporaryDir dir;
    QString file;

    Fixture(int rows, bool createFiles) {
        Rig rig;
        const QString root = dir.path() + "/m";
        int folder = 0;
        QString folderPath;
        for (int i = 0; i < rows; ++i) {
            if (i % (kSongsPerFolder + 1) == 0) {
                folderPath = root + QString("/f%1").arg(folder++, 4, 10, QLatin1Char('0'));
                rig.app.playlist.rows.append(QStringView(folderPath), kDirectoryNode);
                if (createFiles)
                    QDir().mkpath(folderPath);
                continue;
            }
            QString song = folderPath + QString("/track %1 - ").arg(i, 7, 10, QLatin1Char('0'));
            song += QString(60 - 4 - song.size(), QLatin1Char('x')) + ".mp3"; // 60 characters
            rig.app.playlist.rows.append(QStringView(song), 1);
            if (createFiles)
                QFile(song).open(QIODevice::WriteOnly);
        }
        file = dir.path() + "/list.m3u8";
        SaveOwnPlaylist(rig.app, file, false);
    }
};

// Fixtures are built once per size: making 10^5 files takes longer than reading them.
Fixture& FixtureFor(int rows, bool createFiles) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Fixture>> made;
    auto& f = made[{rows, createFiles}];
    if (!f)
        f = std::make_unique<Fixture>(rows, createFiles);
    return *f;
}

void BM_Load(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const bool check = state.range(1) != 0;
    Fixture& fixture = FixtureFor(rows, check);
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        rig->app.settings.CheckSongsOnPlaylistLoad = check;
        state.ResumeTiming();
        LoadPlaylistFile(rig->app, fixture.file, false, false);
        if (rig->app.playlist.count() != rows)
            state.SkipWithError("rows lost");
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Save(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Fixture& fixture = FixtureFor(rows, false);
    Rig rig;
    LoadPlaylistFile(rig.app, fixture.file, false, false);
    const QString out = fixture.dir.path() + "/out.m3u8";
    for (auto _ : state) {
        if (!SaveOwnPlaylist(rig.app, out, false))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_Load)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel
