/*
 * Connects to the remote-control Unix socket and exchanges one request and its reply over it using
 * plain POSIX calls. connectTo opens a stream socket and reads the peer's credentials with
 * SO_PEERCRED. It keeps the descriptor only when the listener runs under this process's effective
 * user id. call sends the encoded header and payload whole, reads the fixed-size reply header,
 * then reads exactly header.len payload bytes, all against one deadline. A failure or timeout
 * during a call closes the descriptor, so connected() turns false and later calls fail at once.
 */
#include "app/remote/remote_client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnel::remote {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, clamped at 0. Once the deadline has passed, poll gets a
// zero timeout rather than a negative one, which would wait without limit.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the descriptor to become ready; false on timeout or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    // Retries only on EINTR, recomputing the remaining time each round so that interruptions never
    // stretch the wait past the deadline.
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, RemainingMs(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// Outcome of a whole transfer; Timeout versus Failed decides which CallResult the caller reports.
enum class Io { Done, Timeout, Failed };

Io SendAll(int fd, const unsigned char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        // MSG_DONTWAIT keeps a full socket buffer from blocking past the deadline, and
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // When the wait fails, a remaining time of zero means it timed out; anything else,
            // such as a poll error, counts as failure.
            if (!WaitFor(fd, POLLOUT, deadline))
                return RemainingMs(deadline) == 0 ? Io::Timeout : Io::Failed;
            continue;
        }
        // A zero return or any other errno ends the send as failed.
        return Io::Failed;
    }
    return Io::Done;
}

Io ReceiveAll(int fd, unsigned char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        // Waits before each read, so a silent server yields Timeout when the deadline passes
        // instead of blocking.
        if (!WaitFor(fd, POLLIN, deadline))
            return RemainingMs(deadline) == 0 ? Io::Timeout : Io::Failed;
        const ssize_t n = ::recv(fd, data, size, MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        // An interruption or a spurious wake-up just loops back to the wait.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return Io::Failed; // closed by the server
    }
    return Io::Done;
}

} // namespace

ConnectResult RemoteClient::connectTo(const std::string& socketPath) {
    // Drops any earlier connection first, so a failed attempt leaves the client disconnected.
    m_fd.reset();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path plus its terminating NUL must fit in sun_path; a longer path is reported like a
    // missing instance.
    if (socketPath.size() >= sizeof(address.sun_path))
        return ConnectResult::NoInstance;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // SOCK_CLOEXEC keeps the descriptor out of programs this process executes.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return ConnectResult::NoInstance;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return ConnectResult::NoInstance;
    ucred peer{};
    socklen_t size = sizeof(peer);
    // ForeignPeer is also returned when the credentials cannot be read at all.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
        return ConnectResult::ForeignPeer;
    m_fd = std::move(fd);
    return ConnectResult::Connected;
}

CallResult RemoteClient::call(const RequestHeader& header, const std::vector<unsigned char>& payload,
                              Reply& reply, int timeoutMs) {
    if (!m_fd.valid())
        return CallResult::Failed;
    // One deadline covers sending, the reply header and the payload, so timeoutMs bounds the whole
    // call. For example, with 5000 ms and 4000 spent sending, the reply has 1000 ms left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    RequestHeader h = header;
    // The length field always comes from the payload, overriding whatever the caller put in
    // header.len.
    h.len = static_cast<std::uint32_t>(payload.size());
    std::vector<unsigned char> request(kRequestHeaderSize + payload.size());
    const auto head = EncodeRequestHeader(h);
    std::memcpy(request.data(), head.data(), head.size());
    if (!payload.empty())
        std::memcpy(request.data() + kRequestHeaderSize, payload.data(), payload.size());
    // Every failed step closes the socket, because a half-sent request or half-read reply leaves
    // the stream out of step with the framing.
    auto fail = [this](Io io) {
        m_fd.reset();
        return io == Io::Timeout ? CallResult::Timeout : CallResult::Failed;
    };
    if (const Io io = SendAll(m_fd.get(), request.data(), request.size(), deadline); io != Io::Done)
        return fail(io);
    unsigned char replyHead[kReplyHeaderSize];
    if (const Io io = ReceiveAll(m_fd.get(), replyHead, sizeof(replyHead), deadline); io != Io::Done)
        return fail(io);
    // A header that does not decode, or that announces more than kMaxPayload bytes, is treated as
    // a broken stream before any payload buffer is allocated.
    if (!DecodeReplyHeader(replyHead, reply.header) || reply.header.len > kMaxPayload)
        return fail(Io::Failed);
    // The buffer is sized from the header, so a zero-length reply leaves the payload empty and
    // skips the read.
    reply.payload.assign(reply.header.len, 0);
    if (reply.header.len > 0) {
        if (const Io io = ReceiveAll(m_fd.get(), reply.payload.data(), reply.payload.size(), deadline);
            io != Io::Done)
            return fail(io);
    }
    return CallResult::Replied;
}

std::string SocketPathIn(const std::string& runtimeDirectory) {
    return runtimeDirectory + "/" + kSocketName;
}

} // namespace tarnel::remote
