#pragma once

// The playlists of other players: readers and writers as pure functions over UTF-8 text,
// one file per format. A reader hands each raw entry, in file order, to an `EntrySink`; the load frame
// normalises it (foreign_entry.h) and sorts songs from stations. A writer appends the whole file as UTF-8
// text with CR LF line ends, without a byte order mark; the save dispatch encodes and writes it.

#include <span>
#include <string>
#include <string_view>

namespace tarnel {

// The seven foreign formats; the own format (m3u8 with its header) lives in own_playlist_*.
enum class ForeignFormat { M3u, Pls, Apollo, Aimp3, Aimp2, Xspf, Wpl };

using TextLines = std::span<const std::string_view>;

// Receives what a reader finds. `line` comes once for every line read (the load frame pumps events every 64
// lines); `entry` once for every raw entry, which may point into the reader's own buffer. Either returning
// false ends the reading.
class EntrySink {
public:
    virtual ~EntrySink() = default;
    virtual bool line() = 0;
    virtual bool entry(std::string_view raw) = 0;
};

// Generic m3u and m3u8: every line not starting with "#", without the blanks around it.
void ReadM3uEntries(TextLines lines, EntrySink& sink);
// pls: the value of every line whose key starts with "file" (any case): the text after the first "=" from
// the fifth character on; lines where that "=" is missing or last are skipped.
void ReadPlsEntries(TextLines lines, EntrySink& sink);
// Apollo (aap): the same with the key "entry".
void ReadApolloEntries(TextLines lines, EntrySink& sink);
// AIMP3 (aimppl): lines starting with "#track:1|" (any case), up to the next "|".
void ReadAimp3Entries(TextLines lines, EntrySink& sink);
// AIMP2 (plc): the same with the prefix "1|".
void ReadAimp2Entries(TextLines lines, EntrySink& sink);
// XSPF: the text of every location element after the XML declaration, XML entities decoded; locations that
// are no internet address and no "file:" URI are URI references and come percent-decoded. A file read as
// UTF-16 whose declaration names UTF-8 yields nothing.
void ReadXspfEntries(TextLines lines, bool readAsUtf16, EntrySink& sink);
// Whether the text starts with an XML declaration naming UTF-8 within the first lines (the load frame reads
// such an XSPF file as UTF-8 whatever its bytes).
bool XspfDeclaresUtf8(std::string_view text);
// wpl: the src value of every media element (several per line), trimmed, XML entities decoded.
void ReadWplEntries(TextLines lines, EntrySink& sink);
// The reader of `format`.
void ReadForeignEntries(ForeignFormat format, TextLines lines, bool readAsUtf16, EntrySink& sink);

// What an export holds: the songs' paths in row order, then the stations' addresses in list order (UTF-8),
// and the playlist's name (the target's file name without its extension) for the AIMP headers.
struct PlaylistExport {
    std::span<const std::string_view> songs;
    std::span<const std::string> stations;
    std::string_view name;
};

void WriteM3u(const PlaylistExport& list, std::string& out);
void WritePls(const PlaylistExport& list, std::string& out);
void WriteApollo(const PlaylistExport& list, std::string& out);
void WriteAimp3(const PlaylistExport& list, std::string& out);
void WriteAimp2(const PlaylistExport& list, std::string& out);
void WriteXspf(const PlaylistExport& list, std::string& out);
void WriteWpl(const PlaylistExport& list, std::string& out);

} // namespace tarnel
