// Windows Media Player's wpl: a SMIL document whose media elements name the songs. Read line
// by line as the player always has, with XML's entities decoded; written with XML's five characters
// escaped.
#include "playlist/formats/foreign_entry.h"
#include "playlist/formats/foreign_formats.h"

namespace tarnel {

// Finds every "<media " tag (in any case) on each line, but only when its ">" is on the same line,
// so a tag split across lines yields nothing. The src value is trimmed and XML-decoded into
// `decoded`, which is reused for each entry. Empty values are skipped, and a false from
// sink.line() or sink.entry() ends the reading.
void ReadWplEntries(TextLines lines, EntrySink& sink) {
    std::string decoded;
    for (const std::string_view line : lines) {
        if (!sink.line())
            return;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t start = FindNoCase(line, "<media ", pos);
            if (start == std::string_view::npos)
                break;
            const std::size_t end = line.find('>', start);
            if (end == std::string_view::npos)
                break;
            const std::string_view tag = line.substr(start, end - start);
            pos = end + 1;
            const std::size_t src = tag.find(" src=\"");
            if (src == std::string_view::npos)
                continue;
            // The 6 is the length of ` src="`: for the tag `<media src="a.mp3"`, src is 6 and the
            // value starts at 12. The attribute search is case-sensitive.
            const std::size_t quote = tag.find('"', src + 6);
            if (quote == std::string_view::npos)
                continue;
            const std::string_view value =
                DecodeXml(TrimBlanks(tag.substr(src + 6, quote - src - 6)), decoded);
            if (!value.empty() && !sink.entry(value))
                return;
        }
    }
}

void WriteWpl(const PlaylistExport& list, std::string& out) {
    out += "<?wpl version=\"1.0\"?>\r\n"
           "<smil>\r\n"
           "    <head>\r\n"
           "        <meta name=\"Generator\" content=\"Tarnel\"/>\r\n"
           "        <meta name=\"ItemCount\" content=\"";
    // ItemCount counts songs plus stations, since each of them is written as one media element
    // below.
    out += std::to_string(list.songs.size() + list.stations.size());
    out += "\"/>\r\n"
           "    </head>\r\n"
           "    <body>\r\n"
           "        <seq>\r\n";
    const auto media = [&out](std::string_view src) {
        out += "            <media src=\"";
        AppendXmlEscaped(out, src);
        out += "\"/>\r\n";
    };
    for (const std::string_view song : list.songs)
        media(song);
    for (const std::string& station : list.stations)
        media(station);
    out += "        </seq>\r\n"
           "    </body>\r\n"
           "</smil>\r\n";
}

} // namespace tarnel
