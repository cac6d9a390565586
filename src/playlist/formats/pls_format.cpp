// pls: "[playlist]", "File1=...", "NumberOfEntries=", "Version=2". Titles and lengths are
// neither read nor written.
#include "playlist/formats/keyed_entries.h"

namespace tarnel {

void ReadPlsEntries(TextLines lines, EntrySink& sink) {
    ReadKeyedEntries(lines, "file", sink);
}

void WritePls(const PlaylistExport& list, std::string& out) {
    out += "[playlist]\r\n";
    WriteKeyedEntries(list, "File", out);
    out += "Version=2\r\n";
}

} // namespace tarnel
