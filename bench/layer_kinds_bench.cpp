// The engine's other song kinds through its exports on the silent output: CPU share of one core while a
// tracker module, a MIDI file (default soundfont) or an internet stream plays, and while the spectrum is
// read ten times a second; the time to connect to a local icecast2 server.
#include "tarnel_layer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::u16string U16(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

fs::path Fixtures() {
    if (const char* dir = std::getenv("TARNEL_FIXTURES"))
        return dir;
    return fs::path(__FILE__).parent_path() / ".." / ".." / "shared" / "fixtures";
}

void OpenSilent() {
    voSSLayer_PreInit(nullptr);
    voSSLayer_Init(voSSLayer_RefreshDeviceList(nullptr) - 1, nullptr, 0, 0);
}

void Close() {
    voSSLayer_Close(0);
    voSSLayer_DllRelease();
}

// CPU share of one core over `seconds` while `handle` plays; with `spectrum`, the bands are read as the
// player's display does.
double Share(int seconds, bool spectrum) {
    float bands[32];
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    for (int step = 0; step < seconds * 10; ++step) {
        if (spectrum)
            voSSLayer_GetSpectrum(bands, 32, 0, 0);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (step + 1)));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (CpuSeconds() - cpu) / wall;
}

void PlayKind(benchmark::State& state, int kind, const fs::path& file, bool spectrum) {
    if (!fs::exists(file) && !fs::exists(file.parent_path())) { // a CD track lies inside its cue sheet
        state.SkipWithError("fixture missing");
        return;
    }
    OpenSilent();
    voSSLayer_SetSpectrum(spectrum ? 1 : 0);
    const int32_t h = voSSLayer_LoadSongW(kind, U16(file.string()).c_str(), 0);
    voSSLayer_LoadSongPlay(h, 255, 1, 75, 0);
    std::this_thread::sleep_for(1s); // past loading and the first read-ahead
    double share = 0;
    for (auto _ : state)
        share = Share(10, spectrum);
    state.counters["cpu_percent_of_one_core"] = share * 100;
    Close();
}

void Module(benchmark::State& state) {
    PlayKind(state, 1, Fixtures() / "modules" / "gd-matth.it", false);
}
void Midi(benchmark::State& state) {
    PlayKind(state, 1, Fixtures() / "midi" / "train_filled_with_cash.mid", false);
}
void CdTrack(benchmark::State& state) {
    PlayKind(state, 3, Fixtures() / "cd" / "tones.cue" / "Track03.cda", false);
}
void ModuleWithSpectrum(benchmark::State& state) {
    PlayKind(state, 1, Fixtures() / "modules" / "gd-matth.it", true);
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// icecast2 on 127.0.0.1:18731 with ffmpeg sending a 128 kb/s MP3 stream; the stream is played for 10 s.
void Stream(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("tarnel-bench-ice-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string owner = getuid() == 0 && getpwnam("icecast2") != nullptr
                                  ? "<changeowner><user>icecast2</user><group>icecast</group></changeowner>"
                                  : "";
    std::ofstream(dir / "icecast.xml")
        << "<icecast><limits><sources>2</sources><burst-size>65536</burst-size></limits><authentication>"
           "<source-password>hackme</source-password><admin-password>hackme</admin-password></authentication>"
           "<listen-socket><port>18731</port><bind-address>127.0.0.1</bind-address></listen-socket>"
           "<paths><basedir>/usr/share/icecast2</basedir><logdir>/tmp</logdir>"
           "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></"
           "paths>"
           "<logging><accesslog>-</accesslog><errorlog>-</errorlog><loglevel>1</loglevel></logging>"
           "<security><chroot>0</chroot>"
        << owner << "</security></icecast>";
    const pid_t server = Spawn({"icecast2", "-c", (dir / "icecast.xml").string()});
    std::this_thread::sleep_for(500ms);
    const pid_t source =
        Spawn({"ffmpeg", "-nostdin", "-re", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
               "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", "-content_type", "audio/mpeg", "-f", "mp3",
               "icecast://source:hackme@127.0.0.1:18731/bench.mp3"});
    std::this_thread::sleep_for(2s);
    OpenSilent();
    const std::u16string url = U16("http://127.0.0.1:18731/bench.mp3");
    double share = 0;
    double connectMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t h = voSSLayer_LoadSongW(4, url.c_str(), 2);
        while (h != 0 && voSSLayer_LoadSongFinished(h) == 0)
            std::this_thread::sleep_for(1ms);
        connectMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (h == 0 || voSSLayer_LoadSongFinished(h) != 1) {
            state.SkipWithError("cannot connect to the local icecast2 server");
            break;
        }
        voSSLayer_LoadSongPlay(h, 255, 0, 0, 0);
        std::this_thread::sleep_for(1s);
        share = Share(10, false);
        voSSLayer_UnloadSong(h);
    }
    state.counters["connect_ms"] = connectMs;
    state.counters["cpu_percent_of_one_core"] = share * 100;
    Close();
    Stop(source);
    Stop(server);
    fs::remove_all(dir);
}

} // namespace

BENCHMARK(Module)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Midi)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CdTrack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModuleWithSpectrum)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Stream)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
