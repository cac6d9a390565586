#pragma once

#include "app/startup.h"

#include <functional>

namespace tarnel {

class Application;

// One life of the player: the start-up, then (when it succeeded and the window exists) the message loop
// with the fade timer, the once-a-second tick, the login session and the global keys, and the shut-down.
// `screenReady` runs once the windows exist, just before the loop (the window's own keys).
void RunPlayer(Application& app, const StartupEnvironment& env, const std::function<void()>& screenReady);

} // namespace tarnel
