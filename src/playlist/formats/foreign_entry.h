#pragma once

// The parts every foreign playlist format shares: entry normalisation in its Linux form, relative paths, the
// "file:" URIs of RFC 8089, XML's five characters, and a few byte-wise text helpers. Pure, over UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnel {

// ASCII letters compared without case; `lowerNeedle` must be lower case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerNeedle);
std::size_t FindNoCase(std::string_view text, std::string_view lowerNeedle, std::size_t from = 0);
// Without the blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric character references ("&#38;", "&#x26;") decoded;
// anything else after "&" stays as it is. Returns `text` itself when it holds no "&", else a view of
// `buffer`.
std::string_view DecodeXml(std::string_view text, std::string& buffer);
// The five XML characters written as entities.
void AppendXmlEscaped(std::string& out, std::string_view text);

// "%" and two hexadecimal digits become that byte; a "%" without them stays. "+" stays "+" (RFC 3986).
void AppendPercentDecoded(std::string& out, std::string_view text);
// A path as the path part of a URI: letters, digits, "-", ".", "_", "~", "/" and the characters RFC 3986
// allows in a path segment that no player misreads ("!$'()*,;=:@" except "+" and "&") stay, every other byte
// becomes "%" and two upper-case hexadecimal digits (so a blank is "%20", "+" is "%2B").
void AppendUriPath(std::string& out, std::string_view path);
// Broken UTF-8 sequences become U+FFFD, as everywhere else in the program.
void MakeValidUtf8(std::string& text);

// The playlist's folder: its path up to, not including, its last "/" ("/" for a playlist in the root).
std::string PlaylistFolder(std::string_view playlistPath);
// An entry relative to `folder`: backslashes (playlists made on Windows) are separators, "." and ".." parts
// are resolved ("/.." stays "/"), doubled separators closed up. An entry that starts with a separator is
// absolute. Appends the result to `out`.
void AppendResolvedPath(std::string& out, std::string_view folder, std::string_view relative);

// A raw entry made ready for the playlist:
// - "file:" (any case) starts an RFC 8089 URI: "file:///p", "file://localhost/p" and "file:/p" give the
//   percent-decoded path /p; another host gives //host/p; "file:rel" is relative to the playlist.
// - Otherwise an entry containing "://" is an internet address, kept as it is.
// - Otherwise a leading "/" makes an absolute path, kept as it is; any other entry is relative to the
//   playlist's folder, its backslashes read as separators.
class EntryNormaliser {
public:
    explicit EntryNormaliser(std::string_view playlistPath) : m_folder(PlaylistFolder(playlistPath)) {}

    struct Entry {
        bool address = false;  // an internet address for the station list
        std::string_view text; // valid until the next call
    };
    Entry operator()(std::string_view raw);

private:
    std::string m_folder;
    std::string m_buffer;
    std::string m_decoded;
};

} // namespace tarnel
