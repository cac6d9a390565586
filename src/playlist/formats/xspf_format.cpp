// XSPF: the location elements of an XML playlist. Read line by line as the player always
// does (no XML parser: broken files still give what they hold), with XML's entities decoded and the
// locations taken as URIs; written with "file:" URIs (RFC 8089) and XML's five characters escaped.
#include "playlist/formats/foreign_entry.h"
#include "playlist/formats/foreign_formats.h"

namespace tarnel {

namespace {

constexpr std::size_t kMaxTagChars = 4096;
constexpr std::size_t kMaxTextChars = 16384;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the name at `pos` (just after "<name") ends there: by ">", a blank or the line end.
bool NameEndsAt(std::string_view line, std::size_t pos) {
    return pos >= line.size() || line[pos] == '>' || IsBlank(line[pos]) || line[pos] == '/';
}

bool NamesUtf8(std::string_view attributes) {
    return attributes.size() > 8 && FindNoCase(attributes, "utf-8", 8) != std::string_view::npos;
}

class XspfReader {
public:
    XspfReader(bool readAsUtf16, EntrySink& sink) : m_utf16(readAsUtf16), m_sink(sink) {}

    void read(TextLines lines) {
        for (const std::string_view line : lines) {
            if (!m_sink.line() || !readLine(line))
                return;
        }
    }

private:
    enum class Mode { Declaration, Search, InTag, InText };

    // False ends the reading.
    bool readLine(std::string_view line) {
        std::size_t pos = 0;
        for (;;) {
            switch (m_mode) {
            case Mode::Declaration: {
                const std::size_t i = FindNoCase(line, "<?xml", pos);
                if (i == std::string_view::npos)
                    return true;
                if (!NameEndsAt(line, i + 5)) {
                    pos = i + 1;
                    continue;
                }
                const std::size_t end = line.find('>', i + 5);
                const std::string_view attributes = TrimBlanks(
                    line.substr(i + 5, end == std::string_view::npos ? std::string_view::npos : end - i - 5));
                // Decoded as UTF-16 by its byte order mark but saying UTF-8: not a file to trust.
                if (m_utf16 && NamesUtf8(attributes))
                    return false;
                m_mode = Mode::Search;
                pos = end == std::string_view::npos ? line.size() : end + 1;
                continue;
            }
            case Mode::Search: {
                const std::size_t i = FindNoCase(line, "<location", pos);
                if (i == std::string_view::npos)
                    return true;
                if (!NameEndsAt(line, i + 9)) {
                    pos = i + 1;
                    continue;
                }
                m_mode = Mode::InTag;
                m_tagChars = 0;
                pos = i + 9;
                continue;
            }
            case Mode::InTag: {
                const std::size_t gt = line.find('>', pos);
                m_tagChars += (gt == std::string_view::npos ? line.size() : gt) - pos + 1;
                if (m_tagChars > kMaxTagChars) {
                    m_mode = Mode::Search; // a start tag that never ends is skipped
                    if (gt == std::string_view::npos)
                        return true;
                    pos = gt + 1;
                    continue;
                }
                if (gt == std::string_view::npos)
                    return true;
                // "<location/>" has no text.
                if (gt > 0 && line[gt - 1] == '/') {
                    m_mode = Mode::Search;
                    pos = gt + 1;
                    continue;
                }
                m_mode = Mode::InText;
                m_text.clear();
                pos = gt + 1;
                continue;
            }
            case Mode::InText: {
                const std::size_t lt = line.find('<', pos);
                if (lt == std::string_view::npos) {
                    // The text goes on in the next line, joined with one blank.
                    m_text.append(line.substr(pos));
                    m_text += ' ';
                    return m_text.size() <= kMaxTextChars;
                }
                m_text.append(line.substr(pos, lt - pos));
                m_mode = Mode::Search;
                pos = lt;
                if (m_text.size() > kMaxTextChars || !emit())
                    return false;
                continue;
            }
            }
        }
    }

    bool emit() {
        const std::string_view text = DecodeXml(TrimBlanks(m_text), m_entities);
        if (text.empty())
            return true;
        // "file:" URIs are decoded with the entry; internet addresses stay as they are; anything else is a
        // URI reference, relative or absolute, and percent-encoded like one.
        if (StartsWithNoCase(text, "file:") || text.find("://") != std::string_view::npos)
            return m_sink.entry(text);
        m_decoded.clear();
        AppendPercentDecoded(m_decoded, text);
        MakeValidUtf8(m_decoded);
        return m_decoded.empty() || m_sink.entry(m_decoded);
    }

    const bool m_utf16;
    EntrySink& m_sink;
    Mode m_mode = Mode::Declaration;
    std::size_t m_tagChars = 0;
    std::string m_text;
    std::string m_entities;
    std::string m_decoded;
};

} // namespace

void ReadXspfEntries(TextLines lines, bool readAsUtf16, EntrySink& sink) {
    XspfReader(readAsUtf16, sink).read(lines);
}

bool XspfDeclaresUtf8(std::string_view text) {
    for (std::size_t i = FindNoCase(text, "<?xml"); i != std::string_view::npos;
         i = FindNoCase(text, "<?xml", i + 1)) {
        if (!NameEndsAt(text, i + 5))
            continue;
        const std::size_t end = text.find('>', i + 5);
        return NamesUtf8(TrimBlanks(
            text.substr(i + 5, end == std::string_view::npos ? std::string_view::npos : end - i - 5)));
    }
    return false;
}

void WriteXspf(const PlaylistExport& list, std::string& out) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\r\n"
           "  <trackList>\r\n";
    for (const std::string_view song : list.songs) {
        out += "    <track>\r\n      <location>";
        // "/home/a" -> "file:///home/a"; the network path "//host/p" -> "file://host/p".
        out += song.starts_with('/') ? "file:" : "file:///";
        if (song.starts_with('/') && !song.starts_with("//"))
            out += "//";
        AppendUriPath(out, song);
        out += "</location>\r\n    </track>\r\n";
    }
    for (const std::string& station : list.stations) {
        out += "    <track>\r\n      <location>";
        AppendXmlEscaped(out, station);
        out += "</location>\r\n    </track>\r\n";
    }
    out += "  </trackList>\r\n</playlist>\r\n";
}

} // namespace tarnel
