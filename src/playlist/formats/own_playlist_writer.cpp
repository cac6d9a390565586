/*
 * Saves the playlist in the own format, as the lines own_playlist_reader reads back.
 * OwnPlaylistWriter gathers lines in m_buffer and hands it to a TextFileWriter whenever it reaches
 * kChunk characters. write runs writeState, writeRows, a last flush and then commit, in that
 * order, and returns commit's result. SaveOwnPlaylist logs and writes, and only on success with
 * keepName makes the path the playlist's file.
 */
#include "playlist/formats/own_playlist_writer.h"

#include "app/application.h"
#include "base/one_line_text.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "playlist/formats/own_playlist_reader.h"
#include "radio/station_string.h"

namespace tarnel {

namespace {

// Rows are gathered into chunks of about this many characters before they are written.
constexpr qsizetype kChunk = 1 << 16;

// "1" or "0", which the reader turns back into a flag by any non-zero number.
QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

class OwnPlaylistWriter {
public:
    OwnPlaylistWriter(Application& app, const QString& path)
        : m_app(app), m_out(path, TextEncoding::Utf8, true) {
        // Room for a full chunk plus one long line, so the buffer seldom grows.
        m_buffer.reserve(kChunk + 4096);
    }

    bool write() {
        writeState();
        writeRows();
        flush();
        // Anything still buffered is written before commit decides the result.
        return m_out.commit();
    }

private:
    void line(QStringView text) {
        m_buffer += text;
        m_buffer += QLatin1String("\r\n");
        // Checked after whole lines, so a chunk may pass kChunk by one line.
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void flush() {
        m_out.write(m_buffer);
        m_buffer.clear();
    }

    void writeState() {
        const Playlist& pl = m_app.playlist;
        const Settings& s = m_app.settings;
        const AutoRefreshList& autoRefresh = m_app.autoRefresh;
        line(kOwnPlaylistHeader);
        line(QLatin1String("#AutoRefreshTimer=") + QString::number(autoRefresh.timerMinutes));
        line(QLatin1String("#AutoRefreshTimerMonitor=") + QString::number(autoRefresh.monitorMinutes));
        // Written 1-based through qint64, so the int maximum cannot overflow; the reader subtracts
        // 1 again.
        QString current = QLatin1String("#CurrentSong=") + QString::number(qint64(pl.curItem) + 1);
        // A path is added only when one is known; "#CurrentSong=3" alone reads back as row 2 with
        // no path.
        if (!pl.currentSongPath.isEmpty())
            current += QLatin1Char(',') + ToOneLine(pl.currentSongPath);
        line(current);

        const PlaybackSnapshot now = m_app.playbackRestore.port().snapshot();
        // A stream writes its play state and address; an empty address reads back as nothing to
        // resume.
        if (now.kind == PlaybackSnapshot::Kind::Stream) {
            const StationString station = StationString::parse(now.station);
            line(QLatin1String("#CurrentURL=") + Flag(!now.paused) + QLatin1Char(',') +
                 ToOneLine(station.address));
            if (!station.caption.isEmpty())
                line(QLatin1String("#CurrentURLCaption=") + ToOneLine(station.caption));
            if (!station.homepage.isEmpty())
                line(QLatin1String("#CurrentURLHomepage=") + ToOneLine(station.homepage));
        } else if (now.kind == PlaybackSnapshot::Kind::Song && pl.count() > 0) {
            line(QLatin1String("#CurrentSongPos=") + Flag(!now.paused) + QLatin1Char(',') +
                 QString::number(now.positionMs) + QLatin1Char(',') + QString::number(now.elapsedMs));
        }
        // The queued next song, 1-based like the current one.
        if (pl.count() > 0 && pl.next.queued())
            line(QLatin1String("#NextSong=") + QString::number(qint64(pl.next.row) + 1) + QLatin1Char(',') +
                 ToOneLine(pl.next.path));
        line(QLatin1String("#RemoveMissingSongs=") + Flag(s.RemoveMissingSongs));
        line(QLatin1String("#RemovePlayedSongs=") + Flag(s.RemovePlayedSongs));
        line(QLatin1String("#RemoveSkippedSongs=") + Flag(s.RemoveSkippedSongs));
        line(QLatin1String("#RepeatMode=") + QString::number(s.RepeatMode));
        for (const QString& dir : autoRefresh.directories)
            line(QLatin1String("#AutoDir=") + ToOneLine(dir));
        // Each station goes out as caption, optional homepage, then the address line, the order
        // readStation expects.
        for (const Station& station : m_app.stations.stations()) {
            line(QLatin1String("#Radio=") + ToOneLine(station.caption));
            if (!station.homepage.isEmpty())
                line(QLatin1String("#RadioHomepage=") + ToOneLine(station.homepage));
            line(ToOneLine(station.address));
        }
    }

    void writeRows() {
        const PlaylistRows& rows = m_app.playlist.rows;
        const int count = rows.count();
        for (int i = 0; i < count; ++i) {
            const std::uint16_t flags = rows.flags(i);
            // Auto-refresh rows are never saved.
            if (flags & kAutoRefreshItem)
                continue;
            const std::string_view path = rows.pathUtf8(i);
            if (flags & kDirectoryNode) {
                m_buffer += QLatin1String("#Dir=");
                // Only the depth bits of the flags are written, as in "#Dir=1,path".
                m_buffer += QString::number(flags & kDepthMask);
                // A folder without a path is written without the comma.
                if (!path.empty()) {
                    m_buffer += QLatin1Char(',');
                    appendPath(path);
                }
                // The line was built straight in the buffer; this only ends it.
                line({});
            } else {
                appendPath(path);
                line({});
            }
        }
    }

    // A line break inside a file name would start a new line: such a path goes out as a file URL.
    void appendPath(std::string_view path) {
        // Only a path with CR or LF is made one line; the others go out as they are.
        if (path.find_first_of("\r\n") == std::string_view::npos)
            m_buffer += FromUtf8(path);
        else
            m_buffer += ToOneLine(FromUtf8(path));
    }

    Application& m_app;
    TextFileWriter m_out;
    QString m_buffer;
};

} // namespace

bool SaveOwnPlaylist(Application& app, const QString& path, bool keepName) {
    app.log(QLatin1String("Saving playlist (m3u8 utf8 Tarnel): ") + path);
    // The writer lives only for this call; on failure the playlist's file name is left alone.
    if (!OwnPlaylistWriter(app, path).write()) {
        app.log(QStringLiteral("  failed"));
        return false;
    }
    // With keepName the playlist is from now on that file and needs no Save As.
    if (keepName) {
        app.playlist.file.fileName = path;
        app.playlist.file.needsSaveAs = false;
    }
    return true;
}

} // namespace tarnel
