#pragma once

// A real icecast2 server on a free loopback port with a private configuration, fed by ffmpeg, for the
// tests of internet radio; and the few socket calls they need to talk to it.
#include "support/audio_test_support.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace tarnel::test {

// A loopback TCP port that nobody listens on now.
int FreePort();
// A connected socket to 127.0.0.1:port, -1 when refused.
int Connect(int port);
bool SendAll(int fd, const char* data, std::size_t size);
// A GET with basic authorisation; returns the status line's code, 0 when nothing answered.
int HttpGet(int port, const std::string& target, const std::string& auth);
std::string UrlEncode(const std::string& text);

inline constexpr const char* kIcecastAdmin = "YWRtaW46aGFja21l";      // admin:hackme
inline constexpr const char* kIcecastSource = "c291cmNlOmhhY2ttZQ=="; // source:hackme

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
            if (HttpGet(port_, "/status-json.xsl", kIcecastAdmin) == 200)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
            if (HttpGet(port_, mount, kIcecastAdmin) == 200)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool setTitle(const std::string& mount, const std::string& title) {
        return HttpGet(port_, "/admin/metadata?mount=" + mount + "&mode=updinfo&song=" + UrlEncode(title),
                       kIcecastAdmin) == 200;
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

} // namespace tarnel::test
