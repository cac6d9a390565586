#pragma once

#include <cdio/cdio.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnel::layer::cd {

// Sectors of CD audio per second, and stereo 16-bit frames per sector.
inline constexpr int kSectorsPerSecond = 75;
inline constexpr int kFramesPerSector = 588;
inline constexpr int kCdRate = 44100;

struct CdTrack {
    int number = 0;
    lsn_t first = 0; // first and last sector
    lsn_t last = 0;
    std::string title, performer;

    int64_t sectors() const { return int64_t{last} - first + 1; }
    int64_t lengthMs() const { return sectors() * 1000 / kSectorsPerSecond; }
};

// A CD source opened through libcdio: an optical drive's device node or a CUE sheet of a disc image.
class CdDisc {
public:
    struct Closer {
        void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
    };

    // False with `error` set when the source cannot be opened or holds no audio tracks.
    bool open(const std::string& source, std::string& error);
    CdIo_t* get() const { return cdio_.get(); }
    const std::vector<CdTrack>& audioTracks() const { return tracks_; }
    const CdTrack* track(int number) const;
    const std::string& title() const { return title_; }

private:
    std::unique_ptr<CdIo_t, Closer> cdio_;
    std::vector<CdTrack> tracks_;
    std::string title_;
};

// Splits "<source>/TrackNN.cda" (the name case-insensitive); false when the path is no CD track.
bool SplitTrackPath(const std::string& path, std::string& source, int& number);
// The path of track `number` of `source`.
std::string TrackPath(const std::string& source, int number);
// Whether this system has any optical drive.
bool HasDrive();

} // namespace tarnel::layer::cd
