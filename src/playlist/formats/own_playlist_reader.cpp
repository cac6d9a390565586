/*
 * Reads the lines after the own format's header, handed over piece by piece by a callback, into
 * the playlist rows, the auto-refresh folders, the station list and a StoredPlayerState.
 * ReadOwnPlaylist reserves room for the row text and runs one OwnPlaylistReader, whose readPiece
 * sends "#name=value" lines to readStation or readTag and every other non-empty line to readSong.
 * Each folder row sets m_level, the depth of the songs after it; with checking on, m_dropped marks
 * a missing folder whose subtree is skipped. m_stop ends reading when rows are full or abort is
 * seen; m_changed, set when a missing or unplayable entry is dropped, makes read compact empty
 * folders at the end.
 */
#include "playlist/formats/own_playlist_reader.h"

#include "app/application.h"
#include "base/one_line_text.h"
#include "base/utf8_text.h"
#include "config/layer_settings.h"
#include "playlist/cd_source.h"
#include "playlist/compact_empty_nodes.h"
#include "playlist/music_file_types.h"
#include "playlist/removal_rows.h"

#include <cctype>
#include <limits>
#include <optional>
#include <span>

namespace tarnel {

namespace {

// Index given to app.str for the title of a folder row that has no path.
constexpr int kMissingTitleString = 27;
// Every 64th song line a pause is tried; it pumps events only when kPumpIntervalMs have passed
// since the last pump, and then for kPumpMs.
constexpr int kSongsBetweenPumps = 64;
constexpr int kPumpIntervalMs = 200;
constexpr int kPumpMs = 25;
// Deepest level a row's flags hold: folders deeper than this are dropped, and songs are clamped to
// it.
constexpr int kMaxDepth = kDepthMask;

// The number a text starts with, after blanks and an optional sign; 0 when there is none. Saturates
// instead of overflowing.
std::int64_t LeadingNumber(QStringView text) {
    // Only spaces are skipped, so a leading tab gives 0.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    std::int64_t value = 0;
    // Digits after this bound is reached are ignored, so value * 10 + 9 cannot overflow; a longer
    // number stops at some value of at least kLimit.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        if (value < kLimit)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    // Example: "  -42x" gives -42, and "+" alone gives 0.
    return negative ? -value : value;
}

// LeadingNumber clamped into int, e.g. "99999999999" becomes the int maximum.
int LeadingInt(QStringView text) {
    const std::int64_t v = LeadingNumber(text);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// "row,path": the 1-based row becomes a 0-based hint; the path is empty without a comma.
void SplitRowAndPath(QStringView value, int& row, QString& path) {
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    const int r = LeadingInt(comma < 0 ? value : value.left(comma));
    // The int minimum is kept as it is so that subtracting 1 cannot overflow; "3,x" gives row 2
    // and the path FromOneLine makes of "x".
    row = r == std::numeric_limits<int>::min() ? r : r - 1;
    path = comma < 0 ? QString() : FromOneLine(value.mid(comma + 1));
}

// The text up to its first CR or LF, or all of it when it has neither.
QString CutAtLineBreak(QStringView text) {
    qsizetype end = 0;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
        ++end;
    return text.left(end).toString();
}

// Paths with a line break in them are written as file URLs.
bool StartsWithFileUrl(std::string_view line) {
    constexpr std::string_view kScheme = "file://";
    if (line.size() < kScheme.size())
        return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != kScheme[i])
            return false;
    return true;
}

class OwnPlaylistReader {
public:
    // m_lastPause starts at construction, so the first pump comes no sooner than kPumpIntervalMs
    // after it; the playable file types are taken once here.
    OwnPlaylistReader(Application& app, const OwnPlaylistReadOptions& options, StoredPlayerState& state)
        : m_app(app), m_pl(app.playlist), m_options(options), m_state(state),
          m_check(app.settings.CheckSongsOnPlaylistLoad), m_playable(EngineFileTypes()),
          m_lastPause(app.clock.steadyMs()) {}

    // Reads until the callback has no piece left or m_stop is set; one vector is reused for every
    // piece.
    void read(const OwnPlaylistPieces& pieces) {
        std::vector<std::string_view> lines;
        while (!m_stop && pieces(lines))
            readPiece(lines);
        // Folders left empty are removed only when something was dropped.
        if (m_changed)
            CompactEmptyNodes(m_app, true);
    }

private:
    void readPiece(std::span<const std::string_view> lines) {
        for (std::size_t i = 0; i < lines.size() && !m_stop; ++i) {
            const std::string_view line = lines[i];
            if (line.empty())
                continue;
            // A '#' line without '=' is skipped, whatever it says.
            if (line.front() == '#') {
                const std::size_t eq = line.find('=');
                if (eq == std::string_view::npos)
                    continue;
                // The name is the text between '#' and the first '=', upper-cased so tags match in
                // any case: "#dir=1,x" is DIR with the value "1,x".
                const QString name = FromUtf8(line.substr(1, eq - 1)).toUpper();
                const QString value = FromUtf8(line.substr(eq + 1));
                // A station takes the lines after it; i becomes the last one used, so the loop's
                // ++i moves past them.
                if (name == QLatin1String("RADIO"))
                    i = readStation(lines, i, value);
                else
                    readTag(name, value);
                continue;
            }
            // A file URL line is made one-line text by FromOneLine and turned back into UTF-8;
            // other lines go in as their bytes.
            if (StartsWithFileUrl(line))
                readSong(ToUtf8(FromOneLine(FromUtf8(line))));
            else
                readSong(line);
        }
    }

    void readTag(const QString& name, QStringView value) {
        // Appending leaves the current player state alone; playlist options are taken only when
        // the setting allows it and neither appending nor restoring state.
        const bool takeState = !m_options.append;
        const bool takeOptions =
            m_app.settings.UsePlaylistSettings && !m_options.append && !m_options.restoreState;
        // Folders and auto-refresh folders are read in every mode.
        if (name == QLatin1String("DIR"))
            readDirectory(value);
        else if (name == QLatin1String("AUTODIR"))
            readAutoDirectory(value);
        else if (name == QLatin1String("AUTOREFRESHTIMER")) {
            const int v = LeadingInt(value);
            // A value outside the list's range leaves the current minutes as they are.
            if (takeState && AutoRefreshList::timerInRange(v))
                m_app.autoRefresh.timerMinutes = v;
        } else if (name == QLatin1String("AUTOREFRESHTIMERMONITOR")) {
            const int v = LeadingInt(value);
            if (takeState && AutoRefreshList::monitorInRange(v))
                m_app.autoRefresh.monitorMinutes = v;
        } else if (name == QLatin1String("CURRENTSONG")) {
            if (takeState) {
                SplitRowAndPath(value, m_state.currentRow, m_state.currentPath);
                // The stored row goes into curItem at once; RestoreStoredState later resolves it
                // and pulls it into the playlist's range.
                m_pl.curItem = m_state.currentRow;
            }
        } else if (name == QLatin1String("CURRENTSONGPOS")) {
            if (takeState)
                readPosition(value);
        } else if (name == QLatin1String("CURRENTURL")) {
            // A stream address is only taken when the player's port supports streams.
            if (takeState && m_app.playbackRestore.port().streamsSupported())
                readStream(value);
        } else if (name == QLatin1String("CURRENTURLCAPTION")) {
            if (takeState)
                m_state.streamCaption = CutAtLineBreak(value);
        } else if (name == QLatin1String("CURRENTURLHOMEPAGE")) {
            if (takeState)
                m_state.streamHomepage = CutAtLineBreak(value);
        } else if (name == QLatin1String("NEXTSONG")) {
            // A next song is stored only at start-up (restoreState) and when not appending.
            if (m_options.restoreState && takeState)
                SplitRowAndPath(value, m_state.nextRow, m_state.nextPath);
        } else if (name == QLatin1String("REMOVEMISSINGSONGS")) {
            if (takeOptions)
                setOption(m_app.settings.RemoveMissingSongs, 320, value);
        } else if (name == QLatin1String("REMOVESKIPPEDSONGS")) {
            if (takeOptions)
                setOption(m_app.settings.RemoveSkippedSongs, 321, value);
        } else if (name == QLatin1String("REMOVEPLAYEDSONGS")) {
            if (takeOptions)
                setOption(m_app.settings.RemovePlayedSongs, 322, value);
        } else if (name == QLatin1String("REPEATMODE")) {
            const int mode = LeadingInt(value);
            // Only modes 0 to 2 that differ from the current one are taken; mode 2, for example,
            // checks command 112 in the radio group 110 to 112.
            if (takeOptions && mode >= 0 && mode <= 2 && mode != m_app.settings.RepeatMode) {
                m_app.settings.RepeatMode = mode;
                m_app.commands.radioCheck(110, 112, 110 + mode);
            }
        }
    }

    void setOption(bool& option, int command, QStringView value) {
        // Any non-zero leading number turns the option on, and a value without a number turns it
        // off; the given command's checked state follows it.
        option = LeadingNumber(value) != 0;
        m_app.commands.check(command, option);
    }

    // "state,position,elapsed": "1,5000,12000" resumes playing at 5000 ms with 12000 ms elapsed; a
    // state other than 0 or 1, or a negative time, resumes nothing. Missing fields count as 0.
    void readPosition(QStringView value) {
        const auto parts = value.split(QLatin1Char(','));
        const std::int64_t p = LeadingNumber(parts[0]);
        const std::int64_t pos = parts.size() > 1 ? LeadingNumber(parts[1]) : 0;
        const std::int64_t elapsed = parts.size() > 2 ? LeadingNumber(parts[2]) : 0;
        // The times are stored even when resume ends up None.
        m_state.positionMs = pos;
        m_state.elapsedMs = elapsed;
        if (pos < 0 || elapsed < 0 || (p != 0 && p != 1))
            m_state.resume = ResumeState::None;
        else
            m_state.resume = p == 0 ? ResumeState::Paused : ResumeState::Playing;
    }

    // "state,address": a state above 0 plays and any other pauses; without a comma or with an
    // empty address nothing resumes. Whichever of this and CURRENTSONGPOS comes later sets resume.
    void readStream(QStringView value) {
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        const std::int64_t p = LeadingNumber(comma < 0 ? value : value.left(comma));
        m_state.streamAddress = comma < 0 ? QString() : CutAtLineBreak(FromOneLine(value.mid(comma + 1)));
        if (m_state.streamAddress.isEmpty())
            m_state.resume = ResumeState::None;
        else
            m_state.resume = p > 0 ? ResumeState::StreamPlaying : ResumeState::StreamPaused;
    }

    void warnPathless() {
        m_app.ports.dialogs.messageBox(QStringLiteral("Warning"),
                                       QStringLiteral("Error 200601a - please report"), MessageIcon::Warning,
                                       MessageButtons::Ok);
    }

    void appendNode(const QString& path, int depth) {
        // The depth goes into the low flag bits next to the folder marker.
        const auto flags = static_cast<std::uint16_t>(depth | kDirectoryNode);
        if (path.isEmpty()) {
            // A folder without a path gets the title string, and a warning box is shown for it.
            m_pl.rows.append(QStringView(), flags, m_app.str(kMissingTitleString));
            warnPathless();
        } else {
            m_pl.rows.append(QStringView(path), flags);
        }
        if (m_pl.rows.full())
            m_stop = true;
        // The songs after the folder, and at most the next folder, are one level deeper: after
        // "#Dir=0,a" m_level is 1, and a following "#Dir=2,b" is dropped.
        m_level = depth + 1;
    }

    void readDirectory(QStringView value) {
        // Reading stops once the playlist holds capacity - 1 rows.
        if (m_pl.count() >= m_pl.capacity() - 1) {
            m_stop = true;
            return;
        }
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        if (comma < 0) {
            // A value without a comma becomes a pathless folder at depth 0 and ends any skipped
            // subtree.
            m_dropped.reset();
            appendNode(QString(), 0);
            return;
        }
        const std::int64_t w = LeadingNumber(value.left(comma));
        const QString path = FromOneLine(value.mid(comma + 1));
        // A folder is at most one level below the row before it; depths outside the flags are as bad.
        if (w > m_level || w < 0 || w > kMaxDepth) {
            m_app.log(QLatin1String("    DropInvalidDepthIncrement ") + value.toString());
            // A rejected folder leaves m_level as it was, so the songs that follow keep the
            // previous folder's depth.
            return;
        }
        const int depth = static_cast<int>(w);
        if (m_check) {
            // A folder deeper than the missing one lies in its subtree and is skipped; m_level
            // still follows it so its own subfolders pass the depth check.
            if (m_dropped && depth > *m_dropped) {
                m_app.log(QLatin1String("    DropMissing SubDir ") + path);
                m_level = depth + 1;
                return;
            }
            // For a folder that is not there, its depth is remembered, and songs and deeper
            // folders after it are dropped until a folder at this depth or above is found.
            if (ProbePath(ToUtf8(path)) != PathKind::Directory) {
                m_app.log(QLatin1String("    DropMissing FirstDir") + path);
                m_level = depth + 1;
                m_dropped = depth;
                m_changed = true;
                return;
            }
            // A folder that exists ends the skipped subtree.
            m_dropped.reset();
        }
        appendNode(path, depth);
    }

    void readAutoDirectory(QStringView value) {
        AutoRefreshList& list = m_app.autoRefresh;
        // Ignored when the list already holds kMaxDirectories folders or the no-auto-refresh
        // switch is set.
        if (static_cast<int>(list.directories.size()) >= AutoRefreshList::kMaxDirectories ||
            m_app.shell.switches.noAutoRefresh)
            return;
        list.addDirectory(FromOneLine(value.trimmed()));
    }

    // "#Radio=" caption, an optional "#RadioHomepage=" line, then the address. Returns the last line used.
    std::size_t readStation(std::span<const std::string_view> lines, std::size_t i, const QString& caption) {
        // A caption on the last line of a piece adds no station.
        if (i + 1 >= lines.size())
            return i;
        const QString next = FromUtf8(lines[++i]);
        QString homepage;
        if (next.startsWith(QLatin1Char('#'))) {
            if (!next.startsWith(QLatin1String("#radiohomepage="), Qt::CaseInsensitive) ||
                i + 1 >= lines.size())
                return i; // the station and the line after it are lost
            // The homepage is the text after the first '=', trimmed.
            homepage = next.mid(next.indexOf(QLatin1Char('=')) + 1).trimmed();
            ++i;
        }
        // Whatever line comes here is taken as the address, as its raw text.
        m_app.stations.add(caption, FromUtf8(lines[i]), homepage);
        return i;
    }

    void readSong(std::string_view path) {
        // Every song line is counted, dropped ones too, so pauses still come while many missing
        // files are skipped.
        if (++m_songLines % kSongsBetweenPumps == 0)
            pause();
        if (m_stop)
            return;
        if (m_check) {
            // Until a folder that exists is read, every song after the missing folder belongs to
            // its subtree and is dropped.
            if (m_dropped) {
                m_app.log(QLatin1String("    DropMissing SubFile ") + FromUtf8(path));
                return;
            }
            // The type is checked first, so the file system is probed only for music files.
            if (!playable(path) || ProbePath(path) != PathKind::File) {
                m_app.log(QLatin1String("    DropMissing File    ") + FromUtf8(path));
                m_changed = true;
                return;
            }
        } else if (!playable(path)) {
            m_changed = true;
            return;
        }
        // m_level may be one past kMaxDepth after the deepest folder, so it is clamped.
        m_pl.rows.append(path, static_cast<std::uint16_t>(std::min(m_level, kMaxDepth)));
        if (m_pl.rows.full())
            m_stop = true;
    }

    bool playable(std::string_view path) const { return IsSongOrCdTrack(m_playable, path); }

    // Long reads let the window paint and the abort command through now and then.
    void pause() {
        const std::int64_t now = m_app.clock.steadyMs();
        // At most one pump per kPumpIntervalMs, however many songs pass.
        if (now - m_lastPause < kPumpIntervalMs)
            return;
        // While events are handled, the abort command may set abortReading.
        m_app.pump.pumpMessagesFor(kPumpMs);
        // Taken again so the pump's own time is not counted.
        m_lastPause = m_app.clock.steadyMs();
        if (m_pl.abortReading)
            m_stop = true;
    }

    Application& m_app;
    Playlist& m_pl;
    // m_options and m_state are references, so both must outlive the reader.
    const OwnPlaylistReadOptions& m_options;
    StoredPlayerState& m_state;
    // Fixed at construction from CheckSongsOnPlaylistLoad.
    const bool m_check;
    const MusicFileTypes m_playable;
    std::int64_t m_lastPause;
    int m_level = 0;              // depth of songs read now; a folder may be at most this deep
    std::optional<int> m_dropped; // depth of a missing folder whose subtree is being skipped
    // True once an entry was dropped as missing or unplayable; read then compacts empty folders.
    bool m_changed = false;
    // Set by full rows, the row limit or an abort; every loop checks it.
    bool m_stop = false;
    std::int64_t m_songLines = 0;
};

} // namespace

// Reserves an eighth more row text than the lines have, e.g. 9 MiB for 8 MiB, then reads them with
// a reader that lives only for this call.
void ReadOwnPlaylist(Application& app, std::size_t textBytes, const OwnPlaylistPieces& pieces,
                     const OwnPlaylistReadOptions& options, StoredPlayerState& state) {
    // The rows' text is about the file's text: room for it in one step, so that a large list is not copied
    // over and over (into fresh pages each time) while it grows.
    app.playlist.rows.reserveText(textBytes + textBytes / 8);
    OwnPlaylistReader(app, options, state).read(pieces);
}

} // namespace tarnel
