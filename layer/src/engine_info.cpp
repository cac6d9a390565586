// The engine's answers to the player's capability queries and its texts.
#include "cd/cd_disc.h"
#include "engine.h"
#include "ffmpeg/ffmpeg_formats.h"
#include "mix_format.h"
#include "text.h"
#include "tracker/openmpt_decoder.h"

#include <alsa/asoundlib.h>
#include <pulse/version.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
}

namespace tarnel::layer {
namespace {

constexpr const char* kName = "Tarnel sound engine";
constexpr const char* kVersion = "1.0.0";

// Restrictions of this build, in the order the player lists them.
constexpr const char* kMidiExtensions[] = {"mid", "midi", "rmi", "kar"};

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : separator) + s;
    return out;
}

} // namespace

std::string Engine::soundSystemText() const {
    std::string out;
    {
        // The open output names the sound system in use; before opening, the ones that were found.
        if (output_ != nullptr)
            out = output_->description();
        else if (pulseReachable_)
            out = "PulseAudio (" + pulseServer_ + ")";
        else
            out = std::string("ALSA ") + snd_asoundlib_version();
    }
    return out + ", " + ffmpeg::VersionText();
}

std::string Engine::restriction(int index) {
    std::vector<std::string> list;
    if (cdDrive_ < 0)
        cdDrive_ = cd::HasDrive() ? 1 : 0;
    // Disc images still play without a drive.
    if (cdDrive_ == 0)
        list.emplace_back("no CD drive found");
    listSoundFontsOnce();
    if (soundFonts_.empty())
        list.emplace_back("no MIDI soundfont found");
    // Where nothing but the silent output is there, the user hears nothing: say so.
    if (devices_.size() == 1)
        list.emplace_back("no sound device found");
    return index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : std::string();
}

const char16_t* Engine::keep(int32_t code, const std::string& text) {
    std::u16string& slot = texts_[code];
    slot = Utf8ToUtf16(text);
    return slot.c_str();
}

int32_t Engine::query(int32_t code) {
    switch (code) {
    case 0: // CD audio is always read digitally
        return 1;
    case 1: // jitter correction: the user chooses
        return 2;
    case 2: // CD settings reach even a playing track
        return 1;
    case 3: // exact length: the player may choose (it costs a scan of the file)
        return 2;
    case 4: // spectrum analysis of the mix or of one song
        return 1;
    case 6: // tracker position bits: pattern numbers, positions in milliseconds, a time per pattern
        return 1 | 4 | 8;
    case 7: // output devices
        listDevicesOnce();
        return static_cast<int32_t>(devices_.size());
    case 9: // every module and MIDI song has its own renderer: any number can sound together
        return 1;
    case 10: // CD audio: drives and disc images (CUE sheets) are read through libcdio
        return 1;
    case 12: {
        // How long a fade must hold at its target before the song may be unloaded: the volume ramp, one mix
        // period and what the device holds must have been heard.
        const std::lock_guard lock(mutex_);
        const int64_t latency = output_ != nullptr ? output_->latencyFrames() : MsToFrames(60);
        const int64_t ms = FramesToMs(latency + Mixer::kRampFrames + kMixPeriodFrames);
        return static_cast<int32_t>((ms + 9) / 10 * 10);
    }
    case 13: // parallel songs minus one
        return Mixer::kVoices - 1;
    case 14: // the device list can be refreshed
        return 1;
    case 16: // end callback: fully supported
        return 2;
    case 17: // internet streams through FFmpeg (http, https, Shoutcast/Icecast with ICY titles)
        return 1;
    case 18: // blocking while loading: the player may choose
        return 2;
    case 24: // MIDI soundfonts exist
        listSoundFontsOnce();
        return soundFonts_.empty() ? 0 : 1;
    case 25: // a soundfont change reaches playing MIDI songs
        return 1;
    case 26:
        listSoundFontsOnce();
        return static_cast<int32_t>(soundFonts_.size());
    case 32:
        return ffmpeg::VersionMismatch() ? VOSSLAYER_STATUS_LIBRARIES_MISSING : VOSSLAYER_STATUS_READY;
    default:
        return 0;
    }
}

const char16_t* Engine::text(int32_t code) {
    switch (code) {
    case 0:
        return keep(code, std::string(kName) + " " + kVersion);
    case 2:
        return keep(code, kName);
    case 4:
        return keep(code, kVersion);
    case 5: {
        const std::lock_guard lock(mutex_);
        return keep(code, soundSystemText());
    }
    case 10:
        return keep(code, std::string(kName) + " " + kVersion + " (" + std::to_string(kMixRate) +
                              " Hz float mixing, up to " + std::to_string(Mixer::kVoices) + " songs)");
    case 11:
        return keep(code, ffmpeg::VersionText() + ", libopenmpt " + tracker::LibraryVersion() +
                              ", libpulse " + pa_get_library_version() + ", ALSA " + snd_asoundlib_version());
    case 16:
        // ";" between types: each is a choice of its own on the player's file formats page.
        return keep(code, Join(ffmpeg::PlayableExtensions(), ";"));
    case 25: {
        // The default selection of used types: every type the engine can play.
        std::vector<std::string> types = ffmpeg::PlayableExtensions();
        for (std::string& t : tracker::ModuleExtensions())
            types.push_back(std::move(t));
        for (const char* t : kMidiExtensions)
            types.emplace_back(t);
        types.emplace_back("cda");
        return keep(code, Join(types, ","));
    }
    case 17: {
        // Tracker modules and MIDI files.
        std::vector<std::string> types = tracker::ModuleExtensions();
        for (const char* t : kMidiExtensions)
            types.emplace_back(t);
        return keep(code, Join(types, ";"));
    }
    case 18: // no exclusive trackers: every module can sound together with any other
        return keep(code, "");
    case 48:
        return keep(code, "(" + ffmpeg::VersionText() + ")");
    case 49:
        // The shared libraries the engine needs, for the player's "missing files" check.
        return keep(code, "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR) + ",libavcodec.so." +
                              std::to_string(LIBAVCODEC_VERSION_MAJOR) + ",libavutil.so." +
                              std::to_string(LIBAVUTIL_VERSION_MAJOR) + ",libswresample.so." +
                              std::to_string(LIBSWRESAMPLE_VERSION_MAJOR) + ",libpulse.so.0," +
                              "libasound.so.2");
    default:
        if (code >= 80 && code <= 95)
            return keep(code, restriction(code - 80));
        return keep(code, "");
    }
}

} // namespace tarnel::layer
