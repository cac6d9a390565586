#pragma once

#include "diagnostics.h"
#include "midi/sound_fonts.h"
#include "mixer.h"
#include "output/output.h"
#include "output/output_device.h"
#include "song.h"
#include "spectrum/spectrum_analyzer.h"
#include "tarnel_layer.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnel::layer {

// Everything behind the exports: devices, the open output, the mixer, the loaded songs and the thread that
// tells the player about ended songs. Called from the player's thread only (the exports' contract).
class Engine {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    Diagnostics& diagnostics() { return diagnostics_; }

    bool preInit();
    bool init(int32_t device, int32_t cdDigital, int32_t jitterCorrection);
    void close();
    void setEndCallback(const voSSLayerHost* host, uint32_t message, int32_t wParam);

    int32_t query(int32_t code);
    const char16_t* text(int32_t code);

    int32_t refreshDevices();
    const char16_t* deviceName(int32_t index, int32_t* info);
    const char16_t* deviceId(int32_t index);
    int32_t deviceFromId(const char16_t* id);

    int32_t load(int32_t kind, const char16_t* path, int32_t flags);
    int32_t loadFinished(int32_t handle);
    void abort(int32_t handle) { unload(handle); }
    int32_t play(int32_t handle, int32_t volume, int32_t loop, int32_t pan, int32_t startPaused);
    int32_t length(int32_t handle);
    int32_t position(int32_t handle);
    int32_t seek(int32_t handle, int32_t ms);
    void setPause(int32_t handle, bool paused);
    void setVolume(int32_t handle, int32_t volume);
    // How long before its last frame is heard a song's end is posted (continuous playback asks for more).
    void setEndNotice(int32_t ms);
    void unload(int32_t handle);
    int32_t readInfo(int32_t handle, voSSLayerSongInfo* info);
    void setLooping(int32_t handle, bool loop);
    void setPan(int32_t handle, int32_t pan);
    int32_t isMidi(int32_t handle);

    // MIDI soundfonts.
    int32_t soundFontRefresh(bool rescan);
    const char16_t* soundFontCaption(int32_t index);
    const char16_t* soundFontFile(int32_t index);
    void soundFontSet(int32_t index);
    int32_t soundFontSize(int32_t index, int64_t* size);
    int32_t soundFontCurrent();
    int32_t soundFontAffected();

    // Spectrum analysis.
    void setSpectrum(bool on);
    int32_t spectrum(float* bands, int32_t count, int32_t handle);

    // CD audio.
    void setCdSettings(int32_t cdDigital, int32_t jitterCorrection);
    int32_t cdListTracks(const char16_t* source);
    const char16_t* cdTrack(int32_t index, int32_t* number, int32_t* lengthMs);

    // Tracker modules.
    int32_t musicFinished(int32_t handle);
    int32_t musicPattern(int32_t handle);
    int32_t musicPatterns(int32_t handle);
    int32_t musicTime(int32_t handle);

private:
    struct EndTarget {
        voSSLayerHost host{};
        uint32_t message = 0;
        int32_t wParam = 0;
    };

    std::shared_ptr<Song> find(int32_t handle);
    std::shared_ptr<Song> findReady(int32_t handle);
    void listDevicesOnce();
    void housekeep();
    // Has the output play changes at once (its buffer is kept up to the end of songs that have ended).
    bool flushOutput();
    std::string soundSystemText() const;
    std::string restriction(int index);
    const char16_t* keep(int32_t code, const std::string& text);

    Diagnostics diagnostics_;
    Mixer mixer_;

    std::mutex mutex_; // songs_, playing_, end_ (shared with the housekeeping thread)
    std::map<int32_t, std::shared_ptr<Song>> songs_;
    std::map<int32_t, std::shared_ptr<Song>> playing_;
    std::unique_ptr<EndTarget> end_;
    int32_t nextHandle_ = 1;

    std::vector<OutputDevice> devices_;
    bool listed_ = false;
    bool pulseReachable_ = false;
    std::string pulseServer_;
    std::unique_ptr<Output> output_;
    bool outputFailedReported_ = false;
    int64_t tailUntil_ = 0;        // device frame up to which songs removed after their end still sound
    std::atomic<int64_t> endLead_; // frames between an end's post and its last frame being heard

    // Soundfonts: the list is the player's thread's; the selection is shared with MIDI songs.
    void listSoundFontsOnce();
    std::vector<midi::SoundFont> soundFonts_;
    bool soundFontsListed_ = false;
    int32_t currentSoundFont_ = -1;
    SoundFontSelection soundFontSelection_;
    std::atomic<bool> jitterCorrection_{false};
    int lastSeparation_ = 100; // the separation the player asked for last: new modules render with it
    std::unique_ptr<SpectrumAnalyzer> analyzer_;
    struct ListedTrack {
        std::string path;
        int32_t number;
        int32_t lengthMs;
    };
    std::vector<ListedTrack> cdTracks_;
    int cdDrive_ = -1; // an optical drive exists: -1 not asked yet

    std::map<int32_t, std::u16string> texts_;
    std::u16string deviceText_;
    std::u16string deviceIdText_;

    std::mutex housekeeperMutex_;
    bool housekeeperStop_ = false;
    std::thread housekeeper_;
};

} // namespace tarnel::layer
