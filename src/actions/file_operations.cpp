/*
 * Carries out the File menu: choosing, loading, adding, reloading and saving playlist files,
 * deleting or revealing song files, and quitting. The requesters come from app.ports.dialogs, and
 * their filter texts are localized strings in which $X, $P and $O become the extension, the
 * program name and the encoding name. Loading goes through LoadPlaylistFile, and saving through
 * SavePlaylistFile or SaveOwnPlaylist. lastDialogFolder remembers where the user last chose a
 * file, so the next requester opens there. The remaining commands hand straight to helpers for
 * clearing, removing missing songs, deleting and the file manager.
 */
#include "actions/area_operations.h"
#include "app/application.h"
#include "app/power.h"
#include "app/shutdown.h"
#include "config/layer_settings.h"
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"
#include "playlist/next_song.h"
#include "playlist/playlist_reset.h"
#include "playlist/remove_items.h"
#include "shell/delete_files.h"
#include "shell/file_manager.h"
#include "ui_model/save_file_names.h"
#include "ui_model/save_target.h"

#include <QFileInfo>

namespace tarnel::operations {

namespace {

// String ids for app.str: requester titles, filter descriptions and encoding names.
constexpr int kOpenPlaylistTitle = 1220;
constexpr int kSavePlaylistTitle = 1221;
constexpr int kPlaylistsFilter = 1225;
constexpr int kFilterPlain = 1230;
constexpr int kFilterExport = 1231;
constexpr int kFilterOtherProgram = 1234;
constexpr int kEncodingAnsi = 1240;
constexpr int kEncodingUtf8 = 1241;
constexpr int kEncodingUtf16 = 1242;

// The open requester's one filter: every playlist extension.
std::vector<FileFilter> OpenPlaylistFilters(Application& app) {
    FileFilter f;
    f.text = app.str(kPlaylistsFilter);
    // $X in the localized text becomes the list of extensions shown to the user.
    f.text.replace(QLatin1String("$X"), QLatin1String("*.m3u; *.m3u8 *.pls; *.xspf; *.aap; *.wpl"));
    for (const char* ext : {"m3u", "m3u8", "pls", "xspf", "aimppl", "plc", "aap", "wpl"})
        f.patterns.append(QLatin1String("*.") + QLatin1String(ext));
    return {f};
}

// The save requester's eight filters, in the order of PlaylistExtensions().
std::vector<FileFilter> SavePlaylistFilters(Application& app) {
    // Each entry holds the description id, the extension, the program name for $P (empty for the
    // program's own formats) and the encoding id whose text replaces $O. For example, the second
    // entry describes m3u in the ANSI encoding and matches *.m3u.
    static constexpr struct {
        int text;
        const char* extension;
        const char* program;
        int encoding;
    } kFilters[] = {
        {kFilterPlain, "m3u8", "", kEncodingUtf8},
        {kFilterExport, "m3u", "", kEncodingAnsi},
        {kFilterExport, "pls", "", kEncodingAnsi},
        {kFilterExport, "xspf", "", kEncodingUtf8},
        {kFilterOtherProgram, "aimppl", "AIMP3", kEncodingUtf16},
        {kFilterOtherProgram, "plc", "AIMP2", kEncodingUtf16},
        {kFilterOtherProgram, "aap", "Apollo", kEncodingAnsi},
        {kFilterOtherProgram, "wpl", "Windows Media Player", kEncodingUtf8},
    };
    std::vector<FileFilter> filters;
    for (const auto& k : kFilters) {
        FileFilter f;
        f.text = app.str(k.text);
        // QString::replace returns the string itself, so the three substitutions chain on f.text.
        f.text.replace(QLatin1String("$X"), QLatin1String(k.extension))
            .replace(QLatin1String("$P"), QLatin1String(k.program))
            .replace(QLatin1String("$O"), app.str(k.encoding));
        f.patterns.append(QLatin1String("*.") + QLatin1String(k.extension));
        filters.push_back(f);
    }
    return filters;
}

// Music, timer and preset files are never overwritten with a playlist.
bool KnownNonPlaylistExtension(const QString& extension) {
    // The comparison is case-sensitive; SavePlaylistAs lowers the suffix before calling.
    return EngineFileTypes().contains(extension) || extension == QLatin1String("tpt") ||
           extension == QLatin1String("tps");
}

bool PlaylistFull(Application& app) {
    // One place is kept free. For example, with a capacity of 1000, a playlist of 999 items
    // already counts as full.
    return app.playlist.count() >= app.playlist.capacity() - 1;
}

// The playlist file the open requester chose; empty when cancelled or not a playlist.
QString ChoosePlaylist(Application& app) {
    PlaylistFileState& file = app.playlist.file;
    // The folder is remembered even when the chosen file is not a playlist; that choice then
    // yields an empty result.
    const QString chosen = app.ports.dialogs.openFile(app.str(kOpenPlaylistTitle), file.lastDialogFolder,
                                                      OpenPlaylistFilters(app));
    if (chosen.isEmpty())
        return {};
    const QFileInfo info(chosen);
    file.lastDialogFolder = info.absolutePath();
    return IsPlaylistExtension(info.suffix()) ? chosen : QString();
}

// Load playlist and Reload: the playlist is emptied first, so a file that cannot be read leaves it empty.
void EmptyAndLoad(Application& app, const QString& path) {
    // The next-song choice and the stations go along with the rows, so nothing from the old list
    // survives into the new one.
    ClearNextSong(app);
    ClearPlaylist(app);
    app.stations.clear();
    LoadPlaylistFile(app, path, false, false);
}

} // namespace

void NewPlaylistCommand(Application& app, int) {
    // Besides NewPlaylist, it drops the stations and the auto-refresh directories, which
    // ClearPlaylistCommand does not clear itself.
    NewPlaylist(app);
    app.stations.clear();
    app.autoRefresh.directories.clear();
}

void LoadPlaylistCommand(Application& app, int) {
    const QString chosen = ChoosePlaylist(app);
    if (!chosen.isEmpty())
        EmptyAndLoad(app, chosen);
}

void AddPlaylistCommand(Application& app, int) {
    // Checked before the requester, so a full playlist opens no dialog.
    if (PlaylistFull(app))
        return;
    const QString chosen = ChoosePlaylist(app);
    // The requester may have run events: look again.
    if (chosen.isEmpty() || PlaylistFull(app))
        return;
    const QString defaultPlaylist = app.locations.defaultPlaylist();
    // For example, an empty playlist with no directories and no stations saves nothing, while a
    // single item or a single station is enough to trigger the save.
    const bool somethingToKeep =
        app.playlist.count() > 0 || !app.autoRefresh.directories.empty() || !app.stations.empty();
    // Saving to the default file just before reading that same file would replace its contents
    // with the current items.
    if (somethingToKeep && chosen != defaultPlaylist && chosen != app.playlist.file.fileName)
        SaveOwnPlaylist(app, defaultPlaylist, false);
    // Only the next-song choice is cleared; the rows and stations are not emptied here.
    ClearNextSong(app);
    LoadPlaylistFile(app, chosen, true, false);
}

void LoadDefaultPlaylist(Application& app, int) {
    LoadPlaylistFile(app, app.locations.defaultPlaylist(), false, false);
}

void ReloadPlaylist(Application& app, int) {
    // An empty file name still empties the playlist before LoadPlaylistFile is called with it.
    EmptyAndLoad(app, app.playlist.file.fileName);
}

// Save playlist: to the playlist's own file unless it needs a name; Save as when that fails.
void SavePlaylist(Application& app, int slot) {
    if (app.shell.switches.noSaveListMenu)
        return;
    const PlaylistFileState& file = app.playlist.file;
    // A failed save falls through to the requester, so the user can pick another target.
    if (!file.needsSaveAs && !file.fileName.isEmpty() && SavePlaylistFile(app, file.fileName, false))
        return;
    SavePlaylistAs(app, slot);
}

void SavePlaylistAs(Application& app, int) {
    if (app.shell.switches.noSaveListMenu)
        return;
    PlaylistFileState& file = app.playlist.file;
    // For example, a playlist whose file is the default playlist opens in the last requester
    // folder with no name, while one saved as /music/a.pls opens in /music with the name a and the
    // pls filter.
    const bool fromFolder =
        file.needsSaveAs || file.fileName.isEmpty() || file.fileName == app.locations.defaultPlaylist();
    SaveFileRequest request;
    request.title = app.str(kSavePlaylistTitle);
    request.filters = SavePlaylistFilters(app);
    if (fromFolder) {
        request.folder = file.lastDialogFolder;
    } else {
        const QFileInfo initial(file.fileName);
        request.folder = initial.absolutePath();
        request.name = initial.completeBaseName();
        // A negative result from FilterForExtension falls back to the first filter, m3u8.
        request.filter = std::max(0, FilterForExtension(request.filters, initial.suffix()));
    }
    const std::vector<FileFilter> filters = request.filters;
    // The callback holds references to app and to this local copy; both stay valid through the
    // saveFile call below, which returns the chosen path.
    request.accept = [&app, &filters](QString& path, int filter) {
        // AcceptSaveTarget takes the path by reference and may change it before the requester
        // accepts it.
        return AcceptSaveTarget(app, path, filters, filter);
    };
    const QString chosen = app.ports.dialogs.saveFile(request);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    file.lastDialogFolder = info.absolutePath();
    const QString extension = info.suffix().toLower();
    // An extension found in neither list, such as txt, is saved as well; music, timer and preset
    // extensions lead to no save and no message.
    if (IsPlaylistExtension(extension) || !KnownNonPlaylistExtension(extension))
        SavePlaylistFile(app, chosen, true);
}

void ClearPlaylistCommand(Application& app, int) {
    ClearPlaylist(app);
}

void RemoveMissingSongs(Application& app, int) {
    RemoveAllMissing(app);
}

void DeleteCurrentFile(Application& app, int) {
    DeleteFiles(app, true);
}

void DeleteSelectedFiles(Application& app, int) {
    DeleteFiles(app, false);
}

void ShowCurrentInFileManager(Application& app, int) {
    // The path is passed as it is, even when no song is current and it is empty.
    ShowInFileManager(app.playlist.currentSongPath);
}

void ShowSelectedInFileManager(Application& app, int) {
    Playlist& pl = app.playlist;
    const int caret = pl.view().caretIndex();
    // Nothing happens when the caret is outside the rows, for example -1 in an empty view.
    if (caret >= 0 && caret < pl.count())
        ShowInFileManager(pl.rows.path(caret));
}

void Quit(Application& app, int) {
    QuitByQuitAction(app);
}

} // namespace tarnel::operations
