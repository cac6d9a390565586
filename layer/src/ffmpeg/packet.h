/*
 * Owns one AVPacket from av_packet_alloc and frees it on destruction; copying is deleted so the
 * packet is never freed twice.
 */
#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

namespace tarnel::layer::ffmpeg {

// A demuxed packet that frees itself; unref() between reads.
class Packet {
public:
    Packet() : packet_(av_packet_alloc()) {}
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;
    ~Packet() { av_packet_free(&packet_); }

    bool valid() const { return packet_ != nullptr; }
    AVPacket* get() const { return packet_; }
    AVPacket* operator->() const { return packet_; }
    // Releases the data the last read left in the packet but keeps the packet itself for the next
    // read.
    void unref() { av_packet_unref(packet_); }

private:
    AVPacket* packet_;
};

} // namespace tarnel::layer::ffmpeg
