// Internet radio from a real icecast2 server on 127.0.0.1, fed by ffmpeg (MP3 with ICY titles) and by a
// source of the test's own (chained Ogg Vorbis, whose titles change with each chain).
#include "layer_test_support.h"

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

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A GET with basic authorisation; returns the status line's code, 0 when nothing answered.
int HttpGet(int port, const std::string& target, const std::string& auth) {
    const int fd = Connect(port);
    if (fd < 0)
        return 0;
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                                auth + "\r\nIcy-MetaData: 0\r\n\r\n";
    SendAll(fd, request.data(), request.size());
    char reply[64] = {};
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const ssize_t n = recv(fd, reply, sizeof reply - 1, 0);
    close(fd);
    if (n < 12)
        return 0;
    return std::atoi(reply + 9);
}

std::string UrlEncode(const std::string& text) {
    std::string out;
    char hex[4];
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

constexpr const char* kAdmin = "YWRtaW46aGFja21l";      // admin:hackme
constexpr const char* kSource = "c291cmNlOmhhY2ttZQ=="; // source:hackme

// icecast2 with a private configuration on a free loopback port. As root it drops to its own user, which
// needs nothing of the private folder: it logs to stderr and writes no pid file.
class Icecast {
public:
    bool start(std::string& error) {
        if (!OnPath("icecast2") || !OnPath("ffmpeg")) {
            error = "icecast2 or ffmpeg is not installed";
            return false;
        }
        port_ = FreePort();
        std::string owner;
        if (getuid() == 0) {
            if (getpwnam("icecast2") == nullptr) {
                error = "no icecast2 user to run the server as";
                return false;
            }
            owner = "<changeowner><user>icecast2</user><group>icecast</group></changeowner>";
        }
        std::ofstream(dir_.file("icecast.xml"))
            << "<icecast><limits><clients>20</clients><sources>4</sources><queue-size>524288</queue-size>"
               "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
               "<source-timeout>10</source-timeout><burst-size>16000</burst-size></limits>"
               "<authentication><source-password>hackme</source-password><admin-user>admin</admin-user>"
               "<admin-password>hackme</admin-password></authentication><hostname>127.0.0.1</hostname>"
               "<listen-socket><port>"
            << port_
            << "</port><bind-address>127.0.0.1</bind-address></listen-socket><fileserve>1</fileserve>"
               "<paths><basedir>/usr/share/icecast2</basedir><logdir>/tmp</logdir>"
               "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>"
               "</paths><logging><accesslog>-</accesslog><errorlog>-</errorlog><loglevel>2</loglevel></"
               "logging>"
               "<security><chroot>0</chroot>"
            << owner << "</security></icecast>";
        pid_ =
            Spawn({"icecast2", "-c", dir_.file("icecast.xml")}, dir_.file("out.log"), dir_.file("err.log"));
        for (int i = 0; i < 100; ++i) {
            if (HttpGet(port_, "/status-json.xsl", kAdmin) == 200)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        error = "icecast2 did not answer within 5 s";
        return false;
    }
    ~Icecast() {
        StopChild(source_, SIGTERM);
        kill();
    }
    void kill() {
        StopChild(pid_, SIGKILL);
        pid_ = -1;
    }

    // ffmpeg sends a 440 Hz MP3 stream in real time to `mount`.
    bool startMp3Source(const std::string& mount) {
        source_ = Spawn({"ffmpeg",
                         "-nostdin",
                         "-loglevel",
                         "error",
                         "-re",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=440:sample_rate=44100",
                         "-ac",
                         "2",
                         "-c:a",
                         "libmp3lame",
                         "-b:a",
                         "64k",
                         "-content_type",
                         "audio/mpeg",
                         "-ice_name",
                         "Test Radio",
                         "-ice_url",
                         "http://radio.example/",
                         "-ice_genre",
                         "Test",
                         "-f",
                         "mp3",
                         "icecast://source:hackme@127.0.0.1:" + std::to_string(port_) + mount},
                        {}, dir_.file("source.log"));
        return waitMount(mount);
    }

    bool waitMount(const std::string& mount) {
        for (int i = 0; i < 100; ++i) {
            if (HttpGet(port_, mount, kAdmin) == 200)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool setTitle(const std::string& mount, const std::string& title) {
        return HttpGet(port_, "/admin/metadata?mount=" + mount + "&mode=updinfo&song=" + UrlEncode(title),
                       kAdmin) == 200;
    }

    std::string url(const std::string& mount) const {
        return "http://127.0.0.1:" + std::to_string(port_) + mount;
    }
    int port() const { return port_; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    int port_ = -1;
    pid_t pid_ = -1;
    pid_t source_ = -1;
};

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
        const int32_t h = voSSLayer_LoadSongW(4, U16(url).c_str(), 2);
        if (h == 0)
            return 0;
        int32_t state = 0;
        for (int i = 0; i < 1000 && (state = voSSLayer_LoadSongFinished(h)) == 0; ++i)
            std::this_thread::sleep_for(5ms);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        return state == 1 ? h : 0;
    }

    static voSSLayerSongInfo Info(int32_t h) {
        voSSLayerSongInfo info{};
        info.size = sizeof info;
        voSSLayer_ReadSongInfoW(h, &info);
        return info;
    }

    // Polls the song's title until it equals `title`.
    static bool WaitTitle(int32_t h, const std::string& title, std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            if (U8(Info(h).title) == title)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    Icecast server_;
    LayerSession session_;
};

TEST_F(RadioStream, Mp3StreamWithIcyTitlesThatChangeAndAServerThatDies) {
    EXPECT_NE(voSSLayer_CanUseItem(17), 0);
    ASSERT_TRUE(server_.startMp3Source("/test.mp3"));
    ASSERT_TRUE(server_.setTitle("/test.mp3", "Artist One - First Song"));
    std::this_thread::sleep_for(500ms);

    std::chrono::milliseconds took{};
    const int32_t h = connect(server_.url("/test.mp3"), took);
    ASSERT_NE(h, 0);
    EXPECT_LT(took.count(), 3000);
    EXPECT_EQ(voSSLayer_SeekSong(h, 1000), 0) << "a stream cannot seek";
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    std::this_thread::sleep_for(1s);
    const int fill = voSSLayer_GetPosition(h);
    EXPECT_GT(fill, 0) << "the position of a stream is how full its buffer is";
    EXPECT_LE(fill, 100);
    voSSLayerSongInfo info = Info(h);
    EXPECT_EQ(U8(info.station), "Test Radio");
    EXPECT_EQ(U8(info.station2), "http://radio.example/");
    EXPECT_EQ(U8(info.artist), "Artist One");
    EXPECT_EQ(U8(info.title), "First Song");
    EXPECT_EQ(info.frequency, 44100);

    ASSERT_TRUE(server_.setTitle("/test.mp3", "Zweite Künstlerin - Grüße aus Köln"));
    ASSERT_TRUE(WaitTitle(h, "Grüße aus Köln", 8s)) << "now: " << U8(Info(h).title);
    EXPECT_EQ(U8(Info(h).artist), "Zweite Künstlerin");

    // The server goes away: the buffer runs dry, the position falls to 0 and stays there; no end is
    // reported (the player connects again), and unloading does not hang.
    server_.kill();
    const auto until = Clock::now() + 6s;
    while (voSSLayer_GetPosition(h) > 0 && Clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(voSSLayer_GetPosition(h), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(voSSLayer_GetPosition(h), 0);
    EXPECT_FALSE(session_.log.waitEnd(h, 10ms).has_value());
    const auto unloading = Clock::now();
    voSSLayer_UnloadSong(h);
    EXPECT_LT(Clock::now() - unloading, 2s);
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
    std::vector<char> bytes;
    for (const std::string& f : {first, second}) {
        std::ifstream in(f, std::ios::binary);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The source: a PUT paced a little faster than real time (12 s of audio).
    const int fd = Connect(server_.port());
    ASSERT_GE(fd, 0);
    const std::string head =
        std::string("PUT /test.ogg HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic ") + kSource +
        "\r\nContent-Type: application/ogg\r\nIce-Name: Ogg Radio\r\n\r\n";
    ASSERT_TRUE(SendAll(fd, head.data(), head.size()));
    std::atomic<bool> stop{false};
    std::thread source([&] {
        const std::size_t perTick = bytes.size() / 110; // 100 ms slices over 11 s
        for (std::size_t at = 0; at < bytes.size() && !stop; at += perTick) {
            if (!SendAll(fd, bytes.data() + at, std::min(perTick, bytes.size() - at)))
                break;
            std::this_thread::sleep_for(100ms);
        }
        while (!stop)
            std::this_thread::sleep_for(20ms);
        close(fd);
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, source};

    ASSERT_TRUE(server_.waitMount("/test.ogg"));
    std::chrono::milliseconds took{};
    const int32_t h = connect(server_.url("/test.ogg"), took);
    ASSERT_NE(h, 0);
    ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
    EXPECT_TRUE(WaitTitle(h, "Erstes Lied", 2s)) << "now: " << U8(Info(h).title);
    EXPECT_EQ(U8(Info(h).artist), "Ogg Artist");
    EXPECT_TRUE(WaitTitle(h, "Second Song", 8s)) << "now: " << U8(Info(h).title);
    EXPECT_GT(voSSLayer_GetPosition(h), 0) << "still playing after the change of chain";
}

TEST_F(RadioStream, AddressesThatAreNoInternetStreamsAreRefused) {
    TempDir dir;
    const std::string local = dir.file("local.mp3");
    ASSERT_TRUE(MakeSong(local, "sine=frequency=440:sample_rate=44100:duration=1", {"-c:a", "libmp3lame"}));
    for (const std::string& url :
         {local, "file://" + local, "concat:" + local, std::string("http://127.0.0.1:1/x")})
        EXPECT_EQ(voSSLayer_LoadSongW(4, U16(url).c_str(), 0), 0) << url;
}

} // namespace
} // namespace tarnel::layer::test
