/*
 * Times reading a 100000-line playlist-like text file written once in UTF-8 and once in UTF-16 LE.
 * Each benchmark writes its file into a temporary folder before the timed loop, so only
 * ReadTextFile is measured, and each reading is checked to yield exactly kLines lines.
 */
#include "base/text_file.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace tarnel {
namespace {

constexpr int kLines = 100000;

// A playlist-like file: folder rows and song paths with some non-ASCII names.
QString WritePlaylist(const QTemporaryDir& dir, TextEncoding encoding) {
    const QString path = dir.filePath(encoding == TextEncoding::Utf16Le ? "list16.m3u8" : "list8.m3u8");
    TextFileWriter writer(path, encoding, true);
    // The header plus kLines - 1 body lines give exactly kLines lines; every twelfth body line (i
    // = 0, 12, 24…) is a folder row.
    writer.writeLine(u"#Tarnel100m3u");
    for (int i = 0; i < kLines - 1; ++i) {
        if (i % 12 == 0)
            writer.writeLine(QStringLiteral("#Dir=1,/home/user/Music/K\u00fcnstler %1/Album").arg(i / 12));
        else
            writer.writeLine(
                QStringLiteral("/home/user/Music/K\u00fcnstler %1/Album/%2 - Song Title \u2013 Live.flac")
                    .arg(i / 12)
                    .arg(i % 12, 2, 10, QChar(u'0')));
    }
    writer.commit();
    return path;
}

void ReadPlaylist(benchmark::State& state, TextEncoding encoding) {
    QTemporaryDir dir;
    const QString path = WritePlaylist(dir, encoding);
    for (auto _ : state) {
        TextFileContent content = ReadTextFile(path);
        if (content.lines.size() != size_t(kLines))
            state.SkipWithError("wrong line count");
        benchmark::DoNotOptimize(content);
    }
    // Items are lines, so the rate reports lines read per second.
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ReadUtf8Playlist(benchmark::State& state) {
    ReadPlaylist(state, TextEncoding::Utf8);
}
void BM_ReadUtf16LePlaylist(benchmark::State& state) {
    ReadPlaylist(state, TextEncoding::Utf16Le);
}

BENCHMARK(BM_ReadUtf8Playlist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUtf16LePlaylist)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel
