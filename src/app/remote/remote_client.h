#pragma once

// The client side of the remote-control socket: plain POSIX, no event loop. The second start of the player
// and the command-line tool both use it.

#include "app/remote/trm1.h"
#include "base/unique_fd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnel::remote {

enum class ConnectResult {
    Connected,
    NoInstance,  // no socket, or nobody listens on it
    ForeignPeer, // the listener runs as another user: treated as no instance
};

struct Reply {
    ReplyHeader header;
    std::vector<unsigned char> payload;
};

enum class CallResult { Replied, Timeout, Failed };

class RemoteClient {
public:
    ConnectResult connectTo(const std::string& socketPath);
    // Sends one request and waits up to `timeoutMs` for its reply.
    CallResult call(const RequestHeader& header, const std::vector<unsigned char>& payload, Reply& reply,
                    int timeoutMs);
    bool connected() const { return m_fd.valid(); }

private:
    UniqueFd m_fd;
};

// The socket path in a runtime directory.
std::string SocketPathIn(const std::string& runtimeDirectory);

} // namespace tarnel::remote
