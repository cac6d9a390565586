#include "sound/layer_debug_log.h"

#include "base/log.h"
#include "sound/layer.h"

#include <atomic>

namespace tarnel {

namespace {

// The layer calls back only on the program's thread, from inside a call into the layer.
std::atomic<DiagnosticLog*>& Target() {
    static std::atomic<DiagnosticLog*> target{nullptr};
    return target;
}

} // namespace

void RouteLayerDebugLines(DiagnosticLog* log) {
    Target().store(log);
}

void LayerDebugLine(const char16_t* text, int32_t flags) {
    DiagnosticLog* log = Target().load();
    if (log == nullptr)
        return;
    log->log(((flags & 1) != 0 ? QStringLiteral("  ") : QStringLiteral("voSSLay: ")) + FromLayerText(text));
}

} // namespace tarnel
