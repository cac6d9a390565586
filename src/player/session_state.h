#pragma once

namespace tarnel {

// Whether the user's login session is the active one (another user may have switched in). Read once a
// second, so an answer must come from a cache, never from a round trip.
class SessionStatePort {
public:
    virtual ~SessionStatePort() = default;
    virtual bool active() const = 0;
};

} // namespace tarnel
