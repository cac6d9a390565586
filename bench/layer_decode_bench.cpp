// Decoding a 10-minute song through the engine's decoder (into the mix format, 44.1 kHz float stereo, to
// nothing), against `ffmpeg -threads 1 -i FILE -f null -` on the same file. Both decode on one thread; the
// two alternate for several rounds so that a change of load on the machine hits both alike, and the medians
// of their CPU times (user + system) are compared. TARNEL_DECODE_BENCH_FILE decodes that file instead of
// the made-up songs.
#include "decoder.h"
#include "mix_format.h"
#include "tarnel_layer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 7;

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The made-up songs live in a folder of their own, removed when the benchmark ends.
class SongFolder {
public:
    SongFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~SongFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    SongFolder(const SongFolder&) = delete;
    SongFolder& operator=(const SongFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Ten minutes of a music-like signal (two detuned tones and noise) at 44.1 kHz stereo.
std::string Song(const std::string& extension, const std::string& codec) {
    if (const char* file = std::getenv("TARNEL_DECODE_BENCH_FILE"); file != nullptr && file[0] != '\0')
        return file;
    static const SongFolder folder;
    const std::string path = folder.path() + "/ten-minutes." + extension;
    if (!std::filesystem::exists(path))
        Shell("ffmpeg -nostdin -y -loglevel error -f lavfi -i "
              "\"aevalsrc=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*331*t)+0.05*(random(0)-0.5)|"
              "0.3*sin(2*PI*221*t)+0.2*sin(2*PI*333*t)+0.05*(random(1)-0.5):s=44100:d=600\" " +
              codec + " " + path);
    return path;
}

// CPU seconds of decoding the whole song through the engine's decoder on this thread; -1 when it cannot.
double EngineDecode(const std::string& path, std::vector<float>& buffer, std::string& error) {
    const double before = CpuSeconds(RUSAGE_THREAD);
    tarnel::layer::DecoderRequest request;
    request.path = path;
    auto decoder = tarnel::layer::OpenDecoder(VOSSLAYER_KIND_SAMPLED, request, error);
    if (decoder == nullptr)
        return -1;
    const std::size_t chunk = buffer.size() / tarnel::layer::kMixChannels;
    std::size_t frames = 0;
    while (const std::size_t n = decoder->read(buffer.data(), chunk))
        frames += n;
    benchmark::DoNotOptimize(frames);
    return CpuSeconds(RUSAGE_THREAD) - before;
}

double FfmpegDecode(const std::string& path) {
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    Shell("ffmpeg -nostdin -loglevel error -threads 1 -i '" + path + "' -f null -");
    return CpuSeconds(RUSAGE_CHILDREN) - before;
}

void Decode(benchmark::State& state, const std::string& extension, const std::string& codec) {
    const std::string path = Song(extension, codec);
    // A song's thread reads up to this much at once.
    std::vector<float> buffer(8192 * tarnel::layer::kMixChannels);
    std::vector<double> engine;
    std::vector<double> ffmpeg;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::string error;
            const double e = EngineDecode(path, buffer, error);
            if (e < 0) {
                state.SkipWithError(error.c_str());
                return;
            }
            engine.push_back(e);
            ffmpeg.push_back(FfmpegDecode(path));
        }
    }
    const double e = Median(engine);
    const double f = Median(ffmpeg);
    state.counters["engine_cpu_s"] = e;
    state.counters["ffmpeg_cpu_s"] = f;
    state.counters["ratio"] = f > 0 ? e / f : 0;
    std::printf("%s: engine %.3f CPU s, ffmpeg -threads 1 %.3f CPU s (medians of %d alternating runs), "
                "ratio %.3f (target <= 1.15)\n",
                extension.c_str(), e, f, kRounds, f > 0 ? e / f : 0);
}

} // namespace

BENCHMARK_CAPTURE(Decode, flac_10min, "flac", "-c:a flac")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, mp3_10min, "mp3", "-c:a libmp3lame -q:a 2")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
