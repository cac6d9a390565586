// Feeds arbitrary bytes to the remote-control request parser as a stream of requests, as the server reads
// them, and decodes every hand-over payload it lets through.
#include "app/remote/remote_server.h"
#include "app/remote/trm1.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnel;
    std::size_t at = 0;
    while (size - at >= remote::kRequestHeaderSize) {
        remote::RequestVerdict verdict = remote::RequestVerdict::Valid;
        const remote::RequestHeader h = remote::DecodeRequestHeader(data + at, verdict);
        if (verdict != remote::RequestVerdict::Valid)
            break;
        at += remote::kRequestHeaderSize;
        if (h.len > size - at)
            break;
        const QByteArray payload(reinterpret_cast<const char*>(data + at), qsizetype(h.len));
        at += h.len;
        if (h.op == std::uint16_t(remote::Op::HandOver)) {
            const QString text = DecodeHandOverText(h.arg, (h.flags & remote::kFlagUtf8) != 0, payload);
            // UTF-16 keeps one character per two bytes; UTF-8 never yields more characters than bytes.
            if (text.size() > payload.size())
                __builtin_trap();
        }
        // The reply header written for it reads back the same.
        const auto reply = remote::EncodeReplyHeader({h.op, 0, h.arg, h.len});
        remote::ReplyHeader back;
        if (!remote::DecodeReplyHeader(reply.data(), back) || back.op != h.op || back.result != h.arg ||
            back.len != h.len)
            __builtin_trap();
    }
    return 0;
}
