/*
 * Records what the engine posts to the host and wraps one engine session around it. Receive is the
 * host callback: it appends each post with its arrival time under the mutex, then wakes waitEnd,
 * which rescans the whole log for a handle's end post. LayerSession pre-initialises the engine,
 * sends diagnostic text into one process-wide line list and registers the end callback. Its
 * destructor closes and releases the engine before printing those lines when the test has failed.
 */
#include "layer_test_support.h"

#include <cstdio>

namespace tarnel::layer::test {

void HostLog::Receive(void* context, uint32_t message, int32_t wParam, int32_t lParam) {
    auto* self = static_cast<HostLog*>(context);
    {
        const std::lock_guard lock(self->mutex);
        self->posts.push_back({message, wParam, lParam, std::chrono::steady_clock::now()});
    }
    // Notified after the lock is dropped, so a woken waiter can take the mutex at once.
    self->arrived.notify_all();
}

// Matches the message 0x0111 and wParam -2 that LayerSession registers with SetEndCallback. The
// whole log is searched, so an end posted before this call is found at once; on timeout the result
// is empty.
std::optional<HostLog::Post> HostLog::waitEnd(int32_t handle, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    std::optional<Post> found;
    arrived.wait_for(lock, timeout, [&] {
        for (const Post& p : posts)
            if (p.lParam == handle && p.wParam == -2 && p.message == 0x0111)
                found = p;
        return found.has_value();
    });
    return found;
}

std::vector<std::string>& LayerSession::Lines() {
    static std::vector<std::string> lines;
    return lines;
}

LayerSession::LayerSession() {
    Lines().clear();
    // The lambda captures nothing, so it writes to the static list; clearing that list first keeps
    // each session's lines apart.
    voSSLayer_SetDebuggerW([](const char16_t* text, int32_t) { Lines().push_back(U8(text)); }, 0);
    voSSLayer_PreInit(&log.host);
    voSSLayer_SetEndCallback(&log.host, 0x0111, -2);
}

LayerSession::~LayerSession() {
    voSSLayer_Close(0);
    voSSLayer_DllRelease();
    // The engine's own account of what happened, for a failing test's output.
    if (::testing::Test::HasFailure())
        for (const std::string& line : Lines())
            std::printf("engine: %s\n", line.c_str());
}

// The device kind sits in bits 8 to 15 of info. The first match in list order wins.
int LayerSession::deviceOfKind(int kind) const {
    const int count = voSSLayer_CanUseItem(7);
    for (int i = 0; i < count; ++i) {
        int32_t info = 0;
        voSSLayer_GetDeviceNameW(i, &info);
        if (((info >> 8) & 0xFF) == kind)
            return i;
    }
    return -1;
}

} // namespace tarnel::layer::test
