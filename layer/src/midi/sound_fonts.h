#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tarnel::layer {

// The soundfont MIDI songs sound with. The player's thread changes it; each MIDI song's decoding thread
// notices the new generation and loads the new soundfont while it plays.
class SoundFontSelection {
public:
    void set(const std::string& path);
    std::string path() const;
    uint32_t generation() const { return generation_.load(std::memory_order_acquire); }

private:
    mutable std::mutex mutex_;
    std::string path_;
    std::atomic<uint32_t> generation_{0};
};

namespace midi {

struct SoundFont {
    std::string caption; // the name inside the file, else the file name without extension
    std::string path;
    int64_t size = 0;
};

// The soundfonts of the system's soundfont folders, the engine's own folder and the folders named in
// $TARNEL_SOUNDFONT_PATH (separated by ":"); each file once, however many links lead to it.
std::vector<SoundFont> FindSoundFonts();
// The system's default General MIDI soundfont (what /usr/share/sounds/sf2/default-GM.sf2 points at), or
// empty.
std::string DefaultSoundFont();

} // namespace midi
} // namespace tarnel::layer
