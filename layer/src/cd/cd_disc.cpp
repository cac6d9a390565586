/*
 * Opens a CD source through libcdio (a drive's device node or a CUE sheet) and collects its audio
 * tracks with their CD-Text names. It also converts "<source>/TrackNN.cda" paths into a source and
 * a track number and back, and checks whether any drive exists. QuietLibcdio runs before libcdio
 * is first used here, so the library's log goes nowhere.
 */
#include "cd/cd_disc.h"

#include <algorithm>
#include <cctype>
#include <cdio/logging.h>
#include <cstdio>
#include <mutex>

namespace tarnel::layer::cd {
namespace {

// libcdio reports oddities of images and drives on the terminal; the engine reports results itself.
void QuietLog(cdio_log_level_t /*level*/, const char* /*message*/) {}

void QuietLibcdio() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(&QuietLog); });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string CdText(const cdtext_t* text, cdtext_field_t field, track_t track) {
    if (text == nullptr)
        return {};
    // A field the disc does not carry yields an empty text.
    const char* value = cdtext_get_const(text, field, track);
    return value != nullptr ? value : "";
}

} // namespace

bool CdDisc::open(const std::string& source, std::string& error) {
    QuietLibcdio();
    // A path ending in ".cue" in any case forces the BIN/CUE driver; otherwise libcdio picks the
    // driver.
    const bool cue = Lower(source).ends_with(".cue");
    cdio_.reset(cdio_open(source.c_str(), cue ? DRIVER_BINCUE : DRIVER_UNKNOWN));
    if (cdio_ == nullptr) {
        error = "no disc in " + source;
        return false;
    }
    const track_t first = cdio_get_first_track_num(cdio_.get());
    const track_t count = cdio_get_num_tracks(cdio_.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) {
        error = "no table of contents in " + source;
        return false;
    }
    const cdtext_t* text = cdio_get_cdtext(cdio_.get());
    title_ = CdText(text, CDTEXT_FIELD_TITLE, 0);
    // Data tracks and tracks with an invalid or reversed sector range are skipped, so numbers in
    // tracks_ can have gaps; track() therefore searches by number, not by index.
    for (track_t t = first; t < first + count; ++t) {
        if (cdio_get_track_format(cdio_.get(), t) != TRACK_FORMAT_AUDIO)
            continue;
        CdTrack track;
        track.number = t;
        track.first = cdio_get_track_lsn(cdio_.get(), t);
        track.last = cdio_get_track_last_lsn(cdio_.get(), t);
        if (track.first == CDIO_INVALID_LSN || track.last == CDIO_INVALID_LSN || track.last < track.first)
            continue;
        track.title = CdText(text, CDTEXT_FIELD_TITLE, t);
        track.performer = CdText(text, CDTEXT_FIELD_PERFORMER, t);
        // Track 0 holds the disc-wide CD-Text, used when the track names no performer.
        if (track.performer.empty())
            track.performer = CdText(text, CDTEXT_FIELD_PERFORMER, 0);
        tracks_.push_back(std::move(track));
    }
    if (tracks_.empty()) {
        error = "no audio tracks in " + source;
        return false;
    }
    return true;
}

const CdTrack* CdDisc::track(int number) const {
    for (const CdTrack& t : tracks_)
        if (t.number == number)
            return &t;
    return nullptr;
}

bool SplitTrackPath(const std::string& path, std::string& source, int& number) {
    const std::size_t slash = path.rfind('/');
    // A slash at position 0 would leave an empty source.
    if (slash == std::string::npos || slash == 0)
        return false;
    const std::string name = Lower(path.substr(slash + 1));
    // Ten characters is the shortest name: "track" (5), one digit and ".cda" (4).
    if (name.size() < 10 || !name.starts_with("track") || !name.ends_with(".cda"))
        return false;
    // The digits lie between "track" and ".cda": "track07.cda" (11 characters) gives the 2
    // characters from index 5, "07", which is track 7.
    const std::string digits = name.substr(5, name.size() - 9);
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    number = std::stoi(digits);
    source = path.substr(0, slash);
    // For "Track00" the outputs are written but the result is false.
    return number > 0;
}

std::string TrackPath(const std::string& source, int number) {
    char name[32];
    // %02d pads to two digits: track 7 gives "/Track07.cda", and track 123 gives "/Track123.cda",
    // which SplitTrackPath accepts.
    std::snprintf(name, sizeof name, "/Track%02d.cda", number);
    return source + name;
}

bool HasDrive() {
    QuietLibcdio();
    // Only device drivers are asked, so image files do not count as drives.
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    const bool any = devices != nullptr && devices[0] != nullptr;
    cdio_free_device_list(devices);
    return any;
}

} // namespace tarnel::layer::cd
