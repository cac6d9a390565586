// AIMP2's plc: UTF-16LE, "<" name ":0>", then "1|" and a path per song. A "|" ends the
// path when reading, so stations are written with "_" for it.
#include "playlist/formats/keyed_entries.h"

namespace tarnel {

void ReadAimp2Entries(TextLines lines, EntrySink& sink) {
    ReadPrefixedEntries(lines, "1|", sink);
}

void WriteAimp2(const PlaylistExport& list, std::string& out) {
    out += '<';
    out += list.name;
    out += ":0>\r\n";
    for (const std::string_view song : list.songs) {
        out += "1|";
        out += song;
        out += "\r\n";
    }
    for (const std::string& station : list.stations) {
        out += "1|";
        for (const char c : station)
            out += c == '|' ? '_' : c;
        out += "\r\n";
    }
}

} // namespace tarnel
