#pragma once

#include "shell/folder_change_watch.h"

#include <memory>
#include <vector>

namespace tarnel {

// What the once-a-second tick keeps between its runs.
struct TickState {
    bool running = false; // re-entry guard: a tick that arrives while one runs returns at once

    // The change notifications of start-up: the documents folder (quick menus) and the folders that hold
    // program files and soundfonts (MIDI-instrument menu).
    std::unique_ptr<FolderChangeWatch> folders;
    int documentsMonitor = -1;
    std::vector<int> soundFontMonitors;
};

} // namespace tarnel
