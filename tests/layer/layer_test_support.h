#pragma once

#include "tarnel_layer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnel::layer::test {

std::u16string U16(const std::string& utf8);
std::string U8(const char16_t* text);
bool OnPath(const std::string& program);

// A private folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Runs a program to its end; stdout goes to `stdoutFile` (or nowhere). Returns its exit status.
int Run(const std::vector<std::string>& args, const std::string& stdoutFile = {});
// Starts a program in the background with extra environment entries ("NAME=value").
pid_t Spawn(const std::vector<std::string>& args, const std::string& stdoutFile,
            const std::string& stderrFile, const std::vector<std::string>& extraEnv = {});
void StopChild(pid_t pid, int signal);

// Generates a stereo test song with ffmpeg: `source` is a lavfi graph such as
// "sine=frequency=440:sample_rate=44100:duration=3"; `codec` the encoder arguments.
bool MakeSong(const std::string& path, const std::string& source, const std::vector<std::string>& codec,
              const std::vector<std::pair<std::string, std::string>>& tags = {});
// What ffmpeg itself decodes from a file: milliseconds of audio at the file's own rate.
double DecodedMs(const std::string& path, int sampleRate);
// The file as ffmpeg decodes it, in the mix format (float stereo, 48 kHz).
std::vector<float> DecodeToMixFormat(const std::string& path);

// Everything the engine posted to the host, with arrival times.
struct HostLog {
    struct Post {
        uint32_t message;
        int32_t wParam;
        int32_t lParam;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Post> posts;
    voSSLayerHost host{sizeof(voSSLayerHost), this, &HostLog::Receive};

    // Waits for the end post of `handle`.
    std::optional<Post> waitEnd(int32_t handle, std::chrono::milliseconds timeout);

private:
    static void Receive(void* context, uint32_t message, int32_t wParam, int32_t lParam);
};

// One engine session: pre-initialised, diagnostic lines collected, the end callback on `log`, and released
// (every engine thread joined) at the end.
class LayerSession {
public:
    LayerSession();
    ~LayerSession();
    LayerSession(const LayerSession&) = delete;
    LayerSession& operator=(const LayerSession&) = delete;
    HostLog log;
    // Index of the first device of `kind` (VOSSLAYER_DEVICE_*), -1 when none.
    int deviceOfKind(int kind) const;
    static std::vector<std::string>& Lines();
};

// A PulseAudio server of our own in a private runtime folder with one null sink "testsink" (48 kHz stereo);
// PULSE_SERVER points this process at it while it runs.
class PulseServer {
public:
    PulseServer() = default;
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    bool start(std::string& error);

private:
    TempDir dir_;
    pid_t pid_ = -1;
    pid_t keepAwake_ = -1;
};

// A test fixture `Base` whose engine plays into the null sink of a PulseAudio server of the suite's own;
// its tests skip where no server can start.
template <typename Base> class WithPulse : public Base {
protected:
    static void SetUpTestSuite() {
        Server() = std::make_unique<PulseServer>();
        if (!Server()->start(Error()))
            Server().reset();
    }
    static void TearDownTestSuite() { Server().reset(); }
    void SetUp() override {
        if (Server() == nullptr)
            GTEST_SKIP() << "no PulseAudio server for the test: " << Error();
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        voSSLayer_Close(0);
        ASSERT_NE(voSSLayer_Init(voSSLayer_GetDeviceFromSSLIDW(u"pulse:testsink"), nullptr, 0, 0), 0);
    }

private:
    static std::unique_ptr<PulseServer>& Server() {
        static std::unique_ptr<PulseServer> server;
        return server;
    }
    static std::string& Error() {
        static std::string error;
        return error;
    }
};

// Records the null sink's monitor with parec as float stereo at 48 kHz.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const TempDir& dir);
    ~MonitorRecorder();
    // Stops recording and returns interleaved samples.
    std::vector<float> stop();

private:
    std::string file_;
    pid_t pid_ = -1;
};

// Signal measurements on interleaved stereo at 48 kHz.
// Amplitude of the sine of `hz` in [from, from + frames) of channel `channel`.
double ToneAmplitude(const std::vector<float>& samples, std::size_t from, std::size_t frames, double hz,
                     int channel = 0);
double Rms(const std::vector<float>& samples, std::size_t from, std::size_t frames);
// First frame whose level passes `threshold`, or npos.
std::size_t FirstSound(const std::vector<float>& samples, float threshold, std::size_t from = 0);
// First frame after `from` where the sine of `hz` is louder than the one of `before` (10 ms windows).
std::size_t ToneChange(const std::vector<float>& samples, std::size_t from, double before, double hz);

} // namespace tarnel::layer::test
