/*
 * Turns the raw entries of foreign playlists into paths or internet addresses, and supplies the
 * text helpers that the readers and writers share. EntryNormaliser::operator() is the main path. A
 * "file:" URI is percent-decoded, repaired by MakeValidUtf8 and, when relative, resolved by
 * AppendResolvedPath, which builds on AppendParts. Other relative entries go straight to
 * AppendResolvedPath. DecodeXml uses DecodeEntity and AppendCodePoint for entity references. The
 * case-free search helpers fold ASCII only, so bytes above 0x7F are compared exactly.
 */
#include "playlist/formats/foreign_entry.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace tarnel {

namespace {

// Folds only ASCII A to Z; every other byte, UTF-8 lead and continuation bytes included, passes
// through unchanged.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Returns 0 to 15 for a digit or a hex letter in either case, or -1, so callers can reject a
// non-digit with one test.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Zero, surrogates and values above U+10FFFF become U+FFFD first, so the bytes written are always
// valid UTF-8. Example: U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The entity starting at text[0] == '&': appends its character and returns its length, or 0 when it is none.
std::size_t DecodeEntity(std::string_view text, std::string& out) {
    // A ';' beyond index 12 rejects the entity, so an entity name is at most 11 characters long.
    const std::size_t semicolon = text.find(';', 1);
    if (semicolon == std::string_view::npos || semicolon > 12)
        return 0;
    const std::string_view name = text.substr(1, semicolon - 1);
    static constexpr struct {
        std::string_view name;
        char c;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& n : kNamed) {
        if (name == n.name) {
            out += n.c;
            return semicolon + 1;
        }
    }
    // Numeric references read decimal digits ("&#38;") or hex digits after x or X ("&#x26;"); both
    // give '&'. An empty digit list or any non-digit leaves the '&' undecoded.
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    std::uint32_t cp = 0;
    for (const char c : digits) {
        const int v = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (v < 0)
            return 0;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        if (cp > 0x10FFFF)
            cp = 0x110000; // stays out of range, becomes U+FFFD
    }
    // "&#0;" and out-of-range values still consume the whole reference, but what they append is
    // U+FFFD.
    AppendCodePoint(out, cp);
    return semicolon + 1;
}

// Appends `path` with "." and ".." parts resolved and doubled separators closed up; `out` already holds an
// absolute or relative start (possibly empty) that the parts are added to.
void AppendParts(std::string& out, std::size_t rootEnd, std::string_view rest) {
    // The test `i <= rest.size()` lets the part after the last '/' be handled; an empty `rest`, or
    // one ending in '/', yields only empty parts, which are skipped.
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t end = rest.find('/', i);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view part = rest.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        // With rootEnd 1, ".." turns "/a/b" into "/a", then into "/", and a further ".." is
        // dropped. With rootEnd 0 and nothing to drop, ".." is kept, so "" plus "../a/.." gives
        // "..".
        if (part == "..") {
            const std::size_t slash = out.rfind('/');
            const std::string_view last =
                std::string_view(out).substr(slash == std::string::npos ? 0 : slash + 1);
            if (out.size() > rootEnd && last != "..") {
                // A slash at or before the root, or no slash at all, cuts back to the root itself,
                // so a leading "/" survives.
                out.resize(slash == std::string::npos || slash < rootEnd ? rootEnd : slash);
                continue;
            }
            if (rootEnd > 0)
                continue; // above the root stays at the root
        }
        // The separator goes only between parts, never right after the root or at the start of a
        // relative result.
        if (out.size() > rootEnd)
            out += '/';
        out += part;
    }
}

} // namespace

// Only `text` is folded, so an upper-case letter in `lowerNeedle` can never match.
bool StartsWithNoCase(std::string_view text, std::string_view lowerNeedle) {
    if (text.size() < lowerNeedle.size())
        return false;
    for (std::size_t i = 0; i < lowerNeedle.size(); ++i)
        if (Lower(text[i]) != lowerNeedle[i])
            return false;
    return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view lowerNeedle, std::size_t from) {
    // An empty needle matches at `from` itself when `from` lies within the text; otherwise the
    // result is npos.
    if (lowerNeedle.empty())
        return from <= text.size() ? from : std::string_view::npos;
    const char first = lowerNeedle.front();
    const char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
    // The first byte is tested in both cases before the full comparison is run.
    for (std::size_t i = from; i + lowerNeedle.size() <= text.size(); ++i) {
        if ((text[i] == first || text[i] == upper) && StartsWithNoCase(text.substr(i), lowerNeedle))
            return i;
    }
    return std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    // Only blanks and tabs are trimmed; other whitespace such as CR stays.
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.substr(b, e - b);
}

std::string_view DecodeXml(std::string_view text, std::string& buffer) {
    // Without any '&', the input view is returned and `buffer` is left untouched, so no copy is
    // made.
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos)
        return text;
    buffer.clear();
    std::size_t done = 0;
    while (amp != std::string_view::npos) {
        buffer.append(text.substr(done, amp - done));
        const std::size_t used = DecodeEntity(text.substr(amp), buffer);
        // An '&' that starts no entity is copied literally, and the scan resumes just after it, so
        // "a &b" stays "a &b".
        if (used == 0) {
            buffer += '&';
            done = amp + 1;
        } else {
            done = amp + used;
        }
        amp = text.find('&', done);
    }
    buffer.append(text.substr(done));
    // The view points into `buffer` and stops being valid once `buffer` is next changed.
    return buffer;
}

void AppendXmlEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\r': // a line break in an attribute would be read back as a space
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        default:
            out += c;
        }
    }
}

void AppendPercentDecoded(std::string& out, std::string_view text) {
    std::size_t done = 0;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
        // Both hex digits must lie within the text; a trailing "%4" or a "%zz" stays as typed, and
        // the scan moves on one byte. Decoding is single-pass: "%2541" yields "%41", not "A", and
        // "%00" yields a zero byte.
        if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.append(text.substr(done, i - done));
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 3;
            done = i;
        } else {
            ++i;
        }
    }
    out.append(text.substr(done));
}

void AppendUriPath(std::string& out, std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : path) {
        // The byte is taken unsigned so that bytes of 0x80 and above index kHex correctly. Each
        // UTF-8 byte is escaped on its own, so "é" becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("-._~/!$'()*,;=:@").find(ch) != std::string_view::npos;
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

void MakeValidUtf8(std::string& text) {
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    // Valid text is left as it is; only invalid text goes through the round trip in QString, which
    // replaces the broken sequences.
    if (bytes.isValidUtf8())
        return;
    const QByteArray fixed = QString::fromUtf8(bytes).toUtf8();
    text.assign(fixed.constData(), static_cast<std::size_t>(fixed.size()));
}

std::string PlaylistFolder(std::string_view playlistPath) {
    // With no '/', the folder is empty and relative entries resolve to themselves; "/x.m3u" gives
    // "/", and "/music/a.m3u" gives "/music".
    const std::size_t slash = playlistPath.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return slash == 0 ? std::string("/") : std::string(playlistPath.substr(0, slash));
}

void AppendResolvedPath(std::string& out, std::string_view folder, std::string_view relative) {
    const std::size_t start = out.size();
    // Backslashes are converted in a copy, so `relative` stays intact for the fallback below.
    std::string rel(relative);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    std::string result;
    std::size_t rootEnd = 0;
    // An absolute entry ignores `folder`; "//host/x" also counts as absolute, and its doubled
    // separator closes up to "/host/x".
    if (!rel.empty() && rel.front() == '/') {
        result = "/";
        rootEnd = 1;
    } else if (!folder.empty()) {
        if (folder.front() == '/') {
            result = "/";
            rootEnd = 1;
        }
        AppendParts(result, rootEnd, folder);
    }
    // Example: folder "/music/list" and entry "..\a.mp3" give "/music/list", then "/music", then
    // "/music/a.mp3".
    AppendParts(result, rootEnd, rel);
    out.resize(start);
    // An empty result, as for "." with no folder, falls back to the entry as given, backslashes
    // included.
    out += result.empty() ? std::string(relative) : result;
}

EntryNormaliser::Entry EntryNormaliser::operator()(std::string_view raw) {
    if (StartsWithNoCase(raw, "file:")) {
        std::string_view rest = raw.substr(5);
        std::string_view host;
        if (rest.starts_with("//")) {
            const std::size_t slash = rest.find('/', 2);
            host = rest.substr(2, (slash == std::string_view::npos ? rest.size() : slash) - 2);
            rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
            if (StartsWithNoCase(host, "localhost") && host.size() == 9)
                host = {};
        }
        m_decoded.clear();
        AppendPercentDecoded(m_decoded, rest);
        MakeValidUtf8(m_decoded);
        m_buffer.clear();
        if (!host.empty()) {
            // Another machine's file, as the network path //host/path.
            m_buffer = "//";
            AppendPercentDecoded(m_buffer, host);
            m_buffer += m_decoded;
            // The decoded host can break UTF-8 as well, so the joined text is checked again.
            MakeValidUtf8(m_buffer);
        } else if (!m_decoded.empty() && m_decoded.front() == '/') {
            // "file:////x" and the like: one leading separator.
            std::size_t extra = 0;
            while (extra + 1 < m_decoded.size() && m_decoded[extra + 1] == '/')
                ++extra;
            m_buffer.assign(m_decoded, extra, std::string::npos);
        } else {
            AppendResolvedPath(m_buffer, m_folder, m_decoded);
        }
        // Every "file:" result lies in m_buffer, so it is valid only until the next call.
        return {false, m_buffer};
    }
    // Addresses and absolute paths come back as views of `raw` itself, without backslash
    // conversion or resolving of "." and ".." parts.
    if (raw.find("://") != std::string_view::npos)
        return {true, raw};
    if (!raw.empty() && raw.front() == '/')
        return {false, raw};
    m_buffer.clear();
    AppendResolvedPath(m_buffer, m_folder, raw);
    return {false, m_buffer};
}

} // namespace tarnel
