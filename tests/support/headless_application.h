#pragma once

// An Application with no screen, no event loop and a clock that moves only by a fixed step per reading: for
// benchmarks and fuzzers, which need the real operations but nothing to look at.

#include "support/fakes.h"

#include <cstdint>

namespace tarnel::test {

// The playlist is sized for `capacity` rows with a fixed shuffle seed, so runs repeat.
struct HeadlessApplication {
    explicit HeadlessApplication(std::int64_t capacity, std::int64_t clockStep = 0) : clock(clockStep) {
        app.playlist.setCapacity(capacity, 1);
    }

    FakeClock clock;
    FakeMessagePump pump;
    RecordingWindow window;
    RecordingDisplay display;
    ScriptedDialogs dialogs;
    RecordingMenus menus;
    Application app{clock, pump, Ports{window, display, dialogs, menus}, [](const QString&) {}};
};

} // namespace tarnel::test
