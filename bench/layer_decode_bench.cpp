// Decoding a 10-minute song through the engine's decoder (into the mix format, to nothing), against
// `ffmpeg -i FILE -f null -` on the same file. Reported: CPU seconds of each and their ratio.
#include "decoder.h"
#include "mix_format.h"
#include "tarnel_layer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

const std::string& Folder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return dir;
}

// Ten minutes of a music-like signal (two detuned tones and noise) at 44.1 kHz stereo.
std::string Song(const std::string& extension, const std::string& codec) {
    const std::string path = Folder() + "/ten-minutes." + extension;
    if (!std::filesystem::exists(path))
        Shell("ffmpeg -nostdin -y -loglevel error -f lavfi -i "
              "\"aevalsrc=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*331*t)+0.05*(random(0)-0.5)|"
              "0.3*sin(2*PI*221*t)+0.2*sin(2*PI*333*t)+0.05*(random(1)-0.5):s=44100:d=600\" " +
              codec + " " + path);
    return path;
}

void Decode(benchmark::State& state, const std::string& extension, const std::string& codec) {
    const std::string path = Song(extension, codec);
    std::vector<float> buffer(4096 * tarnel::layer::kMixChannels);
    double engine = 0;
    for (auto _ : state) {
        const double before = CpuSeconds(RUSAGE_SELF);
        tarnel::layer::DecoderRequest request;
        request.path = path;
        std::string error;
        auto decoder = tarnel::layer::OpenDecoder(VOSSLAYER_KIND_SAMPLED, request, error);
        if (decoder == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::size_t frames = 0;
        while (const std::size_t n = decoder->read(buffer.data(), 4096))
            frames += n;
        benchmark::DoNotOptimize(frames);
        engine = CpuSeconds(RUSAGE_SELF) - before;
    }
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    Shell("ffmpeg -nostdin -loglevel error -i " + path + " -f null -");
    const double ffmpeg = CpuSeconds(RUSAGE_CHILDREN) - before;
    state.counters["engine_cpu_s"] = engine;
    state.counters["ffmpeg_cpu_s"] = ffmpeg;
    state.counters["ratio"] = ffmpeg > 0 ? engine / ffmpeg : 0;
}

} // namespace

BENCHMARK_CAPTURE(Decode, flac_10min, "flac", "-c:a flac")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, mp3_10min, "mp3", "-c:a libmp3lame -q:a 2")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
