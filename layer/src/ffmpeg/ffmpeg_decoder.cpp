/*
 * Decodes local files and internet streams through FFmpeg into interleaved float frames at the mix
 * rate and channel layout. Open prepares the input (live streams are limited to network protocols
 * and get ICY metadata and a timeout), picks the best audio stream, opens its decoder and gathers
 * the song's facts and tags. read fills the caller's buffer: frames left in PendingFrames go
 * first, then decodeMore pulls packets, convert drops the pre-roll left by a seek and feeds the
 * resampler, and resample writes either straight into the caller's buffer or behind the waiting
 * frames. MP3 and AAC seek through a byte index of packets that a second scan of the file builds
 * on first need; other formats seek by timestamp, and ScanExactLengthMs reads every packet to find
 * an exact length.
 */
#include "ffmpeg/ffmpeg_decoder.h"

#include "mix_format.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

namespace tarnel::layer::ffmpeg {
namespace {

// FFmpeg's message for a negative error code, which Open returns as the load error.
std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The file-level dictionary is searched first, so its tag wins over the stream's. An empty value
// counts as missing and the search goes on. Callers pass nullptr for the side they do not want
// searched.
std::string Tag(const AVDictionary* format, const AVDictionary* stream, const char* key) {
    // Ogg keeps its comments on the stream, most other containers on the file.
    for (const AVDictionary* d : {format, stream}) {
        const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
        if (e != nullptr && e->value != nullptr && e->value[0] != '\0')
            return e->value;
    }
    return {};
}

// Skips leading spaces, then reads digits up to the first non-digit. "2019-05-01" gives 2019,
// "3/12" gives 3, and "" or "n/a" gives 0.
int LeadingNumber(const std::string& text) {
    int value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // The cap of nine digits (at most 999,999,999) keeps value * 10 from overflowing an int.
    for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 9; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    return value;
}

// After this many undecodable packets in a row a file counts as broken and ends.
constexpr int kMaxBadPackets = 64;

// Internet streams: only network protocols, whatever the address says ("file:", "concat:" and the like
// would reach into the local system); a connection that delivers nothing for this long is given up.
constexpr const char* kStreamProtocols = "http,https,tcp,tls,crypto,httpproxy";
// In microseconds, which makes 15 seconds.
constexpr const char* kStreamTimeoutUs = "15000000";

// Checks only the byte structure. The lead byte fixes the length (0xxxxxxx 1, 110xxxxx 2, 1110xxxx
// 3, 11110xxx 4), each following byte must be 10xxxxxx, and a sequence cut off at the end fails. A
// Latin-1 "é" (0xE9) fails because it announces three bytes that are not continuation bytes.
bool ValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t len = c < 0x80         ? 1
                                : (c >> 5) == 6  ? 2
                                : (c >> 4) == 14 ? 3
                                : (c >> 3) == 30 ? 4
                                                 : 0;
        if (len == 0 || i + len > text.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

// Stream titles are UTF-8 from most servers, Latin-1 from old ones.
std::string StreamText(const std::string& raw) {
    if (ValidUtf8(raw))
        return raw;
    std::string out;
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Each Latin-1 byte of 0x80 or above becomes two UTF-8 bytes. 0xE9 gives
            // 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// "Artist - Title", as stations announce their songs; a title without a dash is all title.
void SplitStreamTitle(const std::string& text, std::string& artist, std::string& title) {
    // Only the first " - " splits, so "A - B - C" gives the artist "A" and the title "B - C".
    const std::size_t dash = text.find(" - ");
    if (dash == std::string::npos) {
        artist.clear();
        title = text;
    } else {
        artist = text.substr(0, dash);
        title = text.substr(dash + 3);
    }
}

// The value of `key` in the "name: value" lines of an ICY response header.
std::string HeaderValue(const std::string& headers, const std::string& key) {
    // The key is matched without regard to case and the first matching line wins. Spaces after the
    // colon and a trailing CR or spaces are stripped. No match, or empty headers, gives "".
    std::size_t at = 0;
    while (at < headers.size()) {
        // A last line without '\n' makes find return npos, and min turns that into the end of the
        // text.
        const std::size_t end = std::min(headers.find('\n', at), headers.size());
        const std::string line = headers.substr(at, end - at);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && av_strcasecmp(line.substr(0, colon).c_str(), key.c_str()) == 0) {
            std::size_t from = colon + 1;
            while (from < line.size() && line[from] == ' ')
                ++from;
            std::string value = line.substr(from);
            while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
                value.pop_back();
            return value;
        }
        // Steps past the newline. After the last line this passes the size and the loop ends.
        at = end + 1;
    }
    return {};
}

} // namespace

// Makes room for n frames behind the waiting ones and returns where to write them; grow(n) then
// commits what was written. If the frames fit after moving them to the front they are moved,
// otherwise the buffer grows to max(waiting + n, 2 × capacity). For example, with capacity 1024,
// begin 800, end 1000 and n 300, 200 frames are waiting and 500 ≤ 1024, so the 200 frames move to
// the front and writing starts at frame 200. Pointers taken from front() earlier are no longer
// valid afterwards.
float* PendingFrames::space(std::size_t n) {
    if (end_ + n > capacity_) {
        const std::size_t waiting = frames();
        if (waiting + n > capacity_) {
            const std::size_t capacity = std::max(waiting + n, capacity_ * 2);
            // The new buffer is left uninitialised; only the waiting frames are copied into it.
            auto grown = std::make_unique_for_overwrite<float[]>(capacity * kMixChannels);
            if (waiting > 0)
                std::memcpy(grown.get(), front(), waiting * kMixChannels * sizeof(float));
            data_ = std::move(grown);
            capacity_ = capacity;
        } else if (waiting > 0) {
            std::memmove(data_.get(), front(), waiting * kMixChannels * sizeof(float));
        }
        begin_ = 0;
        end_ = waiting;
    }
    return data_.get() + end_ * kMixChannels;
}

std::unique_ptr<Decoder> FfmpegDecoder::Open(const DecoderRequest& request, std::string& error) {
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder());
    // The frame and packet allocate in the constructor, so an invalid one means allocation failed.
    if (!d->frame_.valid() || !d->packet_.valid()) {
        error = "out of memory";
        return nullptr;
    }
    const bool live = request.live;
    const int rc = d->openInput(request, live);
    if (rc < 0) {
        error = ErrorText(rc);
        return nullptr;
    }
    d->readFacts(request);
    // A live stream has no length and cannot seek, whatever the demuxer guessed. Its tags come
    // from the ICY data instead.
    if (live) {
        d->facts_.live = true;
        d->facts_.seekable = false;
        d->facts_.lengthMs = 0;
        d->readStreamTags();
    }
    // Kept for seekByIndex, which opens the same address again for its scan.
    d->url_ = request.path;
    d->cancel_ = request.cancel;
    const std::string demuxer = d->format_->iformat->name;
    // Only the MP3 and AAC demuxers take the packet-index path in seek.
    d->needsIndex_ = demuxer == "mp3" || demuxer == "aac";
    return d;
}

int FfmpegDecoder::openInput(const DecoderRequest& request, bool live) {
    AVDictionary* options = nullptr;
    if (live) {
        av_dict_set(&options, "protocol_whitelist", kStreamProtocols, 0);
        av_dict_set(&options, "icy", "1", 0);
        av_dict_set(&options, "rw_timeout", kStreamTimeoutUs, 0);
        av_dict_set(&options, "user_agent", "Tarnel", 0);
        // Start playing after a short look at the stream, not after seconds of it.
        av_dict_set(&options, "probesize", "32768", 0);
        av_dict_set(&options, "analyzeduration", "1000000", 0);
    }
    // The options that format_.open does not use are left in the dictionary and freed here.
    int rc = format_.open(request.path, request.cancel, &options);
    av_dict_free(&options);
    if (rc < 0)
        return rc;
    rc = avformat_find_stream_info(format_.get(), nullptr);
    if (rc < 0)
        return rc;
    // With no audio stream this is a negative error code, which becomes the load error.
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0)
        return stream_;
    // Only the audio stream is read; cover art and video streams are skipped by the demuxer.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* par = format_->streams[stream_]->codecpar;
    // A stream with no rate or no channels could not be resampled, so it is rejected now rather
    // than at the first frame.
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
        return AVERROR_INVALIDDATA;
    return codec_.open(par);
}

void FfmpegDecoder::readFacts(const DecoderRequest& request) {
    const AVStream* st = format_->streams[stream_];
    const AVCodecParameters* par = st->codecpar;
    facts_.sampleRate = par->sample_rate;
    facts_.channels = par->ch_layout.nb_channels;
    facts_.codecId = avcodec_get_name(par->codec_id);
    const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
    facts_.codec = desc != nullptr && desc->long_name != nullptr ? desc->long_name : facts_.codecId;
    // Counts as seekable only if the I/O context supports normal seeking. Streams over pipes or
    // networks are then never seeked.
    facts_.seekable = format_->pb != nullptr && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;

    // The stream's duration, in its own time base, is preferred. The container's duration is in
    // AV_TIME_BASE units. For example, 2,646,000 at a time base of 1/44100 gives 60,000 ms.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        facts_.lengthMs = av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        facts_.lengthMs = av_rescale(format_->duration, 1000, AV_TIME_BASE);
    // The full scan runs only when asked for and when the input can seek. A failed scan (-1) keeps
    // the estimate.
    if (request.exactLength && facts_.seekable) {
        const int64_t exact = ScanExactLengthMs(request.path, stream_, request.cancel);
        if (exact >= 0) {
            facts_.lengthMs = exact;
            facts_.exactLength = true;
        }
    }

    facts_.bitrate = par->bit_rate > 0 ? par->bit_rate : format_->bit_rate;
    if (facts_.lengthMs > 0 && format_->pb != nullptr) {
        // For variable bit rates the header value is only the first frame's; the file size tells the average.
        const int64_t size = avio_size(format_->pb);
        if (size > 0 && (par->bit_rate <= 0 || facts_.codecId != "flac"))
            facts_.bitrate = size * 8 * 1000 / facts_.lengthMs;
        if (par->bit_rate > 0 && facts_.codecId.rfind("pcm_", 0) == 0)
            facts_.bitrate = par->bit_rate;
    }

    const AVDictionary* fm = format_->metadata;
    const AVDictionary* sm = st->metadata;
    facts_.title = Tag(fm, sm, "title");
    facts_.artist = Tag(fm, sm, "artist");
    // Falls back to the album artist, as it falls back to "year" for the date.
    if (facts_.artist.empty())
        facts_.artist = Tag(fm, sm, "album_artist");
    facts_.album = Tag(fm, sm, "album");
    facts_.genre = Tag(fm, sm, "genre");
    std::string date = Tag(fm, sm, "date");
    if (date.empty())
        date = Tag(fm, sm, "year");
    facts_.year = LeadingNumber(date);
    facts_.track = LeadingNumber(Tag(fm, sm, "track"));
    facts_.station = Tag(fm, sm, "icy-name");
    facts_.station2 = Tag(fm, sm, "icy-genre");
    // The song counts as tagged if it has any of title, artist or album.
    facts_.tagged = !facts_.title.empty() || !facts_.artist.empty() || !facts_.album.empty();
}

// Reads the raw ICY response headers from the I/O context, freeing FFmpeg's copy. Dictionary tags
// are preferred and the raw headers fill the gaps. StreamTitle is looked up only on the file-level
// metadata. tagsChanged_ is set so the first takeTagUpdate reports these tags.
void FfmpegDecoder::readStreamTags() {
    std::string headers;
    uint8_t* value = nullptr;
    if (format_->pb != nullptr &&
        av_opt_get(format_->pb, "icy_metadata_headers", AV_OPT_SEARCH_CHILDREN, &value) >= 0 &&
        value != nullptr) {
        headers = reinterpret_cast<const char*>(value);
        av_free(value);
    }
    const AVDictionary* fm = format_->metadata;
    const AVDictionary* sm = format_->streams[stream_]->metadata;
    const std::string name = Tag(fm, sm, "icy-name");
    facts_.station = StreamText(!name.empty() ? name : HeaderValue(headers, "icy-name"));
    const std::string url = Tag(fm, sm, "icy-url");
    facts_.station2 = StreamText(!url.empty() ? url : HeaderValue(headers, "icy-url"));
    if (facts_.genre.empty())
        facts_.genre = StreamText(HeaderValue(headers, "icy-genre"));
    if (const std::string title = Tag(fm, nullptr, "StreamTitle"); !title.empty())
        SplitStreamTitle(StreamText(title), facts_.artist, facts_.title);
    // For a live stream only a title makes it tagged.
    facts_.tagged = !facts_.title.empty();
    tagsChanged_ = true;
}

// Runs after every av_read_frame of a live stream. Clearing each flag bit means each update is
// handled once. An update with an empty title changes nothing.
void FfmpegDecoder::checkTagUpdates() {
    AVStream* st = format_->streams[stream_];
    if ((format_->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) != 0) {
        // ICY: the server sent a new StreamTitle.
        format_->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
        if (const std::string title = Tag(format_->metadata, nullptr, "StreamTitle"); !title.empty()) {
            SplitStreamTitle(StreamText(title), facts_.artist, facts_.title);
            facts_.tagged = true;
            tagsChanged_ = true;
        }
    }
    if ((st->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) != 0) {
        // Ogg: a new chain with its own comments.
        st->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
        const std::string title = Tag(nullptr, st->metadata, "title");
        if (!title.empty()) {
            facts_.title = StreamText(title);
            facts_.artist = StreamText(Tag(nullptr, st->metadata, "artist"));
            facts_.tagged = true;
            tagsChanged_ = true;
        }
    }
}

// Hands over a copy of the facts once per change; later calls return false until the tags change
// again.
bool FfmpegDecoder::takeTagUpdate(SongFacts& facts) {
    if (!tagsChanged_)
        return false;
    tagsChanged_ = false;
    facts = facts_;
    return true;
}

// out_ and outRoom_ are members so that resample can write straight into the caller's buffer. The
// return value is below maxFrames only when decodeMore stopped producing, at the end of the song
// or after too many broken packets.
std::size_t FfmpegDecoder::read(float* out, std::size_t maxFrames) {
    out_ = out;
    outRoom_ = maxFrames;
    for (;;) {
        // What an earlier frame left over comes first.
        const std::size_t n = std::min(pending_.frames(), outRoom_);
        if (n > 0) {
            std::memcpy(out_, pending_.front(), n * kMixChannels * sizeof(float));
            pending_.drop(n);
            out_ += n * kMixChannels;
            outRoom_ -= n;
        }
        if (outRoom_ == 0 || !decodeMore())
            break;
    }
    out_ = nullptr;
    // std::exchange returns the frames still unfilled and clears outRoom_, so the result is the
    // number of frames written.
    return maxFrames - std::exchange(outRoom_, 0);
}

void FfmpegDecoder::resample(const uint8_t** planes, int inSamples) {
    // The most frames this call can give: inSamples converted plus whatever the resampler still
    // buffers. Passing nullptr and 0 drains that buffer.
    const int most = swr_get_out_samples(resampler_.get(), inSamples);
    if (most <= 0)
        return;
    const auto room = static_cast<std::size_t>(most);
    // Straight into the caller's buffer when all of it fits there, else behind what is waiting.
    const bool direct = pending_.frames() == 0 && room <= outRoom_;
    float* const to = direct ? out_ : pending_.space(room);
    auto* dst = reinterpret_cast<uint8_t*>(to);
    // A negative result from swr_convert counts as no frames.
    const int n = std::max(swr_convert(resampler_.get(), &dst, most, planes, inSamples), 0);
    produced_ = produced_ || n > 0;
    if (!direct) {
        // Commits the n frames that were written into the slot space() returned.
        pending_.grow(static_cast<std::size_t>(n));
        return;
    }
    out_ += static_cast<std::size_t>(n) * kMixChannels;
    outRoom_ -= static_cast<std::size_t>(n);
}

// Returns true as soon as one decoded frame produced output, and false once the song is finished.
// produced_ is reset here so it reports only this call's frames.
bool FfmpegDecoder::decodeMore() {
    produced_ = false;
    while (!finished_) {
        int rc = avcodec_receive_frame(codec_.get(), frame_.get());
        if (rc == 0) {
            convert(frame_.get());
            av_frame_unref(frame_.get());
            // A frame dropped completely by seek trimming produced nothing, so decoding goes on.
            if (produced_)
                return true;
            continue;
        }
        if (rc == AVERROR_EOF) {
            // Whatever the resampler still holds belongs to the end of the song.
            if (resampler_.get() != nullptr)
                resample(nullptr, 0);
            finished_ = true;
            return produced_;
        }
        // The counter of broken frames in a row is reset in convert at each good frame. The 65th
        // failure in a row ends the song.
        if (rc != AVERROR(EAGAIN)) {
            // A broken frame: carry on with the next packet unless the whole file is broken.
            if (++badPackets_ > kMaxBadPackets) {
                finished_ = true;
                return false;
            }
        }
        // Once the empty packet has been sent, the decoder only drains. An error is retried with
        // the next receive, but EAGAIN would repeat forever, so the song ends.
        if (inputEnded_) {
            if (rc != AVERROR(EAGAIN))
                continue;
            finished_ = true; // a decoder that neither drains nor ends
            return false;
        }
        // The decoder wants input.
        for (;;) {
            rc = av_read_frame(format_.get(), packet_.get());
            if (facts_.live)
                checkTagUpdates();
            if (rc < 0) {
                // At the end of the input, or on a read error, the empty packet tells the decoder
                // to flush its remaining frames, which later ends in AVERROR_EOF.
                inputEnded_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                break;
            }
            // Packets of other streams are discarded and the next one is read.
            if (packet_->stream_index != stream_) {
                packet_.unref();
                continue;
            }
            rc = avcodec_send_packet(codec_.get(), packet_.get());
            packet_.unref();
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                if (++badPackets_ > kMaxBadPackets) {
                    finished_ = true;
                    return false;
                }
                continue;
            }
            break;
        }
    }
    return false;
}

// Two kinds of trimming after a seek. After an index seek, frames are placed by raw sample count
// and matched through index_. After a timestamp seek, the distance from the target comes from the
// frame's timestamp.
void FfmpegDecoder::convert(const AVFrame* frame) {
    int skip = 0;
    if (rawSkipUntil_ >= 0) {
        // Where this frame starts: from the packet it came from, else counted on from the previous one.
        int64_t at = rawNext_;
        // index_ is sorted by byte position. A frame whose packet is in it gets that packet's
        // exact sample offset; otherwise the offset carries on from the previous frame. For
        // example, with target 100,000 and a 1152-sample frame starting at 99,500, 500 samples are
        // skipped and 652 are kept. A frame starting at 97,000 is dropped whole.
        const auto it = std::lower_bound(index_.begin(), index_.end(), frame->pkt_pos,
                                         [](const PacketMark& m, int64_t pos) { return m.pos < pos; });
        if (frame->pkt_pos >= 0 && it != index_.end() && it->pos == frame->pkt_pos)
            at = it->samplesBefore;
        rawNext_ = at + frame->nb_samples;
        const int64_t early = rawSkipUntil_ - at;
        if (early >= frame->nb_samples)
            return;
        skip = static_cast<int>(std::max<int64_t>(early, 0));
        // The first frame that reaches the target ends raw trimming.
        rawSkipUntil_ = -1;
    } else if (skipUntil_ != AV_NOPTS_VALUE && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        // Accurate seeking: the demuxer lands on the packet before the target; drop the audio up to it.
        const AVRational tb = format_->streams[stream_]->time_base;
        // The gap in stream ticks is turned into samples. For example, a target of 5000 and a
        // frame at 4980 with a time base of 1/1000 at 48 kHz gives 20 ms, which is 960 samples.
        const int64_t early =
            av_rescale_q(skipUntil_ - frame->best_effort_timestamp, tb, AVRational{1, frame->sample_rate});
        if (early >= frame->nb_samples)
            return;
        skip = static_cast<int>(std::max<int64_t>(early, 0));
    }
    skipUntil_ = AV_NOPTS_VALUE;
    badPackets_ = 0;
    // When the frame's format differs from what the resampler is set up for, the old configuration
    // is drained first so that its audio comes out ahead of the new frame's.
    if (!resampler_.matches(frame)) {
        // Format change mid-song: what the old configuration holds comes first.
        if (resampler_.get() != nullptr)
            resample(nullptr, 0);
        if (resampler_.configure(frame, kMixRate, kMixChannels) < 0) {
            // Audio no resampler converts (an absurd rate or layout): the song ends here. Trying again
            // frame by frame would cost seconds each.
            finished_ = true;
            return;
        }
    }
    const int inSamples = frame->nb_samples - skip;
    const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) != 0;
    const int channels = frame->ch_layout.nb_channels;
    // Planar data skips the same number of samples on each plane; interleaved data skips them for
    // all channels at once. For example, 500 samples of interleaved 16-bit stereo is 500 × 2 × 2 =
    // 2000 bytes.
    const std::ptrdiff_t offset =
        static_cast<std::ptrdiff_t>(skip) * bytesPerSample * (planar ? 1 : channels);
    if (planar) {
        planes_.resize(static_cast<std::size_t>(channels));
        for (std::size_t c = 0; c < planes_.size(); ++c)
            planes_[c] = frame->extended_data[c] + offset;
    } else {
        planes_.assign(1, frame->extended_data[0] + offset);
    }
    resample(planes_.data(), inSamples);
}

bool FfmpegDecoder::seekByIndex(int64_t ms) {
    // The index is built only once, even if building fails. The scan runs on a separate context so
    // the playing input keeps its place. Each entry holds a packet's byte position and the samples
    // that come before it.
    if (!indexTried_) {
        indexTried_ = true;
        FormatContext scan;
        Packet packet;
        if (!packet.valid() || scan.open(url_, cancel_) < 0 ||
            avformat_find_stream_info(scan.get(), nullptr) < 0 ||
            stream_ >= static_cast<int>(scan->nb_streams))
            return false;
        const AVStream* st = scan->streams[stream_];
        const int rate = st->codecpar->sample_rate;
        int64_t samples = 0;
        while (av_read_frame(scan.get(), packet.get()) >= 0) {
            if (packet->stream_index == stream_ && packet->pos >= 0) {
                if (index_.empty()) {
                    std::size_t size = 0;
                    const uint8_t* skip =
                        av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
                    // The first four bytes (little-endian) are the samples to skip at the start.
                    // This offset is added to each target so the target counts the same samples as
                    // the index.
                    if (skip != nullptr && size >= 4)
                        startSkip_ = AV_RL32(skip);
                }
                // Only increasing positions are kept, which keeps index_ sorted for the searches
                // here and in convert.
                if (index_.empty() || packet->pos > index_.back().pos)
                    index_.push_back({packet->pos, samples});
                samples += av_rescale_q(packet->duration, st->time_base, AVRational{1, rate});
            }
            packet.unref();
        }
    }
    if (index_.empty())
        return false;
    const int64_t rate = format_->streams[stream_]->codecpar->sample_rate;
    // For example, 30,000 ms at 44,100 Hz with a start skip of 1105 gives a target of 1,323,000 +
    // 1105 = 1,324,105 samples.
    const int64_t target = ms * rate / 1000 + startSkip_;
    auto it = std::upper_bound(index_.begin(), index_.end(), target,
                               [](int64_t t, const PacketMark& m) { return t < m.samplesBefore; });
    // Start a few packets early: MP3 frames borrow bits from the ones before them, and the decoder's
    // overlap needs one frame to settle.
    constexpr std::ptrdiff_t kPreroll = 8;
    // upper_bound finds the first packet that starts after the target, and minus one gives the
    // packet holding it. Going back another eight packets, but never below 0, gives the place to
    // land.
    const std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, (it - index_.begin()) - 1 - kPreroll);
    if (av_seek_frame(format_.get(), stream_, index_[static_cast<std::size_t>(k)].pos, AVSEEK_FLAG_BYTE) < 0)
        return false;
    // Seeking by byte gives no timestamp to trim by, so convert counts samples from the landing
    // packet up to the target.
    rawSkipUntil_ = target;
    rawNext_ = index_[static_cast<std::size_t>(k)].samplesBefore;
    skipUntil_ = AV_NOPTS_VALUE;
    return true;
}

bool FfmpegDecoder::seek(int64_t ms) {
    if (!facts_.seekable)
        return false;
    // A seek to 0 and a failed index seek both fall through to timestamp seeking.
    if (needsIndex_ && ms > 0) {
        if (seekByIndex(ms)) {
            // The decoder, resampler and waiting frames still hold audio from the old place, and
            // the end flags would stop reading, so all of them are reset.
            avcodec_flush_buffers(codec_.get());
            resampler_.reset();
            pending_.clear();
            inputEnded_ = false;
            finished_ = false;
            badPackets_ = 0;
            return true;
        }
    }
    rawSkipUntil_ = -1;
    const AVStream* st = format_->streams[stream_];
    // For example, 2500 ms at a time base of 1/90000 gives 225,000 ticks, plus the stream's start
    // time.
    int64_t target = av_rescale_q(ms, AVRational{1, 1000}, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE)
        target += st->start_time;
    // The first try lands at or before the target. If no keyframe there can be found, a landing
    // after it is accepted.
    if (avformat_seek_file(format_.get(), stream_, INT64_MIN, target, target, 0) < 0 &&
        avformat_seek_file(format_.get(), stream_, INT64_MIN, target, INT64_MAX, 0) < 0)
        return false;
    avcodec_flush_buffers(codec_.get());
    resampler_.reset();
    pending_.clear();
    inputEnded_ = false;
    finished_ = false;
    badPackets_ = 0;
    // For ms > 0, convert drops the audio between the landing point and the target.
    skipUntil_ = ms > 0 ? target : AV_NOPTS_VALUE;
    return true;
}

// Reads the whole file on a fresh context and adds up the packet durations of the stream. The
// start and end trims from skip-samples side data are subtracted. Returns rounded milliseconds, or
// -1 when the file cannot be opened or read or no positive length results.
int64_t ScanExactLengthMs(const std::string& url, int streamIndex, const std::atomic<bool>* cancel) {
    FormatContext format;
    Packet packet;
    if (!packet.valid() || format.open(url, cancel) < 0 ||
        avformat_find_stream_info(format.get(), nullptr) < 0)
        return -1;
    if (streamIndex < 0 || streamIndex >= static_cast<int>(format->nb_streams))
        return -1;
    const AVStream* st = format->streams[streamIndex];
    const int rate = st->codecpar->sample_rate;
    if (rate <= 0)
        return -1;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    const bool ogg = std::string(format->iformat->name) == "ogg";
    int64_t duration = 0; // stream time base
    int64_t trimmed = 0;  // samples
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t endPts = AV_NOPTS_VALUE;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            if (packet->duration > 0)
                duration += packet->duration;
            if (packet->pts != AV_NOPTS_VALUE) {
                if (firstPts == AV_NOPTS_VALUE)
                    firstPts = packet->pts;
                endPts = std::max(endPts, packet->pts + packet->duration);
            }
            std::size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            // Bytes 0–3 are the samples skipped at the start and bytes 4–7 those skipped at the
            // end, both little-endian.
            if (skip != nullptr && size >= 8) {
                trimmed += static_cast<int64_t>(AV_RL32(skip)) + AV_RL32(skip + 4);
            }
        }
        packet.unref();
    }
    if (ogg && endPts != AV_NOPTS_VALUE && endPts > 0) {
        // Ogg's granule positions count the samples a decoder delivers: pre-roll before 0 is not played and
        // the last page ends exactly. No other trimming applies.
        duration = endPts;
        trimmed = 0;
    } else if (duration <= 0 && firstPts != AV_NOPTS_VALUE && endPts > firstPts) {
        // This fallback applies when packets carry timestamps but no durations.
        duration = endPts - firstPts;
    }
    if (duration <= 0)
        return -1;
    const int64_t samples = av_rescale_q(duration, st->time_base, AVRational{1, rate}) - trimmed;
    if (samples <= 0)
        return -1;
    // Rounds to the nearest millisecond. For example, 66,173 samples at 44,100 Hz is 1500.52 ms,
    // which gives 1501.
    return (samples * 1000 + rate / 2) / rate;
}

} // namespace tarnel::layer::ffmpeg
