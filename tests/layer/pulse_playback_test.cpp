// The engine playing into a real PulseAudio server (null sink), its monitor recorded: what is heard.
#include "layer_test_support.h"

#include <array>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;
// Turns a frame count into milliseconds at the rate kRate. For example, Ms(kRate) is 1000; the
// tests use this to compare spans in the recording with song times.
constexpr double Ms(std::size_t frames) {
    return static_cast<double>(frames) * 1000.0 / kRate;
}

// Six one-second segments of 300, 400, ..., 800 Hz: where a segment changes tells the song position.
const char* kSegments = "aevalsrc=0.25*sin(2*PI*(300+100*floor(t))*t):s=48000:d=6";

// Each test loads songs into an engine opened on the server's test sink and records that sink's
// monitor with MonitorRecorder, then measures the recording. The base class SetUp runs first and
// may skip the test.
class PulsePlayback : public PulseServerSuite {
protected:
    void SetUp() override {
        PulseServerSuite::SetUp();
        // When the base class skipped the test, nothing else is set up and session_ stays null.
        if (IsSkipped())
            return;
        // The session is created before Init because Init takes the address of its log's host.
        session_ = std::make_unique<LayerSession>();
        const int device = voSSLayer_GetDeviceFromSSLIDW(U16("pulse:testsink").c_str());
        ASSERT_GE(device, 0) << "the test sink is in the device list";
        int32_t info = 0;
        EXPECT_EQ(U8(voSSLayer_GetDeviceNameW(device, &info)), "TestSink");
        // The device kind is read from bits 8 to 15 of the value GetDeviceNameW returns through
        // info.
        EXPECT_EQ((info >> 8) & 0xFF, VOSSLAYER_DEVICE_PULSE);
        EXPECT_EQ(voSSLayer_GetDeviceFromSSLIDW(U16("pulse:").c_str()), 0) << "the default sink comes first";
        // Init returns nonzero on success, and every test needs it, so a failure stops the test
        // here.
        ASSERT_NE(voSSLayer_Init(device, &session_->log.host, 0, 0), 0);
        EXPECT_NE(U8(voSSLayer_GetInfoStringW(5)).find("PulseAudio"), std::string::npos);
    }
    // Destroys the session at the end of each test. After a skipped SetUp the pointer is null and
    // reset does nothing.
    void TearDown() override { session_.reset(); }

    // Loads a file by path with kind 2 and no flags; a handle of 0 means the load failed, which
    // callers see when LoadSongPlay fails.
    int32_t load(const std::string& path) { return voSSLayer_LoadSongW(2, U16(path).c_str(), 0); }

    std::unique_ptr<LayerSession> session_;
    TempDir dir_;
};

// Where the sound of a tone starting after `from` ends (first 10 ms of near silence).
std::size_t SilenceAfter(const std::vector<float>& samples, std::size_t from) {
    // Steps 1 ms at a time and stops at the first 10 ms window whose RMS is below 0.002. Half the
    // sample count is taken as the number of frames, so the last window never runs past it.
    for (std::size_t i = from; i + Frames(10) < samples.size() / 2; i += Frames(1))
        if (Rms(samples, i, Frames(10)) < 0.002)
            return i;
    // When no quiet window is found the result is npos, which every caller checks before using it.
    return std::string::npos;
}

TEST_F(PulsePlayback, TheToneIsHeardAtTheLevelTheVolumeAsksForAndLastsItsLength) {
    const std::string path = dir_.file("tone.wav");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=440:sample_rate=44100:duration=1.5", {"-c:a", "pcm_s16le"}));
    const std::vector<float> original = DecodeToMixFormat(path);
    // The reference level is the 440 Hz amplitude of the decoded file itself, measured from 200 ms
    // over 500 ms, so the comparisons below do not depend on how the file was encoded.
    const double full = ToneAmplitude(original, Frames(200), Frames(500), 440);
    ASSERT_GT(full, 0.05);

    MonitorRecorder recorder(dir_);
    // The same song plays twice, first at full volume and then at 128. The 300 ms sleep between
    // the two plays leaves a quiet gap that SilenceAfter can find.
    for (const int volume : {255, 128}) {
        const int32_t h = load(path);
        ASSERT_NE(voSSLayer_LoadSongPlay(h, volume, 0, 0, 0), 0);
        // Waits up to 4 s for the end callback of the 1.5 s tone before unloading it.
        ASSERT_TRUE(session_->log.waitEnd(h, 4s).has_value());
        voSSLayer_UnloadSong(h);
        std::this_thread::sleep_for(300ms);
    }
    // Keeps recording long enough for the tail of the last tone to reach the monitor.
    std::this_thread::sleep_for(600ms);
    const std::vector<float> heard = recorder.stop();

    const std::size_t first = FirstSound(heard, 0.01f);
    ASSERT_NE(first, std::string::npos) << "nothing was heard";
    const std::size_t firstEnd = SilenceAfter(heard, first);
    ASSERT_NE(firstEnd, std::string::npos);
    // The tone is 1.5 s long, so the span between onset and quiet must be 1500 ms within 15 ms.
    EXPECT_NEAR(Ms(firstEnd - first), 1500, 15) << "played at its own speed, without gaps";
    EXPECT_NEAR(ToneAmplitude(heard, first + Frames(200), Frames(500), 440), full, full * 0.02);
    // A 660 Hz component stands for any other sound: its amplitude must be under 1 % of the
    // reference.
    EXPECT_LT(ToneAmplitude(heard, first + Frames(200), Frames(500), 660), full * 0.01) << "nothing else";

    // The search for the second tone begins 100 ms past the end of the first, inside the quiet
    // gap.
    const std::size_t second = FirstSound(heard, 0.01f, firstEnd + Frames(100));
    ASSERT_NE(second, std::string::npos);
    // Volume scales linearly: 128 of 255 is about 0.502, so the second tone should sit at about
    // half the reference amplitude.
    EXPECT_NEAR(ToneAmplitude(heard, second + Frames(200), Frames(500), 440), full * 128 / 255, full * 0.02);
}

TEST_F(PulsePlayback, TwoSongsMixWithTheirOwnVolumeAndPan) {
    const std::string low = dir_.file("low.flac");
    const std::string high = dir_.file("high.flac");
    ASSERT_TRUE(MakeSong(low, "sine=frequency=440:sample_rate=44100:duration=2", {"-c:a", "flac"}));
    ASSERT_TRUE(MakeSong(high, "sine=frequency=660:sample_rate=48000:duration=2", {"-c:a", "flac"}));
    // Only the 440 Hz file gives the reference; the 660 Hz song, made at 48000 Hz, is checked
    // against a scaled value of it.
    const double full = ToneAmplitude(DecodeToMixFormat(low), Frames(200), Frames(500), 440);

    MonitorRecorder recorder(dir_);
    const int32_t a = load(low);
    const int32_t b = load(high);
    ASSERT_NE(voSSLayer_LoadSongPlay(a, 255, 0, 0, 0), 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(b, 128, 0, 100, 0), 0); // right only
    // Both songs start together and last 2 s, so waiting for b's end also covers a.
    ASSERT_TRUE(session_->log.waitEnd(b, 4s).has_value());
    std::this_thread::sleep_for(600ms);
    const std::vector<float> heard = recorder.stop();

    const std::size_t start = FirstSound(heard, 0.01f);
    ASSERT_NE(start, std::string::npos);
    // Measuring 500 ms after the onset keeps the window clear of the start of either song.
    const std::size_t at = start + Frames(500);
    // Song a, at full volume and centre pan, must be at the full reference level on channel 0 and
    // again on channel 1.
    EXPECT_NEAR(ToneAmplitude(heard, at, Frames(500), 440, 0), full, full * 0.03);
    EXPECT_NEAR(ToneAmplitude(heard, at, Frames(500), 440, 1), full, full * 0.03);
    // Song b is at volume 128 on channel 1 only, so its level there is 128/255 of the reference.
    EXPECT_NEAR(ToneAmplitude(heard, at, Frames(500), 660, 1), full * 128 / 255, full * 0.03);
    EXPECT_LT(ToneAmplitude(heard, at, Frames(500), 660, 0), full * 0.01) << "panned fully right";
}

TEST_F(PulsePlayback, PauseIsSilentAndResumeContinuesWhereItStopped) {
    const std::string path = dir_.file("segments.flac");
    ASSERT_TRUE(MakeSong(path, kSegments, {"-c:a", "flac"}));
    MonitorRecorder recorder(dir_);
    const int32_t h = load(path);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    // At 1300 ms the song is in its 400 Hz segment.
    std::this_thread::sleep_for(1300ms);
    voSSLayer_SetPause(h, 1);
    std::this_thread::sleep_for(500ms);
    // The position is read 500 ms after pausing, so it shows where playback held, not where
    // SetPause was called.
    const int32_t pausedAt = voSSLayer_GetPosition(h);
    EXPECT_NEAR(pausedAt, 1300, 100);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(voSSLayer_GetPosition(h), pausedAt) << "the position holds while paused";
    voSSLayer_SetPause(h, 0);
    // After about 1000 ms of pause in all, the song plays for another 1200 ms, long enough to
    // reach its change at 2000 ms.
    std::this_thread::sleep_for(1200ms);
    const std::vector<float> heard = recorder.stop();

    const std::size_t start = FirstSound(heard, 0.02f);
    ASSERT_NE(start, std::string::npos);
    // The search starts 500 ms after the onset, so it begins inside the sound and finds the
    // silence the pause made.
    const std::size_t gap = SilenceAfter(heard, start + Frames(500));
    ASSERT_NE(gap, std::string::npos) << "pause made no silence";
    // The sound before the gap must last as long as the position says the song had played, within
    // 25 ms.
    EXPECT_NEAR(Ms(gap - start), pausedAt, 25) << "the pause took effect where the position says";
    const std::size_t resumed = FirstSound(heard, 0.02f, gap);
    ASSERT_NE(resumed, std::string::npos) << "resume made no sound";
    // Two sleeps of 500 ms separate pause and resume, so the gap should be about 1000 ms.
    EXPECT_NEAR(Ms(resumed - gap), 1000, 60) << "silent while paused";
    // It goes on with the 400 Hz second; the change to 500 Hz comes when the song reaches 2000 ms.
    EXPECT_GT(ToneAmplitude(heard, resumed + Frames(20), Frames(100), 400), 0.05);
    const std::size_t change = ToneChange(heard, resumed, 400, 500);
    ASSERT_NE(change, std::string::npos);
    // For example, a pausedAt of 1300 leaves 700 ms of 400 Hz before the change to 500 Hz.
    EXPECT_NEAR(Ms(change - resumed), 2000 - pausedAt, 20);
}

TEST_F(PulsePlayback, ASeekLandsWithinTwentyMilliseconds) {
    for (const auto& [name, codec] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"segments.flac", {"-c:a", "flac"}}, {"segments.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}}}) {
        SCOPED_TRACE(name);
        const std::string path = dir_.file(name);
        ASSERT_TRUE(MakeSong(path, kSegments, codec));
        // The targets fall in different segments and at different places inside a second: 300, 600
        // and 250 ms in.
        const std::vector<int> targets = {1300, 2600, 4250};
        MonitorRecorder recorder(dir_);
        // Each target gets its own load and ends with an unload and 300 ms of quiet, so the
        // landings are separate sounds in the recording.
        for (const int target : targets) {
            const int32_t h = load(path);
            ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 1), 0); // held at its start
            // The seek happens while the song is held, so nothing before the target is heard; 200
            // ms later the pause is lifted.
            ASSERT_NE(voSSLayer_SeekSong(h, target), 0);
            std::this_thread::sleep_for(200ms);
            voSSLayer_SetPause(h, 0);
            // One second of play always crosses the next segment change, which is at most 700 ms
            // away (for 1300).
            std::this_thread::sleep_for(1000ms);
            voSSLayer_UnloadSong(h);
            std::this_thread::sleep_for(300ms);
        }
        std::this_thread::sleep_for(500ms);
        const std::vector<float> heard = recorder.stop();

        std::size_t from = 0;
        for (const int target : targets) {
            SCOPED_TRACE(target);
            const std::size_t start = FirstSound(heard, 0.02f, from);
            ASSERT_NE(start, std::string::npos);
            // This is the tone at the landing place. For 2600 it is 300 + 100 × 2 = 500 Hz,
            // changing to 600 Hz after 1000 - 600 = 400 ms.
            const double before = 300 + 100 * (target / 1000);
            const std::size_t change = ToneChange(heard, start, before, before + 100);
            ASSERT_NE(change, std::string::npos);
            // From the landing place to the next whole second, where the tone changes.
            EXPECT_NEAR(Ms(change - start), 1000 - target % 1000, 20);
            // The next search begins after this target's sound has stopped, so the next onset
            // found belongs to the next target.
            from = SilenceAfter(heard, change);
            ASSERT_NE(from, std::string::npos);
        }
    }
}

// Two processes that keep both cores busy while they live.
class BusyMachine {
public:
    // Each of the two children is a shell loop that never sleeps.
    BusyMachine() {
        for (pid_t& pid : pids_)
            pid = Spawn({"sh", "-c", "while :; do :; done"}, {}, {});
    }
    ~BusyMachine() {
        // Each child is killed with SIGKILL, so the load ends when the object leaves scope.
        for (const pid_t pid : pids_)
            StopChild(pid, SIGKILL);
    }
    // Copying is forbidden so that no two objects kill the same children.
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    // Zero until the constructor fills each slot with a child's process id.
    std::array<pid_t, 2> pids_{};
};

// Windows of 10 ms with (nearly) nothing in them between `from` and `to`.
std::vector<std::size_t> SilentWindows(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    std::vector<std::size_t> found;
    // Steps through whole 10 ms windows that do not overlap, stopping before one would pass `to`.
    // It keeps every window whose RMS is under 0.01.
    for (std::size_t i = from; i + Frames(10) <= to; i += Frames(10))
        if (Rms(samples, i, Frames(10)) < 0.01)
            found.push_back(i);
    return found;
}

TEST_F(PulsePlayback, ABusyMachineMakesNoGapInCrossfadesOrAtASeek) {
    // Songs of a different pitch each, so that a crossfade never cancels out.
    const std::string first = dir_.file("first.flac");
    const std::string second = dir_.file("second.mp3");
    const std::string third = dir_.file("third.flac");
    ASSERT_TRUE(MakeSong(first, "sine=frequency=440:sample_rate=44100:duration=5", {"-c:a", "flac"}));
    ASSERT_TRUE(MakeSong(second, "sine=frequency=660:sample_rate=44100:duration=30", {"-c:a", "libmp3lame"}));
    ASSERT_TRUE(MakeSong(third, "sine=frequency=550:sample_rate=48000:duration=4", {"-c:a", "flac"}));
    MonitorRecorder recorder(dir_);
    // Declared after the recorder, so the machine stays busy while every song plays and stops
    // before the recorder is destroyed.
    const BusyMachine busy;
    // Fades over 1.5 s in steps of 100 ms, as the player makes them.
    const auto crossfade = [](int32_t from, int32_t to) {
        // Fifteen steps of 17 take the volumes exactly from 255 to 0 and from 0 to 255, since 15 ×
        // 17 = 255.
        for (int step = 1; step <= 15; ++step) {
            voSSLayer_SetVolume(from, 255 - 17 * step);
            voSSLayer_SetVolume(to, 17 * step);
            std::this_thread::sleep_for(100ms);
        }
        // Only the song that was faded out is unloaded; the one faded in keeps playing.
        voSSLayer_UnloadSong(from);
    };
    const int32_t a = load(first);
    ASSERT_NE(voSSLayer_LoadSongPlay(a, 255, 0, 0, 0), 0);
    // The first song is 5 s long: 2.5 s alone, then 1.5 s of crossfade, so it is unloaded before
    // its end.
    std::this_thread::sleep_for(2500ms);
    const int32_t b = load(second);
    // b starts at volume 0 so the crossfade can raise it.
    ASSERT_NE(voSSLayer_LoadSongPlay(b, 0, 0, 0, 0), 0);
    crossfade(a, b);
    std::this_thread::sleep_for(1000ms);
    // The seek to 20 s of b's 30 s happens under load, after 1 s at full volume.
    ASSERT_NE(voSSLayer_SeekSong(b, 20000), 0);
    std::this_thread::sleep_for(1500ms);
    const int32_t c = load(third);
    ASSERT_NE(voSSLayer_LoadSongPlay(c, 0, 0, 0, 0), 0);
    crossfade(b, c);
    // c is 4 s long and 1.5 s of it play during the crossfade, so 5 s is enough to reach its end.
    ASSERT_TRUE(session_->log.waitEnd(c, 5s).has_value());
    std::this_thread::sleep_for(500ms);
    const std::vector<float> heard = recorder.stop();

    const std::size_t start = FirstSound(heard, 0.02f);
    ASSERT_NE(start, std::string::npos) << "nothing was heard";
    // From the last frame, steps back 1 ms at a time while the last 10 ms window is quiet, so
    // silence after the last song does not count as a gap.
    std::size_t end = heard.size() / 2;
    while (end > start && Rms(heard, end - Frames(10), Frames(10)) < 0.01)
        end -= Frames(1);
    // The plan gives 2.5 + 1.5 + 1 + 1.5 + 1.5 s, plus the 2.5 s left of c, about 10.5 s of sound
    // in all. Anything under 9 s means a song was missing.
    EXPECT_GT(Ms(end - start), 9000) << "all three songs were heard";
    // Every window checked ends at least 10 ms before end, clear of the trimmed tail.
    const std::vector<std::size_t> gaps = SilentWindows(heard, start, end - Frames(10));
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent 10 ms windows, the first at "
                              << (gaps.empty() ? 0 : Ms(gaps[0] - start)) << " ms";
    session_.reset(); // every engine thread has ended: its log is complete
    for (const std::string& line : LayerSession::Lines())
        EXPECT_EQ(line.find("fell behind"), std::string::npos) << line;
}

} // namespace
} // namespace tarnel::layer::test
