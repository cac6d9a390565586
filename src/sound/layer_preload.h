#pragma once

#include "sound/layer.h"

#include <QStringList>
#include <thread>

namespace tarnel {

// Opens the engine's library on a helper thread while the rest of the start-up runs (the window system,
// the settings), so that the step that binds the engine finds it already mapped and its 160-odd libraries
// relocated. They are opened one at a time, dependencies first (`LibraryLoadOrder`), so that the window
// system's own plugin loads wait for one library at a time, never for the whole tree. Binding still goes
// through the usual loader: this only holds one more reference to the first candidate that opened, until it
// is destroyed.
class LayerPreload {
public:
    explicit LayerPreload(QStringList libraries);
    ~LayerPreload();
    LayerPreload(const LayerPreload&) = delete;
    LayerPreload& operator=(const LayerPreload&) = delete;

private:
    UniqueLibrary m_library; // written by the helper thread only, read after it has been joined
    std::thread m_thread;
};

} // namespace tarnel
