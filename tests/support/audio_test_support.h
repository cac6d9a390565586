#pragma once

// Real sound for tests: generated songs, a private PulseAudio server, its monitor recorded, and what a
// listener would measure in the recording.
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnel::test {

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
// The rate the engine mixes at. The test server's sink runs at it too, so that what the engine wrote reaches
// a recording of the sink's monitor sample by sample.
inline constexpr int kSinkRate = 44100;

// The file as ffmpeg decodes it, in the mix format (float stereo at the mix rate).
std::vector<float> DecodeToMixFormat(const std::string& path);

// A PulseAudio server of our own in a private runtime folder with one null sink "testsink" (stereo, at the
// mix rate unless told otherwise); PULSE_SERVER points this process at it while it runs.
class PulseServer {
public:
    explicit PulseServer(int rate = kSinkRate) : rate_(rate) {}
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    bool start(std::string& error);
    pid_t pid() const { return pid_; }

private:
    TempDir dir_;
    int rate_;
    pid_t pid_ = -1;
    pid_t keepAwake_ = -1;
};

// A suite of tests that play into one private PulseAudio server, started before its first test and ended
// after its last. `SetUp` skips a test where the server or ffmpeg (which makes the songs) is missing; a
// suite's own SetUp calls it first and returns when `IsSkipped()`.
class PulseServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

private:
    static std::unique_ptr<PulseServer> server_;
    static std::string startError_;
};

// Records the null sink's monitor with parec as float stereo at `rate`.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const TempDir& dir, int rate = kSinkRate);
    ~MonitorRecorder();
    // Stops recording and returns interleaved samples.
    std::vector<float> stop();

private:
    std::string file_;
    pid_t pid_ = -1;
};

// Signal measurements on interleaved stereo at the mix rate.
// Amplitude of the sine of `hz` in [from, from + frames) of channel `channel`, recorded at `rate`.
double ToneAmplitude(const std::vector<float>& samples, std::size_t from, std::size_t frames, double hz,
                     int channel = 0, int rate = kSinkRate);
double Rms(const std::vector<float>& samples, std::size_t from, std::size_t frames);
// First frame whose level passes `threshold`, or npos.
std::size_t FirstSound(const std::vector<float>& samples, float threshold, std::size_t from = 0);
// First frame after `from` where the sine of `hz` is louder than the one of `before` (10 ms windows).
std::size_t ToneChange(const std::vector<float>& samples, std::size_t from, double before, double hz);

} // namespace tarnel::test
