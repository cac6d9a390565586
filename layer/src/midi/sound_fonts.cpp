/*
 * SoundFontSelection holds the chosen soundfont path under a mutex and bumps a generation counter
 * on each change. Readers compare the generation cheaply and fetch the path only when it has
 * moved. FindSoundFonts collects folders (the system ones, then the folder of the library holding
 * this code, then $TARNEL_SOUNDFONT_PATH) and lists the .sf2/.sf3 files in each, keeping one entry
 * per real file. Each entry is captioned with the name stored inside the file, or else its file
 * name. DefaultSoundFont resolves the system's default General MIDI link.
 */
#include "midi/sound_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <set>

namespace tarnel::layer {

void SoundFontSelection::set(const std::string& path) {
    const std::lock_guard lock(mutex_);
    path_ = path;
    // The bump happens under the lock after the path is written, so a reader that sees the new
    // generation and then calls path() gets this path or a newer one.
    generation_.fetch_add(1, std::memory_order_release);
}

std::string SoundFontSelection::path() const {
    const std::lock_guard lock(mutex_);
    return path_;
}

namespace midi {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemFolders[] = {"/usr/share/sounds/sf2", "/usr/share/soundfonts",
                                          "/usr/share/sounds/sf3"};

uint32_t Le32(const unsigned char* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// The INAM text of the soundfont's INFO list: its name as its maker gave it.
std::string InnerName(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0)
        return {};
    unsigned char list[12];
    if (!in.read(reinterpret_cast<char*>(list), sizeof list) || std::memcmp(list, "LIST", 4) != 0 ||
        std::memcmp(list + 8, "INFO", 4) != 0)
        return {};
    // The LIST size also counts the 4-byte "INFO" type that has already been read.
    uint32_t left = Le32(list + 4) - 4;
    while (left >= 8) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            return {};
        const uint32_t size = Le32(chunk + 4);
        // A sub-chunk over 4096 bytes, or one that does not fit in what is left of the list, ends
        // the search.
        if (size > 4096 || size + 8 > left)
            return {};
        std::string text(size, '\0');
        if (!in.read(text.data(), static_cast<std::streamsize>(size)))
            return {};
        if (std::memcmp(chunk, "INAM", 4) == 0) {
            // The text stops at its first NUL, and trailing spaces are trimmed.
            text.resize(std::strlen(text.c_str()));
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            return text;
        }
        // Odd-sized chunks are followed by a pad byte; skipping it keeps the next header aligned.
        if (size & 1)
            in.ignore(1);
        left -= 8 + size + (size & 1);
    }
    return {};
}

// dladdr on a function of this library reports the file of the shared object that contains it; its
// folder is returned, or empty when it cannot be resolved.
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FindSoundFonts), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return fs::path(info.dli_fname).parent_path().string();
}

// The extension is compared case-insensitively, so ".SF2" matches.
bool IsSoundFont(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".sf2" || ext == ".sf3";
}

} // namespace

std::vector<SoundFont> FindSoundFonts() {
    // The order of folders matters: `seen` spans all of them, so a file found in an earlier folder
    // wins over a link to it in a later one.
    std::vector<std::string> folders(std::begin(kSystemFolders), std::end(kSystemFolders));
    if (const std::string own = OwnFolder(); !own.empty())
        folders.push_back(own);
    if (const char* extra = std::getenv("TARNEL_SOUNDFONT_PATH"); extra != nullptr) {
        std::string list = extra;
        std::size_t start = 0;
        // Splits on ':' and skips empty pieces. Example: "a::b:" yields "a" and "b". The last
        // piece ends at the string's end, and start = size + 1 ends the loop.
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<SoundFont> out;
    std::set<std::string> seen; // real files, so that links to one soundfont list it once
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::vector<fs::path> files;
        // The error_code form ends at once on a missing or unreadable folder instead of throwing.
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
            if (IsSoundFont(e.path()) && e.is_regular_file(ec))
                files.push_back(e.path());
        // Real files first, so that a soundfont is listed under its own name rather than a link's.
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            std::error_code e1, e2;
            const bool la = fs::is_symlink(a, e1);
            const bool lb = fs::is_symlink(b, e2);
            return la != lb ? !la : a.filename().string() < b.filename().string();
        });
        for (const fs::path& file : files) {
            const fs::path real = fs::canonical(file, ec);
            // A broken link (canonical fails) or a file already listed by another name is skipped.
            if (ec || !seen.insert(real.string()).second)
                continue;
            SoundFont font;
            // The path stays as found, while the size and inner name come from the real file.
            font.path = file.string();
            font.size = static_cast<int64_t>(fs::file_size(real, ec));
            font.caption = InnerName(real);
            if (font.caption.empty())
                font.caption = file.stem().string();
            out.push_back(std::move(font));
        }
    }
    return out;
}

std::string DefaultSoundFont() {
    std::error_code ec;
    // Empty when the link or its target does not exist.
    const fs::path real = fs::canonical("/usr/share/sounds/sf2/default-GM.sf2", ec);
    return ec ? std::string() : real.string();
}

} // namespace midi
} // namespace tarnel::layer
