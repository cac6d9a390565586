#pragma once

namespace tarnel {

class Application;

// With AutoPauseOnUserSwitch, playback pauses while another user has the seat and resumes when the user's
// session is in front again (unless the user paused it meanwhile).
void CheckSession(Application& app);

} // namespace tarnel
