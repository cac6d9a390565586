// Internet radio from a real icecast2 server on 127.0.0.1, fed by ffmpeg (MP3 with ICY titles) and by a
// source of the test's own (chained Ogg Vorbis, whose titles change with each chain).
#include "layer_test_support.h"
#include "support/icecast_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test starts an icecast server, skipping when it cannot, and runs the engine on its silent
// output, so streams are decoded without any sound being played.
class RadioStream : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!server_.start(error))
            GTEST_SKIP() << error;
        const int silent = session_.deviceOfKind(VOSSLAYER_DEVICE_SILENT);
        ASSERT_NE(voSSLayer_Init(silent, &session_.log.host, 0, 0), 0);
    }

    // Connects without blocking; the time until the stream is ready to play.
    int32_t connect(const std::string& url, std::chrono::milliseconds& took) {
        const auto started = Clock::now();
        // Kind 4 with flags 2 starts the load without waiting for it; 0 means it was refused at
        // once.
        const int32_t h = voSSLayer_LoadSongW(4, U16(url).c_str(), 2);
        if (h == 0)
            return 0;
        int32_t state = 0;
        // Polls every 5 ms, for at most 1000 rounds (about 5 s), while LoadSongFinished reports 0.
        for (int i = 0; i < 1000 && (state = voSSLayer_LoadSongFinished(h)) == 0; ++i)
            std::this_thread::sleep_for(5ms);
        // took includes the polling, so it is the whole wait from the call until the load was
        // ready or failed.
        took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        // Only state 1 counts as ready. A failed load, or one still running after the polls, gives
        // 0.
        return state == 1 ? h : 0;
    }

    static voSSLayerSongInfo Info(int32_t h) {
        voSSLayerSongInfo info{};
        // The size tells the engine how large the record is; a smaller size is refused, as
        // SampledSong checks.
        info.size = sizeof info;
        // The result is not checked; the record starts zeroed.
        voSSLayer_ReadSongInfoW(h, &info);
        return info;
    }

    // Polls the song's title until it equals `title`.
    static bool WaitTitle(int32_t h, const std::string& title, std::chrono::milliseconds timeout) {
        // Compares the whole UTF-8 title every 50 ms until the deadline, and returns false when it
        // never matched.
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            if (U8(Info(h).title) == title)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    Icecast server_;
    // Declared after server_, so the session is destroyed first, while the server object still
    // exists.
    LayerSession session_;
};

TEST_F(RadioStream, Mp3StreamWithIcyTitlesThatChangeAndAServerThatDies) {
    EXPECT_NE(voSSLayer_CanUseItem(17), 0);
    ASSERT_TRUE(server_.startMp3Source("/test.mp3"));
    ASSERT_TRUE(server_.setTitle("/test.mp3", "Artist One - First Song"));
    // Gives the source time to reach the server with its title before the player connects.
    std::this_thread::sleep_for(500ms);

    std::chrono::milliseconds took{};
    const int32_t h = connect(server_.url("/test.mp3"), took);
    ASSERT_NE(h, 0);
    // Connecting until the stream is ready to play must take under 3 s.
    EXPECT_LT(took.count(), 3000);
    EXPECT_EQ(voSSLayer_SeekSong(h, 1000), 0) << "a stream cannot seek";
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    std::this_thread::sleep_for(1s);
    // After 1 s of play, the position is the buffer fill, from 1 to 100.
    const int fill = voSSLayer_GetPosition(h);
    EXPECT_GT(fill, 0) << "the position of a stream is how full its buffer is";
    EXPECT_LE(fill, 100);
    voSSLayerSongInfo info = Info(h);
    EXPECT_EQ(U8(info.station), "Test Radio");
    EXPECT_EQ(U8(info.station2), "http://radio.example/");
    // The ICY title "Artist One - First Song" is split at " - " into artist and title.
    EXPECT_EQ(U8(info.artist), "Artist One");
    EXPECT_EQ(U8(info.title), "First Song");
    EXPECT_EQ(info.frequency, 44100);

    ASSERT_TRUE(server_.setTitle("/test.mp3", "Zweite Künstlerin - Grüße aus Köln"));
    // New metadata reaches the player with the stream, so it is polled for up to 8 s.
    ASSERT_TRUE(WaitTitle(h, "Grüße aus Köln", 8s)) << "now: " << U8(Info(h).title);
    // Non-ASCII text must come through unchanged as UTF-8 on both sides of the split.
    EXPECT_EQ(U8(Info(h).artist), "Zweite Künstlerin");

    // The server goes away: the buffer runs dry, the position falls to 0 and stays there; no end is
    // reported (the player connects again), and unloading does not hang.
    server_.kill();
    // Waits up to 6 s for the buffer to run dry.
    const auto until = Clock::now() + 6s;
    while (voSSLayer_GetPosition(h) > 0 && Clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(voSSLayer_GetPosition(h), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(voSSLayer_GetPosition(h), 0);
    // A 10 ms wait is enough to see that no end was posted before now.
    EXPECT_FALSE(session_.log.waitEnd(h, 10ms).has_value());
    const auto unloading = Clock::now();
    voSSLayer_UnloadSong(h);
    // Unloading must return within 2 s even with the server gone.
    EXPECT_LT(Clock::now() - unloading, 2s);
    // Flags 0 waits for the load, which fails because the server is gone.
    EXPECT_EQ(voSSLayer_LoadSongW(4, U16(server_.url("/test.mp3")).c_str(), 0), 0) << "nobody answers now";
}

TEST_F(RadioStream, OggStreamTakesTheTitleOfEachChain) {
    // Two Ogg Vorbis files with their own titles, one after the other: a chained stream as a playlist
    // source sends it.
    const std::string first = server_.dir().file("a.ogg");
    const std::string second = server_.dir().file("b.ogg");
    ASSERT_TRUE(MakeSong(first, "sine=frequency=440:sample_rate=44100:duration=4",
                         {"-c:a", "libvorbis", "-q:a", "2"},
                         {{"title", "Erstes Lied"}, {"artist", "Ogg Artist"}}));
    ASSERT_TRUE(MakeSong(second, "sine=frequency=660:sample_rate=44100:duration=8",
                         {"-c:a", "libvorbis", "-q:a", "2"},
                         {{"title", "Second Song"}, {"artist", "Ogg Artist"}}));
    // The two files' bytes are joined unchanged, which makes one chained Ogg stream.
    std::vector<char> bytes;
    for (const std::string& f : {first, second}) {
        std::ifstream in(f, std::ios::binary);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The source: a PUT paced a little faster than real time (12 s of audio).
    const int fd = Connect(server_.port());
    ASSERT_GE(fd, 0);
    const std::string head =
        std::string("PUT /test.ogg HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic ") + kIcecastSource +
        "\r\nContent-Type: application/ogg\r\nIce-Name: Ogg Radio\r\n\r\n";
    ASSERT_TRUE(SendAll(fd, head.data(), head.size()));
    std::atomic<bool> stop{false};
    std::thread source([&] {
        // 110 slices, one every 100 ms, send all the bytes in about 11 s, a little faster than the
        // 12 s they play for.
        const std::size_t perTick = bytes.size() / 110; // 100 ms slices over 11 s
        // stop ends the sending early when the test finishes first.
        for (std::size_t at = 0; at < bytes.size() && !stop; at += perTick) {
            if (!SendAll(fd, bytes.data() + at, std::min(perTick, bytes.size() - at)))
                break;
            std::this_thread::sleep_for(100ms);
        }
        // After the last slice, the connection stays open until stop, so the mount does not end
        // before the test does.
        while (!stop)
            std::this_thread::sleep_for(20ms);
        close(fd);
    });
    // Its destructor sets stop and joins the thread on every way out of the test, even after a
    // failed ASSERT. Declared after source, it runs before source's destructor, which would
    // terminate the program while the thread is still joinable.
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, source};

    // The mount must exist before the player connects.
    ASSERT_TRUE(server_.waitMount("/test.ogg"));
    std::chrono::milliseconds took{};
    const int32_t h = connect(server_.url("/test.ogg"), took);
    ASSERT_NE(h, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    // The first chain's title must arrive within 2 s of play.
    EXPECT_TRUE(WaitTitle(h, "Erstes Lied", 2s)) << "now: " << U8(Info(h).title);
    EXPECT_EQ(U8(Info(h).artist), "Ogg Artist");
    // The second chain starts after 4 s of audio, so 8 s leaves room for it.
    EXPECT_TRUE(WaitTitle(h, "Second Song", 8s)) << "now: " << U8(Info(h).title);
    EXPECT_GT(voSSLayer_GetPosition(h), 0) << "still playing after the change of chain";
}

TEST_F(RadioStream, AddressesThatAreNoInternetStreamsAreRefused) {
    TempDir dir;
    const std::string local = dir.file("local.mp3");
    ASSERT_TRUE(MakeSong(local, "sine=frequency=440:sample_rate=44100:duration=1", {"-c:a", "libmp3lame"}));
    // A local path, a file URL, an FFmpeg concat: address and an http address on port 1 are each
    // refused by a blocking load of kind 4.
    for (const std::string& url :
         {local, "file://" + local, "concat:" + local, std::string("http://127.0.0.1:1/x")})
        EXPECT_EQ(voSSLayer_LoadSongW(4, U16(url).c_str(), 0), 0) << url;
}

} // namespace
} // namespace tarnel::layer::test
