/*
 * Reads a plain m3u list into the playlist. Each entry containing "://" becomes a station; any
 * other entry becomes a path, resolved against the playlist's folder unless it starts with "/".
 * Paths are filtered by playable type and, when the setting is on, by existence. The kept paths
 * are collected in the playlist's add buffer and appended in one batch.
 */
#include "playlist/formats/playlist_loader_m3u.h"

#include "app/application.h"
#include "config/layer_settings.h"
#include "playlist/batch_append.h"
#include "playlist/music_file_types.h"

#include <QDir>
#include <QFileInfo>

namespace tarnel {

namespace {

constexpr int kLinesBetweenPumps = 64;

bool Accepted(const Application& app, const MusicFileTypes& playable, const QString& path) {
    if (!playable.matches(path))
        return false;
    if (!app.settings.CheckSongsOnPlaylistLoad)
        return true;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

void ReadPlainM3u(Application& app, std::span<const QString> lines, const QString& playlistPath) {
    app.log(QStringLiteral("  (m3u playlist)"));
    Playlist& pl = app.playlist;
    const MusicFileTypes playable(EngineFileTypes());
    const QDir folder = QFileInfo(playlistPath).dir();
    pl.addBuffer.clear();
    int read = 0;
    for (const QString& line : lines) {
        if (++read % kLinesBetweenPumps == 0) {
            app.pump.pumpMessages();
            if (pl.abortReading)
                break;
        }
        const QString entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')))
            continue;
        if (entry.contains(QLatin1String("://"))) {
            app.stations.add(entry, entry, QString());
            continue;
        }
        const QString path =
            entry.startsWith(QLatin1Char('/')) ? entry : QDir::cleanPath(folder.filePath(entry));
        // When addBuffer.add returns false the reading stops, but the songs already buffered are
        // still appended below.
        if (Accepted(app, playable, path) && !pl.addBuffer.add(QStringView(path)))
            break;
    }
    BatchAppend(app, false, pl.addBuffer.size(), app.settings.Sorting);
}

} // namespace tarnel
