/*
 * Encodes and decodes TRM1 headers with little-endian helpers. Every header starts with the magic,
 * and decoding a request also judges it, so the server acts only on ops whose flags and lengths
 * fit their rules.
 */
#include "app/remote/trm1.h"

#include <cstring>

namespace tarnel::remote {

namespace {
constexpr unsigned char kMagic[4] = {'T', 'R', 'M', '1'};
} // namespace

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void PutU16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// PutU32(0x01020304) writes 04 03 02 01.
void PutU32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

std::uint16_t GetU16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t GetU32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Fields are read before any check so that a BadRequest reply can echo the op. The layout is magic
// 0..3, op 4, flags 6, arg 8, arg2 12 and len 16.
RequestHeader DecodeRequestHeader(const unsigned char* bytes, RequestVerdict& verdict) {
    RequestHeader h;
    h.op = GetU16(bytes + 4);
    h.flags = GetU16(bytes + 6);
    h.arg = GetU32(bytes + 8);
    h.arg2 = GetU32(bytes + 12);
    h.len = GetU32(bytes + 16);
    if (std::memcmp(bytes, kMagic, 4) != 0 || h.len > kMaxPayload) {
        verdict = RequestVerdict::Close;
        return h;
    }
    // The verdict starts as BadRequest, so each early return in the switch refuses the request.
    verdict = RequestVerdict::BadRequest;
    switch (static_cast<Op>(h.op)) {
    case Op::HandOver:
        if ((h.flags & ~kFlagUtf8) != 0 || h.arg > 3)
            return h;
        // Mode 0 is 8-bit text; the UTF-8 flag is for modes 1..3 only.
        if ((h.flags & kFlagUtf8) != 0 && h.arg == 0)
            return h;
        // A UTF-16 payload must hold whole units: len 6 passes, while len 5 is refused.
        if ((h.flags & kFlagUtf8) == 0 && h.arg != 0 && h.len % 2 != 0)
            return h;
        break;
    case Op::Command:
    case Op::GetText:
        // These ops carry no payload and no flags.
        if (h.flags != 0 || h.len != 0)
            return h;
        break;
    case Op::ActivationToken:
        if (h.flags != 0 || h.len > kMaxTokenBytes)
            return h;
        break;
    default:
        return h;
    }
    verdict = RequestVerdict::Valid;
    return h;
}

std::array<unsigned char, kRequestHeaderSize> EncodeRequestHeader(const RequestHeader& header) {
    std::array<unsigned char, kRequestHeaderSize> out{};
    std::memcpy(out.data(), kMagic, 4);
    PutU16(out.data() + 4, header.op);
    PutU16(out.data() + 6, header.flags);
    PutU32(out.data() + 8, header.arg);
    PutU32(out.data() + 12, header.arg2);
    PutU32(out.data() + 16, header.len);
    return out;
}

// On a bad magic the header is left untouched.
bool DecodeReplyHeader(const unsigned char* bytes, ReplyHeader& header) {
    if (std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    header.op = GetU16(bytes + 4);
    header.status = GetU16(bytes + 6);
    header.result = GetU32(bytes + 8);
    header.len = GetU32(bytes + 12);
    return true;
}

std::array<unsigned char, kReplyHeaderSize> EncodeReplyHeader(const ReplyHeader& header) {
    std::array<unsigned char, kReplyHeaderSize> out{};
    std::memcpy(out.data(), kMagic, 4);
    PutU16(out.data() + 4, header.op);
    PutU16(out.data() + 6, header.status);
    PutU32(out.data() + 8, header.result);
    PutU32(out.data() + 12, header.len);
    return out;
}

} // namespace tarnel::remote
