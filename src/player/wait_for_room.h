#pragma once

namespace tarnel {

class Application;

// Waits, running the fades and pumping messages, until the layer has room: class 0 for a free slot (a
// nearly silent fade-out is cut short when every slot is taken), classes 1..3 until no fade-out of that
// class is pending, kAllSongs until only the reserved slot is left.
inline constexpr int kAllSongs = -2;
void WaitForRoom(Application& app, int exclusiveClass);

} // namespace tarnel
