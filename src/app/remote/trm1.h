#pragma once

// The remote-control wire format ("TRM1"): a 20-byte request header and a 16-byte reply header, all
// integers little-endian. Plain C++ so that the command-line client shares it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarnel::remote {

inline constexpr std::size_t kRequestHeaderSize = 20;
inline constexpr std::size_t kReplyHeaderSize = 16;
inline constexpr std::uint32_t kMaxPayload = 1048576;
inline constexpr std::uint32_t kMaxTokenBytes = 4096;
inline constexpr char kSocketName[] = "tarnel-remote.sock";
inline constexpr char kLockName[] = "tarnel-remote.lock";

enum class Op : std::uint16_t { HandOver = 1, Command = 2, GetText = 3, ActivationToken = 4 };

// HANDOVER flag bit 0: the payload is UTF-8 (modes 1..3).
inline constexpr std::uint16_t kFlagUtf8 = 1;

struct RequestHeader {
    std::uint16_t op = 0;
    std::uint16_t flags = 0;
    std::uint32_t arg = 0;  // HANDOVER mode, COMMAND code, GETTEXT size
    std::uint32_t arg2 = 0; // COMMAND lParam
    std::uint32_t len = 0;  // payload bytes
};

struct ReplyHeader {
    std::uint16_t op = 0;
    std::uint16_t status = 0; // 0 handled, 1 bad request
    std::uint32_t result = 0;
    std::uint32_t len = 0;
};

// What a server does with a request header.
enum class RequestVerdict {
    Valid,      // read `len` payload bytes and handle it
    BadRequest, // reply with status 1 and close
    Close,      // bad magic or oversize: close without a reply
};

// Reads a request header from 20 bytes; `verdict` says what to do with it.
RequestHeader DecodeRequestHeader(const unsigned char* bytes, RequestVerdict& verdict);
std::array<unsigned char, kRequestHeaderSize> EncodeRequestHeader(const RequestHeader& header);

// False when the 16 bytes do not start with the magic.
bool DecodeReplyHeader(const unsigned char* bytes, ReplyHeader& header);
std::array<unsigned char, kReplyHeaderSize> EncodeReplyHeader(const ReplyHeader& header);

// Little-endian helpers, also for the shared-memory blocks.
void PutU16(unsigned char* at, std::uint16_t value);
void PutU32(unsigned char* at, std::uint32_t value);
std::uint16_t GetU16(const unsigned char* at);
std::uint32_t GetU32(const unsigned char* at);

} // namespace tarnel::remote
