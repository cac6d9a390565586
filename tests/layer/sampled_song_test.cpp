// Sampled files through the real engine on its silent output: formats, tags, lengths, time keeping,
// pause and seek, and broken input.
#include "layer_test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test runs the engine on its silent output and skips when ffmpeg, which makes the songs, is
// missing.
class SampledSong : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed; it makes the test songs";
        silent_ = session_.deviceOfKind(VOSSLAYER_DEVICE_SILENT);
        // A negative index fails the setup before Init is called.
        ASSERT_GE(silent_, 0);
        ASSERT_NE(voSSLayer_Init(silent_, &session_.log.host, 0, 0), 0);
    }

    // Kind 2 loads a file path; the flags are passed as given, 0 by default.
    int32_t load(const std::string& path, int32_t flags = 0) {
        return voSSLayer_LoadSongW(2, U16(path).c_str(), flags);
    }

    // Polls every 5 ms, up to 1000 times. It returns 1 when loaded, -1 when the load failed, and 0
    // when still loading after about 5 s.
    static int32_t waitLoaded(int32_t h) {
        int32_t state = 0;
        for (int i = 0; i < 1000 && (state = voSSLayer_LoadSongFinished(h)) == 0; ++i)
            std::this_thread::sleep_for(5ms);
        return state;
    }

    LayerSession session_;
    TempDir dir_;
    // Stays -1 until SetUp finds the silent device.
    int silent_ = -1;
};

// One row per format: the encoder arguments, the rate the decoded file must report, and how far
// its length may be from 2500 ms.
struct Format {
    const char* extension;
    std::vector<std::string> codec;
    int rate; // what the file decodes at
    int toleranceMs;
};

TEST_F(SampledSong, EveryCommonFormatLoadsWithItsTagsAndLength) {
    const std::vector<Format> formats = {
        // Loaded with the exact-length flag: right to the millisecond, encoder delay and padding taken off.
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 1},
        {"ogg", {"-c:a", "libvorbis", "-q:a", "3"}, 44100, 1},
        {"opus", {"-c:a", "libopus", "-b:a", "64k"}, 48000, 1},
        {"flac", {"-c:a", "flac"}, 44100, 1},
        {"wav", {"-c:a", "pcm_s16le"}, 44100, 1},
        // The edit list gives 2500 ms; FFmpeg's AAC decoder still delivers about 20 ms of padding.
        {"m4a", {"-c:a", "aac", "-b:a", "96k"}, 44100, 25},
    };
    // Raised by 110 before each format, so the songs use 510, 620, … 1060 Hz and each title is
    // different.
    int frequency = 400;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.extension);
        frequency += 110;
        const std::string path = dir_.file(std::string("song.") + f.extension);
        ASSERT_TRUE(MakeSong(
            path, "sine=frequency=" + std::to_string(frequency) + ":sample_rate=44100:duration=2.5", f.codec,
            {{"title", "Grüße – 東京 " + std::to_string(frequency)},
             {"artist", "Test Artist"},
             {"album", "Test Album"},
             {"date", "2024"},
             {"track", "3/9"},
             {"genre", "Test"}}));
        // Without blocking: reported as loading, then ready.
        const int32_t h = load(path, 1 | 2);
        ASSERT_NE(h, 0);
        // The load without blocking must end in state 1, ready.
        ASSERT_EQ(waitLoaded(h), 1);
        // The length must be 2500 ms within the format's tolerance: 1 ms for most formats and 25
        // ms for m4a.
        EXPECT_NEAR(voSSLayer_SongLength(h), 2500, f.toleranceMs);

        voSSLayerSongInfo info{};
        info.size = sizeof info;
        ASSERT_NE(voSSLayer_ReadSongInfoW(h, &info), 0);
        EXPECT_NE(info.valid, 0);
        EXPECT_NE(info.tagged, 0);
        // The title holds umlauts, a dash and CJK characters, so it checks UTF-8 both ways.
        EXPECT_EQ(U8(info.title), "Grüße – 東京 " + std::to_string(frequency));
        EXPECT_EQ(U8(info.artist), "Test Artist");
        EXPECT_EQ(U8(info.album), "Test Album");
        EXPECT_EQ(U8(info.genre), "Test");
        // The date tag "2024" becomes the number in year.
        EXPECT_EQ(info.year, 2024);
        // Only the track number is kept from the track tag "3/9".
        EXPECT_EQ(info.track, 3);
        // Opus reports 48000 Hz although its source was made at 44100.
        EXPECT_EQ(info.frequency, f.rate);
        EXPECT_EQ(info.channels, 2);
        EXPECT_GT(info.bitrate, 16000);
        EXPECT_FALSE(U8(info.codec).empty());
        // The length in the record must match SongLength.
        EXPECT_EQ(info.lengthMs, voSSLayer_SongLength(h));
        voSSLayer_UnloadSong(h);
    }
    // A record that is too small for the engine's is refused, not overrun.
    const int32_t h = load(dir_.file("song.wav"));
    // A size of 8 is smaller than the record.
    voSSLayerSongInfo small{};
    small.size = 8;
    EXPECT_EQ(voSSLayer_ReadSongInfoW(h, &small), 0);
    // h + 1000 is no loaded song, so it is refused as well.
    EXPECT_EQ(voSSLayer_ReadSongInfoW(h + 1000, &small), 0);
}

TEST_F(SampledSong, ExactLengthOfAVbrMp3WithoutIndexHeaderIsRightToTheMillisecond) {
    const std::string path = dir_.file("vbr.mp3");
    // No Xing/LAME header: nothing in the file says how long it is.
    ASSERT_TRUE(MakeSong(path, "sine=frequency=440:sample_rate=44100:duration=7.3",
                         {"-c:a", "libmp3lame", "-q:a", "5", "-write_xing", "0"}));
    // The reference length comes from decoding the whole file at 44100 Hz.
    const double decoded = DecodedMs(path, 44100);
    ASSERT_GT(decoded, 7000);
    // Flag 1 asks for the exact length, which, with no header giving it, must be found from the
    // audio itself.
    const int32_t h = load(path, 1);
    ASSERT_NE(h, 0);
    // The length must agree with the decoded length within 1 ms.
    EXPECT_NEAR(voSSLayer_SongLength(h), decoded, 1.0);
}

TEST_F(SampledSong, SilentOutputKeepsRealTimeAndReportsTheEnd) {
    const std::string path = dir_.file("five.wav");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=600:sample_rate=44100:duration=5", {"-c:a", "pcm_s16le"}));
    const int32_t h = load(path);
    ASSERT_NE(h, 0);
    EXPECT_EQ(voSSLayer_SongLength(h), 5000);
    // The clock starts before play, so the position and the end are checked against wall time
    // since the call.
    const auto started = Clock::now();
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    std::this_thread::sleep_until(started + 1000ms);
    // After 1 s, the position must be 1000 ms within 60.
    EXPECT_NEAR(voSSLayer_GetPosition(h), 1000, 60);
    const auto end = session_.log.waitEnd(h, 8s);
    ASSERT_TRUE(end.has_value()) << "no end callback";
    // end->at is when the end callback was logged; it must come about 5 s after play started.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(end->at - started).count();
    EXPECT_NEAR(took, 5000, 100);
    EXPECT_NEAR(voSSLayer_GetPosition(h), 5000, 20);
    // Reported once only.
    std::this_thread::sleep_for(100ms);
    // The log is shared with the engine's threads, so it is read under its mutex.
    const std::lock_guard lock(session_.log.mutex);
    // One post in all means only the end was reported, and only once.
    EXPECT_EQ(session_.log.posts.size(), 1u);
}

TEST_F(SampledSong, PauseHoldsThePositionAndSeekMovesIt) {
    const std::string path = dir_.file("six.flac");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=700:sample_rate=44100:duration=6", {"-c:a", "flac"}));
    const int32_t h = load(path);
    ASSERT_NE(h, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    std::this_thread::sleep_for(500ms);
    voSSLayer_SetPause(h, 1);
    std::this_thread::sleep_for(50ms);
    // 500 ms of play plus 50 ms for the pause to take effect gives about 550.
    const int32_t paused = voSSLayer_GetPosition(h);
    EXPECT_NEAR(paused, 550, 80);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(voSSLayer_GetPosition(h), paused);

    // Seeking works while the song is paused.
    EXPECT_NE(voSSLayer_SeekSong(h, 3000), 0);
    EXPECT_EQ(voSSLayer_GetPosition(h), 3000) << "the position follows a seek at once";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(voSSLayer_GetPosition(h), 3000) << "a paused song stays where it was sought to";
    voSSLayer_SetPause(h, 0);
    std::this_thread::sleep_for(500ms);
    // 500 ms of play after resuming from 3000 gives about 3500.
    EXPECT_NEAR(voSSLayer_GetPosition(h), 3500, 80);

    // 60000 ms is past the end of the 6 s song.
    EXPECT_EQ(voSSLayer_SeekSong(h, 60000), 0) << "beyond the end";
    EXPECT_EQ(voSSLayer_SeekSong(h + 1000, 100), 0) << "no such song";
}

TEST_F(SampledSong, ALoopingSongStartsAgainUntilLoopingEnds) {
    const std::string path = dir_.file("one.wav");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=800:sample_rate=44100:duration=1", {"-c:a", "pcm_s16le"}));
    const int32_t h = load(path);
    // The third argument, 1, makes the song loop.
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 1, 0, 0), 0);
    // A 1 s song that loops has no end within 1.5 s.
    EXPECT_FALSE(session_.log.waitEnd(h, 1500ms).has_value());
    // At about 1500 ms, the second round is some 500 ms in, which is under 700.
    EXPECT_LT(voSSLayer_GetPosition(h), 700) << "second time round";
    // Ending the loop lets the current round play out to an end within 3 s.
    voSSLayer_UpdateLooping(h, 0);
    EXPECT_TRUE(session_.log.waitEnd(h, 3s).has_value());
}

TEST_F(SampledSong, SixteenSongsPlayAtOnceAndASeventeenthIsRefused) {
    const std::string path = dir_.file("short.ogg");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=900:sample_rate=44100:duration=3", {"-c:a", "libvorbis"}));
    std::vector<int32_t> handles;
    // All seventeen loads without blocking must succeed; the limit applies to playing, not to
    // loading.
    for (int i = 0; i < 17; ++i) {
        handles.push_back(load(path, 2));
        ASSERT_NE(handles.back(), 0);
    }
    std::vector<Clock::time_point> started;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(voSSLayer_LoadSongPlay(handles[static_cast<std::size_t>(i)], 16, 0, 0, 0), 0) << i;
        // Each start time is taken right after its own play call, since the songs start one after
        // another.
        started.push_back(Clock::now());
    }
    // The 17th play is refused while 16 songs play.
    EXPECT_EQ(voSSLayer_LoadSongPlay(handles[16], 16, 0, 0, 0), 0);
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < 16; ++i) {
        // Each song keeps its own time, from when it started.
        const auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - started[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(voSSLayer_GetPosition(handles[static_cast<std::size_t>(i)]), expected.count(), 60) << i;
    }
    // A place that becomes free takes the waiting song.
    voSSLayer_UnloadSong(handles[0]);
    EXPECT_NE(voSSLayer_LoadSongPlay(handles[16], 16, 0, 0, 0), 0);
}

// How a broken input may behave: refused at load; allowed either to fail loading or to play to an
// end; or required to load and play to an end.
enum class Outcome { Refused, FailsOrEnds, Ends };

TEST_F(SampledSong, BrokenInputFailsCleanly) {
    // Inputs that are not songs, or only partly.
    const std::string flac = dir_.file("whole.flac");
    ASSERT_TRUE(MakeSong(flac, "sine=frequency=500:sample_rate=44100:duration=3", {"-c:a", "flac"}));
    const auto whole = std::filesystem::file_size(flac);
    {
        std::ifstream in(flac, std::ios::binary);
        // The truncated copy keeps the first two fifths of the bytes.
        std::vector<char> bytes(whole * 2 / 5);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(dir_.file("truncated.flac"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Writes an empty file of zero bytes.
    std::ofstream(dir_.file("empty.mp3")).close();
    {
        // A fixed seed gives the same 64 KiB of noise on every run.
        std::mt19937 random(7);
        std::vector<char> noise(64 * 1024);
        for (char& c : noise)
            c = static_cast<char>(random());
        std::ofstream(dir_.file("noise.mp3"), std::ios::binary)
            .write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    std::ofstream(dir_.file("text.ogg")) << "This is a text file, not an Ogg stream.\nSecond line.\n";
    {
        // A WAV file that claims 268 MHz: no resampler takes that rate.
        const std::string wav = dir_.file("whole.wav");
        ASSERT_TRUE(MakeSong(wav, "sine=frequency=500:sample_rate=44100:duration=1", {"-c:a", "pcm_s16le"}));
        std::ifstream in(wav, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Makes sure the bytes up to offset 28 exist before four of them are overwritten.
        ASSERT_GT(bytes.size(), 28U);
        const char rate[4] = {'\x44', '\xac', '\x00', '\x10'};
        // Overwrites the four bytes at offset 24, the sample-rate field of the WAV header.
        std::copy(rate, rate + 4, bytes.begin() + 24);
        std::ofstream(dir_.file("absurd-rate.wav"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // missing.mp3 is never written, so loading it must fail.
    const std::vector<std::pair<std::string, Outcome>> cases = {
        {"empty.mp3", Outcome::Refused},   {"noise.mp3", Outcome::FailsOrEnds},
        {"truncated.flac", Outcome::Ends}, {"text.ogg", Outcome::Refused},
        {"missing.mp3", Outcome::Refused}, {"absurd-rate.wav", Outcome::FailsOrEnds},
    };
    for (const auto& [name, outcome] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir_.file(name);
        // Blocking and non-blocking loads agree.
        const int32_t blocking = load(path);
        const int32_t h = load(path, 2);
        if (outcome == Outcome::Refused) {
            EXPECT_EQ(blocking, 0);
            // A load without blocking may refuse at once or fail later, which shows as state -1.
            EXPECT_TRUE(h == 0 || waitLoaded(h) == -1);
            voSSLayer_LoadSongAbort(h);
            continue;
        }
        // The blocking handle is unloaded before the other one plays, whether or not it holds a
        // song.
        voSSLayer_UnloadSong(blocking);
        // Only inputs marked FailsOrEnds may fail to load here.
        if (h == 0 || waitLoaded(h) == -1) {
            EXPECT_EQ(outcome, Outcome::FailsOrEnds);
            voSSLayer_LoadSongAbort(h);
            continue;
        }
        ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
        // An input that loads must also play to its end within 5 s.
        EXPECT_TRUE(session_.log.waitEnd(h, 5s).has_value()) << "plays to a clean end";
        voSSLayer_UnloadSong(h);
    }
    // A null path and an empty path are both refused.
    EXPECT_EQ(voSSLayer_LoadSongW(2, nullptr, 0), 0);
    EXPECT_EQ(voSSLayer_LoadSongW(2, u"", 0), 0);
    // An unknown handle reports -1, as a failed load does.
    EXPECT_EQ(voSSLayer_LoadSongFinished(12345), -1);
}

TEST_F(SampledSong, AFileDeletedWhilePlayingEndsCleanly) {
    const std::string path = dir_.file("doomed.mp3");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=450:sample_rate=44100:duration=2", {"-c:a", "libmp3lame"}));
    const int32_t h = load(path);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    std::this_thread::sleep_for(200ms);
    // The file is removed 200 ms into the 2 s song.
    std::filesystem::remove(path);
    ASSERT_TRUE(session_.log.waitEnd(h, 4s).has_value());
    // The end comes with the position at the song's full 2000 ms.
    EXPECT_NEAR(voSSLayer_GetPosition(h), 2000, 60);
}

} // namespace
} // namespace tarnel::layer::test
