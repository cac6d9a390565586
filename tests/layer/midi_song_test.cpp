// MIDI files rendered by FluidSynth inside the engine: lengths, what is heard, the soundfont list and a
// change of soundfont reaching a playing song.
#include "layer_test_support.h"
#include "support/test_environment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Tests skip when this file is absent, and it is expected as the default soundfont.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MidiSong : public ::testing::Test {
protected:
    // The extra folder and the environment variable are set before the session is built, so both
    // are in place when the engine starts. It then plays into the silent device, which needs no
    // sound server.
    void SetUp() override {
        TARNEL_REQUIRE_FIXTURES();
        if (!fs::exists(kDefaultSoundFont))
            GTEST_SKIP() << "timgm6mb-soundfont is not installed";
        midi_ = fs::path(tarnel::test::FixturesDir().toStdString()) / "midi";
        // basic.sf2 is offered from a folder of the test's own, beside the system's soundfonts.
        fs::create_directory(dir_.path() / "fonts");
        fs::copy_file(midi_ / "basic.sf2", dir_.path() / "fonts" / "basic.sf2");
        setenv("TARNEL_SOUNDFONT_PATH", (dir_.path() / "fonts").c_str(), 1);
        session_ = std::make_unique<LayerSession>();
        const int silent = session_->deviceOfKind(VOSSLAYER_DEVICE_SILENT);
        ASSERT_NE(voSSLayer_Init(silent, &session_->log.host, 0, 0), 0);
    }
    // Undoes SetUp in reverse: the engine is released before the variable goes.
    void TearDown() override {
        session_.reset();
        unsetenv("TARNEL_SOUNDFONT_PATH");
    }

    // Kind 1 loads a MIDI fixture; flags 2 loads in the background.
    int32_t load(const std::string& name, int32_t flags = 0) {
        return voSSLayer_LoadSongW(1, U16((midi_ / name).string()).c_str(), flags);
    }
    // Looks up a soundfont by file name alone over item 26's count; -1 when absent.
    static int find(const std::string& fileName) {
        const int n = voSSLayer_CanUseItem(26);
        for (int i = 0; i < n; ++i)
            if (fs::path(U8(voSSLayer_SoundFontGetFilenameW(i))).filename() == fileName)
                return i;
        return -1;
    }

    TempDir dir_;
    fs::path midi_;
    std::unique_ptr<LayerSession> session_;
};

TEST_F(MidiSong, TheSoundFontListHasTheSystemsAndTheExtraFolder) {
    EXPECT_NE(voSSLayer_CanUseItem(24), 0);
    EXPECT_NE(voSSLayer_CanUseItem(25), 0) << "a change reaches playing songs";
    const int count = voSSLayer_SoundFontRefreshList(1);
    EXPECT_EQ(count, voSSLayer_CanUseItem(26));
    const int timgm = find("TimGM6mb.sf2");
    const int basic = find("basic.sf2");
    ASSERT_GE(timgm, 0);
    ASSERT_GE(basic, 0);
    // default-GM.sf2 is expected to be a link to a listed soundfont, so it must not appear a
    // second time.
    EXPECT_EQ(find("default-GM.sf2"), -1) << "a link to a listed soundfont is not listed again";
    EXPECT_EQ(voSSLayer_SoundFontGetCurrent(), timgm) << "the system's General MIDI soundfont is the default";
    int64_t size = 0;
    ASSERT_NE(voSSLayer_SoundFontGetSize(timgm, &size), 0);
    EXPECT_EQ(size, static_cast<int64_t>(fs::file_size(kDefaultSoundFont)));
    ASSERT_NE(voSSLayer_SoundFontGetSize(basic, &size), 0);
    EXPECT_EQ(size, 3576);
    EXPECT_FALSE(U8(voSSLayer_SoundFontGetCaptionW(timgm)).empty());
    // Index count is past the end: the size query returns 0 and the name is empty.
    EXPECT_EQ(voSSLayer_SoundFontGetSize(count, &size), 0);
    EXPECT_EQ(U8(voSSLayer_SoundFontGetFilenameW(count)), "");

    voSSLayer_SoundFontSet(basic);
    EXPECT_EQ(voSSLayer_SoundFontGetCurrent(), basic);
    EXPECT_EQ(voSSLayer_SoundFontRefreshList(1), count);
    EXPECT_EQ(voSSLayer_SoundFontGetCurrent(), basic) << "the choice survives a rescan";
}

TEST_F(MidiSong, MidiFilesLoadWithTheirLengthAndAreReportedAsMidi) {
    // One type per group: ";" between them.
    const std::string types = ";" + U8(voSSLayer_GetInfoStringW(17)) + ";";
    for (const char* t : {"mid", "midi", "rmi", "kar"})
        EXPECT_NE(types.find(std::string(";") + t + ";"), std::string::npos) << t;
    // Expected lengths in milliseconds, checked within 2 ms.
    const std::pair<const char*, int> files[] = {{"c_maj_melody.mid", 7975},
                                                 {"train_filled_with_cash.mid", 69889}};
    for (const auto& [name, length] : files) {
        SCOPED_TRACE(name);
        const int32_t h = load(name, 2);
        ASSERT_NE(h, 0);
        int32_t state = 0;
        // Polled every 5 ms up to 1000 times (5 s); 1 means loaded.
        for (int i = 0; i < 1000 && (state = voSSLayer_LoadSongFinished(h)) == 0; ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(state, 1);
        EXPECT_NEAR(voSSLayer_SongLength(h), length, 2);
        EXPECT_NE(voSSLayer_IsStreamMIDI(h), 0);
        // The count follows loaded MIDI songs: 1 while this one is loaded, 0 after the last
        // unload.
        EXPECT_EQ(voSSLayer_SoundFontNumAffectedFiles(), 1);
        voSSLayer_UnloadSong(h);
    }
    EXPECT_EQ(voSSLayer_SoundFontNumAffectedFiles(), 0);
}

TEST_F(MidiSong, PlaysToItsEndAndSeeks) {
    const int32_t h = load("c_maj_melody.mid");
    ASSERT_NE(h, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 75, 0), 0);
    std::this_thread::sleep_for(300ms);
    // After 300 ms of play the position is near 300, within 80 ms. After seeking to 6500 and
    // waiting 200 ms, it should be near 6700.
    EXPECT_NEAR(voSSLayer_GetPosition(h), 300, 80);
    ASSERT_NE(voSSLayer_SeekSong(h, 6500), 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_NEAR(voSSLayer_GetPosition(h), 6700, 80);
    // The last notes ring out for at most 1.5 s after the last event.
    const auto end = session_->log.waitEnd(h, 5s);
    ASSERT_TRUE(end.has_value());
    // The length may grow past the last event once ring-out is known, so it is bounded on both
    // sides.
    EXPECT_GE(voSSLayer_SongLength(h), 7975);
    EXPECT_LE(voSSLayer_SongLength(h), 7975 + 1500);
}

TEST_F(MidiSong, BrokenMidiFilesFailCleanly) {
    std::vector<char> whole;
    {
        std::ifstream in(midi_ / "train_filled_with_cash.mid", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<char> badLength = whole;
    badLength[21] = '\x7f'; // the first track claims far more bytes than the file has
    // Each entry must be refused on load: no bytes, only the 14-byte header chunk, a cut at 900
    // bytes, a track length beyond the file, a RIFF with no MIDI data, and a chunk near 4 GiB.
    const std::vector<std::pair<std::string, std::vector<char>>> files = {
        {"empty.mid", {}},
        {"header.mid", std::vector<char>(whole.begin(), whole.begin() + 14)},
        {"truncated.mid", std::vector<char>(whole.begin(), whole.begin() + 900)},
        {"bad-length.mid", badLength},
        {"riff.rmi", std::vector<char>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'}},
        // A chunk of nearly 4 GiB: stepping over it must not wrap around to the same place.
        {"riff-huge-chunk.rmi",
         std::vector<char>{'R', 'I', 'F', 'F', 12,  0,   0,      0,      'R',    'M',
                           'I', 'D', 'j', 'u', 'n', 'k', '\xf8', '\xff', '\xff', '\xff'}},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir_.file(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(voSSLayer_LoadSongW(1, U16(path).c_str(), 0), 0);
    }
}

// What FluidSynth renders, heard through a real PulseAudio server.
class MidiHeard : public WithPulse<MidiSong> {};

TEST_F(MidiHeard, TheDefaultSoundFontSoundsAndASwitchReachesThePlayingSong) {
    const int basic = find("basic.sf2");
    ASSERT_GE(basic, 0);
    // The recorder hears the test sink's monitor from here until stop.
    MonitorRecorder recorder(dir_);
    const int32_t h = load("train_filled_with_cash.mid");
    ASSERT_NE(h, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 75, 0), 0);
    std::this_thread::sleep_for(2500ms);
    voSSLayer_SoundFontSet(basic); // a loud organ for every instrument
    std::this_thread::sleep_for(3000ms);
    const std::vector<float> heard = recorder.stop();
    // A low threshold, because the General MIDI soundfont plays quietly.
    const std::size_t start = FirstSound(heard, 0.001f);
    ASSERT_NE(start, std::string::npos) << "the General MIDI soundfont is heard";
    // "before" covers 0.5 s to 1.5 s after the first sound, inside the 2.5 s before the switch.
    // "after" covers 4 s to 5 s, once basic.sf2 is in use.
    const double before = Rms(heard, start + kRate / 2, kRate);
    const double after = Rms(heard, start + kRate * 4, kRate);
    EXPECT_GT(before, 0.005);
    EXPECT_GT(after, before * 3) << "basic.sf2 renders far louder than TimGM6mb (about 12 times)";
}

} // namespace
} // namespace tarnel::layer::test
