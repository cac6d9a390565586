/*
 * Finds the sinks of the PulseAudio server named by the environment, using a private main loop and
 * context, and never spawns a server. Iterate drives the loop through three waits in turn: the
 * connection, the server info, then the sink list. Each callback fills the shared Query through
 * its user pointer. Any failure or timeout returns a default PulseServer, which is not reachable
 * and has no devices.
 */
#include "output/pulse/pulse_device_finder.h"

#include "output/pulse/mainloop.h"
#include "tarnel_layer.h"

#include <chrono>
#include <pulse/introspect.h>

namespace tarnel::layer::pulse {
namespace {

// A missing or hung server must not hold up the player's start.
constexpr auto kTimeout = std::chrono::milliseconds(1500);

// Filled by the callbacks through their user pointer; the device list is built from it only after
// both queries have finished.
struct Query {
    PulseServer result;
    std::string defaultSink;
    std::vector<std::pair<std::string, std::string>> sinks; // name, description
};

// Runs the loop until `done` or the time is up.
template <typename Done> bool Iterate(pa_mainloop* loop, Done done) {
    // The deadline starts anew on each call, so each of the three waits gets its own 1.5 s, up to
    // 4.5 s in all.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The poll timeout is the time left in microseconds, so a silent server cannot block past
        // the deadline; any loop error counts as failure.
        if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

} // namespace

PulseServer FindPulseDevices() {
    Query query;
    Mainloop loop;
    if (loop.get() == nullptr)
        return {};
    Context ctx(loop.get(), "Tarnel");
    if (ctx.get() == nullptr || pa_context_connect(ctx.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};
    const bool ready = Iterate(loop.get(), [&] {
        const pa_context_state_t s = pa_context_get_state(ctx.get());
        // Stops on a failed or terminated state too; the caller tells that apart from ready
        // afterwards.
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!ready || pa_context_get_state(ctx.get()) != PA_CONTEXT_READY)
        return {};

    Operation info(pa_context_get_server_info(
        ctx.get(),
        [](pa_context*, const pa_server_info* i, void* user) {
            auto* q = static_cast<Query*>(user);
            // A null info means the query failed; description and default sink then stay empty.
            if (i == nullptr)
                return;
            q->result.description = std::string(i->server_name != nullptr ? i->server_name : "PulseAudio") +
                                    " " + (i->server_version != nullptr ? i->server_version : "");
            q->defaultSink = i->default_sink_name != nullptr ? i->default_sink_name : "";
        },
        &query));
    if (!info.valid() || !Iterate(loop.get(), [&] { return !info.running(); }))
        return {};
    Operation sinks(pa_context_get_sink_info_list(
        ctx.get(),
        [](pa_context*, const pa_sink_info* i, int eol, void* user) {
            // A nonzero eol marks the end of the list and carries no sink.
            if (eol != 0 || i == nullptr)
                return;
            static_cast<Query*>(user)->sinks.emplace_back(i->name != nullptr ? i->name : "",
                                                          i->description != nullptr ? i->description : "");
        },
        &query));
    if (!sinks.valid() || !Iterate(loop.get(), [&] { return !sinks.running(); }))
        return {};

    // Only reached after both queries completed.
    query.result.reachable = true;
    int number = 0;
    // The program puts the sound system's name in front of these.
    std::string defaultName = "Default output";
    // The last sink whose name matches the default sink and has a description names the entry;
    // otherwise the plain label stays.
    for (const auto& [name, description] : query.sinks)
        if (name == query.defaultSink && !description.empty())
            defaultName = "Default output (" + description + ")";
    // Entry 0 has an empty sink name, so it follows the server's default; two sinks then get
    // numbers 1 and 2, in the server's order.
    query.result.devices.push_back({VOSSLAYER_DEVICE_PULSE, number++, defaultName, "pulse:", ""});
    for (const auto& [name, description] : query.sinks)
        query.result.devices.push_back({VOSSLAYER_DEVICE_PULSE, number++,
                                        description.empty() ? name : description, "pulse:" + name, name});
    return query.result;
}

} // namespace tarnel::layer::pulse
