// Entry normalisation in its Linux form: "/" separates, a leading "/" is absolute, relative
// entries written on Windows have backslashes for separators, "file:" URIs are percent-decoded, other "://"
// entries are internet addresses. XML's five characters both ways.
#include "playlist/formats/foreign_entry.h"

#include <gtest/gtest.h>
#include <string>

namespace tarnel {
namespace {

// One entry holds the playlist path it came from, the raw text, the normalised text expected, and
// whether it counts as an internet address.
struct EntryCase {
    const char* playlist;
    const char* raw;
    const char* expected;
    bool address;
};

// Some rows to note. '..' steps past the root stop at '/', but a relative playlist keeps the
// leftover '..'. A file: URI with a host keeps it as //host. Invalid percent escapes stay as
// written. Text containing "://" anywhere counts as an address.
const EntryCase kEntries[] = {
    // The edge cases of entries, in their Linux form.
    {"/x/lists/pl/list.pls", "..\\music\\a.mp3", "/x/lists/music/a.mp3", false},
    {"/x/lists/pl/list.pls", "../music/a.mp3", "/x/lists/music/a.mp3", false},
    {"/e/lists/list.m3u", "\\Music\\a.mp3", "/Music/a.mp3", false},
    {"/x/list.m3u", "http://radio.example/stream", "http://radio.example/stream", true},
    {"/x/list.m3u", "see https://x/y", "see https://x/y", true},
    {"/x/list.xspf", "file:///home/u/My%20Music/b+c.mp3", "/home/u/My Music/b+c.mp3", false},
    {"/x/list.m3u", "file:///home/a/My%20Music/x.mp3", "/home/a/My Music/x.mp3", false},
    {"/x/list.m3u", "FILE://localhost/home/a/x.mp3", "/home/a/x.mp3", false},
    {"/x/list.m3u", "file:/home/a/x.mp3", "/home/a/x.mp3", false},
    {"/x/list.m3u", "file:////home/a/x.mp3", "/home/a/x.mp3", false},
    {"/x/list.m3u", "file://server/share/x.mp3", "//server/share/x.mp3", false},
    {"/x/list.m3u", "file:///home/%C3%A4/%ZZ%4", "/home/\xC3\xA4/%ZZ%4", false},
    {"/x/list.m3u", "file:///home/%FF.mp3", "/home/\xEF\xBF\xBD.mp3", false},
    {"/x/list.m3u", "file:sub/a.mp3", "/x/sub/a.mp3", false},
    // Absolute paths stay exactly as written (backslashes are name characters on Linux).
    {"/x/list.m3u", "/m/a\\b.mp3", "/m/a\\b.mp3", false},
    {"/x/list.m3u", "/m/./a.mp3", "/m/./a.mp3", false},
    // Relative ones are resolved.
    {"/x/y/list.m3u", "sub/./one.mp3", "/x/y/sub/one.mp3", false},
    {"/x/y/list.m3u", ".\\sub\\one.mp3", "/x/y/sub/one.mp3", false},
    {"/x/y/list.m3u", "../../../../a.mp3", "/a.mp3", false},
    {"/list.m3u", "a.mp3", "/a.mp3", false},
    {"list.m3u", "a.mp3", "a.mp3", false},
    {"rel/list.m3u", "../../a.mp3", "../a.mp3", false},
    {"/x/list.m3u", "sub//deep/a.mp3", "/x/sub/deep/a.mp3", false},
};

TEST(ForeignEntry, NormalisesEveryKindOfEntry) {
    for (const EntryCase& c : kEntries) {
        // Each case gets a fresh normaliser built from the playlist path that relative entries
        // resolve against.
        EntryNormaliser normalise(c.playlist);
        const EntryNormaliser::Entry e = normalise(c.raw);
        EXPECT_EQ(std::string(e.text), c.expected) << c.playlist << " + " << c.raw;
        EXPECT_EQ(e.address, c.address) << c.raw;
    }
}

// Named and numeric references are decoded. &unknown;, malformed references and a bare & stay as
// written, while &#0; and a number past the Unicode range become the same replacement bytes.
TEST(ForeignEntry, XmlEntitiesAreDecodedAndTheFiveCharactersEscaped) {
    std::string buffer;
    EXPECT_EQ(DecodeXml("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", buffer), "a & b <c> \"d\" 'e'");
    EXPECT_EQ(DecodeXml("&#38;&#x26;&#X41;&#228;", buffer), "&&A\xC3\xA4");
    EXPECT_EQ(DecodeXml("R&B &unknown; &#xZZ; & &#0; &#x110000;", buffer),
              "R&B &unknown; &#xZZ; & \xEF\xBF\xBD \xEF\xBF\xBD");
    const std::string_view plain = "no entities";
    // With nothing to decode, the result points at the input's own data.
    EXPECT_EQ(DecodeXml(plain, buffer).data(), plain.data()); // not copied
    std::string out;
    AppendXmlEscaped(out, "R&B <\"x\"> 'y'");
    EXPECT_EQ(out, "R&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;");
    // Escaping and then decoding gives back the original text.
    std::string back;
    EXPECT_EQ(DecodeXml(out, back), "R&B <\"x\"> 'y'");
}

// Space, '+', '&', '#' and '%' are escaped, as are non-ASCII bytes as %XX, while '/' stays;
// percent-decoding gives back the original path.
TEST(ForeignEntry, PathsBecomeUriPathsThatDecodeBackToThemselves) {
    std::string out;
    AppendUriPath(out, "/home/u/My Music/a+b&c #1 100%.mp3");
    EXPECT_EQ(out, "/home/u/My%20Music/a%2Bb%26c%20%231%20100%25.mp3");
    out.clear();
    AppendUriPath(out, "/m/\xC3\xA4.mp3");
    EXPECT_EQ(out, "/m/%C3%A4.mp3");
    std::string decoded;
    AppendPercentDecoded(decoded, "/home/u/My%20Music/a%2Bb%26c%20%231%20100%25.mp3");
    EXPECT_EQ(decoded, "/home/u/My Music/a+b&c #1 100%.mp3");
}

TEST(ForeignEntry, CaseInsensitiveSearchAndTrimming) {
    // StartsWithNoCase needs the whole prefix to fit in the text. FindNoCase returns the offset or
    // npos. TrimBlanks strips spaces and tabs from both ends and gives an empty result for blanks
    // only.
    EXPECT_TRUE(StartsWithNoCase("#TRACK:1|x", "#track:1|"));
    EXPECT_FALSE(StartsWithNoCase("#TRACK", "#track:1|"));
    EXPECT_EQ(FindNoCase("ab<LOCATION>", "<location"), 2u);
    EXPECT_EQ(FindNoCase("ab", "<location"), std::string_view::npos);
    EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
    EXPECT_EQ(TrimBlanks("  "), "");
}

} // namespace
} // namespace tarnel
