#include "playlist/formats/playlist_loader.h"

#include "app/application.h"
#include "base/huge_pages.h"
#include "base/string_table.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "playlist/cd_source.h"
#include "playlist/formats/foreign_playlist_reader.h"
#include "playlist/formats/own_playlist_reader.h"
#include "playlist/formats/own_playlist_resume.h"
#include "playlist/music_file_types.h"
#include "playlist/playlist_capacity.h"
#include "playlist/playlist_reset.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/scan_directory.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

constexpr int kFirstAutoRefreshCommand = 411;
constexpr int kLastAutoRefreshCommand = 414;
constexpr int kNotFound = 2145;
constexpr int kNotFoundCaption = 2146;

// The reader by the lower-cased extension, and the encoding of a file without a byte order mark.
struct ReaderChoice {
    bool known = false;
    bool ownFormatPossible = false; // m3u and m3u8 may be in the own format, known by its header
    ForeignFormat format = ForeignFormat::M3u;
    TextEncoding encoding = TextEncoding::Ansi;
};

ReaderChoice ReaderFor(const QString& extension) {
    static constexpr struct {
        const char* extension;
        ForeignFormat format;
        TextEncoding encoding;
    } kReaders[] = {
        {"m3u8", ForeignFormat::M3u, TextEncoding::Utf8},
        {"m3u", ForeignFormat::M3u, TextEncoding::Ansi},
        {"pls", ForeignFormat::Pls, TextEncoding::Ansi},
        {"aap", ForeignFormat::Apollo, TextEncoding::Ansi},
        {"wpl", ForeignFormat::Wpl, TextEncoding::Utf8},
        {"xspf", ForeignFormat::Xspf, TextEncoding::Ansi},
        {"aimppl", ForeignFormat::Aimp3, TextEncoding::Utf16Le},
        {"plc", ForeignFormat::Aimp2, TextEncoding::Utf16Le},
    };
    for (const auto& r : kReaders) {
        if (extension == QLatin1String(r.extension))
            return {true, r.format == ForeignFormat::M3u, r.format, r.encoding};
    }
    return {};
}

// A music file named at start-up (a song opened from the file manager): the playlist becomes the song under
// its folder's row, and it plays as with --play. The default playlist is not replaced by it at the end.
bool LoadSongArgument(Application& app, const QString& path) {
    Playlist& pl = app.playlist;
    ClearPlaylist(app);
    if (!pl.rows.append(QStringView(QFileInfo(path).absolutePath()), kDirectoryNode) ||
        !pl.rows.append(QStringView(path), 1)) {
        pl.rows.truncate(0);
        return false;
    }
    BuildRows(app, 0);
    app.shell.switches.play = true;
    app.shell.switches.noSaveList = true;
    app.log(QLatin1String("Playing a single song, the default playlist is kept: ") + path);
    return true;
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
    if (info.isDir() || IsCdSource(path, app.playlist.knownOpticalDrive))
        return AddDirectory(app, path, true, MusicFileTypes::fromList(app.settings.UsedFileTypes)) > 0;
    if (info.isFile() && !ReaderFor(info.suffix().toLower()).known &&
        MusicFileTypes::fromList(app.settings.UsedFileTypes).matches(path))
        return LoadSongArgument(app, path);
    return info.isFile() && LoadPlaylistFile(app, path, false, true);
}

// A playlist file as UTF-8 lines, by the text reader's rules (byte order marks, the size limit, a zero
// ending the text, CR, LF and CR LF), but with one buffer for the whole file and no string per line: a
// million rows are read in one pass. ANSI text is taken as UTF-8 when it is valid UTF-8, as Windows-1252
// otherwise, except in an XSPF file whose declaration names UTF-8.
// From this size on a playlist file is read into a buffer of huge pages.
constexpr qint64 kLargeFile = qint64(4) << 20;

struct Utf8Lines {
    bool ok = false;
    bool utf16 = false; // the file was UTF-16LE
    QByteArray text;
    QByteArrayView body;                 // the text after a byte order mark, up to a zero
    std::vector<std::string_view> lines; // filled by SplitLines where the whole file is taken at once
};

QByteArrayView CutAtZero(QByteArrayView body) {
    const void* zero =
        body.isEmpty() ? nullptr : std::memchr(body.data(), 0, static_cast<std::size_t>(body.size()));
    return zero ? body.first(static_cast<const char*>(zero) - body.data()) : body;
}

// Lines end at LF, CR LF and a lone CR; a break at the very end adds no empty line. Found with memchr: a
// hundred thousand lines take a few milliseconds.
void SplitLines(QByteArrayView body, std::vector<std::string_view>& lines) {
    const char* p = body.data();
    const qsizetype n = body.size();
    lines.reserve(static_cast<std::size_t>(n / 48 + 16));
    AdviseHugePages(lines.data(), lines.capacity() * sizeof(std::string_view));
    // Most files have no CR at all: then each line is found with one search.
    const bool anyCr = n > 0 && std::memchr(p, '\r', static_cast<std::size_t>(n)) != nullptr;
    qsizetype start = 0;
    while (start < n) {
        const auto* lf =
            static_cast<const char*>(std::memchr(p + start, '\n', static_cast<std::size_t>(n - start)));
        const qsizetype end = lf ? lf - p : n;
        bool crlf = false;
        // Lone CRs before the LF end lines too; a CR right before it belongs to it.
        while (anyCr && start < end) {
            const auto* cr =
                static_cast<const char*>(std::memchr(p + start, '\r', static_cast<std::size_t>(end - start)));
            if (cr == nullptr)
                break;
            lines.emplace_back(p + start, static_cast<std::size_t>(cr - p - start));
            start = cr - p + 1;
            if (start == end && lf != nullptr) {
                crlf = true;
                break;
            }
        }
        if (lf != nullptr) {
            if (!crlf)
                lines.emplace_back(p + start, static_cast<std::size_t>(end - start));
            start = end + 1;
        } else {
            if (start < n)
                lines.emplace_back(p + start, static_cast<std::size_t>(n - start));
            break;
        }
    }
}

Utf8Lines ReadUtf8Lines(const QString& path, TextEncoding defaultEncoding, bool xspf,
                        std::int64_t sizeLimit) {
    Utf8Lines out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > sizeLimit)
        return out;
    QByteArray bytes;
    const qint64 size = f.size();
    if (size >= kLargeFile) {
        // A large list is read in one go into a buffer backed by huge pages where the kernel offers them.
        bytes = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
        AdviseHugePages(bytes.constData(), static_cast<std::size_t>(size));
        const qint64 got = f.read(bytes.data(), size);
        if (got < 0)
            return out;
        bytes.truncate(static_cast<qsizetype>(got));
        bytes += f.readAll(); // it grew while being read
    } else {
        bytes = f.readAll();
    }
    if (f.error() != QFileDevice::NoError)
        return out;
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const bool utf16Mark = bytes.startsWith("\xFF\xFE") && bytes.size() % 2 == 0;
    QByteArrayView body;
    if (utf16Mark || (!utf8Mark && defaultEncoding == TextEncoding::Utf16Le)) {
        if (bytes.size() % 2 != 0)
            return out;
        QStringDecoder decode(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        QString text = decode(QByteArrayView(bytes).sliced(utf16Mark ? 2 : 0));
        const qsizetype zero = text.indexOf(QChar(u'\0'));
        if (zero >= 0)
            text.truncate(zero);
        out.utf16 = true;
        out.text = text.toUtf8();
        body = out.text;
    } else {
        out.text = std::move(bytes);
        body = CutAtZero(QByteArrayView(out.text).sliced(utf8Mark ? 3 : 0));
        if (!body.isValidUtf8()) {
            // Broken sequences become U+FFFD, as everywhere else.
            if (utf8Mark || defaultEncoding == TextEncoding::Utf8 ||
                (xspf &&
                 XspfDeclaresUtf8(std::string_view(body.data(), static_cast<std::size_t>(body.size())))))
                out.text = QString::fromUtf8(body).toUtf8();
            else
                out.text = DecodeWindows1252(body).toUtf8();
            body = out.text;
        }
    }
    out.body = body;
    out.ok = true;
    return out;
}

// The first line of the text and where the next one starts.
std::pair<std::string_view, qsizetype> FirstLine(QByteArrayView body) {
    const char* p = body.data();
    const qsizetype n = body.size();
    qsizetype end = 0;
    while (end < n && p[end] != '\n' && p[end] != '\r')
        ++end;
    qsizetype next = end;
    if (next < n && p[next] == '\r')
        ++next;
    if (next < n && p[next] == '\n' && (next == end || p[end] == '\r'))
        ++next;
    return {std::string_view(p, static_cast<std::size_t>(end)), next};
}

// A playlist in the own format is read a few MiB at a time. Each piece ends after a line that is no tag, so a
// station's lines stay together; a line ending in a lone CR is never cut. The text already read is given back
// to the kernel, so that the file's text and the rows it became never sit in memory side by side.
class OwnPlaylistText {
public:
    // `owned`: the buffer that holds `rest`, or null when the text must be left alone.
    OwnPlaylistText(char* owned, QByteArrayView rest)
        : m_base(owned ? owned + (rest.data() - owned) : nullptr), m_text(rest) {}

    bool next(std::vector<std::string_view>& lines) {
        lines.clear();
        const qsizetype n = m_text.size();
        if (m_start >= n)
            return false;
        if (m_base != nullptr && m_start > m_discarded + kPiece) {
            DiscardPages(m_base + m_discarded, static_cast<std::size_t>(m_start - m_discarded));
            m_discarded = m_start;
        }
        const qsizetype end = pieceEnd();
        SplitLines(m_text.sliced(m_start, end - m_start), lines);
        m_start = end;
        return true;
    }

private:
    static constexpr qsizetype kPiece = qsizetype(4) << 20;

    // Just past the first LF from kPiece on that ends a whole line (not the rest after a lone CR) which does
    // not start with '#'.
    qsizetype pieceEnd() const {
        const char* p = m_text.data();
        const qsizetype n = m_text.size();
        qsizetype from = m_start + kPiece;
        while (from < n) {
            const auto* lf =
                static_cast<const char*>(std::memchr(p + from, '\n', static_cast<std::size_t>(n - from)));
            if (lf == nullptr)
                return n;
            qsizetype lineEnd = lf - p;
            if (lineEnd > m_start && p[lineEnd - 1] == '\r')
                --lineEnd;
            qsizetype lineStart = lineEnd;
            while (lineStart > m_start && p[lineStart - 1] != '\n' && p[lineStart - 1] != '\r')
                --lineStart;
            const bool wholeLine = lineStart == m_start || p[lineStart - 1] == '\n';
            if (wholeLine && (lineStart == lineEnd || p[lineStart] != '#'))
                return lf - p + 1;
            from = lf - p + 1;
        }
        return n;
    }

    char* m_base;
    QByteArrayView m_text;
    qsizetype m_start = 0;
    qsizetype m_discarded = 0;
};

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
    const ReaderChoice reader = ReaderFor(extension);
    Utf8Lines file = reader.known ? ReadUtf8Lines(path, reader.encoding, reader.format == ForeignFormat::Xspf,
                                                  PlaylistFileSizeLimit(pl.capacity()))
                                  : Utf8Lines{};
    if (!file.ok) {
        app.log(QLatin1String("Error loading playlist (") + path + QLatin1Char(')'));
        if (unreadable != nullptr)
            *unreadable = reader.known && QFileInfo::exists(path);
    } else {
        app.log(QLatin1String("Loading playlist (") + path + QLatin1Char(')'));
        const auto [header, afterHeader] = FirstLine(file.body);
        const bool own = reader.ownFormatPossible && header == kOwnPlaylistHeaderUtf8;
        if (!own)
            SplitLines(file.body, file.lines);
        if (own || !file.lines.empty()) {
            if (!append) {
                ReplacePlaylist(app);
                firstNewRow = 0;
            }
            if (own) {
                const QByteArrayView rest = file.body.sliced(afterHeader);
                // The text is given back piece by piece only where it sits in the file's own buffer.
                char* owned = file.text.data();
                const bool inside =
                    rest.data() >= owned && rest.data() + rest.size() <= owned + file.text.size();
                OwnPlaylistText text(inside ? owned : nullptr, rest);
                ReadOwnPlaylist(
                    app, static_cast<std::size_t>(rest.size()),
                    [&text](std::vector<std::string_view>& lines) { return text.next(lines); },
                    {append, restoreState}, stored);
            } else {
                // The text read goes back to the kernel as the reading goes on, the rest and the lines as
                // soon as the entries are staged, before they become rows.
                char* owned = file.text.data();
                qsizetype discarded = 0;
                ReadForeignPlaylist(
                    app, reader.format, file.lines, path, file.utf16, [&](const char* before) {
                        if (before == nullptr) {
                            std::vector<std::string_view>().swap(file.lines);
                            file.body = {};
                            file.text = QByteArray();
                            return;
                        }
                        const qsizetype upTo = before - owned;
                        if (upTo < 0 || upTo > file.text.size() || upTo - discarded < (qsizetype(4) << 20))
                            return;
                        DiscardPages(owned + discarded, static_cast<std::size_t>(upTo - discarded));
                        discarded = upTo;
                    });
            }
            file = Utf8Lines{};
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
            pl.autoRefresh().perform(AutoRefreshCause::AfterLoad);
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
    if (ok && pl.file.loaded)
        pl.file.loaded(restoreState);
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
