// Apollo's aap: "[Apollo Advanced Playlist]", "Version=1.00", "[Entries]", "Entry1=...",
// "NumberOfEntries=".
#include "playlist/formats/keyed_entries.h"

namespace tarnel {

void ReadApolloEntries(TextLines lines, EntrySink& sink) {
    ReadKeyedEntries(lines, "entry", sink);
}

void WriteApollo(const PlaylistExport& list, std::string& out) {
    out += "[Apollo Advanced Playlist]\r\nVersion=1.00\r\n[Entries]\r\n";
    WriteKeyedEntries(list, "Entry", out);
}

} // namespace tarnel
