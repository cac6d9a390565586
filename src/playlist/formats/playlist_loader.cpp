#include "playlist/formats/playlist_loader.h"

#include "app/application.h"
#include "app/player_state.h"
#include "playlist/formats/own_playlist_reader.h"
#include "playlist/formats/own_playlist_resume.h"
#include "playlist/formats/playlist_loader_m3u.h"
#include "playlist/formats/text_file.h"
#include "playlist/music_file_types.h"
#include "playlist/playlist_reset.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/scan_directory.h"

#include <QFileInfo>

namespace tarnel {

namespace {

constexpr int kFirstAutoRefreshCommand = 411;
constexpr int kLastAutoRefreshCommand = 414;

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
    if (info.isDir())
        return AddDirectory(app, path, true, MusicFileTypes::fromList(app.settings.UsedFileTypes)) > 0;
    return info.isFile() && LoadPlaylistFile(app, path, false, true);
}

void ReplacePlaylist(Application& app) {
    app.autoRefresh.directories.clear();
    app.stations.clear();
    ClearPlaylist(app);
}

} // namespace

bool LoadPlaylistFile(Application& app, const QString& pathArgument, bool append, bool restoreState) {
    Playlist& pl = app.playlist;
    if (pathArgument.isEmpty() || app.autoRefresh.reading || pl.autoRefresh().readingRunning() ||
        (append && pl.count() >= pl.capacity() - 1))
        return false;

    SetAutoDoing(app, true);
    pl.abortReading = false;
    const PlayerState stateBefore = app.shell.playerState;
    const bool busyBefore = app.shell.busy;
    SetPlayerState(app, PlayerState::ReadingFiles);
    SetBusy(app, true);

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
    const TextFileContent file = reader == Reader::None ? TextFileContent{} : ReadTextFile(path, encoding);
    if (!file.ok) {
        app.log(QLatin1String("Error loading playlist (") + path + QLatin1Char(')'));
    } else {
        app.log(QLatin1String("Loading playlist (") + path + QLatin1Char(')'));
        if (!file.lines.empty()) {
            if (!append) {
                ReplacePlaylist(app);
                firstNewRow = 0;
            }
            const std::span<const QString> rest(file.lines.data() + 1, file.lines.size() - 1);
            if (file.lines.front() == kOwnPlaylistHeader)
                ReadOwnPlaylist(app, rest, {append, restoreState}, stored);
            else
                ReadPlainM3u(app, file.lines, path);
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

    SetBusy(app, busyBefore);
    SetAutoDoing(app, false);
    if (app.shell.playerState == PlayerState::ReadingFiles)
        SetPlayerState(app, stateBefore);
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
    LoadPlaylistFile(app, app.locations.defaultPlaylist(), false, true);
    app.playlist.file.needsSaveAs = true;
    return true;
}

} // namespace tarnel
