/*
 * Decodes one CD audio track into the mixer's float stereo stream. Open parses the track path,
 * opens the disc, copies the track's sector range and fills the song facts. read then pulls one
 * raw sector at a time through readSector, converts it from 16-bit at the CD rate to float at the
 * mix rate, and hands the converted frames out of pending_. seek sets next_ and skipFrames_ and
 * rebuilds the resampler, so frames converted before the seek are dropped.
 */
#include "cd/cd_decoder.h"

#include "mix_format.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace tarnel::layer::cd {

std::unique_ptr<Decoder> CdDecoder::Open(const DecoderRequest& request, std::string& error) {
    std::string source;
    int number = 0;
    if (!SplitTrackPath(request.path, source, number)) {
        error = "not a CD track (<source>/TrackNN.cda)";
        return nullptr;
    }
    std::unique_ptr<CdDecoder> d(new CdDecoder());
    if (!d->disc_.open(source, error))
        return nullptr;
    const CdTrack* track = d->disc_.track(number);
    if (track == nullptr) {
        error = "no audio track " + std::to_string(number) + " in " + source;
        return nullptr;
    }
    d->track_ = *track;
    d->next_ = track->first;
    d->jitterCorrection_ = request.jitterCorrection;
    // One raw sector as 16-bit samples: 2352 bytes give 1176 samples, that is 588 stereo frames
    // (kFramesPerSector).
    d->sector_.resize(CDIO_CD_FRAMESIZE_RAW / sizeof(int16_t));
    if (!d->resetResampler()) {
        error = "out of memory";
        return nullptr;
    }
    SongFacts& f = d->facts_;
    f.lengthMs = track->lengthMs();
    f.exactLength = true;
    f.seekable = true;
    f.sampleRate = kCdRate;
    f.channels = 2;
    // 44100 frames × 2 channels × 16 bits = 1,411,200 bits per second.
    f.bitrate = int64_t{kCdRate} * 2 * 16;
    f.codecId = "cdda";
    f.codec = "CD audio (16 bit, 44.1 kHz)";
    f.title = track->title;
    f.artist = track->performer;
    f.album = d->disc_.title();
    f.track = number;
    f.tagged = !f.title.empty() || !f.artist.empty();
    return d;
}

bool CdDecoder::resetResampler() {
    SwrContext* context = nullptr;
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    // Both sides are stereo; only the sample format (S16 to float) and the rate (kCdRate to
    // kMixRate) change.
    const int rc = swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_FLT, kMixRate, &stereo,
                                       AV_SAMPLE_FMT_S16, kCdRate, 0, nullptr);
    av_channel_layout_uninit(&stereo);
    resampler_.reset(context);
    pending_.clear();
    pendingAt_ = 0;
    drained_ = false;
    // Clearing pending_ and drained_ first keeps a seek from replaying frames of the old position;
    // false when allocation or initialisation fails.
    return rc >= 0 && swr_init(resampler_.get()) >= 0;
}

bool CdDecoder::startParanoia() {
    drive_.reset(cdio_cddap_identify_cdio(disc_.get(), CDDA_MESSAGE_FORGETIT, nullptr));
    if (!drive_ || cdio_cddap_open(drive_.get()) != 0) {
        stopParanoia();
        return false;
    }
    paranoia_.reset(cdio_paranoia_init(drive_.get()));
    if (!paranoia_) {
        stopParanoia();
        return false;
    }
    // Full verification and repair, but never stall on a sector that cannot be read: skip it.
    cdio_paranoia_modeset(paranoia_.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    // Paranoia keeps its own read position, so it starts at next_ and takes over mid-track where
    // plain reads stopped.
    cdio_paranoia_seek(paranoia_.get(), next_, SEEK_SET);
    return true;
}

void CdDecoder::stopParanoia() {
    paranoia_.reset();
    drive_.reset();
}

bool CdDecoder::readSector() {
    if (next_ > track_.last)
        return false;
    // The flag is read for every sector, so a change takes effect at the next sector; a null flag
    // means plain reads only.
    const bool wantParanoia = jitterCorrection_ != nullptr && jitterCorrection_->load();
    if (wantParanoia && !paranoia_ && !startParanoia())
        return false;
    if (!wantParanoia && paranoia_)
        stopParanoia();
    if (paranoia_) {
        const int16_t* data = cdio_paranoia_read(paranoia_.get(), nullptr);
        if (data == nullptr)
            return false;
        std::memcpy(sector_.data(), data, CDIO_CD_FRAMESIZE_RAW);
    } else if (cdio_read_audio_sectors(disc_.get(), sector_.data(), next_, 1) != DRIVER_OP_SUCCESS) {
        return false;
    }
    // next_ advances in both modes, so the check against track_.last ends paranoia reads too.
    ++next_;
    return true;
}

std::size_t CdDecoder::read(float* out, std::size_t maxFrames) {
    std::size_t done = 0;
    while (done < maxFrames) {
        // pending_ holds interleaved floats; pendingAt_ counts the frames of it already copied
        // out.
        const std::size_t waiting = pending_.size() / kMixChannels - pendingAt_;
        if (waiting > 0) {
            const std::size_t n = std::min(waiting, maxFrames - done);
            std::memcpy(out + done * kMixChannels, &pending_[pendingAt_ * kMixChannels],
                        n * kMixChannels * sizeof(float));
            pendingAt_ += n;
            done += n;
            continue;
        }
        if (drained_)
            break;
        pending_.clear();
        pendingAt_ = 0;
        const bool more = readSector();
        // The skip after a seek applies to the first sector read only, then is cleared.
        const int skip = more ? skipFrames_ : 0;
        skipFrames_ = 0;
        const int inFrames = more ? kFramesPerSector - skip : 0;
        const int room = swr_get_out_samples(resampler_.get(), inFrames);
        // With no input left and nothing buffered, the track is drained; a read error also ends
        // the track this way.
        if (room <= 0) {
            drained_ = !more;
            continue;
        }
        pending_.resize(static_cast<std::size_t>(room) * kMixChannels);
        auto* dst = reinterpret_cast<uint8_t*>(pending_.data());
        // Two samples per frame: a skip of 100 frames starts at sample 200.
        const auto* src = reinterpret_cast<const uint8_t*>(sector_.data() + skip * 2);
        // At the end of the track the resampler gives up what it still holds.
        const int n = swr_convert(resampler_.get(), &dst, room, more ? &src : nullptr, inFrames);
        // A negative result (an error) leaves pending_ empty.
        pending_.resize(static_cast<std::size_t>(std::max(n, 0)) * kMixChannels);
        // Once the final flush has run, the loop stops after pending_ is used up, so read returns
        // fewer than maxFrames only at the end.
        drained_ = !more;
    }
    return done;
}

bool CdDecoder::seek(int64_t ms) {
    // For 1500 ms: 1500 × 44100 / 1000 = 66150 frames, sector 112 and 294 frames to skip. A
    // position at the very end sets next_ to last + 1, so the next read ends at once.
    const int64_t frame = std::clamp<int64_t>(ms * kCdRate / 1000, 0, track_.sectors() * kFramesPerSector);
    next_ = track_.first + static_cast<lsn_t>(frame / kFramesPerSector);
    skipFrames_ = static_cast<int>(frame % kFramesPerSector);
    if (paranoia_)
        cdio_paranoia_seek(paranoia_.get(), next_, SEEK_SET);
    return resetResampler();
}

} // namespace tarnel::layer::cd
