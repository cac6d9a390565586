/*
 * Reports which file types this FFmpeg build can play and which library versions are loaded.
 * PlayableExtensions filters a fixed extension table by asking libavformat and libavcodec at run
 * time for the demuxer and decoder each row names. VersionText and VersionMismatch read the
 * version numbers of the linked libraries, and VersionMismatch compares their major parts with the
 * ones in the headers compiled in.
 */
#include "ffmpeg/ffmpeg_formats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

namespace tarnel::layer::ffmpeg {
namespace {

// One table row; its extension is listed only when both the demuxer and the decoder it names are
// found.
struct Candidate {
    const char* extension;
    const char* demuxer;
    AVCodecID codec; // the codec files with that extension usually hold
};

// Which demuxer and decoder a file with that extension needs.
constexpr Candidate kCandidates[] = {
    {"mp3", "mp3", AV_CODEC_ID_MP3},         {"mp2", "mp3", AV_CODEC_ID_MP2},
    {"mp1", "mp3", AV_CODEC_ID_MP1},         {"ogg", "ogg", AV_CODEC_ID_VORBIS},
    {"oga", "ogg", AV_CODEC_ID_VORBIS},      {"opus", "ogg", AV_CODEC_ID_OPUS},
    {"spx", "ogg", AV_CODEC_ID_SPEEX},       {"flac", "flac", AV_CODEC_ID_FLAC},
    {"wav", "wav", AV_CODEC_ID_PCM_S16LE},   {"w64", "w64", AV_CODEC_ID_PCM_S16LE},
    {"aif", "aiff", AV_CODEC_ID_PCM_S16BE},  {"aiff", "aiff", AV_CODEC_ID_PCM_S16BE},
    {"aifc", "aiff", AV_CODEC_ID_PCM_S16BE}, {"au", "au", AV_CODEC_ID_PCM_MULAW},
    {"caf", "caf", AV_CODEC_ID_PCM_S16LE},   {"m4a", "mov", AV_CODEC_ID_AAC},
    {"m4b", "mov", AV_CODEC_ID_AAC},         {"mp4", "mov", AV_CODEC_ID_AAC},
    {"aac", "aac", AV_CODEC_ID_AAC},         {"wma", "asf", AV_CODEC_ID_WMAV2},
    {"ape", "ape", AV_CODEC_ID_APE},         {"wv", "wv", AV_CODEC_ID_WAVPACK},
    {"mpc", "mpc", AV_CODEC_ID_MUSEPACK7},   {"mka", "matroska", AV_CODEC_ID_VORBIS},
    {"webm", "matroska", AV_CODEC_ID_OPUS},  {"ac3", "ac3", AV_CODEC_ID_AC3},
    {"dts", "dts", AV_CODEC_ID_DTS},         {"tta", "tta", AV_CODEC_ID_TTA},
    {"tak", "tak", AV_CODEC_ID_TAK},         {"dsf", "dsf", AV_CODEC_ID_DSD_LSBF_PLANAR},
    {"amr", "amr", AV_CODEC_ID_AMR_NB},      {"ra", "rm", AV_CODEC_ID_COOK},
    {"shn", "shn", AV_CODEC_ID_SHORTEN},
};

// Splits a packed version integer into its three parts; libavcodec 59.37.100, for example, prints
// as "59.37.100".
std::string Version(unsigned v) {
    return std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v)) + "." +
           std::to_string(AV_VERSION_MICRO(v));
}

} // namespace

// The result keeps the table's order and each row is checked on its own, so a build without a
// Vorbis decoder drops "ogg", "oga" and "mka" but keeps "opus" when Opus decoding is present.
std::vector<std::string> PlayableExtensions() {
    std::vector<std::string> out;
    for (const Candidate& c : kCandidates)
        if (av_find_input_format(c.demuxer) != nullptr && avcodec_find_decoder(c.codec) != nullptr)
            out.emplace_back(c.extension);
    return out;
}

// av_version_info gives the build's own version string, and the three library versions follow it
// in parentheses.
std::string VersionText() {
    return std::string("FFmpeg ") + av_version_info() + " (libavformat " + Version(avformat_version()) +
           ", libavcodec " + Version(avcodec_version()) + ", libswresample " + Version(swresample_version()) +
           ")";
}

// Only the major parts are compared, so a differing minor or micro release counts as matching;
// libavutil is checked here although VersionText does not print it.
bool VersionMismatch() {
    return AV_VERSION_MAJOR(avformat_version()) != LIBAVFORMAT_VERSION_MAJOR ||
           AV_VERSION_MAJOR(avcodec_version()) != LIBAVCODEC_VERSION_MAJOR ||
           AV_VERSION_MAJOR(avutil_version()) != LIBAVUTIL_VERSION_MAJOR ||
           AV_VERSION_MAJOR(swresample_version()) != LIBSWRESAMPLE_VERSION_MAJOR;
}

} // namespace tarnel::layer::ffmpeg
