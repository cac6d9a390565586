#pragma once

#include "shell/folder_change_watch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarnel {

class SessionStatePort;

// What the once-a-second player tick keeps between its runs.
struct PlayerTickState {
    static constexpr std::int64_t kNever = -1;

    bool running = false; // re-entry guard: a tick that arrives while one runs returns at once
    // A quit that was refused while the program was busy; the first tick outside the busy state runs it.
    std::function<void()> deferredQuit;
    bool sessionLeft = false;            // the session is not the active one
    bool sessionPaused = false;          // and playback was paused because of that
    std::int64_t autoPlayStamp = kNever; // steady ms
    // Unset: the session always counts as active.
    SessionStatePort* session = nullptr;

    // The change notifications of start-up: the documents folder (quick menus) and the folders that hold
    // program files and soundfonts (MIDI-instrument menu).
    std::unique_ptr<FolderChangeWatch> folders;
    int documentsMonitor = -1;
    std::vector<int> soundFontMonitors;
};

} // namespace tarnel
