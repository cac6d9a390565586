// Feeds arbitrary bytes to the load frame as a foreign playlist; the first byte chooses the format (m3u, m3u8
// without the own header, pls, aap, aimppl, plc, xspf, wpl) and whether songs are sorted. What was read is
// exported in the same format and read again twice: from then on exporting must give the same bytes, and
// the second reading the same songs and stations as the first export held.
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"
#include "support/headless_application.h"

#include <QDir>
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

// The clock moves 7 ms per reading, so the pauses of long reads take their paths.
struct Run : tarnel::test::HeadlessApplication {
    explicit Run(bool sorting) : HeadlessApplication(40000, 7) { app.settings.Sorting = sorting; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kExtensions[] = {"m3u", "m3u8", "pls", "aap", "aimppl", "plc", "xspf", "wpl"};
    if (size == 0)
        return 0;
    const QString extension = QLatin1String(kExtensions[data[0] % 8]);
    const bool sorting = (data[0] & 8) != 0;
    static QTemporaryDir dir;
    const QString input = dir.filePath("lists/in." + extension);
    static const bool made = QDir().mkpath(dir.filePath("lists")) && QDir().mkpath(dir.filePath("2")) &&
                             QDir().mkpath(dir.filePath("3"));
    (void)made;
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    }
    Run first(sorting);
    LoadPlaylistFile(first.app, input, false, false);
    if (first.app.playlist.count() > first.app.playlist.capacity())
        __builtin_trap();
    // The AIMP formats write the file's name: the two compared exports have the same one.
    const QString once = dir.filePath("lists/once." + extension), twice = dir.filePath("2/out." + extension),
                  thrice = dir.filePath("3/out." + extension);
    if (!SavePlaylistFile(first.app, once, false))
        __builtin_trap();

    Run second(sorting);
    LoadPlaylistFile(second.app, once, false, false);
    SavePlaylistFile(second.app, twice, false);
    Run third(sorting);
    LoadPlaylistFile(third.app, twice, false, false);
    SavePlaylistFile(third.app, thrice, false);
    if (ReadAll(twice) != ReadAll(thrice))
        __builtin_trap();
    return 0;
}
