// The engine through its exports on the silent output: CPU share of one core while 2 songs crossfade and
// while 16 play at once, and the resident memory each loaded song costs.
#include "tarnel_layer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

std::u16string U16(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

const std::string& SongPath() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-bench-XXXXXX").string();
        const std::string file = std::string(mkdtemp(pattern.data())) + "/two-minutes.ogg";
        std::system(("ffmpeg -nostdin -y -loglevel error -f lavfi -i "
                     "\"sine=frequency=330:sample_rate=44100:duration=120\" -ac 2 -c:a libvorbis " +
                     file)
                        .c_str());
        return file;
    }();
    return path;
}

// Opens the silent output (always the last device).
void OpenSilent() {
    voSSLayer_PreInit(nullptr);
    voSSLayer_Init(voSSLayer_RefreshDeviceList(nullptr) - 1, nullptr, 0, 0);
}

void PlaySongs(benchmark::State& state) {
    const int songs = static_cast<int>(state.range(0));
    const bool crossfade = songs == 2;
    const std::u16string path = U16(SongPath());
    OpenSilent();
    std::vector<int32_t> handles;
    for (int i = 0; i < songs; ++i) {
        handles.push_back(voSSLayer_LoadSongW(2, path.c_str(), 0));
        voSSLayer_LoadSongPlay(handles.back(), crossfade && i == 1 ? 0 : 255 / songs, 0, 0, 0);
    }
    double share = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = CpuSeconds();
        // Ten seconds, with the player's 100 ms volume steps of a crossfade.
        for (int step = 0; step < 100; ++step) {
            if (crossfade) {
                const double x = step / 100.0;
                voSSLayer_SetVolume(handles[0],
                                    static_cast<int32_t>(std::lround(255 * (1 + std::cos(M_PI * x)) / 2)));
                voSSLayer_SetVolume(handles[1],
                                    static_cast<int32_t>(std::lround(255 * (1 - std::cos(M_PI * x)) / 2)));
            }
            voSSLayer_GetPosition(handles[0]);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (step + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = (CpuSeconds() - cpu) / wall;
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
    voSSLayer_Close(0);
    voSSLayer_DllRelease();
}

void MemoryPerSong(benchmark::State& state) {
    const std::u16string path = U16(SongPath());
    OpenSilent();
    double perSong = 0;
    for (auto _ : state) {
        std::vector<int32_t> handles;
        const long before = ResidentKiB();
        for (int i = 0; i < 16; ++i)
            handles.push_back(voSSLayer_LoadSongW(2, path.c_str(), 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // read-ahead filled
        perSong = static_cast<double>(ResidentKiB() - before) / 16;
        for (const int32_t h : handles)
            voSSLayer_UnloadSong(h);
    }
    state.counters["resident_KiB_per_song"] = perSong;
    voSSLayer_Close(0);
    voSSLayer_DllRelease();
}

} // namespace

BENCHMARK(PlaySongs)->Arg(2)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemoryPerSong)->Iterations(1)->Unit(benchmark::kMillisecond);
