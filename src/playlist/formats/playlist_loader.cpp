#include "playlist/formats/playlist_loader.h"

#include "app/application.h"
#include "base/string_table.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "playlist/formats/own_playlist_reader.h"
#include "playlist/formats/own_playlist_resume.h"
#include "playlist/formats/playlist_loader_m3u.h"
#include "playlist/music_file_types.h"
#include "playlist/playlist_capacity.h"
#include "playlist/playlist_reset.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/scan_directory.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnel {

namespace {

constexpr int kFirstAutoRefreshCommand = 411;
constexpr int kLastAutoRefreshCommand = 414;
constexpr int kNotFound = 2145;
constexpr int kNotFoundCaption = 2146;

enum class Reader { None, M3u };

Reader ReaderFor(const QString& extension, TextEncoding& encoding) {
    if (extension == QLatin1String("m3u8")) {
        encoding = TextEncoding::Utf8;
        return Reader::M3u;
    }
    if (extension == QLatin1String("m3u")) {
        encoding = TextEncoding::Ansi;
        return Reader::M3u;
    }
    return Reader::None;
}

// A playlist file or a folder named at start-up; true when the playlist got something from it.
bool LoadArgument(Application& app, const QString& argument) {
    QString path = argument;
    if (path.size() > 1 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return false;
    path = NormalisePath(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        app.log(QLatin1String("Not found: ") + path);
        if (!app.shell.kiosk)
            app.ports.dialogs.messageBox(app.str(kNotFoundCaption), Fill(app.str(kNotFound), {{u"$F", path}}),
                                         MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    if (info.isDir())
        return AddDirectory(app, path, true, MusicFileTypes::fromList(app.settings.UsedFileTypes)) > 0;
    return info.isFile() && LoadPlaylistFile(app, path, false, true);
}

// A playlist file as UTF-8 lines, by the text reader's rules (byte order marks, the size limit, a zero
// ending the text, CR, LF and CR LF), but with one buffer for the whole file and no string per line: a
// million rows are read in one pass.
struct Utf8Lines {
    bool ok = false;
    QByteArray text;
    std::vector<std::string_view> lines;
};

bool IsAscii(QByteArrayView bytes) {
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

Utf8Lines ReadUtf8Lines(const QString& path, TextEncoding defaultEncoding, std::int64_t sizeLimit) {
    Utf8Lines out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > sizeLimit)
        return out;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return out;
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const bool utf16Mark = bytes.startsWith("\xFF\xFE") && bytes.size() % 2 == 0;
    QByteArrayView body;
    if (utf8Mark || (!utf16Mark && defaultEncoding == TextEncoding::Utf8)) {
        out.text = std::move(bytes);
        body = QByteArrayView(out.text).sliced(utf8Mark ? 3 : 0);
        const void* zero =
            body.isEmpty() ? nullptr : std::memchr(body.data(), 0, static_cast<std::size_t>(body.size()));
        if (zero)
            body = body.first(static_cast<const char*>(zero) - body.data());
        // Broken sequences become U+FFFD, as everywhere else.
        if (!IsAscii(body)) {
            out.text = QString::fromUtf8(body).toUtf8();
            body = out.text;
        }
    } else {
        const TextFileContent content = DecodeTextBytes(bytes, defaultEncoding);
        if (!content.ok)
            return out;
        for (const QString& line : content.lines)
            out.text += line.toUtf8() + '\n';
        body = out.text;
    }
    const char* p = body.data();
    const qsizetype n = body.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\r' && p[i] != '\n')
            continue;
        out.lines.emplace_back(p + start, static_cast<std::size_t>(i - start));
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        out.lines.emplace_back(p + start, static_cast<std::size_t>(n - start));
    out.ok = true;
    return out;
}

void ReplacePlaylist(Application& app) {
    app.autoRefresh.directories.clear();
    app.stations.clear();
    ClearPlaylist(app);
}

} // namespace

namespace {

constexpr int kUnreadablePlaylistKept = 2140;
constexpr int kUnreadablePlaylistCaption = 2141;

// The default playlist that could not be read is moved aside, so the save at the end cannot overwrite it.
void KeepUnreadablePlaylist(Application& app, const QString& path) {
    QString kept = path + QLatin1String(".bak");
    for (int n = 1; QFileInfo::exists(kept); ++n)
        kept = path + QLatin1Char('.') + QString::number(n) + QLatin1String(".bak");
    if (!QFile::rename(path, kept)) {
        // Left where it is, it must not be replaced either.
        app.log(QLatin1String("Default playlist could not be read nor moved, it will not be saved: ") + path);
        app.shell.switches.noSaveList = true;
        kept = path;
    } else {
        app.log(QLatin1String("Default playlist could not be read, kept as ") + kept);
    }
    if (!app.shell.kiosk)
        app.ports.dialogs.messageBox(app.str(kUnreadablePlaylistCaption),
                                     Fill(app.str(kUnreadablePlaylistKept), {{u"$F", path}, {u"$B", kept}}),
                                     MessageIcon::Warning, MessageButtons::Ok);
}

} // namespace

bool LoadPlaylistFile(Application& app, const QString& pathArgument, bool append, bool restoreState) {
    return LoadPlaylistFile(app, pathArgument, append, restoreState, nullptr);
}

bool LoadPlaylistFile(Application& app, const QString& pathArgument, bool append, bool restoreState,
                      bool* unreadable) {
    Playlist& pl = app.playlist;
    if (pathArgument.isEmpty() || app.autoRefresh.reading || pl.autoRefresh().readingRunning() ||
        (append && pl.count() >= pl.capacity() - 1))
        return false;

    app.setAutoDoing(true);
    pl.abortReading = false;
    const PlayerState stateBefore = app.shell.playerState;
    const bool busyBefore = app.shell.busy;
    app.setPlayerState(PlayerState::ReadingFiles);
    app.setBusy(true);

    QString path = pathArgument;
    if (path.size() > 1 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);

    const int countBefore = pl.count();
    int firstNewRow = countBefore;
    bool ok = false;
    StoredPlayerState stored;
    const QString extension = QFileInfo(path).suffix().toLower();
    TextEncoding encoding = TextEncoding::Ansi;
    const Reader reader = ReaderFor(extension, encoding);
    const Utf8Lines file = reader == Reader::None
                               ? Utf8Lines{}
                               : ReadUtf8Lines(path, encoding, PlaylistFileSizeLimit(pl.capacity()));
    if (!file.ok) {
        app.log(QLatin1String("Error loading playlist (") + path + QLatin1Char(')'));
        if (unreadable != nullptr)
            *unreadable = reader != Reader::None && QFileInfo::exists(path);
    } else {
        app.log(QLatin1String("Loading playlist (") + path + QLatin1Char(')'));
        if (!file.lines.empty()) {
            if (!append) {
                ReplacePlaylist(app);
                firstNewRow = 0;
            }
            if (FromUtf8(file.lines.front()) == kOwnPlaylistHeader) {
                ReadOwnPlaylist(app, std::span(file.lines).subspan(1), {append, restoreState}, stored);
            } else {
                std::vector<QString> lines;
                lines.reserve(file.lines.size());
                for (const std::string_view line : file.lines)
                    lines.push_back(FromUtf8(line));
                ReadPlainM3u(app, lines, path);
            }
            if (extension == QLatin1String("m3u8") && !append) {
                pl.file.fileName = path;
                pl.file.needsSaveAs = false;
            } else {
                pl.file.needsSaveAs = true;
            }
            ok = true;
        }
        app.log(QStringLiteral("  closing...."));
    }

    if (!app.shell.switches.noUserAutoRefresh) {
        const bool any = !app.autoRefresh.directories.empty();
        for (int code = kFirstAutoRefreshCommand; code <= kLastAutoRefreshCommand; ++code)
            app.commands.enable(code, any);
        if (!pl.abortReading)
            pl.autoRefresh().perform();
    }

    if (pl.count() != countBefore || firstNewRow != countBefore) {
        if (pl.count() > firstNewRow)
            BuildRows(app, firstNewRow);
        pl.searchResults.stale = true;
    }

    RestoreStoredState(app, stored, restoreState);

    app.setBusy(busyBefore);
    app.setAutoDoing(false);
    if (app.shell.playerState == PlayerState::ReadingFiles)
        app.setPlayerState(stateBefore);
    return ok;
}

bool LoadStartupPlaylist(Application& app) {
    if (app.shell.switches.noLoadList)
        return false;
    const QString first = app.shell.commandLine.firstArgument();
    if (LoadArgument(app, first))
        return false;
    const TextFileContent commandFile = ReadTextFile(app.locations.commandFile());
    if (commandFile.ok && !commandFile.lines.empty()) {
        CommandLine extended = app.shell.commandLine;
        extended.appendCommandFileLines(QStringList(commandFile.lines.begin(), commandFile.lines.end()));
        const QString fromFile = extended.firstArgument();
        if (fromFile != first && LoadArgument(app, fromFile))
            return false;
    }
    bool unreadable = false;
    LoadPlaylistFile(app, app.locations.defaultPlaylist(), false, true, &unreadable);
    if (unreadable)
        KeepUnreadablePlaylist(app, app.locations.defaultPlaylist());
    app.playlist.file.needsSaveAs = true;
    return true;
}

} // namespace tarnel
