// The readers and writers of foreign playlists as pure functions: what each reader takes from its lines, what
// each writer writes, and every writer's output read back by its own reader.
#include "playlist/formats/foreign_formats.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarnel {
namespace {

// Records every entry and counts lines. line() returns false once more than stopAfterLines lines
// have been seen, and the readers take that as the signal to stop.
struct Collect final : EntrySink {
    bool line() override {
        ++lines;
        return lines <= stopAfterLines;
    }
    // Every entry is accepted, so only line() can stop the reading.
    bool entry(std::string_view raw) override {
        entries.emplace_back(raw);
        return true;
    }
    std::vector<std::string> entries;
    int lines = 0;
    // 2^30 is far more lines than any input here, so reading runs to the end unless a test lowers
    // it.
    int stopAfterLines = 1 << 30;
};

using Entries = std::vector<std::string>;

// Splits at CR LF, CR or LF, as the load frame does.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        out.push_back(text.substr(start, i - start));
        // A CR followed by LF is one break, so "a\r\nb" gives two lines and no empty line between
        // them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line with no break is kept, and a trailing break adds no empty line.
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

Entries Read(ForeignFormat format, std::string_view text, bool utf16 = false) {
    const std::vector<std::string_view> lines = Lines(text);
    Collect sink;
    ReadForeignEntries(format, lines, utf16, sink);
    return sink.entries;
}

// Comment lines starting with # and blank lines are skipped, entries are trimmed, and a lone CR
// also ends a line.
TEST(ForeignReaders, M3uTakesEveryLineThatIsNoComment) {
    EXPECT_EQ(
        Read(ForeignFormat::M3u, "#EXTM3U\r\n#EXTINF:12,Song\r\n  /a/one.mp3 \r\n\r\nrel.ogg\nhttp://x/y\r"),
        Entries({"/a/one.mp3", "rel.ogg", "http://x/y"}));
}

// Keys match "File" plus a number in any case, and spaces are allowed before '='. The value keeps
// everything after the first '=', including a leading space and any further '='. Empty values,
// other keys and lines with no '=' are skipped, and entries come in line order, not number order
// (File12 first).
TEST(ForeignReaders, PlsTakesTheFileKeysOnly) {
    EXPECT_EQ(Read(ForeignFormat::Pls, "[playlist]\r\nFile12=..\\music\\a.mp3\r\nTitle1=Song\r\nFile1=\r\n"
                                       "file2=/b.mp3\r\nFILE3 = /c=d.mp3\r\nFile4\r\nFil=/x.mp3\r\n"
                                       "NumberOfEntries=3\r\nVersion=2\r\n"),
              Entries({"..\\music\\a.mp3", "/b.mp3", " /c=d.mp3"}));
}

// The same rule with "Entry" keys: any case, empty values dropped, and NumberOfEntries ignored.
TEST(ForeignReaders, ApolloTakesTheEntryKeysOnly) {
    EXPECT_EQ(Read(ForeignFormat::Apollo,
                   "[Apollo Advanced Playlist]\r\nVersion=1.00\r\n[Entries]\r\nEntry1=/a.mp3\r\nentry2=\r\n"
                   "ENTRY3=/c.mp3\r\nNumberOfEntries=3\r\n"),
              Entries({"/a.mp3", "/c.mp3"}));
}

TEST(ForeignReaders, AimpTakesThePathAfterItsPrefixUpToTheNextBar) {
    // AIMP 3 lines need "#Track:1|" in any case, and AIMP 2 lines need "1|". The path runs to the
    // next '|'; empty paths and other numbers are dropped.
    EXPECT_EQ(Read(ForeignFormat::Aimp3, "#Name: Party\r\n#TRACK:1|/d/x.flac|Artist|Title\r\n#Track:1||x\r\n"
                                         "#Track:2|/no.mp3\r\n#track:1|/e/y.mp3\r\n"),
              Entries({"/d/x.flac", "/e/y.mp3"}));
    EXPECT_EQ(Read(ForeignFormat::Aimp2, "<Party:0>\r\n1|/d/x.flac|3\r\n2|/no.mp3\r\n1|\r\n1|/e/y.mp3\r\n"),
              Entries({"/d/x.flac", "/e/y.mp3"}));
}

TEST(ForeignReaders, XspfTakesTheLocationsAfterTheDeclaration) {
    const char* text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>\n"
                       "<track><location>file:///home/u/My%20Music/b+c.mp3</location></track>\n"
                       "<track><LOCATION >\n   file:///split/\n over.mp3\n</location></track>\n"
                       "<track><location>http://radio/x?a=1&amp;b=2</location></track>\n"
                       "<track><location>rel%20dir/R&amp;B.mp3</location><location/></track>\n"
                       "<track><locationx>/no.mp3</locationx><location>  </location></track>\n"
                       "</trackList></playlist>\n";
    // Tag names match in any case and may have a space before '>'. A location split over lines is
    // joined with a space per break and trimmed, so "split/" and " over.mp3" meet with two spaces.
    // Entities are decoded, and percent escapes are decoded in relative entries but kept in file:
    // URIs. Empty, blank and locationx elements give nothing.
    EXPECT_EQ(Read(ForeignFormat::Xspf, text),
              Entries({"file:///home/u/My%20Music/b+c.mp3", "file:///split/  over.mp3",
                       "http://radio/x?a=1&b=2", "rel dir/R&B.mp3"}));
    // Without a declaration nothing is read; read as UTF-16 with a declaration naming UTF-8, neither.
    EXPECT_TRUE(Read(ForeignFormat::Xspf, "<playlist><location>/a.mp3</location>\n").empty());
    // UTF-16 text whose declaration names UTF-8 is rejected, while a declaration with no encoding
    // is read.
    EXPECT_TRUE(Read(ForeignFormat::Xspf, text, true).empty());
    EXPECT_EQ(Read(ForeignFormat::Xspf, "<?xml version=\"1.0\"?><location>/a.mp3</location>\n", true),
              Entries({"/a.mp3"}));
    EXPECT_TRUE(XspfDeclaresUtf8(text));
    EXPECT_FALSE(XspfDeclaresUtf8("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    // The declaration has to be the xml tag itself; "xmlfoo" does not count even with utf-8 inside
    // it.
    EXPECT_FALSE(XspfDeclaresUtf8("<?xmlfoo utf-8 utf-8?>"));
}

// A tag of 5000 characters is skipped along with its content, and reading goes on to the next
// location. A location text running on for 300 lines of 100 characters ends the reading, so
// /late.mp3 is never read.
TEST(ForeignReaders, XspfGivesUpOnEndlessTagsAndTexts) {
    std::string tag = "<?xml version=\"1.0\"?>\n<location ";
    tag += std::string(5000, 'a') + ">/skipped.mp3</location>\n<location>/next.mp3</location>\n";
    EXPECT_EQ(Read(ForeignFormat::Xspf, tag), Entries({"/next.mp3"}));
    std::string text = "<?xml version=\"1.0\"?>\n<location>/a.mp3</location><location>";
    for (int i = 0; i < 300; ++i)
        text += std::string(100, 'x') + "\n";
    text += "</location><location>/late.mp3</location>\n";
    EXPECT_EQ(Read(ForeignFormat::Xspf, text), Entries({"/a.mp3"}));
}

TEST(ForeignReaders, WplTakesEverySrcOfEveryMediaElement) {
    // src is taken from every media element in any case, trimmed and entity-decoded. Media without
    // src, an unclosed quote, or an element not closed on its line give nothing, and the following
    // line is still read.
    EXPECT_EQ(Read(ForeignFormat::Wpl,
                   "<?wpl version=\"1.0\"?>\r\n<smil><body><seq>\r\n"
                   "<media src=\"..\\Music\\a.mp3\" tid=\"{1}\"/><media src=\" /b &amp; c.mp3 \"/>\r\n"
                   "<MEDIA src=\"/c.mp3\"/><media tid=\"x\"/><media src=\"/open.mp3\r\n"
                   "<media src=\"/d.mp3\"/><media src=\"/cut.mp3\"\r\n"
                   "</seq></body></smil>\r\n"),
              Entries({"..\\Music\\a.mp3", "/b & c.mp3", "/c.mp3", "/d.mp3"}));
}

TEST(ForeignReaders, TheSinkSeesEveryLineAndCanStopTheReading) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "/m/" + std::to_string(i) + ".mp3\r\n";
    const std::vector<std::string_view> lines = Lines(text);
    Collect sink;
    // Of 200 lines, line() is called a 65th time, returns false, and that line's entry is never
    // delivered.
    sink.stopAfterLines = 64;
    ReadM3uEntries(lines, sink);
    EXPECT_EQ(sink.entries.size(), 64u);
    EXPECT_EQ(sink.lines, 65);
}

// Writing: the edge cases.
TEST(ForeignWriters, WriteTheSpecifiedLines) {
    const std::vector<std::string> stations = {"http://a/1", "http://b/2|x"};
    std::string out;
    // PLS numbers entries from 1 and ends with NumberOfEntries and Version=2; with no songs, only
    // stations are written. Apollo and M3U write songs first, then stations.
    WritePls({{}, stations, "x"}, out);
    EXPECT_EQ(out,
              "[playlist]\r\nFile1=http://a/1\r\nFile2=http://b/2|x\r\nNumberOfEntries=2\r\nVersion=2\r\n");

    const std::vector<std::string_view> songs = {"/m/a.mp3", "/home/u/My Music/a+b.mp3", "/m/\xC3\xA4.mp3"};
    out.clear();
    WriteApollo({songs, stations, "x"}, out);
    EXPECT_EQ(out, "[Apollo Advanced Playlist]\r\nVersion=1.00\r\n[Entries]\r\nEntry1=/m/a.mp3\r\n"
                   "Entry2=/home/u/My Music/a+b.mp3\r\nEntry3=/m/\xC3\xA4.mp3\r\nEntry4=http://a/1\r\n"
                   "Entry5=http://b/2|x\r\nNumberOfEntries=5\r\n");
    out.clear();
    WriteM3u({songs, stations, "x"}, out);
    EXPECT_EQ(out,
              "/m/a.mp3\r\n/home/u/My Music/a+b.mp3\r\n/m/\xC3\xA4.mp3\r\nhttp://a/1\r\nhttp://b/2|x\r\n");
    out.clear();
    WriteAimp3({songs, stations, "Party"}, out);
    EXPECT_TRUE(out.starts_with("#Name: Party\r\n#Track:1|/m/a.mp3\r\n")) << out;
    // Both AIMP writers turn '|' in an entry into '_', since on reading '|' ends the path.
    EXPECT_TRUE(out.ends_with("#Track:1|http://b/2_x\r\n")) << out;
    out.clear();
    WriteAimp2({songs, stations, "Party"}, out);
    EXPECT_TRUE(out.starts_with("<Party:0>\r\n1|/m/a.mp3\r\n")) << out;
    EXPECT_TRUE(out.ends_with("1|http://b/2_x\r\n")) << out;

    out.clear();
    const std::vector<std::string> amp = {"http://r/x?a=1&b=2"};
    WriteXspf({songs, amp, "x"}, out);
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\r\n"
                   "  <trackList>\r\n"
                   "    <track>\r\n      <location>file:///m/a.mp3</location>\r\n    </track>\r\n"
                   "    <track>\r\n      <location>file:///home/u/My%20Music/a%2Bb.mp3</location>\r\n"
                   "    </track>\r\n"
                   "    <track>\r\n      <location>file:///m/%C3%A4.mp3</location>\r\n    </track>\r\n"
                   "    <track>\r\n      <location>http://r/x?a=1&amp;b=2</location>\r\n    </track>\r\n"
                   "  </trackList>\r\n</playlist>\r\n");
    out.clear();
    const std::vector<std::string_view> special = {"/m/R&B <\"best\">.mp3"};
    // WPL escapes all five XML characters inside src, and ItemCount counts songs plus stations (1
    // + 1).
    WriteWpl({special, amp, "x"}, out);
    EXPECT_EQ(out, "<?wpl version=\"1.0\"?>\r\n<smil>\r\n    <head>\r\n"
                   "        <meta name=\"Generator\" content=\"Tarnel\"/>\r\n"
                   "        <meta name=\"ItemCount\" content=\"2\"/>\r\n"
                   "    </head>\r\n    <body>\r\n        <seq>\r\n"
                   "            <media src=\"/m/R&amp;B &lt;&quot;best&quot;&gt;.mp3\"/>\r\n"
                   "            <media src=\"http://r/x?a=1&amp;b=2\"/>\r\n"
                   "        </seq>\r\n    </body>\r\n</smil>\r\n");
}

// Each writer's output is split into lines and read back by its own reader, and it has to give the
// songs and then the stations unchanged.
TEST(ForeignWriters, EveryWritersOutputReadsBackTheSameEntries) {
    const std::vector<std::string_view> songs = {"/m/Caf\xC3\xA9 del Mar/01 \xE6\x97\xA5\xE6\x9C\xAC.mp3",
                                                 "/m/R&B/a b.flac", "/m/100% <x>/'q' \"z\".ogg",
                                                 "/m/plus+sign #1.mp3"};
    const std::vector<std::string> stations = {"http://radio.example/live?x=1&y=2", "https://b.example/s"};
    struct Format {
        ForeignFormat format;
        void (*write)(const PlaylistExport&, std::string&);
    };
    for (const Format f : {Format{ForeignFormat::M3u, WriteM3u}, Format{ForeignFormat::Pls, WritePls},
                           Format{ForeignFormat::Apollo, WriteApollo},
                           Format{ForeignFormat::Aimp3, WriteAimp3}, Format{ForeignFormat::Aimp2, WriteAimp2},
                           Format{ForeignFormat::Xspf, WriteXspf}, Format{ForeignFormat::Wpl, WriteWpl}}) {
        std::string out;
        f.write({songs, stations, "name"}, out);
        Entries entries = Read(f.format, out);
        // XSPF hands "file:" URIs on; the load frame decodes them.
        if (f.format == ForeignFormat::Xspf) {
            // 6 = 4 songs + 2 stations. entries[2] shows that '%', space, '<', '>' and '"' are
            // escaped while "'" stays as it is.
            ASSERT_EQ(entries.size(), 6u);
            EXPECT_EQ(entries[0], "file:///m/Caf%C3%A9%20del%20Mar/01%20%E6%97%A5%E6%9C%AC.mp3");
            EXPECT_EQ(entries[2], "file:///m/100%25%20%3Cx%3E/'q'%20%22z%22.ogg");
            continue;
        }
        Entries expected(songs.begin(), songs.end());
        expected.insert(expected.end(), stations.begin(), stations.end());
        EXPECT_EQ(entries, expected) << static_cast<int>(f.format);
    }
}

} // namespace
} // namespace tarnel
