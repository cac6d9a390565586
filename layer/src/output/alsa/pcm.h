#pragma once

#include <alsa/asoundlib.h>

namespace tarnel::layer::alsa {

// An ALSA PCM that closes itself.
class Pcm {
public:
    Pcm() = default;
    Pcm(const Pcm&) = delete;
    Pcm& operator=(const Pcm&) = delete;
    ~Pcm() {
        if (pcm_ != nullptr)
            snd_pcm_close(pcm_);
    }
    // Returns an ALSA error code (0 = fine).
    int open(const char* name, int mode) { return snd_pcm_open(&pcm_, name, SND_PCM_STREAM_PLAYBACK, mode); }
    snd_pcm_t* get() const { return pcm_; }

private:
    snd_pcm_t* pcm_ = nullptr;
};

// A control handle of a sound card that closes itself.
class Control {
public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() {
        if (ctl_ != nullptr)
            snd_ctl_close(ctl_);
    }
    int open(const char* name) { return snd_ctl_open(&ctl_, name, 0); }
    snd_ctl_t* get() const { return ctl_; }

private:
    snd_ctl_t* ctl_ = nullptr;
};

} // namespace tarnel::layer::alsa
