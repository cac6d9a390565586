// Generic m3u and m3u8: one entry per line, "#" lines are comments ("#EXTM3U", "#EXTINF").
#include "playlist/formats/foreign_entry.h"
#include "playlist/formats/foreign_formats.h"

namespace tarnel {

void ReadM3uEntries(TextLines lines, EntrySink& sink) {
    for (const std::string_view line : lines) {
        if (!sink.line())
            return;
        const std::string_view entry = TrimBlanks(line);
        if (entry.empty() || entry.front() == '#')
            continue;
        if (!sink.entry(entry))
            return;
    }
}

// No header and no comments: the songs' paths, then the stations' addresses.
void WriteM3u(const PlaylistExport& list, std::string& out) {
    for (const std::string_view song : list.songs) {
        out += song;
        out += "\r\n";
    }
    for (const std::string& station : list.stations) {
        out += station;
        out += "\r\n";
    }
}

} // namespace tarnel
