// The texts and numbers behind the song display, the captions, the artwork and the analyzer.
#include "ui_model/artwork_rules.h"
#include "ui_model/caption_texts.h"
#include "ui_model/song_information.h"
#include "ui_model/song_time_text.h"
#include "ui_model/spectrum_bands.h"
#include "ui_model/title_notice_place.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace tarnel {
namespace {

// Only length, position and the elapsed flag are set, all in milliseconds; every other SongClock
// field keeps its default.
SongClock Ms(int length, int position, bool elapsed = false) {
    SongClock c;
    c.length = length;
    c.position = position;
    c.elapsed = elapsed;
    return c;
}

TEST(SongTimeText, ShowsTimeLeftOrPlayedInTheLengthsShape) {
    struct Case {
        SongClock clock;
        const char* text;
    };
    // A tracker's pattern position reads one higher than stored (4 shows as 05) and is padded to
    // the two digits of its length.
    SongClock patterns;
    patterns.unit = PositionUnit::Patterns;
    patterns.length = 42;
    patterns.position = 4;
    // A stream shows its position as a percentage, followed by a trailing space in place of a
    // second field.
    SongClock stream;
    stream.stream = true;
    stream.position = 37;
    // A zero length would read as unknown, but with lengthForced and the music-time unit the 83500
    // ms of musicTimeMs shows as 1:23, the half second dropped.
    SongClock music = Ms(0, 0);
    music.unit = PositionUnit::MusicTime;
    music.lengthForced = true;
    music.musicTimeMs = 83500;
    const std::vector<Case> cases = {
        {Ms(307000, 62000), " 4:05"},                   // 5:07 song, 1:02 played, time left
        {Ms(307000, 62000, true), " 1:02"},             // the same, time played
        {Ms(307000, 307000), " 0:00"},                  // at the very end
        {Ms(599999, 0, true), " 0:00"},                 // just under ten minutes keeps one minute digit
        {Ms(1500000, 62000, true), " 01:02"},           // 25 minutes: two minute digits
        {Ms(75 * 60000, 65 * 60000, true), " 1:05:00"}, // 75 minutes: one hour digit
        {Ms(12 * 3600000, 3600000, true), " 01:00:00"}, // 12 hours: the hours padded to two digits
        {patterns, " 05/42"},                           // tracker at pattern 4 of 42
        {stream, " 37% "},                              // a stream's fill
        {music, " 1:23"},                               // a tracker shown by its playing time
        {Ms(0, 5000), " ?:??"},                         // unknown length
        {Ms(-1, 0), " ?:??"},
        {Ms(200000, 300000), " ?:??"}, // position past the end counts as unknown
        {Ms(1500000, 1600000), " ??:??"},
        {Ms(5 * 3600000, 6 * 3600000), " ?:??:??"},
    };
    // The expected text is streamed into each failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(SongTimeText(c.clock), QString::fromUtf8(c.text)) << c.text;

    // A zero pattern length leaves both fields unknown at two places each; the split literal is
    // joined by the compiler into one string.
    SongClock unknownPatterns;
    unknownPatterns.unit = PositionUnit::Patterns;
    unknownPatterns.length = 0;
    EXPECT_EQ(SongTimeText(unknownPatterns), " ??"
                                             "/??");
    // Position 130 past length 120 makes the position unknown, and its width follows the three
    // digits of 120.
    unknownPatterns.length = 120;
    unknownPatterns.position = 130;
    EXPECT_EQ(SongTimeText(unknownPatterns), " ???"
                                             "/120");
}

TEST(SongTimeText, FieldSamplesCoverEveryDigitInTheShape) {
    // Each of the ten samples fills every digit place of the length's shape with one digit, 0 to
    // 9, and ends in a space.
    const QStringList samples = TimeFieldSamples(Ms(307000, 0));
    ASSERT_EQ(samples.size(), 10);
    EXPECT_EQ(samples[0], " 0:00 ");
    EXPECT_EQ(samples[8], " 8:88 ");
    // A 75-minute length gives the one-hour-digit shape, so sample 1 repeats 1 across all five
    // digit places.
    EXPECT_EQ(TimeFieldSamples(Ms(75 * 60000, 0))[1], " 1:11:11 ");
    EXPECT_EQ(TimeFieldSamples(Ms(1500000, 0))[3], " 33:33 ");
    // For patterns only the position digits repeat; the length 42 stays as it is.
    SongClock patterns;
    patterns.unit = PositionUnit::Patterns;
    patterns.length = 42;
    EXPECT_EQ(TimeFieldSamples(patterns)[7], " 77/42 ");
    EXPECT_EQ(TimeFieldSamples(Ms(0, 0))[5], " ?:?? ");
    // A stream's sample has three percentage digits, so sample 9 reads 999%.
    SongClock stream;
    stream.stream = true;
    EXPECT_EQ(TimeFieldSamples(stream)[9], " 999% ");
}

TEST(CaptionTexts, EachStateHasItsCaptionAndStatus) {
    StringTable strings;
    strings.load(Language::English);
    // Without a song name the caption uses the program name with the state in brackets; with one,
    // playing shows the name alone and other states add the state after it.
    EXPECT_EQ(CaptionForState(strings, PlayerState::Stopped), "Tarnel (Stopped)");
    EXPECT_EQ(CaptionForState(strings, PlayerState::Playing, "Song"), "Song");
    EXPECT_EQ(CaptionForState(strings, PlayerState::Playing), "Tarnel (Playing)");
    EXPECT_EQ(CaptionForState(strings, PlayerState::Paused, "Song"), "Song (Paused)");
    EXPECT_EQ(CaptionForState(strings, PlayerState::Fading, "Song"), "Song (Fading or crossfading)");
    EXPECT_EQ(CaptionForState(strings, PlayerState::LoadingSong, "Row"), "Tarnel (Loading song: Row)");
    EXPECT_EQ(CaptionForState(strings, PlayerState::RemovingDevices, "Song"), "Song (Removing devices)");
    // Status texts separate their lines with a carriage return.
    EXPECT_EQ(StatusTextForState(strings, PlayerState::Connecting, "Radio"), "Connecting...\rRadio");
    EXPECT_EQ(StatusTextForState(strings, PlayerState::Starting), "Tarnel is starting up...");
    EXPECT_EQ(StatusTextForState(strings, PlayerState::RemovingDevices), "Removing devices...");
    // Every state has its own caption and status in both languages.
    for (Language language : {Language::English, Language::German}) {
        strings.load(language);
        // States 0 to 12 are each checked, and a text starting with '#' fails the check.
        for (int s = 0; s <= 12; ++s) {
            EXPECT_FALSE(CaptionForState(strings, PlayerState(s), "x").startsWith('#')) << s;
            EXPECT_FALSE(StatusTextForState(strings, PlayerState(s), "x").startsWith('#')) << s;
        }
    }
}

TEST(ArtworkRules, VariantLookupPrefersTheNewestStyleThatExists) {
    // Returns a predicate that reports a variant number as existing only if it is in the given
    // set.
    const auto only = [](std::set<int> numbers) { return [numbers](int n) { return numbers.count(n) > 0; }; };
    // The four flags are passed by position; vista keeps every default.
    ArtworkStyle vista;
    ArtworkStyle xp{true, true, false, true};
    ArtworkStyle win2000{true, false, false, true};
    ArtworkStyle old{false, false, false, true};
    ArtworkStyle lowColour{true, true, true, false};
    ArtworkStyle lowColourOld{false, false, false, false};
    // A picture that exists only as its n+2 variant is found on a high-colour screen everywhere...
    for (const ArtworkStyle& s : {vista, xp, win2000, old})
        EXPECT_EQ(FindArtworkVariant(100, s, only({102})), 102);
    // ...and not on a screen of 15 bits or fewer: then n+1 (on NT5), then n.
    EXPECT_EQ(FindArtworkVariant(100, lowColour, only({102})), -1);
    EXPECT_EQ(FindArtworkVariant(100, lowColour, only({102, 101, 100})), 101);
    EXPECT_EQ(FindArtworkVariant(100, lowColourOld, only({102, 101, 100})), 100);
    // When several variants exist each style picks its own: vista takes 105 over 103 and 104, xp
    // takes 103 though 105 exists, win2000 takes 101 over 104, and old finds nothing in 103 and
    // 101.
    EXPECT_EQ(FindArtworkVariant(100, vista, only({100, 103, 104, 105})), 105);
    EXPECT_EQ(FindArtworkVariant(100, xp, only({100, 103, 105})), 103);
    EXPECT_EQ(FindArtworkVariant(100, win2000, only({104, 101})), 101);
    EXPECT_EQ(FindArtworkVariant(100, old, only({103, 101})), -1);
    EXPECT_EQ(FindArtworkVariant(100, vista, only({})), -1);
}

// #ff00ff in any case becomes the first key colour, while #ffff00 and #00ffff become the second
// only when one is given. A colour in text content, a stop-color or an eight-digit form is left
// unchanged, in attributes with either quote and in style declarations alike.
TEST(ArtworkRules, KeyColoursTakeTheSchemesColoursInFillsAndStrokesOnly) {
    const KeyColours buttons{QStringLiteral("#112233"), {}};
    const KeyColours display{QStringLiteral("#112233"), QStringLiteral("#abcdef")};
    const QByteArray svg =
        R"(<path fill="#FF00FF" stroke='#ffff00'/><rect style="fill:#00ffff;stroke: #ff00ff"/>)"
        R"(<text>#ff00ff</text><stop stop-color="#ff00ff"/><path fill="#ff00ffaa"/>)";
    EXPECT_EQ(SubstituteKeyColours(svg, buttons),
              R"(<path fill="#112233" stroke='#ffff00'/><rect style="fill:#00ffff;stroke: #112233"/>)"
              R"(<text>#ff00ff</text><stop stop-color="#ff00ff"/><path fill="#ff00ffaa"/>)");
    EXPECT_EQ(SubstituteKeyColours(svg, display),
              R"(<path fill="#112233" stroke='#abcdef'/><rect style="fill:#abcdef;stroke: #112233"/>)"
              R"(<text>#ff00ff</text><stop stop-color="#ff00ff"/><path fill="#ff00ffaa"/>)");
}

// The source is row-major, 4 wide and 2 high, so block 0 is columns 0 and 1 of both rows.
TEST(ArtworkRules, BoxFilterAveragesEachBlock) {
    // 4 × 2 source, factor 2: a half-covered white block, a full red one.
    const std::vector<std::uint32_t> src = {0xFFFFFFFF, 0x00000000, 0xFFFF0000, 0xFFFF0000,
                                            0xFFFFFFFF, 0x00000000, 0xFFFF0000, 0xFFFF0000};
    std::vector<std::uint32_t> dst(2);
    // In block 0, two white and two transparent pixels give 2 × 255 / 4 = 127.5 per channel,
    // truncated to 0x7F; the all-red block stays as it is.
    BoxDownsample(src, 4, 2, 2, dst);
    EXPECT_EQ(dst[0], 0x7F7F7F7Fu); // alpha 127 along a half-covered edge
    EXPECT_EQ(dst[1], 0xFFFF0000u);
    // Factor 4: a quarter-covered block.
    std::vector<std::uint32_t> big(16, 0);
    // Indices 0, 1, 4 and 5 form the top-left 2 × 2 corner of the 4 × 4 picture.
    for (int i : {0, 1, 4, 5})
        big[static_cast<std::size_t>(i)] = 0xFF0000FF;
    std::vector<std::uint32_t> one(1);
    // Four of sixteen pixels at 255 give 4 × 255 / 16 = 63.75 in alpha and blue, truncated to
    // 0x3F.
    BoxDownsample(big, 4, 4, 4, one);
    EXPECT_EQ(one[0], 0x3F00003Fu);
}

TEST(SpectrumBands, WeightingCapsAndPeaksHoldThenFall) {
    // Band 0 keeps its level and band 4 multiplies it by five; the 0.05 at band 31 is capped at
    // full height.
    EXPECT_FLOAT_EQ(WeightedBand(0.05f, 31), 1.0f); // band 31 at 0.05 draws full height
    EXPECT_FLOAT_EQ(WeightedBand(0.1f, 0), 0.1f);
    EXPECT_FLOAT_EQ(WeightedBand(0.1f, 4), 0.5f);
    SpectrumBars bars;
    std::array<float, kSpectrumBands> levels{};
    levels[0] = 0.5f;
    // Half the level of a 24-pixel bar gives a height and a peak of 12.
    StepSpectrum(bars, levels, 24, 1);
    EXPECT_EQ(bars.height[0], 12);
    EXPECT_EQ(bars.peak[0], 12);
    levels.fill(0.0f);
    // On silence the bar drops to zero at once while the peak stays for twelve steps.
    for (int frame = 0; frame < 12; ++frame) {
        StepSpectrum(bars, levels, 24, 1);
        EXPECT_EQ(bars.height[0], 0);
        EXPECT_EQ(bars.peak[0], 12) << frame; // held 1.2 s
    }
    // After the hold the peak falls by one pixel per step.
    StepSpectrum(bars, levels, 24, 1);
    EXPECT_EQ(bars.peak[0], 11);
    StepSpectrum(bars, levels, 24, 1);
    EXPECT_EQ(bars.peak[0], 10);
}

TEST(SpectrumBands, QualityColourRunsFromGreenToRed) {
    // Full quality shows as green 0x00A000 and an unknown bitrate as blue 0x0000A0.
    EXPECT_EQ(QualityColour(44100, 320000, 2, false, 1), 0x00A000u);
    EXPECT_EQ(QualityColour(44100, 0, 2, false, 1), 0x0000A0u);
    // 44.1 kHz stereo at 64 kbit/s: q ≈ 0.29, a dark blend; 22.05 kHz mono at 64 kbit/s: q ≈ 0.13.
    EXPECT_EQ(QualityColour(44100, 64000, 2, false, 1), 10485895u);
    EXPECT_EQ(QualityColour(22050, 64000, 1, false, 1), 0x5200A0u);
    EXPECT_EQ(QualityColour(22050, 64000, 1, true, 8), 0x00A000u); // factor and bonus lift it to green
}

TEST(SongInformation, DescribesEachKindOfSong) {
    StringTable strings;
    strings.load(Language::English);
    SongFacts tagged;
    tagged.valid = tagged.tagged = true;
    tagged.frequency = 44100;
    tagged.bitrate = 320000;
    tagged.channels = 2;
    tagged.artist = "Artist";
    tagged.title = "Song";
    tagged.year = 2019;
    tagged.track = 3;
    // The extension is shown capitalised, 44100 Hz truncates to 44 KHz and 320000 bit/s reads as
    // 320 kbit/s.
    SongInformation i = DescribeSong(strings, SongFormat::Sampled, "flac", tagged);
    EXPECT_EQ(i.infoLine, "Artist - Song\r\n2019, ??? (Track 3)");
    EXPECT_EQ(i.description,
              "filetype: Flac (stream)\raverage bitrate: 320 kbit/s\rfrequency: 44 KHz\rchannels: stereo");
    EXPECT_EQ(i.picture, 1);
    EXPECT_EQ(i.colour, 0x00A000u);
    // Facts left invalid give an empty info line, no technical lines and picture 5.
    SongFacts bare;
    i = DescribeSong(strings, SongFormat::Sampled, "wav", bare);
    EXPECT_EQ(i.infoLine, "");
    EXPECT_EQ(i.description, "filetype: Wav (stream)\rno information available");
    EXPECT_EQ(i.picture, 5);
    // Once valid, more than two channels are given as a count.
    bare.valid = true;
    bare.channels = 6;
    EXPECT_TRUE(
        DescribeSong(strings, SongFormat::Sampled, "ogg", bare).description.endsWith("channels: 6 channels"));
    EXPECT_EQ(DescribeSong(strings, SongFormat::Tracker, "mod", bare).description,
              "filetype: Mod (tracker)\rno information available");
    // Midi with these facts also gets picture 5, and CD audio picture 4.
    EXPECT_EQ(DescribeSong(strings, SongFormat::Midi, "mid", bare).picture, 5);
    EXPECT_EQ(DescribeSong(strings, SongFormat::CdAudio, "cda", bare).picture, 4);
    EXPECT_EQ(DescribeSong(strings, SongFormat::None, "", bare).description,
              "(no media information available)");
}

// A station names itself and its address where a file names its type; the address only where web links are
// allowed, and what the station does not tell reads as unknown.
TEST(SongInformation, AStationNamesItselfAndItsAddress) {
    StringTable strings;
    strings.load(Language::English);
    SongFacts told;
    told.valid = true;
    told.frequency = 44100;
    told.bitrate = 128000;
    told.channels = 2;
    told.station = "Radio Test";
    told.stationAddress = "http://radio.example/";
    // Default facts stand for a station that reports nothing.
    SongFacts silent;
    struct Case {
        const SongFacts* facts;
        bool webLinks;
        const char* description;
        int picture;
    };
    // A station that names itself gets picture 6 and a silent one picture 5, whether web links are
    // allowed or not.
    const std::vector<Case> cases = {
        {&told, true,
         "filetype: internet radio\rstation: Radio Test\rhomepage: http://radio.example/\raverage bitrate: "
         "128 "
         "kbit/s\rfrequency: 44 KHz\rchannels: stereo",
         6},
        {&told, false,
         "filetype: internet radio\rstation: Radio Test\raverage bitrate: 128 kbit/s\rfrequency: 44 "
         "KHz\rchannels: stereo",
         6},
        {&silent, true,
         "filetype: internet radio\rstation: (sender unknown)\rhomepage: (URL unknown)\rno information "
         "available",
         5},
        {&silent, false, "filetype: internet radio\rstation: (sender unknown)\rno information available", 5},
    };
    for (const Case& c : cases) {
        // Only this test passes the web-links argument; the other calls use its default.
        const SongInformation i = DescribeSong(strings, SongFormat::Stream, "", *c.facts, c.webLinks);
        EXPECT_EQ(i.description, c.description);
        EXPECT_EQ(i.picture, c.picture);
    }
}

// The strip is 34 wide and runs along the chosen edge of the area.
TEST(TitleNoticePlace, StripRunsAlongTheEdgeAndStepsAsideForThePointer) {
    const QRect area(0, 30, 1000, 700); // a panel above the work area
    const QPoint far(500, 400);
    struct Case {
        NoticeEdge edge;
        QPoint pointer;
        QRect strip;
    };
    // A pointer within 85 pixels of the edge moves the strip 136 pixels inward, four strip widths
    // here: at the bottom the pointer at y 709 is 21 from 730, so the strip moves from y 696 to y
    // 560.
    const std::vector<Case> cases = {
        {NoticeEdge::Top, far, {0, 30, 1000, 34}},
        {NoticeEdge::Top, {10, 30 + 84}, {0, 30 + 136, 1000, 34}}, // within 2.5 × 34 = 85 of the edge
        {NoticeEdge::Top, {10, 30 + 85}, {0, 30, 1000, 34}},       // just outside
        {NoticeEdge::Bottom, far, {0, 730 - 34, 1000, 34}},
        {NoticeEdge::Bottom, {10, 729 - 20}, {0, 730 - 34 - 136, 1000, 34}},
        {NoticeEdge::Left, far, {0, 30, 34, 700}},
        {NoticeEdge::Left, {40, 300}, {136, 30, 34, 700}},
        {NoticeEdge::Right, far, {1000 - 34, 30, 34, 700}},
        {NoticeEdge::Right, {990, 300}, {1000 - 34 - 136, 30, 34, 700}},
    };
    // The edge and the pointer are streamed into a failure to name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(TitleNoticeGeometry(area, c.edge, 34, c.pointer), c.strip)
            << int(c.edge) << " " << c.pointer.x() << "," << c.pointer.y();
}

} // namespace
} // namespace tarnel
