// Feeds arbitrary bytes to the playlist load as an own-format file (and as a plain m3u when the header is
// missing): every tag rule, the station and auto-refresh lists, restoring the stored state. What was read is
// saved and read again twice: from then on saving must give the same bytes.
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "support/headless_application.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

using namespace tarnel;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The clock moves 7 ms per reading, so timed parts of the load (pumping, progress) take their paths.
struct Run : tarnel::test::HeadlessApplication {
    Run() : HeadlessApplication(40000, 7) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString input = dir.filePath(size % 2 ? "in.m3u8" : "in.m3u");
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Run first;
    first.app.settings.UsePlaylistSettings = size % 3 != 0;
    LoadPlaylistFile(first.app, input, false, size % 5 == 0);
    if (first.app.playlist.curItem < 0 ||
        first.app.playlist.curItem >= std::max(1, first.app.playlist.count()))
        __builtin_trap();
    const QString once = dir.filePath("once.m3u8"), twice = dir.filePath("twice.m3u8"),
                  thrice = dir.filePath("thrice.m3u8");
    if (!SaveOwnPlaylist(first.app, once, false))
        return 0;

    Run second;
    LoadPlaylistFile(second.app, once, false, true);
    SaveOwnPlaylist(second.app, twice, false);
    Run third;
    LoadPlaylistFile(third.app, twice, false, true);
    SaveOwnPlaylist(third.app, thrice, false);
    if (ReadAll(twice) != ReadAll(thrice))
        __builtin_trap();
    return 0;
}
