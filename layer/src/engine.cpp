#include "engine.h"

#include "cd/cd_disc.h"
#include "mix_format.h"
#include "output/alsa/alsa_device_finder.h"
#include "output/alsa/alsa_output.h"
#include "output/pulse/pulse_device_finder.h"
#include "output/pulse/pulse_output.h"
#include "output/silent_output.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

extern "C" {
#include <libavutil/log.h>
}

namespace tarnel::layer {
namespace {

// How long a seek may hold the caller while the decoder goes to the new place (a local file: a few ms);
// slower media are heard at the new place once their output buffer has played.
constexpr auto kQuickSeek = std::chrono::milliseconds(150);
// A song's end is posted this long before its last frame is heard: time for the player to start the next
// song, which then follows that frame sample by sample (the output's buffer is kept up to it). Continuous
// playback asks for up to kLongestEndLead: more than any output holds would only post ends late.
constexpr int64_t kEndLead = MsToFrames(20);
constexpr int32_t kLongestEndLeadMs = 250;
// How long stopping a song may hold the caller while its fade-out reaches the output.
constexpr auto kFadeOutWait = std::chrono::milliseconds(60);
// How long a non-blocking load may hold the caller when the song is ready quickly.
constexpr auto kQuickLoad = std::chrono::milliseconds(30);
// Songs loaded at once (playing or not); each holds a decoder and its read-ahead.
constexpr std::size_t kMaxLoaded = 48;

std::unique_ptr<Output> MakeOutput(const OutputDevice& device) {
    switch (device.kind) {
    case VOSSLAYER_DEVICE_PULSE:
        return std::make_unique<pulse::PulseOutput>(device.target);
    case VOSSLAYER_DEVICE_ALSA:
        return std::make_unique<alsa::AlsaOutput>(device.target);
    default:
        return std::make_unique<SilentOutput>();
    }
}

float Gain(int32_t volume) {
    return static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
}
float Pan(int32_t pan) {
    return static_cast<float>(std::clamp(pan, -100, 100)) / 100.0f;
}

} // namespace

Engine::Engine() : endLead_(kEndLead) {
    // The engine reports problems itself (diagnostic lines, results); FFmpeg's own messages would only
    // reach the terminal.
    av_log_set_level(AV_LOG_QUIET);
    housekeeper_ = std::thread([this] { housekeep(); });
}

Engine::~Engine() {
    close();
    {
        const std::lock_guard lock(housekeeperMutex_);
        housekeeperStop_ = true;
    }
    mixer_.poke();
    housekeeper_.join();
    std::map<int32_t, std::shared_ptr<Song>> songs;
    {
        const std::lock_guard lock(mutex_);
        songs.swap(songs_);
    }
}

bool Engine::preInit() {
    listDevicesOnce();
    return true;
}

void Engine::listDevicesOnce() {
    if (!listed_)
        refreshDevices();
}

int32_t Engine::refreshDevices() {
    std::vector<OutputDevice> devices;
    const pulse::PulseServer server = pulse::FindPulseDevices();
    pulseReachable_ = server.reachable;
    pulseServer_ = server.description;
    devices = server.devices;
    for (OutputDevice& d : alsa::FindAlsaDevices())
        devices.push_back(std::move(d));
    // Always there and always last: the player runs on a machine without any sound.
    devices.push_back({VOSSLAYER_DEVICE_SILENT, 0, "Silent output (no sound)", "silent", ""});
    devices_ = std::move(devices);
    listed_ = true;
    diagnostics_.line("output devices: " + std::to_string(devices_.size()) +
                      (pulseReachable_ ? " (sound server: " + pulseServer_ + ")" : " (no sound server)"));
    return static_cast<int32_t>(devices_.size());
}

const char16_t* Engine::deviceName(int32_t index, int32_t* info) {
    listDevicesOnce();
    if (index < 0 || index >= static_cast<int32_t>(devices_.size())) {
        if (info != nullptr)
            *info = 0;
        deviceText_.clear();
        return deviceText_.c_str();
    }
    const OutputDevice& d = devices_[static_cast<std::size_t>(index)];
    if (info != nullptr)
        *info = (d.number & 0xFF) | ((d.kind & 0xFF) << 8);
    deviceText_ = Utf8ToUtf16(d.name);
    return deviceText_.c_str();
}

const char16_t* Engine::deviceId(int32_t index) {
    listDevicesOnce();
    deviceIdText_.clear();
    if (index >= 0 && index < static_cast<int32_t>(devices_.size()))
        deviceIdText_ = Utf8ToUtf16(devices_[static_cast<std::size_t>(index)].id);
    return deviceIdText_.c_str();
}

int32_t Engine::deviceFromId(const char16_t* id) {
    listDevicesOnce();
    if (id == nullptr || id[0] == 0)
        return -1;
    const std::string wanted = Utf16ToUtf8(id);
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].id == wanted)
            return static_cast<int32_t>(i);
    return -1;
}

bool Engine::init(int32_t device, int32_t cdDigital, int32_t jitterCorrection) {
    close();
    setCdSettings(cdDigital, jitterCorrection);
    listDevicesOnce();
    if (device < 0 || device >= static_cast<int32_t>(devices_.size())) {
        diagnostics_.line("no output device " + std::to_string(device));
        return false;
    }
    const OutputDevice& d = devices_[static_cast<std::size_t>(device)];
    std::unique_ptr<Output> output = MakeOutput(d);
    std::string error;
    if (!output->start(mixer_, error)) {
        diagnostics_.line("cannot open output device " + d.name + ": " + error);
        return false;
    }
    diagnostics_.line("output: " + output->description() + ", " + std::to_string(kMixRate) +
                      " Hz float stereo, latency " + std::to_string(FramesToMs(output->latencyFrames())) +
                      " ms");
    const std::lock_guard lock(mutex_);
    output_ = std::move(output);
    outputFailedReported_ = false;
    return true;
}

void Engine::close() {
    std::map<int32_t, std::shared_ptr<Song>> songs;
    std::unique_ptr<Output> output;
    {
        const std::lock_guard lock(mutex_);
        songs.swap(songs_);
        playing_.clear();
        output.swap(output_);
    }
    for (auto& [handle, song] : songs)
        mixer_.remove(song.get());
    if (output != nullptr) {
        output->stop();
        diagnostics_.line("output closed");
    }
    // The songs' threads end with the songs, outside the lock.
    songs.clear();
}

void Engine::setEndCallback(const voSSLayerHost* host, uint32_t message, int32_t wParam) {
    std::unique_ptr<EndTarget> target;
    if (host != nullptr && host->post != nullptr) {
        target = std::make_unique<EndTarget>();
        target->host = *host;
        target->message = message;
        target->wParam = wParam;
    }
    const std::lock_guard lock(mutex_);
    end_ = std::move(target);
}

std::shared_ptr<Song> Engine::find(int32_t handle) {
    const std::lock_guard lock(mutex_);
    const auto it = songs_.find(handle);
    return it != songs_.end() ? it->second : nullptr;
}

std::shared_ptr<Song> Engine::findReady(int32_t handle) {
    std::shared_ptr<Song> song = find(handle);
    return song != nullptr && song->loadState() == LoadState::Ready ? song : nullptr;
}

int32_t Engine::load(int32_t kind, const char16_t* path, int32_t flags) {
    if (path == nullptr || path[0] == 0)
        return 0;
    DecoderRequest request;
    request.path = Utf16ToUtf8(path);
    request.exactLength = (flags & VOSSLAYER_LOAD_EXACT_LENGTH) != 0;
    listSoundFontsOnce();
    request.soundFonts = &soundFontSelection_;
    request.jitterCorrection = &jitterCorrection_;
    request.stereoSeparation = lastSeparation_;
    int32_t handle = 0;
    std::shared_ptr<Song> song;
    {
        const std::lock_guard lock(mutex_);
        if (songs_.size() >= kMaxLoaded) {
            diagnostics_.line("cannot load " + request.path + ": too many songs loaded");
            return 0;
        }
        handle = nextHandle_;
        // Handles are not reused soon, so a stale handle of the player never hits another song.
        nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
        song = std::make_shared<Song>(handle, kind, std::move(request), diagnostics_);
        songs_.emplace(handle, song);
    }
    song->start();
    if ((flags & VOSSLAYER_LOAD_NO_BLOCKING) != 0) {
        // A local file opens within a few milliseconds: answering "ready" at once spares the player its
        // 200 ms polling, so the next song follows the last without a gap. Streams and slow media go on
        // loading in the background.
        song->waitLoadedFor(kQuickLoad);
        return handle;
    }
    if (song->waitLoaded() != LoadState::Ready) {
        unload(handle);
        return 0;
    }
    return handle;
}

int32_t Engine::loadFinished(int32_t handle) {
    const std::shared_ptr<Song> song = find(handle);
    if (song == nullptr)
        return VOSSLAYER_LOAD_FAILED;
    switch (song->loadState()) {
    case LoadState::Loading:
        return VOSSLAYER_LOAD_PENDING;
    case LoadState::Ready:
        return VOSSLAYER_LOAD_READY;
    default:
        return VOSSLAYER_LOAD_FAILED;
    }
}

int32_t Engine::play(int32_t handle, int32_t volume, int32_t loop, int32_t pan, int32_t startPaused) {
    const std::shared_ptr<Song> song = find(handle);
    if (song == nullptr || song->waitLoaded() != LoadState::Ready)
        return 0;
    bool already = false;
    {
        const std::lock_guard lock(mutex_);
        if (output_ == nullptr) {
            diagnostics_.line("cannot play " + song->path() + ": the sound system is not open");
            return 0;
        }
        if (playing_.count(handle) != 0) {
            // Already playing: take the new settings.
            mixer_.setGain(song.get(), Gain(volume));
            if (song->facts().tracker)
                song->setStereoSeparation(pan);
            else
                mixer_.setPan(song.get(), Pan(pan));
            mixer_.setPaused(song.get(), startPaused != 0);
            song->setLooping(loop != 0);
            already = true;
        }
    }
    if (already) {
        flushOutput();
        return 1;
    }
    song->setLooping(loop != 0);
    // A tracker module takes the pan as its stereo separation and sits in the middle of the mix.
    const bool tracker = song->facts().tracker;
    if (tracker && std::clamp(pan, 0, 200) != song->stereoSeparation()) {
        // The read-ahead was rendered with another separation: render it again before it is heard.
        song->setStereoSeparation(pan);
        if (song->requestSeek(song->positionMs(mixer_.audibleFrame())))
            song->waitSeekReady(kQuickSeek);
    }
    if (tracker)
        lastSeparation_ = std::clamp(pan, 0, 200);
    song->attach();
    if (!mixer_.add(song.get(), Gain(volume), tracker ? 0.0f : Pan(pan), startPaused != 0)) {
        diagnostics_.line("cannot play " + song->path() + ": " + std::to_string(Mixer::kVoices) +
                          " songs play already");
        return 0;
    }
    {
        const std::lock_guard lock(mutex_);
        playing_.emplace(handle, song);
    }
    flushOutput();
    return 1;
}

int32_t Engine::length(int32_t handle) {
    const std::shared_ptr<Song> song = find(handle);
    if (song == nullptr || song->loadState() != LoadState::Ready)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(song->lengthMs(), INT32_MAX));
}

int32_t Engine::position(int32_t handle) {
    const std::shared_ptr<Song> song = findReady(handle);
    if (song == nullptr)
        return 0;
    // An internet stream has no position: it tells how full its buffer is, 0 when nothing arrives.
    if (song->facts().live)
        return song->fillPercent();
    int64_t ms = song->positionMs(mixer_.audibleFrame());
    if (const std::optional<TimeMark> mark = song->timeMarkAt(mixer_.audibleFrame()))
        ms = std::clamp<int64_t>(mark->ms, 0, std::max<int64_t>(song->lengthMs(), 0));
    return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

int32_t Engine::musicFinished(int32_t handle) {
    const std::shared_ptr<Song> song = findReady(handle);
    if (song == nullptr || !song->facts().tracker)
        return 0;
    // Finished from the moment its end is posted.
    const int64_t end = song->endFrame();
    if (end >= 0 && mixer_.renderedFrame() >= end)
        return 1;
    const int64_t audible = mixer_.audibleFrame();
    const std::optional<TimeMark> mark = song->timeMarkAt(audible);
    return mark.has_value() && mark->looped ? 1 : 0;
}

int32_t Engine::musicPattern(int32_t handle) {
    const std::shared_ptr<Song> song = findReady(handle);
    if (song == nullptr || !song->facts().tracker)
        return 0;
    const std::optional<TimeMark> mark = song->timeMarkAt(mixer_.audibleFrame());
    return mark.has_value() ? std::max(mark->order, 0) : 0;
}

int32_t Engine::musicPatterns(int32_t handle) {
    const std::shared_ptr<Song> song = findReady(handle);
    return song != nullptr ? song->facts().orders : 0;
}

int32_t Engine::musicTime(int32_t handle) {
    // Milliseconds per pattern: the module's length shared evenly among its orders, an estimate.
    const std::shared_ptr<Song> song = findReady(handle);
    if (song == nullptr || song->facts().orders <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(song->lengthMs() / song->facts().orders, INT32_MAX));
}

int32_t Engine::isMidi(int32_t handle) {
    const std::shared_ptr<Song> song = findReady(handle);
    return song != nullptr && song->facts().midi ? 1 : 0;
}

int32_t Engine::seek(int32_t handle, int32_t ms) {
    const std::shared_ptr<Song> song = find(handle);
    if (song == nullptr || !song->requestSeek(ms))
        return 0;
    // Heard at once: the decoder decodes ahead from the new place, then the output's buffer is thrown away.
    if (mixer_.voiceOf(song.get()) >= 0 && song->waitSeekReady(kQuickSeek))
        flushOutput();
    return 1;
}

void Engine::setPause(int32_t handle, bool paused) {
    const std::shared_ptr<Song> song = find(handle);
    if (song == nullptr || mixer_.voiceOf(song.get()) < 0 || mixer_.paused(song.get()) == paused)
        return;
    mixer_.setPaused(song.get(), paused);
    flushOutput();
}

bool Engine::flushOutput() {
    const std::lock_guard lock(mutex_);
    if (output_ == nullptr)
        return false;
    // The end of a song is posted once its last frame went to the output: the buffer is kept up to the end of
    // every song that has ended (a removed song cannot be rendered again, and its end is posted once), so a
    // song started now follows that end sample by sample.
    int64_t from = tailUntil_;
    for (const auto& [handle, song] : playing_)
        from = std::max(from, song->endFrame());
    output_->flush(from);
    return true;
}

void Engine::setEndNotice(int32_t ms) {
    endLead_.store(MsToFrames(std::clamp(ms, 0, kLongestEndLeadMs)), std::memory_order_relaxed);
    // The thread that posts ends may be sleeping towards a post under the old notice.
    mixer_.poke();
}

void Engine::setVolume(int32_t handle, int32_t volume) {
    if (const std::shared_ptr<Song> song = find(handle))
        mixer_.setGain(song.get(), Gain(volume));
}

void Engine::setLooping(int32_t handle, bool loop) {
    if (const std::shared_ptr<Song> song = find(handle))
        song->setLooping(loop);
}

void Engine::setPan(int32_t handle, int32_t pan) {
    const std::shared_ptr<Song> song = findReady(handle);
    if (song == nullptr)
        return;
    if (song->facts().tracker)
        song->setStereoSeparation(pan);
    else
        mixer_.setPan(song.get(), Pan(pan));
}

void Engine::unload(int32_t handle) {
    std::shared_ptr<Song> song;
    {
        const std::lock_guard lock(mutex_);
        const auto it = songs_.find(handle);
        if (it == songs_.end())
            return;
        song = std::move(it->second);
        songs_.erase(it);
    }
    const int64_t end = song->endFrame();
    if (mixer_.voiceOf(song.get()) >= 0 && end < 0 && !mixer_.paused(song.get())) {
        // Stopped while it plays: fade it out from what is audible now, not after the output's buffer.
        mixer_.setPaused(song.get(), true);
        if (flushOutput()) {
            const int64_t faded = mixer_.renderedFrame() + Mixer::kRampFrames;
            const auto deadline = std::chrono::steady_clock::now() + kFadeOutWait;
            while (mixer_.renderedFrame() < faded && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    {
        const std::lock_guard lock(mutex_);
        playing_.erase(handle);
        // Its last frames may still be in the output's buffer: they must not be thrown away.
        if (end >= 0)
            tailUntil_ = std::max(tailUntil_, end);
    }
    mixer_.remove(song.get());
}

int32_t Engine::readInfo(int32_t handle, voSSLayerSongInfo* info) {
    if (info == nullptr || info->size < sizeof(voSSLayerSongInfo))
        return 0;
    const std::shared_ptr<Song> song = find(handle);
    if (song == nullptr || song->loadState() != LoadState::Ready)
        return 0;
    const SongFacts f = song->liveFacts();
    voSSLayerSongInfo out{};
    out.size = sizeof out;
    out.valid = f.sampleRate > 0 ? 1 : 0;
    out.frequency = f.sampleRate;
    out.bitrate = static_cast<int32_t>(std::min<int64_t>(f.bitrate, INT32_MAX));
    out.channels = f.channels;
    // Codecs that sound better than MP3 at the same bit rate score higher.
    out.bonus = f.codecId == "vorbis" || f.codecId == "aac" || f.codecId == "wmav2" ? 1 : 0;
    out.factor = f.codecId == "opus" ? 2 : 1;
    out.tagged = f.tagged ? 1 : 0;
    out.year = f.year;
    out.track = f.track;
    out.lengthMs = static_cast<int32_t>(std::min<int64_t>(song->lengthMs(), INT32_MAX));
    CopyToField(out.artist, VOSSLAYER_INFO_TEXT, Utf8ToUtf16(f.artist));
    CopyToField(out.title, VOSSLAYER_INFO_TEXT, Utf8ToUtf16(f.title));
    CopyToField(out.album, VOSSLAYER_INFO_TEXT, Utf8ToUtf16(f.album));
    CopyToField(out.genre, VOSSLAYER_INFO_TEXT, Utf8ToUtf16(f.genre));
    CopyToField(out.codec, VOSSLAYER_INFO_TEXT, Utf8ToUtf16(f.codec));
    CopyToField(out.station, VOSSLAYER_INFO_TEXT, Utf8ToUtf16(f.station));
    CopyToField(out.station2, VOSSLAYER_INFO_TEXT, Utf8ToUtf16(f.station2));
    *info = out;
    return 1;
}

void Engine::listSoundFontsOnce() {
    if (!soundFontsListed_)
        soundFontRefresh(true);
}

int32_t Engine::soundFontRefresh(bool rescan) {
    if (rescan || !soundFontsListed_) {
        const std::string current = currentSoundFont_ >= 0
                                        ? soundFonts_[static_cast<std::size_t>(currentSoundFont_)].path
                                        : std::string();
        soundFonts_ = midi::FindSoundFonts();
        soundFontsListed_ = true;
        currentSoundFont_ = -1;
        // The selection survives a rescan; at first the system's General MIDI soundfont is chosen.
        const std::string wanted = !current.empty() ? current : midi::DefaultSoundFont();
        for (std::size_t i = 0; i < soundFonts_.size(); ++i) {
            std::error_code ec;
            if (soundFonts_[i].path == wanted ||
                std::filesystem::equivalent(soundFonts_[i].path, wanted, ec)) {
                currentSoundFont_ = static_cast<int32_t>(i);
                break;
            }
        }
        if (currentSoundFont_ < 0 && !soundFonts_.empty())
            currentSoundFont_ = 0;
        const std::string chosen = currentSoundFont_ >= 0
                                       ? soundFonts_[static_cast<std::size_t>(currentSoundFont_)].path
                                       : std::string();
        if (chosen != soundFontSelection_.path())
            soundFontSelection_.set(chosen);
        diagnostics_.line("soundfonts: " + std::to_string(soundFonts_.size()) +
                          (chosen.empty() ? "" : " (using " + chosen + ")"));
    }
    return static_cast<int32_t>(soundFonts_.size());
}

const char16_t* Engine::soundFontCaption(int32_t index) {
    listSoundFontsOnce();
    const bool known = index >= 0 && index < static_cast<int32_t>(soundFonts_.size());
    return keep(-2, known ? soundFonts_[static_cast<std::size_t>(index)].caption : std::string());
}

const char16_t* Engine::soundFontFile(int32_t index) {
    listSoundFontsOnce();
    const bool known = index >= 0 && index < static_cast<int32_t>(soundFonts_.size());
    return keep(-3, known ? soundFonts_[static_cast<std::size_t>(index)].path : std::string());
}

void Engine::soundFontSet(int32_t index) {
    listSoundFontsOnce();
    if (index < 0 || index >= static_cast<int32_t>(soundFonts_.size()) || index == currentSoundFont_)
        return;
    currentSoundFont_ = index;
    const std::string& path = soundFonts_[static_cast<std::size_t>(index)].path;
    soundFontSelection_.set(path);
    diagnostics_.line("soundfont: " + path);
}

int32_t Engine::soundFontSize(int32_t index, int64_t* size) {
    listSoundFontsOnce();
    const bool known = index >= 0 && index < static_cast<int32_t>(soundFonts_.size());
    if (size != nullptr)
        *size = known ? soundFonts_[static_cast<std::size_t>(index)].size : 0;
    return known ? 1 : 0;
}

int32_t Engine::soundFontCurrent() {
    listSoundFontsOnce();
    return currentSoundFont_;
}

int32_t Engine::soundFontAffected() {
    const std::lock_guard lock(mutex_);
    int32_t n = 0;
    for (const auto& [handle, song] : songs_)
        n += song->loadState() == LoadState::Ready && song->facts().midi ? 1 : 0;
    return n;
}

void Engine::setCdSettings(int32_t /*cdDigital*/, int32_t jitterCorrection) {
    // CD audio is always read digitally: there is no analogue path from a drive on this system.
    jitterCorrection_.store(jitterCorrection != 0);
}

void Engine::setSpectrum(bool on) {
    if (on && analyzer_ == nullptr)
        analyzer_ = std::make_unique<SpectrumAnalyzer>();
    mixer_.setSpectrum(on);
}

int32_t Engine::spectrum(float* bands, int32_t count, int32_t handle) {
    if (bands == nullptr || count <= 0)
        return 0;
    std::fill(bands, bands + count, 0.0f);
    const SpectrumTap* tap = mixer_.spectrum();
    if (analyzer_ == nullptr || tap == nullptr || !tap->on())
        return 0;
    int voice = SpectrumTap::kMix;
    if (handle != 0) {
        const std::shared_ptr<Song> song = find(handle);
        voice = song != nullptr ? mixer_.voiceOf(song.get()) : -2;
        if (voice < 0)
            return 1; // not playing: silent
    }
    // The window ends at what the listener hears now.
    return analyzer_->analyse(*tap, voice, mixer_.audibleFrame(), bands, count) ? 1 : 0;
}

int32_t Engine::cdListTracks(const char16_t* source) {
    cdTracks_.clear();
    if (source == nullptr || source[0] == 0)
        return 0;
    const std::string path = Utf16ToUtf8(source);
    cd::CdDisc disc;
    std::string error;
    if (!disc.open(path, error)) {
        diagnostics_.line("cannot list CD tracks: " + error);
        return 0;
    }
    for (const cd::CdTrack& t : disc.audioTracks())
        cdTracks_.push_back({cd::TrackPath(path, t.number), t.number, static_cast<int32_t>(t.lengthMs())});
    return static_cast<int32_t>(cdTracks_.size());
}

const char16_t* Engine::cdTrack(int32_t index, int32_t* number, int32_t* lengthMs) {
    const bool known = index >= 0 && index < static_cast<int32_t>(cdTracks_.size());
    const ListedTrack none{"", 0, 0};
    const ListedTrack& t = known ? cdTracks_[static_cast<std::size_t>(index)] : none;
    if (number != nullptr)
        *number = t.number;
    if (lengthMs != nullptr)
        *lengthMs = t.lengthMs;
    return keep(-4, t.path);
}

void Engine::housekeep() {
    std::map<int32_t, int64_t> reported; // handle -> end frame already posted
    std::vector<std::pair<int32_t, uint64_t>> underruns;
    uint32_t seen = mixer_.events().load(std::memory_order_acquire);
    int64_t dueIn = -1; // frames until a rendered end is to be posted; -1 when none waits
    for (;;) {
        // Sleeps until the mixer has news (an end rendered, a song ran dry, the output failed) or a rendered
        // end is due: no polling.
        if (dueIn >= 0)
            std::this_thread::sleep_for(std::chrono::microseconds(dueIn * 1000000 / kMixRate));
        else
            mixer_.events().wait(seen, std::memory_order_acquire);
        seen = mixer_.events().load(std::memory_order_acquire);
        dueIn = -1;
        {
            const std::lock_guard lock(housekeeperMutex_);
            if (housekeeperStop_)
                return;
        }
        std::vector<int32_t> ended;
        std::unique_ptr<EndTarget> target;
        bool outputFailed = false;
        underruns.clear();
        {
            const std::lock_guard lock(mutex_);
            const int64_t rendered = mixer_.renderedFrame();
            const int64_t audible = mixer_.audibleFrame();
            for (auto it = reported.begin(); it != reported.end();)
                it = playing_.count(it->first) == 0 ? reported.erase(it) : std::next(it);
            for (const auto& [handle, song] : playing_) {
                // A stream that stops delivering only empties its buffer (its position falls to 0): the
                // player decides when to connect again.
                if (song->facts().live)
                    continue;
                const int64_t end = song->endFrame();
                // Reported 20 ms before the last frame is heard: the output keeps its buffer up to that
                // frame, so a next song started at once follows it without a gap.
                if (end >= 0 && rendered >= end && reported[handle] != end + 1) {
                    const int64_t lead = endLead_.load(std::memory_order_relaxed);
                    if (audible >= end - lead) {
                        reported[handle] = end + 1;
                        ended.push_back(handle);
                    } else {
                        const int64_t wait = end - lead - audible;
                        dueIn = dueIn < 0 ? wait : std::min(dueIn, wait);
                    }
                }
                if (const uint64_t n = song->takeUnderruns(); n > 0)
                    underruns.emplace_back(handle, n);
            }
            if (!ended.empty() && end_ != nullptr)
                target = std::make_unique<EndTarget>(*end_);
            if (output_ != nullptr && output_->failed() && !outputFailedReported_) {
                outputFailedReported_ = true;
                outputFailed = true;
            }
        }
        for (const auto& [handle, n] : underruns)
            diagnostics_.line("song " + std::to_string(handle) + ": decoder fell behind (" +
                              std::to_string(n) + " periods)");
        if (outputFailed)
            diagnostics_.line("the output device failed; playing on in silence");
        for (const int32_t handle : ended) {
            diagnostics_.line("song " + std::to_string(handle) + " ended");
            if (target != nullptr)
                target->host.post(target->host.context, target->message, target->wParam, handle);
        }
    }
}

} // namespace tarnel::layer
