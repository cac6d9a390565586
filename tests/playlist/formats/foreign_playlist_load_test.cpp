// Foreign playlists through the load frame and the save dispatch: the edge cases of reading and writing
// in their Linux form, the encodings, and a round trip over all eight formats.
#include "own_playlist_test_rig.h"
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"

#include <QStringDecoder>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

using test::OwnPlaylistRig;

// Rows in file order (sorting off), so the order of the entries shows.
struct ForeignRig : OwnPlaylistRig {
    // With sorting off, the rows keep the order in which the reader met the entries, so the tables
    // below can compare whole lists, order included.
    ForeignRig() { app.settings.Sorting = false; }

    // Collects each station's address in list order. The expected station lists are compared with
    // it element by element, so order and duplicates count.
    QStringList stationAddresses() const {
        QStringList out;
        for (const Station& s : app.stations.stations())
            out << s.address;
        return out;
    }
};

// One reading case: the bytes are written to the file, loaded into a fresh rig and compared with
// the expected song paths and station addresses.
struct ReadCase {
    const char* file;  // under the rig's folder
    const char* text;  // UTF-8
    QStringList songs; // "~" stands for the rig's folder
    QStringList stations;
};

// Reading: the edge cases, in their Linux form.
TEST(ForeignPlaylistLoad, EdgeCasesOfReading) {
    const ReadCase cases[] = {
        {"x/lists/pl/list.pls",
         "[playlist]\r\nFile12=..\\music\\a.mp3\r\nTitle1=Song\r\nFile1=\r\n",
         {"~/x/lists/music/a.mp3"},
         {}},
        {"list.m3u",
         "#EXTM3U\r\nhttp://radio.example/x\r\nfile:///home/u/Music/a.mp3\r\n",
         {"/home/u/Music/a.mp3"},
         {"http://radio.example/x"}},
        {"list.aimppl", "\xEF\xBB\xBF#Name: x\r\n#TRACK:1|/d/x.flac|\r\n", {"/d/x.flac"}, {}},
        {"list.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist><trackList><track>"
         "<location>file:///home/u/My%20Music/b+c.mp3</location></track></trackList></playlist>\n",
         {"/home/u/My Music/b+c.mp3"},
         {}},
        {"list.wpl",
         "<smil><body><seq><media src=\"/a/one.mp3\"/><media src=\"/a/two.mp3\"/></seq></body></smil>\r\n",
         {"/a/one.mp3", "/a/two.mp3"},
         {}},
        {"e/list.m3u8", "\\Music\\a.mp3\r\n", {"/Music/a.mp3"}, {}},
        {"list.plc", "\xEF\xBB\xBF<x:0>\r\n1|/m/a.mp3|\r\n1|rel\\b.ogg\r\n", {"/m/a.mp3", "~/rel/b.ogg"}, {}},
        {"list.aap",
         "[Apollo Advanced Playlist]\r\nEntry1=/m/a.mp3\r\nEntry2=http://r/s\r\n",
         {"/m/a.mp3"},
         {"http://r/s"}},
        {"list.wpl",
         "<media src=\"R&amp;B/x &#38; y.mp3\"/>\r\n<media src=\"/m/notes.txt\"/>\r\n",
         {"~/R&B/x & y.mp3"},
         {}},
    };
    // A fresh rig per case, so rows and stations from one case never show up in the next.
    for (const ReadCase& c : cases) {
        ForeignRig rig;
        const QString file = rig.writeBytes(c.file, c.text);
        ASSERT_TRUE(LoadPlaylistFile(rig.app, file, false, false)) << c.file;
        QStringList expected = c.songs;
        // Placeholder expansion: for example, "~/rel/b.ogg" becomes the rig folder's path followed
        // by "/rel/b.ogg".
        expected.replaceInStrings("~", rig.dir.path());
        EXPECT_EQ(rig.songs(), expected) << c.file;
        EXPECT_EQ(rig.stationAddresses(), c.stations) << c.file;
        // A plain m3u8 becomes the playlist's file (saved in the own format, still an m3u8 list).
        EXPECT_EQ(rig.pl.file.needsSaveAs, !QString(c.file).endsWith(".m3u8")) << c.file;
        // After every load, the view must report the same row count as the playlist.
        EXPECT_TRUE(rig.view.inSync(rig.pl.count())) << c.file;
    }
}

TEST(ForeignPlaylistLoad, EachReaderNamesItsFormatInTheLog) {
    // The .XSPF entry checks that the extension is matched regardless of case. m3u and m3u8 expect
    // the same log line.
    const std::pair<const char*, const char*> logs[] = {
        {"a.m3u", "  (m3u playlist)"},      {"a.m3u8", "  (m3u playlist)"},
        {"a.pls", "  (pls playlist)"},      {"a.aap", "  (aap Apollo playlist)"},
        {"a.aimppl", "  (AIMP3 playlist)"}, {"a.plc", "  (AIMP2 playlist)"},
        {"a.XSPF", "  (xspf playlist)"},    {"a.wpl", "  (wpl playlist)"},
    };
    for (const auto& [name, line] : logs) {
        ForeignRig rig;
        // The explicit length of 10 keeps the zero bytes inside the UTF-16 text, which would
        // otherwise end the literal early. The same tiny file is fed to every reader.
        const QString file = rig.writeBytes(name, QByteArray("\xFF\xFE/\0a\0\r\0\n\0", 10)); // UTF-16
        ASSERT_TRUE(LoadPlaylistFile(rig.app, file, false, false)) << name;
        // The directory list's own lines follow the reading.
        const QStringList log = rig.logLines();
        // The reading's log starts at the Loading line. The three lines from there must be that
        // line, the reader's format name and the closing line, with nothing in between.
        const qsizetype start = log.indexOf("Loading playlist (" + file + ")");
        EXPECT_EQ(log.mid(start, 3), QStringList({"Loading playlist (" + file + ")",
                                                  QString::fromLatin1(line), "  closing...."}))
            << name;
    }
}

TEST(ForeignPlaylistLoad, EncodingsByByteOrderMarkAndDefault) {
    ForeignRig rig;
    // ANSI files that are not UTF-8 are Windows-1252.
    ASSERT_TRUE(
        LoadPlaylistFile(rig.app, rig.writeBytes("w.pls", "File1=/m/caf\xE9 \x80.mp3\r\n"), false, false));
    // The two high bytes are not valid UTF-8, so the whole file is read as Windows-1252. The
    // expected path is their Windows-1252 reading, written here in UTF-8.
    EXPECT_EQ(rig.songs(), QStringList({QString::fromUtf8("/m/caf\xC3\xA9 \xE2\x82\xAC.mp3")}));
    // ... and UTF-8 when valid.
    ASSERT_TRUE(LoadPlaylistFile(rig.app, rig.writeBytes("u.m3u", "/m/caf\xC3\xA9.mp3\r\n"), false, false));
    EXPECT_EQ(rig.songs(), QStringList({QString::fromUtf8("/m/caf\xC3\xA9.mp3")}));
    // An XSPF file declaring UTF-8 is UTF-8 even with broken bytes; one that does not is Windows-1252.
    const QByteArray xspf = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<location>/m/a\xE9.mp3</location>\n";
    ASSERT_TRUE(LoadPlaylistFile(rig.app, rig.writeBytes("d.xspf", xspf), false, false));
    // The declared UTF-8 wins over the broken byte: it turns into a replacement character instead
    // of the file being read as Windows-1252.
    EXPECT_EQ(rig.songs(), QStringList({QString::fromUtf8("/m/a\xEF\xBF\xBD.mp3")}));
    QByteArray plain = xspf;
    // Only the declaration changes, so the same byte now comes out as its Windows-1252 reading.
    plain.replace("utf-8", "latin1");
    ASSERT_TRUE(LoadPlaylistFile(rig.app, rig.writeBytes("e.xspf", plain), false, false));
    EXPECT_EQ(rig.songs(), QStringList({QString::fromUtf8("/m/a\xC3\xA9.mp3")}));
    // AIMP files are UTF-16LE without a mark too; an odd size refuses them.
    const QString aimp = QStringLiteral("<x:0>\r\n1|/m/\u00E4.mp3\r\n");
    // The raw UTF-16 code units of the text, with no byte order mark, so the reader must fall back
    // to its UTF-16 default for AIMP files.
    const QByteArray utf16(reinterpret_cast<const char*>(aimp.utf16()), aimp.size() * 2);
    ASSERT_TRUE(LoadPlaylistFile(rig.app, rig.writeBytes("n.plc", utf16), false, false));
    EXPECT_EQ(rig.songs(), QStringList({QString::fromUtf8("/m/\xC3\xA4.mp3")}));
    // One extra byte makes the size odd, which cannot be whole UTF-16 code units, so the load
    // returns false.
    EXPECT_FALSE(LoadPlaylistFile(rig.app, rig.writeBytes("odd.plc", utf16 + 'x'), false, false));
    // A UTF-8 mark wins over the UTF-16 default; a zero ends the text.
    ASSERT_TRUE(LoadPlaylistFile(
        rig.app,
        rig.writeBytes("m.aimppl",
                       QByteArray("\xEF\xBB\xBF#Track:1|/m/b.mp3\r\n\0#Track:1|/m/c.mp3\r\n", 41)),
        false, false));
    // Only the track before the zero arrives. The explicit length on the literal wrote the bytes
    // after the zero too, so the reader stopped at it. The tag here is #Track while the table
    // above uses #TRACK; both are read.
    EXPECT_EQ(rig.songs(), QStringList({"/m/b.mp3"}));
}

TEST(ForeignPlaylistLoad, SongsAreCheckedWhenAskedAndTheCapacityHolds) {
    ForeignRig rig;
    const QString there = rig.touch("m/there.mp3");
    // This folder has a song's extension but is a directory, so checking must drop it along with
    // the missing file.
    QDir().mkpath(rig.path("m/folder.mp3"));
    const QString list =
        rig.writeBytes("l.m3u", "m/there.mp3\r\nm/missing.mp3\r\nm/folder.mp3\r\nhttp://x/y\r\n");
    rig.app.settings.CheckSongsOnPlaylistLoad = true;
    ASSERT_TRUE(LoadPlaylistFile(rig.app, list, false, false));
    // With checking on, only the existing file is kept. The station is not checked and stays.
    EXPECT_EQ(rig.songs(), QStringList({there}));
    EXPECT_EQ(rig.stationAddresses(), QStringList({"http://x/y"}));

    // A disc image's tracks have no files of their own: they stay while the image is there.
    const QString cue = rig.touch("discs/tones.cue");
    const QString gone = rig.path("discs/gone.cue");
    const QString tracks = rig.writeBytes(
        "cd.m3u", (cue + "/Track01.cda\r\n" + gone + "/Track01.cda\r\n" + cue + "/notes.txt\r\n").toUtf8());
    for (const bool checked : {true, false}) {
        ForeignRig cd;
        cd.app.settings.CheckSongsOnPlaylistLoad = checked;
        ASSERT_TRUE(LoadPlaylistFile(cd.app, tracks, false, false));
        const QStringList kept = {cue + "/Track01.cda"};
        // When checked, only the track of the image that exists stays. When unchecked, both tracks
        // stay. The .txt entry is dropped either way.
        EXPECT_EQ(cd.songs(), checked ? kept : kept + QStringList({gone + "/Track01.cda"})) << checked;
    }

    ForeignRig small;
    // A playlist capped at four rows and fed ten songs: the load still returns true and stops
    // filling at the cap.
    small.pl.setCapacity(4, 1);
    QByteArray many;
    for (int i = 0; i < 10; ++i)
        many += "/m/" + QByteArray::number(i) + ".mp3\r\n";
    ASSERT_TRUE(LoadPlaylistFile(small.app, small.writeBytes("many.m3u", many), false, false));
    EXPECT_EQ(small.pl.count(), 4); // the folder row and three songs
}

TEST(ForeignPlaylistLoad, PumpsEvery64LinesAtMostEvery200MsAndStopsOnAbort) {
    // 5000 pls entries, each a Title line and a File line, so 10000 lines follow the header.
    QByteArray text = "[playlist]\r\n";
    for (int i = 1; i <= 5000; ++i)
        text += "Title" + QByteArray::number(i) + "=x\r\nFile" + QByteArray::number(i) + "=/m/" +
                QByteArray::number(i) + ".mp3\r\n";
    ForeignRig still;
    const QString file = still.writeBytes("long.pls", text);
    ASSERT_TRUE(LoadPlaylistFile(still.app, file, false, false));
    EXPECT_EQ(still.songs().size(), 5000);
    EXPECT_EQ(still.shell.pump.pumps, 0); // the clock stood still: no pause was due

    // The clock moves 10 ms per look, taken every 64 lines: a pause about every 1300 lines; the third
    // asks to abort.
    test::FakeShell shell;
    // Each look at the clock advances it 10 ms. Looks come every 64 lines, so 200 ms needs 20
    // looks, about 1280 lines, per pause.
    test::FakeClock clock(10);
    test::AbortingPump pump;
    Application app(clock, pump, shell.ports(), shell.sink());
    // The capacity is far above 5000, so only the abort can cut the load short.
    app.playlist.setCapacity(100000);
    pump.playlist = &app.playlist;
    ASSERT_TRUE(LoadPlaylistFile(app, file, false, false));
    // Three pauses, each with the duration 25, and no fourth: the abort asked on the third ends
    // the reading.
    EXPECT_EQ(pump.durations, std::vector<int>({25, 25, 25}));
    EXPECT_GT(app.playlist.rows.songCount(), 64);
    // The abort keeps what was read before it, and the load still returns true: more than one
    // batch of lines, but not all 5000 songs.
    EXPECT_LT(app.playlist.rows.songCount(), 5000);
}

// Writing: the edge cases and the dispatch by extension.
TEST(ForeignPlaylistSave, EdgeCasesOfWritingAndTheDispatchByExtension) {
    ForeignRig rig;
    rig.app.stations.add("One", "http://a/1", "");
    rig.app.stations.add("Two", "http://b/2", "");
    ASSERT_TRUE(SavePlaylistFile(rig.app, rig.path("two.pls"), true));
    // Numbering starts at 1, the count and version follow the entries, and lines end in CR LF.
    EXPECT_EQ(rig.bytes(rig.path("two.pls")),
              "[playlist]\r\nFile1=http://a/1\r\nFile2=http://b/2\r\nNumberOfEntries=2\r\nVersion=2\r\n");
    // The log names the format chosen from the extension.
    EXPECT_EQ(rig.logLines().last(), "Saving playlist (Generic pls ansi): " + rig.path("two.pls"));
    EXPECT_TRUE(rig.pl.file.fileName.isEmpty()); // exports never become the playlist's file

    rig.app.stations.clear();
    rig.rows({"D0 /home/u/My Music", "1 /home/u/My Music/a+b.mp3", "1 /home/u/My Music/\xC3\xA4.mp3"});
    // An auto-refresh row among the songs. The checks for "auto" below show that no writer exports
    // it.
    rig.pl.rows.append(std::string_view("/auto/x.mp3"), kAutoRefreshItem);
    ASSERT_TRUE(SavePlaylistFile(rig.app, rig.path("a.xspf"), false));
    const QByteArray xspf = rig.bytes(rig.path("a.xspf"));
    // XSPF starts with a UTF-8 mark, and CR LF follows the declaration.
    EXPECT_TRUE(xspf.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Writing escapes more than reading decodes: the space becomes %20, the plus %2B and the
    // non-ASCII letter its UTF-8 bytes as %XX, while a plus read back stays a plus.
    EXPECT_TRUE(xspf.contains("<location>file:///home/u/My%20Music/a%2Bb.mp3</location>"));
    EXPECT_TRUE(xspf.contains("<location>file:///home/u/My%20Music/%C3%A4.mp3</location>"));
    EXPECT_FALSE(xspf.contains("auto"));
    // The directory row is never written as a location.
    EXPECT_FALSE(xspf.contains("<location>file:///home/u/My%20Music</location>"));

    ASSERT_TRUE(SavePlaylistFile(rig.app, rig.path("Party.aimppl"), false));
    const QByteArray aimp = rig.bytes(rig.path("Party.aimppl"));
    // AIMP3 output is UTF-16LE behind an FF FE mark, and the #Name line takes the file's base
    // name, Party.
    ASSERT_TRUE(aimp.startsWith("\xFF\xFE"));
    QStringDecoder utf16(QStringConverter::Utf16LE);
    EXPECT_EQ(QString(utf16(aimp.mid(2))),
              QString::fromUtf8("#Name: Party\r\n#Track:1|/home/u/My Music/a+b.mp3\r\n"
                                "#Track:1|/home/u/My Music/\xC3\xA4.mp3\r\n"));
    for (const auto& [name, mark] :
         {std::pair{"a.m3u", ""}, {"a.aap", ""}, {"a.wpl", ""}, {"a.plc", "\xFF\xFE"}}) {
        ASSERT_TRUE(SavePlaylistFile(rig.app, rig.path(name), false)) << name;
        const QByteArray bytes = rig.bytes(rig.path(name));
        // For the entries with an empty mark, startsWith is always true, so for them this checks
        // only that no UTF-8 mark was written.
        EXPECT_TRUE(bytes.startsWith(mark) && !bytes.startsWith("\xEF\xBB\xBF")) << name;
        EXPECT_FALSE(bytes.contains("auto")) << name;
    }
    // An extension with no writer is refused, and no file is created.
    EXPECT_FALSE(SavePlaylistFile(rig.app, rig.path("a.txt"), false));
    EXPECT_FALSE(QFile::exists(rig.path("a.txt")));
}

TEST(ForeignPlaylistSave, AFailedExportKeepsTheOldFileAndSaysSo) {
    ForeignRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    const QString target = rig.writeBytes("locked/old.pls", "old");
    ::chmod(QFile::encodeName(rig.path("locked")).constData(), 0555);
    const bool root = ::geteuid() == 0; // root writes anywhere
    if (!root) {
        EXPECT_FALSE(SavePlaylistFile(rig.app, target, false));
        EXPECT_EQ(rig.logLines().last(), "  failed");
        // The failed save leaves the old contents in place.
        EXPECT_EQ(rig.bytes(target), "old");
    }
    ::chmod(QFile::encodeName(rig.path("locked")).constData(), 0755);
    // A target under folders that do not exist fails the same way and logs the same line.
    EXPECT_FALSE(SavePlaylistFile(rig.app, rig.path("missing/dir/x.wpl"), false));
    EXPECT_EQ(rig.logLines().last(), "  failed");
}

// Every writer's output read back by its own reader: the same songs and stations, in order.
TEST(ForeignPlaylistRoundTrip, EveryFormatGivesBackItsSongsAndStations) {
    // Each name stresses the writers: & < > and quotes for XML escaping, % + and # for URL
    // encoding, non-ASCII letters for the encodings, and line breaks for the line-based formats.
    const QStringList songs = {QString::fromUtf8("/m/Caf\xC3\xA9 del Mar/01 \xE6\x97\xA5\xE6\x9C\xAC.mp3"),
                               "/m/R&B/a b.flac", "/m/R&B/100% <x> 'q' \"z\".ogg", "/m/p/plus+sign #1.mp3",
                               QString::fromUtf8("/m/\xC3\xBC/\xE2\x82\xAC uro.opus"),
                               // Line breaks stay in the name and inject no entry of their own.
                               "/m/n/line\nbreak.mp3", "/m/n/x\r\n#Dir=0,evil.mp3\n/m/n/fake.mp3"};
    // Every extension gets its own source and target rig, so one format's output never reaches
    // another's check.
    for (const QString& extension : PlaylistExtensions()) {
        ForeignRig source;
        for (const QString& song : songs) {
            // The folder is everything before the last slash: for example, /m/R&B for /m/R&B/a
            // b.flac. A folder row goes before each song, even when it repeats the previous one.
            const QString folder = song.left(song.lastIndexOf('/'));
            source.pl.rows.append(QStringView(folder), kDirectoryNode);
            source.pl.rows.append(QStringView(song), 1);
        }
        source.app.stations.add("Station A", "http://radio.example/live?x=1&y=2", "");
        source.app.stations.add("Station B", "https://b.example/s", "");
        // The space in the file name takes a path with spaces through each writer and reader.
        const QString file = source.path("round trip." + extension);
        ASSERT_TRUE(SavePlaylistFile(source.app, file, false)) << extension.toStdString();

        ForeignRig target;
        ASSERT_TRUE(LoadPlaylistFile(target.app, file, false, false)) << extension.toStdString();
        // Exact equality, in order: the line-break names must come back whole, with no extra
        // entries made from the text after the breaks.
        EXPECT_EQ(target.songs(), songs) << extension.toStdString();
        EXPECT_EQ(target.stationAddresses(),
                  QStringList({"http://radio.example/live?x=1&y=2", "https://b.example/s"}))
            << extension.toStdString();
    }
}

} // namespace
} // namespace tarnel
