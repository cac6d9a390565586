/*
 * Reads a folder tree, or a CD source, into playlist rows depth first: a folder row, then that
 * folder's music files, then each subfolder the same way one level deeper. One Scanner serves a
 * whole recursive read and keeps the state the levels share: the device and inode of every folder
 * on the current path, and how many subfolders are waiting to be read. Each subfolder gets an
 * equal share of its parent's progress range. AddDirectory wraps the read: it optionally empties
 * the playlist, sets the reading state and busy flag, calls ScanDirectory, builds view rows for
 * what was added, then restores the previous state.
 */
#include "playlist/scan_directory.h"

#include "app/application.h"
#include "base/utf8_text.h"
#include "playlist/cd_source.h"
#include "playlist/music_file_types.h"
#include "playlist/next_song.h"
#include "playlist/path_order.h"
#include "playlist/playlist_reset.h"
#include "playlist/playlist_view_sync.h"
#include "sound/layer.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

// The unique_ptr deleter closes the directory stream on every return path out of list.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Events are let through every 64 folder entries and every 31 songs appended.
constexpr int kEntriesPerPump = 64;
constexpr int kSongsPerPump = 31;

// Made once per ScanDirectory call; m_open and m_pending carry over between the recursive scan
// calls.
class Scanner {
public:
    Scanner(Application& app, std::uint16_t extra, const MusicFileTypes& enabled)
        : m_app(app), m_pl(app.playlist), m_extra(extra), m_enabled(enabled) {}

    // The folder row is appended before anything is listed, so files and subfolders follow it. If
    // nothing follows, the row is dropped again at the end.
    void scan(std::string folder, int depth, bool root, std::int64_t start, std::int64_t range) {
        // Removes one trailing slash but keeps "/" itself: "/music/" becomes "/music", and the
        // prefix built below becomes "/music/".
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        PlaylistRows& rows = m_pl.rows;
        const int nodeRow = rows.count();
        const auto nodeFlags = static_cast<std::uint16_t>((depth & kDepthMask) | kDirectoryNode | m_extra);
        // The folder path is the title only when a root is read at a depth other than 0;
        // AddDirectory passes depth 0, so its top row gets no title.
        const QString rootTitle = root && depth != 0 ? FromUtf8(folder) : QString();
        // When the row cannot be appended, the folder is not opened at all.
        if (!rows.append(std::string_view(folder), nodeFlags, rootTitle))
            return;

        std::vector<std::string> files;
        std::vector<std::string> subfolders;
        // entered tells whether list pushed this folder onto m_open, so the pop at the end is
        // matched.
        const bool entered = list(folder, files, subfolders);

        if (m_app.settings.Sorting)
            std::sort(files.begin(), files.end(),
                      [](const std::string& a, const std::string& b) { return NameLess(a, b); });
        // For the root "/", the prefix stays "/" so that children become "/name" and not "//name".
        const std::string prefix = folder == "/" ? folder : folder + '/';
        const auto songFlags = static_cast<std::uint16_t>(((depth + 1) & kDepthMask) | m_extra);
        std::string path;
        int appended = 0;
        for (const std::string& name : files) {
            path.assign(prefix).append(name);
            // A refused append stops the loop; the folder's remaining files are dropped.
            if (!rows.append(std::string_view(path), songFlags))
                break;
            // Events are handled after every 31st appended song. An event handler can set
            // abortReading, so the flag is checked straight afterwards.
            if (++appended % kSongsPerPump == 0) {
                m_app.pump.pumpMessages();
                if (m_pl.abortReading)
                    break;
            }
        }
        // Frees the file names before recursing, so a deep tree does not keep every level's list
        // in memory.
        files = {};

        const int capacity = rows.capacity();
        // Recursion needs at least two free rows, one for a subfolder row and one for a song. With
        // capacity 100 it goes on at 98 rows and stops at 99.
        if (rows.count() < capacity - 1 && !m_pl.abortReading && !subfolders.empty()) {
            if (m_app.settings.Sorting)
                std::sort(subfolders.begin(), subfolders.end(),
                          [](const std::string& a, const std::string& b) { return NameLess(a, b); });
            const auto m = static_cast<std::int64_t>(subfolders.size());
            for (std::int64_t k = 0; k < m; ++k) {
                if (m_pl.abortReading || rows.count() > capacity - 2)
                    break;
                // Worked example: start 0, range 65535, m 3 gives starts 0, 21845 and 43690, each
                // with range 21845.
                scan(prefix + subfolders[static_cast<std::size_t>(k)], depth + 1, false,
                     ShareStart(start, range, k, m), range / m);
            }
        }
        // Moves the bar to the end of this folder's share, even after an abort or a full list.
        setProgress(start + range);

        // Only the folder row itself remains: no files, and every subfolder removed its own empty
        // row. Empty branches therefore vanish bottom up.
        if (rows.count() == nodeRow + 1)
            rows.truncate(nodeRow);
        // All of this folder's subfolders are now read or skipped, so they no longer count against
        // the cap that list applies.
        m_pending -= static_cast<std::int64_t>(subfolders.size());
        if (entered)
            m_open.pop_back();
    }

private:
    // Where subfolder k of m starts on the progress bar.
    static std::int64_t ShareStart(std::int64_t start, std::int64_t range, std::int64_t k, std::int64_t m) {
        return start + range * k / m;
    }

    void setProgress(std::int64_t value) {
        // Clamps to 0..kProgressRange before the view shows the value.
        m_pl.readingProgress = static_cast<int>(std::clamp<std::int64_t>(value, 0, kProgressRange));
        m_pl.view().setReadingProgress(m_pl.readingProgress);
    }

    // Lists a folder's music files and subfolders; true when it was entered (and is on m_open).
    bool list(const std::string& folder, std::vector<std::string>& files,
              std::vector<std::string>& subfolders) {
        DirHandle dir(::opendir(folder.c_str()));
        // A folder that cannot be opened still has its row; scan removes it as empty.
        if (!dir)
            return false;
        struct stat self {};
        // fstat on the open stream identifies the folder actually reached after links were
        // followed.
        if (::fstat(::dirfd(dir.get()), &self) != 0)
            return false;
        const std::pair<dev_t, ino_t> id{self.st_dev, self.st_ino};
        // Only folders on the current path are in m_open, so a folder that is already finished can
        // be read again through another link.
        if (std::find(m_open.begin(), m_open.end(), id) != m_open.end())
            return false; // a link back into a folder being read
        m_open.push_back(id);

        const bool ignoreUnderscored = m_app.settings.IgnoreUnderscored;
        const std::int64_t capacity = m_pl.rows.capacity();
        while (const dirent* entry = ::readdir(dir.get())) {
            const char* name = entry->d_name;
            // The '.' test also skips the "." and ".." entries.
            if (name[0] == '.' || (ignoreUnderscored && (name[0] == '_' || name[0] == '#')))
                continue;
            bool isDir = entry->d_type == DT_DIR;
            bool isFile = entry->d_type == DT_REG;
            // Links and entries of unknown type are checked with fstatat without
            // AT_SYMLINK_NOFOLLOW, so a link counts as its target. An entry that cannot be stat'ed
            // is skipped.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(::dirfd(dir.get()), name, &st, 0) != 0)
                    continue;
                isDir = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
            // Once the waiting subfolders reach the row capacity, further folders are not listed.
            if (isDir && m_pending < capacity) {
                subfolders.emplace_back(name);
                ++m_pending;
            } else if (isFile && files.size() < kMaxFilesPerFolder &&
                       m_enabled.matches(std::string_view(name))) {
                files.emplace_back(name);
            } else {
                // Skipped entries do not advance the pump count below.
                continue;
            }
            // Events are handled when the kept entries reach 3, 67, 131 and so on.
            if ((files.size() + subfolders.size()) % kEntriesPerPump == 3)
                m_app.pump.pumpMessages();
        }
        return true;
    }

    Application& m_app;
    Playlist& m_pl;
    std::uint16_t m_extra;
    // Held by reference, so the caller's object must outlive the Scanner.
    const MusicFileTypes& m_enabled;
    std::vector<std::pair<dev_t, ino_t>> m_open; // folders being read, outermost first
    std::int64_t m_pending = 0;                  // subfolders found and not yet read, on all levels
};

// A CD source read as a folder: a row for the source, then its audio tracks as "<source>/TrackNN.cda" with
// their CD-TEXT and lengths in the titles; every track the layer lists, whatever file types are enabled (the
// disc was chosen as such). A drive without a disc, a data disc or an unreadable image adds nothing.
void ScanDisc(Application& app, const QString& source, int depth, bool root, std::uint16_t extra,
              int progressStart, int progressRange) {
    Playlist& pl = app.playlist;
    PlaylistRows& rows = pl.rows;
    // Uses the same row pattern as Scanner::scan: a source row, songs one level deeper, and the
    // source row truncated when no track was appended.
    const int nodeRow = rows.count();
    const auto nodeFlags = static_cast<std::uint16_t>((depth & kDepthMask) | kDirectoryNode | extra);
    const QString rootTitle = root && depth != 0 ? source : QString();
    if (!rows.append(QStringView(source), nodeFlags, rootTitle))
        return;
    app.log(QStringLiteral("  reading CD tracks of ") + source);
    const std::vector<CdTrack> tracks = ListCdTracks(app.sound.layer, source);
    const auto songFlags = static_cast<std::uint16_t>(((depth + 1) & kDepthMask) | extra);
    for (const CdTrack& t : tracks)
        if (!rows.append(QStringView(t.path), songFlags, CdTrackTitle(t)))
            break;
    // The tracks give no step-by-step progress, so the bar jumps to the end of the share at once.
    pl.readingProgress = std::clamp(progressStart + progressRange, 0, kProgressRange);
    pl.view().setReadingProgress(pl.readingProgress);
    if (rows.count() == nodeRow + 1) {
        rows.truncate(nodeRow);
        app.log(QStringLiteral("  no audio tracks on ") + source);
    }
}

} // namespace

void ScanDirectory(Application& app, const QString& folder, int depth, bool root, std::uint16_t extraFlags,
                   int progressStart, int progressRange, const MusicFileTypes& enabled) {
    // A CD source is recognised with help from the remembered optical drive. Everything else is
    // read as a folder through its UTF-8 path.
    if (IsCdSource(folder, app.playlist.knownOpticalDrive)) {
        ScanDisc(app, folder, depth, root, extraFlags, progressStart, progressRange);
        return;
    }
    Scanner(app, extraFlags, enabled).scan(ToUtf8(folder), depth, root, progressStart, progressRange);
}

int AddDirectory(Application& app, const QString& folder, bool replace, const MusicFileTypes& enabled) {
    Playlist& pl = app.playlist;
    if (replace)
        ClearPlaylist(app);
    // Needs two free rows, as scan does. Otherwise it returns 0 without reading, but after any
    // clearing that `replace` asked for.
    if (pl.count() >= pl.capacity() - 1)
        return 0;
    QString dir = folder;
    // Strips every trailing slash but keeps "/": "/music//" becomes "/music". The result is
    // remembered in lastAddDirectory.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    pl.lastAddDirectory = dir;
    // Saved so the state from before the read can be restored once reading ends.
    const PlayerState before = app.shell.playerState;
    app.setPlayerState(PlayerState::ReadingFiles);
    // Cleared first, so an abort left over from an earlier read cannot stop this one at once.
    pl.abortReading = false;
    app.setBusy(true);
    pl.view().showReadingProgress(true);
    const int oldCount = pl.count();
    ScanDirectory(app, dir, 0, true, 0, 0, kProgressRange, enabled);
    pl.view().showReadingProgress(false);
    // The count includes folder rows as well as songs.
    const int added = pl.count() - oldCount;
    // Builds view rows only from the first new row onward.
    if (added > 0)
        BuildRows(app, oldCount);
    app.setBusy(false);
    app.setPlayerState(before);
    return added;
}

} // namespace tarnel
