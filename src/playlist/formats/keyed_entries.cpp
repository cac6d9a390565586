/*
 * Reads and writes the line shapes that several foreign formats share: "keyN=value" lines and
 * lines with a fixed prefix. Each reader calls `sink.line()` for every line before testing it, so
 * the sink's per-line work also runs for skipped lines. Reading stops as soon as the sink returns
 * false.
 */
#include "playlist/formats/keyed_entries.h"

#include "playlist/formats/foreign_entry.h"

namespace tarnel {

void ReadKeyedEntries(TextLines lines, std::string_view lowerKey, EntrySink& sink) {
    for (const std::string_view line : lines) {
        if (!sink.line())
            return;
        if (!StartsWithNoCase(line, lowerKey))
            continue;
        // The '=' is searched for from just after the key, so "File12=/a.mp3" with key "file"
        // gives "/a.mp3".
        const std::size_t eq = line.find('=', lowerKey.size());
        if (eq == std::string_view::npos || eq + 1 >= line.size())
            continue;
        if (!sink.entry(line.substr(eq + 1)))
            return;
    }
}

void ReadPrefixedEntries(TextLines lines, std::string_view lowerPrefix, EntrySink& sink) {
    for (const std::string_view line : lines) {
        if (!sink.line())
            return;
        if (!StartsWithNoCase(line, lowerPrefix))
            continue;
        const std::string_view rest = line.substr(lowerPrefix.size());
        // Example: "#Track:1|/a.mp3|x" with prefix "#track:1|" gives "/a.mp3"; an empty text is
        // skipped without calling the sink.
        const std::string_view entry = rest.substr(0, rest.find('|'));
        if (!entry.empty() && !sink.entry(entry))
            return;
    }
}

void WriteKeyedEntries(const PlaylistExport& list, std::string_view key, std::string& out) {
    // `n` keeps counting from the songs on into the stations: two songs and one station give key1
    // to key3 and "NumberOfEntries=3".
    std::size_t n = 0;
    const auto line = [&](std::string_view value) {
        out += key;
        out += std::to_string(++n);
        out += '=';
        out += value;
        out += "\r\n";
    };
    for (const std::string_view song : list.songs)
        line(song);
    for (const std::string& station : list.stations)
        line(station);
    out += "NumberOfEntries=";
    out += std::to_string(n);
    out += "\r\n";
}

} // namespace tarnel
