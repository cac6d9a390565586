#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tarnel {

// A hand-over from a second start or another program, kept until the main loop processes it.
struct ReceivedRequest {
    QString text;
    int mode = 0; // 1 open, 2 enqueue, 3 internet address; -1 for 8-bit text from outside senders
    bool pending = false;
};

// Remote control: the socket's state as the rest of the program sees it.
struct RemoteState {
    ReceivedRequest received;
    // From the opening of the channel to the end of the start-up: clients are told "starting".
    bool starting = false;
    // The desktop's activation token of the last client, used at the next raise of the window.
    QByteArray activationToken;
    // Opened where the windows are created, closed when the shut-down destroys them; unset in runs
    // without remote control (tests).
    std::function<void()> openChannel;
    std::function<void()> closeChannel;
    // Start-up: hands this start's request to a running instance; true when one took it.
    std::function<bool()> handOver;
};

} // namespace tarnel
