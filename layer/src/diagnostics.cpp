#include "diagnostics.h"

#include "text.h"

namespace tarnel::layer {

void Diagnostics::setReceiver(voSSLayerDebugCallback receiver) {
    receiver_.store(receiver);
}

void Diagnostics::line(std::string text, bool continuation) {
    const std::lock_guard lock(mutex_);
    // Without a receiver nobody will ever read old lines; keep only the newest so memory stays bounded.
    if (waiting_.size() >= kMaxWaiting) {
        waiting_.pop_front();
        ++dropped_;
    }
    waiting_.push_back({std::move(text), continuation});
    pending_.store(true, std::memory_order_release);
}

void Diagnostics::deliver() {
    if (!pending_.load(std::memory_order_acquire))
        return;
    const voSSLayerDebugCallback receiver = receiver_.load();
    if (receiver == nullptr)
        return;
    std::deque<Entry> lines;
    std::size_t dropped = 0;
    {
        const std::lock_guard lock(mutex_);
        lines.swap(waiting_);
        dropped = dropped_;
        dropped_ = 0;
        pending_.store(false, std::memory_order_release);
    }
    // Called without the lock: the receiver may call back into the layer.
    if (dropped > 0) {
        std::string note = std::to_string(dropped);
        note.append(" older lines dropped");
        receiver(Utf8ToUtf16(note).c_str(), 0);
    }
    for (const Entry& e : lines)
        receiver(Utf8ToUtf16(e.text).c_str(), e.continuation ? 1 : 0);
}

} // namespace tarnel::layer
