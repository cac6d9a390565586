#pragma once

#include "tarnel_layer.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

namespace tarnel::layer {

// The engine's diagnostic lines. Any thread may add a line; they reach the player's callback only on the
// player's own thread, when it next calls into the layer, so the player never sees a foreign thread.
class Diagnostics {
public:
    void setReceiver(voSSLayerDebugCallback receiver);
    void line(std::string text, bool continuation = false);
    // Hands every waiting line to the receiver; called at the start of each export.
    void deliver();

private:
    struct Entry {
        std::string text;
        bool continuation;
    };
    static constexpr std::size_t kMaxWaiting = 2000;

    std::mutex mutex_;
    std::deque<Entry> waiting_;
    std::atomic<bool> pending_{false};
    std::atomic<voSSLayerDebugCallback> receiver_{nullptr};
    std::size_t dropped_ = 0;
};

} // namespace tarnel::layer
