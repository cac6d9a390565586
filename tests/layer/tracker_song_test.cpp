// Tracker modules through the real engine on its silent output: lengths, order numbers, loops and their end.
#include "layer_test_support.h"
#include "support/test_environment.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;

class TrackerSong : public ::testing::Test {
protected:
    void SetUp() override {
        // Needs the fixtures directory; `modules_` is then built from it as `<fixtures>/modules`.
        TARNEL_REQUIRE_FIXTURES();
        modules_ = std::filesystem::path(tarnel::test::FixturesDir().toStdString()) / "modules";
        // `deviceOfKind` gives a negative index when the engine has no silent device, which the
        // next line turns into a failure instead of passing -1 to `voSSLayer_Init`.
        const int silent = session_.deviceOfKind(VOSSLAYER_DEVICE_SILENT);
        ASSERT_GE(silent, 0);
        // The session's log host is handed to the engine here, so the tests can later wait on it
        // for a song's end event with `waitEnd`.
        ASSERT_NE(voSSLayer_Init(silent, &session_.log.host, 0, 0), 0);
    }

    int32_t load(const std::string& name) {
        // The path is converted to UTF-16 for the wide-character load call; a zero handle means
        // the engine refused the file.
        return voSSLayer_LoadSongW(1, U16((modules_ / name).string()).c_str(), 0);
    }

    // Polls until `done` holds or `timeout` passes.
    template <typename F> static bool WaitFor(F done, std::chrono::milliseconds timeout) {
        // The steady clock keeps the deadline independent of changes to the wall clock. `done` is
        // checked before the deadline, so a condition that already holds returns true at once.
        // After the deadline has passed, `done` is not checked again, so the last check is at most
        // about 10 ms old.
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    LayerSession session_;
    std::filesystem::path modules_;
};

TEST_F(TrackerSong, TheEngineSaysWhatItCanDoWithModules) {
    // `CanUseItem(6)` answers with a bit set: exactly bits 1, 4 and 8 must be set, and bit 2
    // clear.
    EXPECT_EQ(voSSLayer_CanUseItem(6), 1 | 4 | 8) << "order numbers, millisecond positions, time per order";
    EXPECT_EQ(voSSLayer_CanUseItem(9), 1) << "modules sound together";
    EXPECT_EQ(U8(voSSLayer_GetInfoStringW(18)), "") << "so there is no exclusive list";
    // One type per group: ";" between them.
    const std::string types = ";" + U8(voSSLayer_GetInfoStringW(17)) + ";";
    for (const char* t : {"mod", "s3m", "xm", "it", "mptm", "669", "mtm", "stm"})
        EXPECT_NE(types.find(std::string(";") + t + ";"), std::string::npos) << t;
    // The same whole-entry search, with commas, on the list of types the engine uses by default.
    const std::string used = "," + U8(voSSLayer_GetInfoStringW(25)) + ",";
    EXPECT_NE(used.find(",xm,"), std::string::npos) << "modules are used by default";
    EXPECT_NE(used.find(",mp3,"), std::string::npos);
}

TEST_F(TrackerSong, LengthsOrdersAndTitlesOfRealModules) {
    // A null `title` skips the title check, while an empty string requires the engine to report an
    // empty title.
    struct Case {
        const char* file;
        int lengthMs;
        int orders;
        const char* title;
    };
    // Lengths of the first subsong as libopenmpt tells them; the .mod that holds XM data loads by content.
    const Case cases[] = {
        {"hiscreen.mod", 7680, 1, "best-in"},         {"corpses.mod", 55080, 14, "corpses_in_rain"},
        {"gd-matth.it", 61440, 12, "Matthias"},       {"the_big_march_in_space.it", 135000, 15, nullptr},
        {"mph.xm", 97920, 14, "VoR Theme"},           {"finalman-quickie.xm", 96500, 25, ""},
        {"loser.s3m", 25600, 4, "Mission failed"},    {"stage1.s3m", 46640, 11, "The Centipede"},
        {"area1-game2.mod", 84480, 31, "area1-game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t h = load(c.file);
        ASSERT_NE(h, 0);
        EXPECT_EQ(voSSLayer_SongLength(h), c.lengthMs);
        EXPECT_EQ(voSSLayer_MusicGetPatterns(h), c.orders);
        // The time per order is the length divided by the order count in integer arithmetic; for
        // corpses.mod that is 55080 / 14 = 3934.
        EXPECT_EQ(voSSLayer_MusicTime(h), c.lengthMs / c.orders);
        EXPECT_EQ(voSSLayer_IsStreamMIDI(h), 0);
        voSSLayerSongInfo info{};
        // The caller states the struct's size before `ReadSongInfoW` fills it in.
        info.size = sizeof info;
        ASSERT_NE(voSSLayer_ReadSongInfoW(h, &info), 0);
        if (c.title != nullptr) {
            EXPECT_EQ(U8(info.title), c.title);
        }
        EXPECT_EQ(info.lengthMs, c.lengthMs);
        EXPECT_FALSE(U8(info.codec).empty());
        // Each case unloads its handle, so the next module loads into an engine without it.
        voSSLayer_UnloadSong(h);
    }
}

TEST_F(TrackerSong, OrderNumbersAdvanceWithThePosition) {
    // gd-matth.it: twelve orders of 5.12 s each.
    const int32_t h = load("gd-matth.it");
    ASSERT_NE(h, 0);
    // The arguments are volume 255, looping off (the third argument; 1 turns looping on further
    // down), and stereo separation 75.
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 75, 0), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(voSSLayer_MusicGetPattern(h), 0);
    // About 300 ms have been heard after the sleep; 80 ms of slack covers scheduling and output
    // latency.
    EXPECT_NEAR(voSSLayer_GetPosition(h), 300, 80);

    ASSERT_NE(voSSLayer_SeekSong(h, 10000), 0);
    // Right after the seek, the position reads back exactly, before any more is played.
    EXPECT_EQ(voSSLayer_GetPosition(h), 10000);
    std::this_thread::sleep_for(100ms);
    // With 5120 ms per order, 10000 ms falls in order 1 (5120 to 10240 ms).
    EXPECT_EQ(voSSLayer_MusicGetPattern(h), 1) << "10.1 s lies in the second order";
    // Order 2 is about 140 ms after the 10.1 s of the previous check; 1.5 s leaves room for a slow
    // machine.
    ASSERT_TRUE(WaitFor([&] { return voSSLayer_MusicGetPattern(h) == 2; }, 1500ms))
        << "order 2 starts at 10.24 s";
    EXPECT_NEAR(voSSLayer_GetPosition(h), 10240, 80) << "the change of order is told when it is heard";
    EXPECT_EQ(voSSLayer_MusicHasFinished(h), 0);
}

TEST_F(TrackerSong, AModuleThatJumpsBackIsReportedAsFinishedAndLoopsOnlyWhenAsked) {
    // the_big_march_in_space.it ends at 135 s with a jump back to order 5.
    const int32_t looping = load("the_big_march_in_space.it");
    ASSERT_NE(looping, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(looping, 255, 1, 75, 0), 0);
    // The seek lands one second before the 135 s end, in the last of the 15 orders.
    ASSERT_NE(voSSLayer_SeekSong(looping, 134000), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(voSSLayer_MusicGetPattern(looping), 14);
    EXPECT_EQ(voSSLayer_MusicHasFinished(looping), 0);
    // The jump back sets the finished flag even though looping keeps the module playing.
    ASSERT_TRUE(WaitFor([&] { return voSSLayer_MusicHasFinished(looping) != 0; }, 2s)) << "jumped back";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(voSSLayer_MusicGetPattern(looping), 5) << "plays on at its loop point";
    // Order 5 begins 45 s into the module: the position follows the music back.
    EXPECT_NEAR(voSSLayer_GetPosition(looping), 45400, 250);
    // `waitEnd` returns an empty optional when no end event arrives within the time given.
    EXPECT_FALSE(session_.log.waitEnd(looping, 200ms).has_value()) << "a looping module does not end";
    EXPECT_EQ(voSSLayer_MusicHasFinished(looping), 1) << "stays finished until the next seek";
    ASSERT_NE(voSSLayer_SeekSong(looping, 1000), 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(voSSLayer_MusicHasFinished(looping), 0);
    voSSLayer_UnloadSong(looping);

    // Without looping the same module stops at the jump and reports its end.
    const int32_t once = load("the_big_march_in_space.it");
    ASSERT_NE(voSSLayer_LoadSongPlay(once, 255, 0, 75, 0), 0);
    ASSERT_NE(voSSLayer_SeekSong(once, 134000), 0);
    // From 134000 ms about one second is left, so 3 s is enough for the end event.
    ASSERT_TRUE(session_.log.waitEnd(once, 3s).has_value());
    EXPECT_EQ(voSSLayer_MusicHasFinished(once), 1);
    // Without looping, the position stays at the module's length, 135000 ms.
    EXPECT_NEAR(voSSLayer_GetPosition(once), 135000, 150);
}

TEST_F(TrackerSong, LoopingCanBeSwitchedWhilePlaying) {
    // hiscreen.mod: one order of 7.68 s that starts again from the top.
    const int32_t h = load("hiscreen.mod");
    ASSERT_NE(h, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 75, 0), 0);
    // 6800 ms is 880 ms before the 7680 ms end, inside the last 0.9 s that the engine decodes at
    // once.
    ASSERT_NE(voSSLayer_SeekSong(h, 6800), 0);
    // The module's last 0.9 s are decoded at once; switched on while they are still to be heard, looping
    // goes on after them instead of throwing them away.
    std::this_thread::sleep_for(300ms);
    // After the 300 ms sleep, roughly 580 ms of the decoded tail are still to be heard when
    // looping is switched on.
    voSSLayer_UpdateLooping(h, 1);
    EXPECT_FALSE(session_.log.waitEnd(h, 1500ms).has_value()) << "looping now";
    EXPECT_EQ(voSSLayer_MusicHasFinished(h), 1);
    // A position below 1500 ms shows that playback wrapped to the start instead of ending at 7680
    // ms.
    EXPECT_LT(voSSLayer_GetPosition(h), 1500) << "back at the start";
    voSSLayer_UpdateLooping(h, 0);
    // With looping off again, 680 ms are left from 7000, so the end event must follow within 2 s.
    ASSERT_NE(voSSLayer_SeekSong(h, 7000), 0);
    EXPECT_TRUE(session_.log.waitEnd(h, 2s).has_value());
}

TEST_F(TrackerSong, BrokenModulesFailCleanly) {
    TempDir dir;
    std::vector<char> whole;
    {
        std::ifstream in(modules_ / "mph.xm", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(whole.size(), 1000u);
    // The fixed seed gives the same noise and garbling on every run.
    std::mt19937 random(11);
    std::vector<char> noise(20000);
    for (char& c : noise)
        c = static_cast<char>(random());
    std::vector<char> garbled = whole;
    // Every seventh byte from offset 80 on is replaced, so the first 80 bytes of the real XM stay
    // as they were.
    for (std::size_t i = 80; i < garbled.size(); i += 7)
        garbled[i] = static_cast<char>(random());
    const std::vector<std::pair<std::string, std::vector<char>>> files = {
        {"empty.mod", {}},
        {"noise.it", noise},
        {"text.xm", std::vector<char>{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'u', 'l', 'e'}},
        {"header-only.xm", std::vector<char>(whole.begin(), whole.begin() + 60)},
        {"truncated.xm",
         std::vector<char>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 3))},
        {"garbled.xm", garbled},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the engine opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const int32_t h = voSSLayer_LoadSongW(1, U16(path).c_str(), 0);
        // A damaged file may be refused with a zero handle; any file that loads must play to an
        // end event.
        if (h == 0)
            continue; // refused
        // What libopenmpt salvages must play to a clean end.
        ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 75, 0), 0);
        const int32_t length = voSSLayer_SongLength(h);
        // Only songs longer than 2 s are moved to one second before their end, so the 4 s wait
        // covers whatever is left of each song.
        if (length > 2000) {
            ASSERT_NE(voSSLayer_SeekSong(h, length - 1000), 0);
        }
        EXPECT_TRUE(session_.log.waitEnd(h, 4s).has_value());
        voSSLayer_UnloadSong(h);
    }
    // A path that does not exist gives handle 0.
    EXPECT_EQ(voSSLayer_LoadSongW(1, U16(dir.file("missing.mod")).c_str(), 0), 0);
}

// Stereo separation heard through a real PulseAudio server: the side signal (left minus right) of a module
// with hard-panned channels.
class TrackerHeard : public WithPulse<TrackerSong> {
protected:
    // RMS of left minus right over `frames` interleaved stereo frames from `from`. The `2 * i + 1`
    // bound stops at the end of the buffer, but the divisor stays `frames`, so a window that runs
    // past the end reads lower.
    static double Side(const std::vector<float>& s, std::size_t from, std::size_t frames) {
        double sum = 0;
        for (std::size_t i = from; i < from + frames && 2 * i + 1 < s.size(); ++i)
            sum += (s[2 * i] - s[2 * i + 1]) * (s[2 * i] - s[2 * i + 1]);
        return std::sqrt(sum / static_cast<double>(frames));
    }
};

TEST_F(TrackerHeard, StereoSeparationChangesTheSideSignal) {
    TempDir dir;
    // The recorder starts before the song, so everything the module sends to the server is in
    // `heard`.
    MonitorRecorder recorder(dir);
    const int32_t h = load("corpses.mod"); // four channels panned hard left and right, as MODs are
    ASSERT_NE(h, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0); // separation 0: mono
    std::this_thread::sleep_for(2000ms);
    // After 2 s at separation 0, full separation is switched on while the module plays on.
    voSSLayer_UpdatePanning(h, 100);
    std::this_thread::sleep_for(2500ms);
    const std::vector<float> heard = recorder.stop();
    // `FirstSound` gives npos when no sample exceeds 0.001, that is, when nothing was heard.
    const std::size_t start = FirstSound(heard, 0.001f);
    ASSERT_NE(start, std::string::npos);
    // The level is taken over 4 s starting half a second after the first sound. The mono window
    // covers the second after that, which is still before the switch at 2 s. The wide window
    // starts 3 s in, after the switch.
    const double level = Rms(heard, start + kRate / 2, kRate * 4);
    const double mono = Side(heard, start + kRate / 2, kRate);
    const double wide = Side(heard, start + kRate * 3, kRate);
    EXPECT_GT(level, 0.01) << "the module is heard";
    EXPECT_LT(mono, level * 0.01) << "no side signal at separation 0";
    EXPECT_GT(wide, level * 0.3) << "full separation";
}

} // namespace
} // namespace tarnel::layer::test
