// Foreign playlists. Loading a 100 000-entry m3u8 (absolute paths, #EXTINF lines) as the
// command line does, from the start of the load to the rows built, songs not checked on disk; the same
// songs as pls and XSPF; writing each of the seven export formats at 10^5 rows. The load reports the bytes
// per row left in the heap beyond the paths (target: at most 150).
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"
#include "support/headless_application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>

namespace tarnel {
namespace {

struct Rig : test::HeadlessApplication {
    Rig() : HeadlessApplication(2000000) { app.settings.CheckSongsOnPlaylistLoad = false; }
};

constexpr int kRows = 100000;
constexpr int kSongsPerFolder = 1000;

// 60-character paths, 1000 songs per folder, as the own-format benchmark.
QString Song(int i) {
    QString song = QString("/home/u/Music/f%1/track %2 - ")
                       .arg(i / kSongsPerFolder, 4, 10, QLatin1Char('0'))
                       .arg(i, 7, 10, QLatin1Char('0'));
    return song + QString(60 - 4 - song.size(), QLatin1Char('x')) + ".mp3";
}

struct Files {
    QTemporaryDir dir;
    QString m3u8, pls, xspf;
    std::unique_ptr<Rig> loaded; // the playlist the writers save
    std::size_t pathBytes = 0;

    Files() {
        QByteArray m3u = "#EXTM3U\r\n";
        QByteArray p = "[playlist]\r\n";
        QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<playlist version=\"1\" "
                       "xmlns=\"http://xspf.org/ns/0/\">\r\n  <trackList>\r\n";
        for (int i = 0; i < kRows; ++i) {
            const QByteArray song = Song(i).toUtf8();
            pathBytes += static_cast<std::size_t>(song.size());
            m3u += "#EXTINF:215,Artist " + QByteArray::number(i) + " - Title\r\n" + song + "\r\n";
            p += "File" + QByteArray::number(i + 1) + "=" + song + "\r\nTitle" + QByteArray::number(i + 1) +
                 "=Title\r\n";
            QByteArray uri = song;
            uri.replace(" ", "%20");
            x += "    <track>\r\n      <location>file://" + uri + "</location>\r\n    </track>\r\n";
        }
        p += "NumberOfEntries=" + QByteArray::number(kRows) + "\r\nVersion=2\r\n";
        x += "  </trackList>\r\n</playlist>\r\n";
        m3u8 = write("list.m3u8", m3u);
        pls = write("list.pls", p);
        xspf = write("list.xspf", x);
        loaded = std::make_unique<Rig>();
        LoadPlaylistFile(loaded->app, m3u8, false, false);
    }
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

Files& Fixture() {
    static Files files;
    return files;
}

std::size_t HeapInUse() {
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap a load leaves behind, beyond the paths' bytes, per row: measured once, outside the timing, with
// the freed memory given back first.
double BytesPerRow(const QString& file, std::size_t pathBytes) {
    auto rig = std::make_unique<Rig>();
    const std::size_t before = HeapInUse();
    LoadPlaylistFile(rig->app, file, false, false);
    const std::size_t after = HeapInUse();
    return (static_cast<double>(after) - static_cast<double>(before) - static_cast<double>(pathBytes)) /
           kRows;
}

void Load(benchmark::State& state, QString Files::*file, bool sorting = true) {
    Files& files = Fixture();
    const double bytesPerRow = BytesPerRow(files.*file, files.pathBytes);
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        rig->app.settings.Sorting = sorting;
        state.ResumeTiming();
        LoadPlaylistFile(rig->app, files.*file, false, false);
        state.PauseTiming();
        if (rig->app.playlist.rows.songCount() != kRows)
            state.SkipWithError("songs lost");
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_row_beyond_path"] = bytesPerRow;
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LoadM3u8(benchmark::State& state) {
    Load(state, &Files::m3u8);
}
// Without sorting (the setting Sorting off): the songs keep the file's order under their folder rows.
void BM_LoadM3u8Unsorted(benchmark::State& state) {
    Load(state, &Files::m3u8, false);
}
void BM_LoadPls(benchmark::State& state) {
    Load(state, &Files::pls);
}
void BM_LoadXspf(benchmark::State& state) {
    Load(state, &Files::xspf);
}

void BM_Write(benchmark::State& state, const char* extension) {
    Files& files = Fixture();
    const QString out = files.dir.filePath(QStringLiteral("out.") + QLatin1String(extension));
    for (auto _ : state) {
        if (!SavePlaylistFile(files.loaded->app, out, false))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_LoadM3u8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadM3u8Unsorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXspf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, m3u, "m3u")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, pls, "pls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, aap, "aap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, xspf, "xspf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, wpl, "wpl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, aimppl, "aimppl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, plc, "plc")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel
