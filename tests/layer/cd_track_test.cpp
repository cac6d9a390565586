// CD audio from BIN/CUE disc images through libcdio: track listing, the TrackNN.cda addressing, lengths,
// CD-TEXT and what is heard.
#include "layer_test_support.h"
#include "support/test_environment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each test gets a session opened on the silent device and the path of the fixture cue sheet;
// tracks of that image are then addressed as files inside it, as in "tones.cue/Track01.cda".
class CdTrack : public ::testing::Test {
protected:
    void SetUp() override {
        TARNEL_REQUIRE_FIXTURES();
        cue_ = (fs::path(tarnel::test::FixturesDir().toStdString()) / "cd" / "tones.cue").string();
        const int silent = session_.deviceOfKind(VOSSLAYER_DEVICE_SILENT);
        ASSERT_NE(voSSLayer_Init(silent, &session_.log.host, 1, 0), 0);
    }
    // A zero handle means the song did not load, which the tests below rely on.
    static int32_t load(const std::string& path) { return voSSLayer_LoadSongW(3, U16(path).c_str(), 0); }

    LayerSession session_;
    std::string cue_;
};

TEST_F(CdTrack, TheEngineReadsCdAudioDigitallyWithJitterCorrectionAtTheUsersChoice) {
    EXPECT_EQ(voSSLayer_CanUseItem(10), 1) << "CD audio";
    EXPECT_EQ(voSSLayer_CanUseItem(0), 1) << "always digital";
    EXPECT_EQ(voSSLayer_CanUseItem(1), 2) << "jitter correction: the user chooses";
    EXPECT_NE(voSSLayer_CanUseItem(2), 0) << "changes apply live";
    const std::string used = "," + U8(voSSLayer_GetInfoStringW(25)) + ",";
    EXPECT_NE(used.find(",cda,"), std::string::npos);
}

TEST_F(CdTrack, ListsTheAudioTracksOfAnImage) {
    ASSERT_EQ(voSSLayer_CDListTracksW(U16(cue_).c_str()), 3);
    // Lengths in milliseconds follow from the sectors at 75 a second: 150 / 75 = 2 s, 163 / 75 =
    // 2.173 s and 187 / 75 = 2.493 s, so the fractions are cut off.
    const int lengths[] = {2000, 2173, 2493}; // 150, 163 and 187 sectors
    for (int i = 0; i < 3; ++i) {
        int32_t number = 0;
        int32_t length = 0;
        EXPECT_EQ(U8(voSSLayer_CDGetTrackW(i, &number, &length)),
                  cue_ + "/Track0" + std::to_string(i + 1) + ".cda");
        EXPECT_EQ(number, i + 1);
        EXPECT_EQ(length, lengths[i]);
    }
    // Set to a nonzero value so the test can see that an index past the last track resets the
    // number to 0; the length pointer may be null.
    int32_t number = 7;
    EXPECT_EQ(U8(voSSLayer_CDGetTrackW(3, &number, nullptr)), "");
    EXPECT_EQ(number, 0);
    // A missing file and a null path both count as no tracks at all.
    EXPECT_EQ(voSSLayer_CDListTracksW(u"/nonexistent/disc.cue"), 0);
    EXPECT_EQ(voSSLayer_CDListTracksW(nullptr), 0);
}

TEST_F(CdTrack, EachTrackLoadsWithItsLengthAndCdText) {
    struct Case {
        const char* name;
        int length;
        const char* title;
        const char* performer;
    };
    // Track names may differ in case and may leave out the leading zero, and each still finds its
    // track and its own CD-TEXT.
    const Case cases[] = {{"Track01.cda", 2000, "Tone A 440 Hz", "Test Performer"},
                          {"track02.CDA", 2173, "Tone B 660 Hz", "Test Performer"},
                          {"Track3.cda", 2493, "Tone C 880 Hz", "Other Performer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t h = load(cue_ + "/" + c.name);
        ASSERT_NE(h, 0);
        EXPECT_EQ(voSSLayer_SongLength(h), c.length);
        voSSLayerSongInfo info{};
        info.size = sizeof info;
        ASSERT_NE(voSSLayer_ReadSongInfoW(h, &info), 0);
        EXPECT_EQ(U8(info.title), c.title);
        EXPECT_EQ(U8(info.artist), c.performer);
        EXPECT_EQ(U8(info.album), "Test Tones");
        EXPECT_EQ(info.frequency, 44100);
        EXPECT_EQ(info.channels, 2);
        // 44100 frames a second × 2 channels × 16 bits = 1411200, the bitrate of CD audio.
        EXPECT_EQ(info.bitrate, 1411200);
        voSSLayer_UnloadSong(h);
    }
    // A track number past the last one, track 0, a missing number, a longer prefix and another
    // extension each fail to load.
    for (const char* bad : {"/Track04.cda", "/Track00.cda", "/Track.cda", "/Tracks01.cda", "/Track01.wav"})
        EXPECT_EQ(load(cue_ + bad), 0) << bad;
    EXPECT_EQ(load("/nonexistent/disc.cue/Track01.cda"), 0);
}

TEST_F(CdTrack, BrokenCueSheetsFailCleanly) {
    TempDir dir;
    const std::string bin = (fs::path(cue_).parent_path() / "tones.bin").string();
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {"empty.cue", ""},
        {"text.cue", "This is not a cue sheet.\n"},
        {"nobin.cue", "FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
        {"badindex.cue", "FILE \"" + bin + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 99:99:99\n"},
        {"notrack.cue", "FILE \"" + bin + "\" BINARY\n"},
    };
    for (const auto& [name, text] : sheets) {
        SCOPED_TRACE(name);
        std::ofstream(dir.file(name)) << text;
        const int32_t h = load(dir.file(name) + "/Track01.cda");
        // A broken sheet may still load; if it does, it must post its end within 3 s, and seeking
        // to 500 ms before the end keeps a long result from outlasting that wait.
        if (h != 0) {
            // Whatever libcdio makes of it must play to a clean end.
            ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
            const int32_t length = voSSLayer_SongLength(h);
            if (length > 1000)
                voSSLayer_SeekSong(h, length - 500);
            EXPECT_TRUE(session_.log.waitEnd(h, 3s).has_value());
        }
        // The track count is not checked here; the call only has to return for a broken sheet.
        voSSLayer_CDListTracksW(U16(dir.file(name)).c_str());
    }
}

// The tracks heard through a real PulseAudio server, plain and with jitter correction switched on while
// playing.
class CdHeard : public WithPulse<CdTrack> {};

TEST_F(CdHeard, EachTrackSoundsWithItsToneAndLength) {
    TempDir dir;
    MonitorRecorder recorder(dir);
    // Both tracks are loaded before either plays, so the second load does not fall between the two
    // playbacks.
    const int32_t first = load(cue_ + "/Track01.cda");
    const int32_t third = load(cue_ + "/Track03.cda");
    ASSERT_NE(first, 0);
    ASSERT_NE(third, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(first, 255, 0, 0, 0), 0);
    ASSERT_TRUE(session_.log.waitEnd(first, 4s).has_value());
    // Switched between the two tracks, so the first plays plainly and the third with jitter
    // correction turned on.
    voSSLayer_UpdateCDDA(1, 1); // through cd-paranoia from now on
    ASSERT_NE(voSSLayer_LoadSongPlay(third, 255, 0, 0, 0), 0);
    ASSERT_TRUE(session_.log.waitEnd(third, 4s).has_value());
    std::this_thread::sleep_for(300ms);
    const std::vector<float> heard = recorder.stop();

    // The recording starts before playback, so times below are measured from the first frame above
    // 0.01.
    const std::size_t start = FirstSound(heard, 0.01f);
    ASSERT_NE(start, std::string::npos);
    // Sines of amplitude 0.5: 440 Hz for 2 s, then 880 Hz for 2.49 s.
    EXPECT_NEAR(ToneAmplitude(heard, start + kRate / 2, kRate, 440), 0.5, 0.03);
    // Half a second in, only the first track's 440 Hz may be heard, not the third track's 880 Hz.
    EXPECT_LT(ToneAmplitude(heard, start + kRate / 2, kRate, 880), 0.01);
    // The search starts a second after the first sound, while the 440 Hz tone is still playing,
    // and finds where 880 Hz takes over; that point should lie about 2 s after the start.
    const std::size_t change = ToneChange(heard, start + kRate, 440, 880);
    ASSERT_NE(change, std::string::npos);
    EXPECT_NEAR(static_cast<double>(change - start), 2.0 * kRate, kRate / 10.0)
        << "the first track lasts 2 s";
    EXPECT_NEAR(ToneAmplitude(heard, change + kRate / 2, kRate, 880), 0.5, 0.03);
    // A second window 1.5 s after the change shows the third track still at full level late in its
    // 2.49 s.
    EXPECT_NEAR(ToneAmplitude(heard, change + kRate * 3 / 2, kRate / 2, 880), 0.5, 0.03);
}

} // namespace
} // namespace tarnel::layer::test
