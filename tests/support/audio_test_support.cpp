/*
 * Runs external tools (ffmpeg, pulseaudio, pactl, pacat, parec) as child processes to make test
 * songs, decode them the way ffmpeg does, host a private PulseAudio server and record its null
 * sink's monitor. The recordings are then measured as interleaved float stereo. A suite starts the
 * server once and publishes it through PULSE_SERVER in this process's environment; every client
 * spawned afterwards inherits that variable. A test creates a `MonitorRecorder` only after the
 * server runs, plays, calls `stop()`, and passes the samples to `ToneAmplitude`, `Rms`,
 * `FirstSound` or `ToneChange`.
 */
#include "support/audio_test_support.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The current environment, copied into each spawned child so that variables such as PULSE_SERVER
// reach it.
extern char** environ;

namespace tarnel::test {

// Qt converts here: an independent reference for what the engine itself converts.
std::u16string U16(const std::string& utf8) {
    return QString::fromStdString(utf8).toStdU16String();
}

// A null pointer gives an empty string instead of reaching Qt.
std::string U8(const char16_t* text) {
    return text != nullptr ? QString::fromUtf16(text).toStdString() : std::string();
}

// Splits PATH on ':' and checks each folder for an executable of that name. Empty entries are
// skipped, and `start <= size` still visits the text after the last colon. Without PATH, only
// /usr/bin and /bin are searched.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// `mkdtemp` fills in the X's in place. If it fails, `path_` stays empty and `file()` yields plain
// relative names.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

// The error-code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

// The child's stdin is /dev/null, so it never waits on the test's terminal. Its stdout and stderr
// go to the named files, truncated and created with mode 0600, or to /dev/null when a name is
// empty. The argv and envp pointers point into `args` and `env`, which live until the spawn
// returns.
pid_t Spawn(const std::vector<std::string>& args, const std::string& stdoutFile,
            const std::string& stderrFile, const std::vector<std::string>& extraEnv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.empty() ? "/dev/null" : stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.empty() ? "/dev/null" : stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    for (const std::string& e : extraEnv)
        env.push_back(e);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    // `posix_spawnp` looks up `argv[0]` on PATH. Any failure is reported to callers as -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits again if a signal interrupts the wait. It returns -1 when the spawn failed or the child
// ended without a normal exit, for example on a signal. Its stderr is discarded.
int Run(const std::vector<std::string>& args, const std::string& stdoutFile) {
    const pid_t pid = Spawn(args, stdoutFile, {});
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reaps the child after signalling so it leaves no zombie. Non-positive pids are skipped, since
// `kill` with 0 or -1 would signal a whole group of processes.
void StopChild(pid_t pid, int signal) {
    if (pid <= 0)
        return;
    kill(pid, signal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool MakeSong(const std::string& path, const std::string& source, const std::vector<std::string>& codec,
              const std::vector<std::pair<std::string, std::string>>& tags) {
    // `-f lavfi` makes `source` a generated signal rather than a file; "-ac 2" forces stereo. The
    // codec arguments and metadata pairs come before the output path, as ffmpeg requires for
    // output options.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y",   "-loglevel", "error", "-f",
                                     "lavfi",  "-i",       source, "-ac",       "2"};
    args.insert(args.end(), codec.begin(), codec.end());
    for (const auto& [key, value] : tags) {
        args.emplace_back("-metadata");
        args.push_back(key + "=" + value);
    }
    args.push_back(path);
    return Run(args) == 0;
}

// No "-ar" is passed, so the audio is decoded at the file's own rate, and `sampleRate` must be
// that rate. Each s16le stereo frame is 4 bytes: 529200 bytes at 44100 Hz gives 529200 / 4 / 44100
// × 1000 = 3000 ms. Returns -1 if ffmpeg fails.
double DecodedMs(const std::string& path, int sampleRate) {
    const std::string raw = path + ".raw";
    if (Run({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path, "-f", "s16le", "-ac", "2", raw}) !=
        0)
        return -1;
    const auto bytes = static_cast<double>(std::filesystem::file_size(raw));
    std::filesystem::remove(raw);
    return bytes / 4.0 / sampleRate * 1000.0;
}

// Resampled to the mix rate as 32-bit floats. A trailing partial float is dropped, and a failed
// decode returns an empty vector.
std::vector<float> DecodeToMixFormat(const std::string& path) {
    const std::string raw = path + ".f32";
    if (Run({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path, "-f", "f32le", "-ac", "2", "-ar",
             std::to_string(kSinkRate), raw}) != 0)
        return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

bool PulseServer::start(std::string& error) {
    if (!OnPath("pulseaudio") || !OnPath("pactl") || !OnPath("parec")) {
        error = "pulseaudio, pactl or parec is not installed";
        return false;
    }
    // Runtime folder for the server's socket, restricted to the owner.
    const std::string rt = dir_.file("rt");
    std::filesystem::create_directory(rt);
    chmod(rt.c_str(), 0700);
    const std::string socket = rt + "/native";
    {
        std::ofstream script(dir_.file("test.pa"));
        script << "load-module module-null-sink sink_name=testsink rate=" << rate_
               << " channels=2 "
                  "sink_properties=device.description=TestSink\n"
               << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket << "\n"
               << "set-default-sink testsink\n"
               << "set-default-source testsink.monitor\n";
    }
    // The server's HOME and runtime folder point into the temporary folder, so it uses no files of
    // the user's session.
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + rt, "HOME=" + dir_.path().string()};
    pid_ = Spawn({"pulseaudio", "-n", "-F", dir_.file("test.pa"), "--daemonize=no", "--exit-idle-time=-1",
                  "--use-pid-file=no", "--enable-memfd=no", "--log-target=stderr"},
                 {}, dir_.file("pulse.log"), env);
    if (pid_ < 0) {
        error = "pulseaudio did not start";
        return false;
    }
    // Set only in this process and only after the spawn, so `pactl`, `pacat`, `parec` and the
    // engine under test all reach the private server.
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    // Polls up to 100 times at 50 ms, about 5 s. If it never answers, `pid_` still holds the
    // server, and the destructor stops it.
    for (int i = 0; i < 100; ++i) {
        if (Run({"pactl", "info"}) == 0) {
            // An idle null sink sleeps in blocks of up to two seconds and picks up a new stream only when it
            // wakes; a stream of silence keeps it running at a short latency, as a sound card would.
            keepAwake_ = Spawn({"pacat", "--raw", "--format=s16le", "--rate=" + std::to_string(rate_),
                                "--channels=2", "--latency-msec=20", "/dev/zero"},
                               {}, {});
            // Gives the keep-awake stream time to bring the sink to its short latency before any
            // test plays.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "pulseaudio did not answer within 5 s";
    return false;
}

std::unique_ptr<PulseServer> PulseServerSuite::server_;
std::string PulseServerSuite::startError_;

// On a failed start the server is dropped but the error is kept, so each test's `SetUp` can report
// why it skipped.
void PulseServerSuite::SetUpTestSuite() {
    server_ = std::make_unique<PulseServer>();
    if (!server_->start(startError_))
        server_.reset();
}

void PulseServerSuite::TearDownTestSuite() {
    server_.reset();
}

void PulseServerSuite::SetUp() {
    if (server_ == nullptr)
        GTEST_SKIP() << "no PulseAudio server for the test: " << startError_;
    if (!OnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed; it makes the test songs";
}

// Stops the keep-awake client before the server. `StopChild` ignores a pid of -1 when either was
// never started.
PulseServer::~PulseServer() {
    StopChild(keepAwake_, SIGTERM);
    StopChild(pid_, SIGTERM);
    unsetenv("PULSE_SERVER");
}

MonitorRecorder::MonitorRecorder(const TempDir& dir, int rate) : file_(dir.file("monitor.raw")) {
    // parec's stdout is the capture file, so the raw samples land in `file_`.
    pid_ = Spawn({"parec", "-d", "testsink.monitor", "--rate=" + std::to_string(rate), "--channels=2",
                  "--format=float32le", "--raw", "--latency-msec=20"},
                 file_, {});
    // The monitor of an idle sink delivers late at first: let it settle before anything plays.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// Stops a recording that `stop()` never ended. After `stop()` the pid is -1 and this does nothing.
MonitorRecorder::~MonitorRecorder() {
    StopChild(pid_, SIGINT);
}

std::vector<float> MonitorRecorder::stop() {
    // SIGINT lets parec end on its own, so the file is complete before it is read.
    StopChild(pid_, SIGINT);
    pid_ = -1;
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Rounds down to whole stereo frames: 28 bytes make 7 floats, of which 6 are kept.
    std::vector<float> samples(bytes.size() / sizeof(float) / 2 * 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

double ToneAmplitude(const std::vector<float>& samples, std::size_t from, std::size_t frames, double hz,
                     int channel, int rate) {
    // Goertzel over the window: the amplitude of one frequency.
    const double w = 2.0 * M_PI * hz / rate;
    // Goertzel recurrence on one channel of the interleaved frames. `end` is clamped to the number
    // of frames. The power formula yields the squared magnitude, and 2·sqrt(power)/n turns it into
    // the sine's amplitude: a sine of amplitude 0.5 at a frequency the window fits gives about
    // 0.5.
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    const std::size_t end = std::min(from + frames, samples.size() / 2);
    for (std::size_t i = from; i < end; ++i) {
        const double s0 = samples[2 * i + static_cast<std::size_t>(channel)] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // An empty window divides by 1; power is then 0, so the result is 0.
    const double n = static_cast<double>(end > from ? end - from : 1);
    return 2.0 * std::sqrt(std::max(power, 0.0)) / n;
}

double Rms(const std::vector<float>& samples, std::size_t from, std::size_t frames) {
    double sum = 0;
    // Both channels count, so the mean is over 2 × frames values; an empty window gives 0.
    const std::size_t end = std::min(from + frames, samples.size() / 2);
    for (std::size_t i = from; i < end; ++i)
        sum += samples[2 * i] * samples[2 * i] + samples[2 * i + 1] * samples[2 * i + 1];
    return end > from ? std::sqrt(sum / static_cast<double>(2 * (end - from))) : 0.0;
}

// Returns a frame index, not a sample index. Not found is `std::string::npos`, the largest
// `size_t`.
std::size_t FirstSound(const std::vector<float>& samples, float threshold, std::size_t from) {
    for (std::size_t i = from; i < samples.size() / 2; ++i)
        if (std::abs(samples[2 * i]) > threshold || std::abs(samples[2 * i + 1]) > threshold)
            return i;
    return std::string::npos;
}

std::size_t ToneChange(const std::vector<float>& samples, std::size_t from, double before, double hz) {
    // 441 frames, 10 ms at 44100 Hz. The window moves in steps of 441 / 20 = 22 frames, channel 0
    // is compared, and the middle of the first window where `hz` wins is returned.
    constexpr std::size_t window = kSinkRate / 100;
    for (std::size_t i = from; i + window < samples.size() / 2; i += window / 20)
        if (ToneAmplitude(samples, i, window, hz) > ToneAmplitude(samples, i, window, before))
            return i + window / 2;
    return std::string::npos;
}

} // namespace tarnel::test
