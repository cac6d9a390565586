#pragma once

namespace tarnel {

// Whether the user's login session is the active one (another user may have switched in). Read once a
// second, so an answer must come from a cache, never from a round trip.
class SessionStatePort {
public:
    virtual ~SessionStatePort() = default;
    virtual bool active() const = 0;
};

// The login session as the player follows it.
struct SessionState {
    // Unset: the session always counts as active.
    SessionStatePort* port = nullptr;
    bool left = false;   // the session is not the active one
    bool paused = false; // and playback was paused because of that

    bool active() const { return port == nullptr || port->active(); }
};

} // namespace tarnel
