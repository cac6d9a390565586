// AIMP3's aimppl: UTF-16LE, "#Name: " and the playlist's name, then "#Track:1|" and a path
// per song. A "|" ends the path when reading, so stations are written with "_" for it.
#include "playlist/formats/keyed_entries.h"

namespace tarnel {

namespace {

void AppendBarless(std::string& out, std::string_view text) {
    for (const char c : text)
        out += c == '|' ? '_' : c;
}

} // namespace

void ReadAimp3Entries(TextLines lines, EntrySink& sink) {
    ReadPrefixedEntries(lines, "#track:1|", sink);
}

void WriteAimp3(const PlaylistExport& list, std::string& out) {
    out += "#Name: ";
    out += list.name;
    out += "\r\n";
    for (const std::string_view song : list.songs) {
        out += "#Track:1|";
        out += song;
        out += "\r\n";
    }
    for (const std::string& station : list.stations) {
        out += "#Track:1|";
        AppendBarless(out, station);
        out += "\r\n";
    }
}

} // namespace tarnel
