/*
 * Saves the playlist by the target's extension. "m3u8" goes to the own writer; the seven foreign
 * extensions are looked up in kExports, which pairs each with a writer function, text encoding,
 * byte order mark flag and log line. Export collects the song paths as UTF-8 views and the station
 * addresses, lets the format's writer build the whole text in memory, then hands it to a
 * TextFileWriter. Success requires the open, the write and the commit to all succeed.
 */
#include "playlist/formats/playlist_saver.h"

#include "app/application.h"
#include "base/one_line_text.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "playlist/formats/foreign_formats.h"
#include "playlist/formats/own_playlist_writer.h"

#include <QFileInfo>
#include <deque>
#include <string>
#include <vector>

namespace tarnel {

namespace {

using Writer = void (*)(const PlaylistExport&, std::string&);

struct ExportFormat {
    const char* extension;
    Writer write;
    TextEncoding encoding;
    bool byteOrderMark;
    const char* logLine;
};

constexpr ExportFormat kExports[] = {
    {"m3u", WriteM3u, TextEncoding::Ansi, false, "Saving playlist (m3u ansi generic): "},
    {"pls", WritePls, TextEncoding::Ansi, false, "Saving playlist (Generic pls ansi): "},
    {"aap", WriteApollo, TextEncoding::Ansi, false, "Saving playlist (Apollo aap ansi): "},
    {"xspf", WriteXspf, TextEncoding::Utf8, true, "Saving playlist (xspf utf8): "},
    {"wpl", WriteWpl, TextEncoding::Utf8, false, "Saving playlist (wpl utf8): "},
    {"aimppl", WriteAimp3, TextEncoding::Utf16Le, true, "Saving playlist (AIMP3): "},
    {"plc", WriteAimp2, TextEncoding::Utf16Le, true, "Saving playlist (AIMP2): "},
};

bool Export(Application& app, const ExportFormat& format, const QString& path) {
    app.log(QLatin1String(format.logLine) + path);
    const PlaylistRows& rows = app.playlist.rows;
    std::vector<std::string_view> songs;
    songs.reserve(static_cast<std::size_t>(rows.songCount()));
    // A line break inside a file name would start a new line: in the line formats such a path goes out as
    // a file URL, which every reader of them takes; XSPF and WPL encode the break themselves.
    const bool lineFormat = format.write != WriteXspf && format.write != WriteWpl;
    // A deque keeps earlier elements in place on emplace_back, so the string_views pushed into
    // songs for converted paths stay valid while more are added.
    std::deque<std::string> asUrls;
    std::size_t bytes = 0;
    for (int i = 0; i < rows.count(); ++i) {
        // Folder rows and auto-refresh rows are skipped, and so are rows whose path is empty.
        if (rows.flags(i) & (kDirectoryNode | kAutoRefreshItem))
            continue;
        std::string_view song = rows.pathUtf8(i);
        if (song.empty())
            continue;
        if (lineFormat && song.find_first_of("\r\n") != std::string_view::npos)
            song = asUrls.emplace_back(ToUtf8(ToOneLine(FromUtf8(song))));
        songs.push_back(song);
        bytes += song.size();
    }
    std::vector<std::string> stations;
    for (const Station& station : app.stations.stations()) {
        std::string address = ToUtf8(station.address);
        // Stations with an empty address or with a line break are dropped entirely, not converted
        // like song paths.
        if (!address.empty() && address.find_first_of("\r\n") == std::string::npos)
            stations.push_back(std::move(address));
    }
    const std::string name = ToUtf8(QFileInfo(path).completeBaseName());
    std::string text;
    // Room for every format's longest line frame; XSPF may grow a path threefold.
    text.reserve(bytes * (format.write == WriteXspf ? 2 : 1) + (songs.size() + stations.size()) * 48 + 512);
    format.write({songs, stations, name}, text);

    TextFileWriter out(path, format.encoding, format.byteOrderMark);
    if (!out.isOk() || !out.writeUtf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))) ||
        !out.commit()) {
        app.log(QStringLiteral("  failed"));
        return false;
    }
    return true;
}

} // namespace

// Built once, on the first call, and shared by every later call.
const QStringList& PlaylistExtensions() {
    static const QStringList extensions{
        QStringLiteral("m3u8"),   QStringLiteral("m3u"), QStringLiteral("pls"), QStringLiteral("xspf"),
        QStringLiteral("aimppl"), QStringLiteral("plc"), QStringLiteral("aap"), QStringLiteral("wpl")};
    return extensions;
}

bool IsPlaylistExtension(const QString& extension) {
    return PlaylistExtensions().contains(extension.toLower());
}

// The suffix is lowercased first, so "List.M3U8" also selects the own format. An extension that is
// in neither branch returns false without writing to the log.
bool SavePlaylistFile(Application& app, const QString& path, bool keepName) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("m3u8"))
        return SaveOwnPlaylist(app, path, keepName);
    for (const ExportFormat& format : kExports) {
        if (extension == QLatin1String(format.extension))
            return Export(app, format, path);
    }
    return false;
}

} // namespace tarnel
