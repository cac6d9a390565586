// The cost of playing, measured on the real program: the optimised build started offscreen with a folder and
// --play, its sound going to a private PulseAudio server's null sink (or to the silent output). Over a window
// of steady playback it counts the CPU time of the whole process (/proc/PID/stat) per minute of audio and
// the thread wake-ups (voluntary context switches summed over /proc/PID/task/*/status) per second. The loaded
// cases keep as many busy processes running beside it as the machine has cores (and twice as many) for 60 s
// of songs that crossfade, and count the silent 10 ms windows in the recording of the sink's monitor, inside
// and outside the crossfades.
#include "support/audio_test_support.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnel {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// CPU seconds of the whole process so far.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Fields 3.. follow the name; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Each thread's name, CPU time (ns, /proc/PID/task/TID/schedstat) and voluntary context switches, by thread
// id.
struct ThreadSample {
    std::string name;
    double cpuNs = 0;
    long long wakeUps = 0;
};
using ThreadSamples = std::map<std::string, ThreadSample>;
ThreadSamples SampleThreads(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    ThreadSamples threads;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(tasks.c_str()), closedir);
    if (dir == nullptr)
        return threads;
    while (const dirent* e = readdir(dir.get())) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + e->d_name;
        ThreadSample& t = threads[e->d_name];
        std::ifstream(task + "/comm") >> t.name;
        std::ifstream(task + "/schedstat") >> t.cpuNs;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                t.wakeUps = std::stoll(line.substr(24));
    }
    return threads;
}

// Voluntary context switches summed over the process's threads: how often they went to sleep and woke.
long long WakeUps(const ThreadSamples& threads) {
    long long sum = 0;
    for (const auto& [tid, t] : threads)
        sum += t.wakeUps;
    return sum;
}

// What thread `tid` (sampled as `t` at the end of a window) did in the window; a thread started in it counts
// from nothing.
ThreadSample InWindow(const ThreadSamples& before, const std::string& tid, const ThreadSample& t) {
    const auto b = before.find(tid);
    if (b == before.end())
        return t;
    return {t.name, t.cpuNs - b->second.cpuNs, t.wakeUps - b->second.wakeUps};
}

// CPU seconds per audio minute of the threads that do not decode a song: what playing costs beyond decoding.
double BeyondDecoding(const ThreadSamples& before, const ThreadSamples& after, double seconds) {
    double ns = 0;
    for (const auto& [tid, t] : after)
        if (t.name != "tarnel-song")
            ns += InWindow(before, tid, t).cpuNs;
    return ns / 1e9 / (seconds / 60.0);
}

// One line per thread that ran in the window: CPU s per audio minute and wake-ups per second.
std::string ThreadBreakdown(const ThreadSamples& before, const ThreadSamples& after, double seconds,
                            pid_t pid) {
    std::string text;
    for (const auto& [tid, t] : after) {
        const ThreadSample window = InWindow(before, tid, t);
        const double cpu = window.cpuNs;
        const long long wakes = window.wakeUps;
        if (cpu <= 0 && wakes <= 0)
            continue;
        char line[160];
        std::snprintf(line, sizeof line, "    %-16s%s %.3f CPU s per audio minute, %.1f wake-ups/s\n",
                      t.name.c_str(), tid == std::to_string(pid) ? " (main)" : "       ",
                      cpu / 1e9 / (seconds / 60.0), static_cast<double>(wakes) / seconds);
        text += line;
    }
    return text;
}

// Processes that keep `count` cores busy while they live.
class BusyMachine {
public:
    explicit BusyMachine(long count) {
        for (long i = 0; i < count; ++i)
            pids_.push_back(test::Spawn({"sh", "-c", "while :; do :; done"}, {}, {}));
    }
    ~BusyMachine() {
        for (const pid_t pid : pids_)
            test::StopChild(pid, SIGKILL);
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<pid_t> pids_;
};

// The loaded cases play three songs of one tone each, crossfading into each other.
constexpr double kLoadedTones[] = {440, 660, 880};

struct Silences {
    long long outside = 0;
    long long inside = 0; // inside a crossfade (two songs heard), with half a second either side
    int crossfades = 0;
};

// The sink runs at 48 kHz, as most desktops' do, so the server converts the engine's 44.1 kHz mix to it.
constexpr int kServerRate = 48000;

// Silent 10 ms windows from a second after the first sound to two seconds before the end.
Silences CountSilences(const std::vector<float>& heard) {
    constexpr std::size_t kRate = kServerRate;
    constexpr std::size_t kWindow = kRate / 100;
    const std::size_t frames = heard.size() / 2;
    Silences result;
    const std::size_t first = test::FirstSound(heard, 0.05f);
    if (first == std::string::npos || first + kRate * 3 > frames)
        return result;
    const std::size_t begin = first + kRate;
    const std::size_t windows = (frames - kRate * 2 - begin) / kWindow;
    std::vector<char> both(windows, 0);
    std::vector<char> silent(windows, 0);
    for (std::size_t w = 0; w < windows; ++w) {
        const std::size_t at = begin + w * kWindow;
        int heardTones = 0;
        for (const double hz : kLoadedTones)
            heardTones += test::ToneAmplitude(heard, at, kWindow, hz, 0, kRate) > 0.02 ? 1 : 0;
        both[w] = heardTones >= 2 ? 1 : 0;
        silent[w] = test::Rms(heard, at, kWindow) < 0.01 ? 1 : 0;
    }
    // Crossfades: runs of windows with two songs; a run starts a crossfade when none was seen for 2 s.
    std::vector<char> inside(windows, 0);
    constexpr std::size_t kMargin = 50; // windows
    std::size_t lastBoth = 0;
    bool seen = false;
    for (std::size_t w = 0; w < windows; ++w) {
        if (both[w] == 0)
            continue;
        if (!seen || w - lastBoth > 200)
            ++result.crossfades;
        seen = true;
        lastBoth = w;
        for (std::size_t m = w > kMargin ? w - kMargin : 0; m < std::min(windows, w + kMargin + 1); ++m)
            inside[m] = 1;
    }
    for (std::size_t w = 0; w < windows; ++w)
        if (silent[w] != 0)
            ++(inside[w] != 0 ? result.inside : result.outside);
    return result;
}

enum Case : int { kFlac, kMp3, kSilent, kCrossfade, kLoaded, kOverloaded };

struct Figures {
    double cpuPerAudioMinute = 0;
    double wakeUpsPerSecond = 0;
    long long silentWindows = -1; // outside crossfades
    long long silentInCrossfades = -1;
    int crossfades = 0;
    long busyProcesses = 0;
    double measuredSeconds = 0;
    // The crossfade case: the threads that do not decode, in 8 s of steady playback before the crossfade and
    // in the crossfade's window.
    double steadyBeyondDecoding = -1;
    double crossfadeBeyondDecoding = -1;
    double serverCpuPerAudioMinute = -1; // the sound server's, which converts the mix to the sink's rate
    std::string threads;
};

Figures Measure(Case c, std::string& error) {
    static test::PulseServer* server = [] {
        static test::PulseServer s(kServerRate);
        std::string e;
        return s.start(e) ? &s : nullptr;
    }();
    if (server == nullptr && c != kSilent) {
        error = "no PulseAudio server";
        return {};
    }
    TempDir dir;
    const std::string folder = dir.file("songs");
    ::mkdir(folder.c_str(), 0700);
    const std::string tone = "aevalsrc=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*554*t):s=44100:d=";
    const bool loaded = c == kLoaded || c == kOverloaded;
    bool made = true;
    if (loaded)
        for (int i = 0; i < 3 && made; ++i) {
            const std::string hz = std::to_string(static_cast<int>(kLoadedTones[i]));
            made = test::MakeSong(folder + "/0" + std::to_string(i + 1) + " song.flac",
                                  "aevalsrc=0.4*sin(2*PI*" + hz + "*t):s=44100:d=25", {"-c:a", "flac"});
        }
    else if (c == kMp3)
        made = test::MakeSong(folder + "/01 song.mp3", tone + "600", {"-c:a", "libmp3lame", "-b:a", "192k"});
    else if (c == kCrossfade)
        made = test::MakeSong(folder + "/01 first.flac", tone + "30", {"-c:a", "flac"}) &&
               test::MakeSong(folder + "/02 second.flac", tone + "30", {"-c:a", "flac"});
    else
        made = test::MakeSong(folder + "/01 song.flac", tone + "600", {"-c:a", "flac"});
    if (!made) {
        error = "ffmpeg could not make the songs";
        return {};
    }
    const std::string base = dir.file("bench");
    {
        std::ofstream ini(base + ".ini", std::ios::binary);
        ini << "OutputDevice=" << (c == kSilent ? "silent" : "pulse:testsink") << "\r\nRandomSeek=0\r\n"
            << "RepeatMode=1\r\n"
            << (c == kCrossfade || loaded ? "EndSongMode=1\r\nCrossfadeTime=8\r\n" : "EndSongMode=0\r\n");
    }
    std::unique_ptr<test::MonitorRecorder> recorder;
    std::unique_ptr<BusyMachine> busy;
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const long busyProcesses = c == kLoaded ? cores : c == kOverloaded ? 2 * cores : 0;
    if (loaded) {
        recorder = std::make_unique<test::MonitorRecorder>(dir, kServerRate);
        busy = std::make_unique<BusyMachine>(busyProcesses);
    }
    const pid_t pid =
        test::Spawn({TARNEL_PROGRAM, "--base=" + base + ".ini", "--multiinst", "--play", folder},
                    dir.file("out.txt"), dir.file("err.txt"), {"QT_QPA_PLATFORM=offscreen"});
    // Start-up and the first song's load are not what is measured.
    const auto warmUp = 6s;
    const auto window = loaded ? 60s : c == kCrossfade ? 12s : 40s;
    std::this_thread::sleep_for(warmUp);
    ThreadSamples steady0;
    if (c == kCrossfade) {
        // The first song alone, then the window from 14 s that takes in its crossfade into the second.
        steady0 = SampleThreads(pid);
        std::this_thread::sleep_for(8s);
    }
    const double cpu0 = CpuSeconds(pid);
    const double serverCpu0 = c != kSilent ? CpuSeconds(server->pid()) : 0;
    const ThreadSamples threads0 = SampleThreads(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const double cpu1 = CpuSeconds(pid);
    const double serverCpu1 = c != kSilent ? CpuSeconds(server->pid()) : 0;
    const ThreadSamples threads1 = SampleThreads(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    test::StopChild(pid, SIGTERM);
    busy.reset();
    Figures f;
    f.measuredSeconds = seconds;
    f.cpuPerAudioMinute = (cpu1 - cpu0) / (seconds / 60.0);
    f.wakeUpsPerSecond = static_cast<double>(WakeUps(threads1) - WakeUps(threads0)) / seconds;
    if (c != kSilent)
        f.serverCpuPerAudioMinute = (serverCpu1 - serverCpu0) / (seconds / 60.0);
    f.threads = ThreadBreakdown(threads0, threads1, seconds, pid);
    if (c == kCrossfade) {
        f.steadyBeyondDecoding = BeyondDecoding(steady0, threads0, 8.0);
        f.crossfadeBeyondDecoding = BeyondDecoding(threads0, threads1, seconds);
    }
    f.busyProcesses = busyProcesses;
    if (recorder != nullptr) {
        const Silences silences = CountSilences(recorder->stop());
        f.silentWindows = silences.outside;
        f.silentInCrossfades = silences.inside;
        f.crossfades = silences.crossfades;
    }
    return f;
}

void BM_Playback(benchmark::State& state) {
    const auto c = static_cast<Case>(state.range(0));
    Figures f;
    for (auto _ : state) {
        std::string error;
        f = Measure(c, error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const double cpuTarget = c == kSilent ? 0.10 : c == kCrossfade ? 0.25 : 0.20;
    state.counters["cpu_s_per_audio_min"] = f.cpuPerAudioMinute;
    state.counters["cpu_target"] = cpuTarget;
    state.counters["wakeups_per_s"] = f.wakeUpsPerSecond;
    if (f.crossfadeBeyondDecoding >= 0) {
        state.counters["crossfade_adds_beyond_decoding"] = f.crossfadeBeyondDecoding - f.steadyBeyondDecoding;
        state.counters["crossfade_adds_target"] = 0.05;
    }
    if (f.silentWindows >= 0) {
        state.counters["busy_processes"] = static_cast<double>(f.busyProcesses);
        state.counters["silent_10ms_windows"] = static_cast<double>(f.silentWindows);
        state.counters["silent_in_crossfades"] = static_cast<double>(f.silentInCrossfades);
        state.counters["crossfades"] = f.crossfades;
        state.counters["silent_target"] = 0;
    }
    static const char* const kNames[] = {"FLAC",
                                         "MP3",
                                         "FLAC on the silent output",
                                         "FLAC crossfade",
                                         "FLAC, a busy process a core",
                                         "FLAC, two busy processes a core"};
    std::printf("%-28s %.3f CPU s per audio minute (target <= %.2f), %.1f wake-ups/s over %.0f s", kNames[c],
                f.cpuPerAudioMinute, cpuTarget, f.wakeUpsPerSecond, f.measuredSeconds);
    if (f.silentWindows >= 0)
        std::printf(", %ld busy processes: %lld silent 10 ms windows outside and %lld inside %d crossfades "
                    "(target 0)",
                    f.busyProcesses, f.silentWindows, f.silentInCrossfades, f.crossfades);
    std::printf("\n%s", f.threads.c_str());
    if (f.crossfadeBeyondDecoding >= 0)
        std::printf(
            "    beyond decoding the songs: %.3f CPU s per audio minute in the crossfade's window, %.3f "
            "before it: the crossfade adds %.3f (target <= 0.05)\n",
            f.crossfadeBeyondDecoding, f.steadyBeyondDecoding,
            f.crossfadeBeyondDecoding - f.steadyBeyondDecoding);
    if (f.serverCpuPerAudioMinute >= 0)
        std::printf(
            "    the sound server     %.3f CPU s per audio minute (all its clients, into its %d Hz sink)\n",
            f.serverCpuPerAudioMinute, kServerRate);
}
BENCHMARK(BM_Playback)
    ->ArgName("case")
    ->DenseRange(kFlac, kOverloaded)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
} // namespace tarnel
