#include "playlist/formats/foreign_playlist_reader.h"

#include "app/application.h"
#include "base/utf8_text.h"
#include "config/layer_settings.h"
#include "playlist/batch_append.h"
#include "playlist/cd_source.h"
#include "playlist/formats/foreign_entry.h"
#include "playlist/music_file_types.h"
#include "playlist/removal_rows.h"

#include <algorithm>
#include <malloc.h>

namespace tarnel {

namespace {

constexpr int kLinesBetweenPumps = 64;
constexpr int kPumpIntervalMs = 200;
constexpr int kPumpMs = 25;

// A zero byte ("%00" in a URI) cannot be part of a path; a line break can (it reaches the list from a
// file URL or an XML character reference, and every writer keeps it on one line).
bool HasForbiddenByte(std::string_view path) {
    return path.find('\0') != std::string_view::npos;
}

class LoadSink final : public EntrySink {
public:
    LoadSink(Application& app, const QString& playlistPath)
        : m_app(app), m_pl(app.playlist), m_normalise(ToUtf8(playlistPath)),
          m_check(app.settings.CheckSongsOnPlaylistLoad), m_playable(EngineFileTypes()),
          m_lastPause(app.clock.steadyMs()) {}

    bool line() override {
        if (++m_lines % kLinesBetweenPumps != 0)
            return true;
        const std::int64_t now = m_app.clock.steadyMs();
        if (now - m_lastPause < kPumpIntervalMs)
            return true;
        m_app.pump.pumpMessagesFor(kPumpMs);
        m_lastPause = m_app.clock.steadyMs();
        return !m_pl.abortReading;
    }

    bool entry(std::string_view raw) override {
        const EntryNormaliser::Entry e = m_normalise(raw);
        if (e.text.empty())
            return true;
        if (e.address) {
            const QString address = FromUtf8(e.text);
            m_app.stations.add(address, address, QString());
            return true;
        }
        // A CD track is there while its drive or disc image is.
        if (HasForbiddenByte(e.text) || !IsSongOrCdTrack(m_playable, e.text) ||
            (m_check && ProbePath(e.text) != PathKind::File))
            return true;
        m_pl.addBuffer.add(e.text); // beyond the capacity, songs are left out
        return true;
    }

private:
    Application& m_app;
    Playlist& m_pl;
    EntryNormaliser m_normalise;
    const bool m_check;
    const MusicFileTypes m_playable;
    std::int64_t m_lastPause;
    std::int64_t m_lines = 0;
};

} // namespace

QString ForeignReaderLogLine(ForeignFormat format) {
    switch (format) {
    case ForeignFormat::M3u:
        return QStringLiteral("  (m3u playlist)");
    case ForeignFormat::Pls:
        return QStringLiteral("  (pls playlist)");
    case ForeignFormat::Apollo:
        return QStringLiteral("  (aap Apollo playlist)");
    case ForeignFormat::Aimp3:
        return QStringLiteral("  (AIMP3 playlist)");
    case ForeignFormat::Aimp2:
        return QStringLiteral("  (AIMP2 playlist)");
    case ForeignFormat::Xspf:
        return QStringLiteral("  (xspf playlist)");
    case ForeignFormat::Wpl:
        return QStringLiteral("  (wpl playlist)");
    }
    return {};
}

// From this many lines on, the heap is trimmed after a load.
constexpr std::size_t kTrimAfterLines = 10000;

void ReadForeignPlaylist(Application& app, ForeignFormat format, TextLines lines, const QString& playlistPath,
                         bool readAsUtf16, const std::function<void(const char* before)>& textRead) {
    app.log(ForeignReaderLogLine(format));
    Playlist& pl = app.playlist;
    pl.addBuffer.clear();
    // Room for every line as an entry: no copying while a long list is staged.
    std::size_t bytes = 0;
    for (const std::string_view line : lines)
        bytes += line.size();
    pl.addBuffer.reserve(lines.size(), bytes);
    LoadSink sink(app, playlistPath);
    // The formats of one entry per line are read a batch of lines at a time, so that the text behind can go.
    const bool lineByLine = format != ForeignFormat::Xspf && format != ForeignFormat::Wpl;
    if (lineByLine && textRead) {
        constexpr std::size_t kBatch = std::size_t(1) << 15;
        for (std::size_t at = 0; at < lines.size() && !pl.abortReading; at += kBatch) {
            textRead(lines[at].data());
            ReadForeignEntries(format, lines.subspan(at, std::min(kBatch, lines.size() - at)), readAsUtf16,
                               sink);
        }
    } else {
        ReadForeignEntries(format, lines, readAsUtf16, sink);
    }
    if (textRead)
        textRead(nullptr);
    BatchAppend(app, false, pl.addBuffer.size(), app.settings.Sorting);
    // A hundred thousand paths need not stay staged once they are rows.
    pl.addBuffer.release();
    // What the staging and the text left in the heap goes back to the kernel.
    if (lines.size() >= kTrimAfterLines)
        ::malloc_trim(0);
}

} // namespace tarnel
