#pragma once

#include "tarnel_layer.h"

namespace tarnel {

class DiagnosticLog;

// The layer's diagnostic lines go to this log ("voSSLay: " + line; continuations indented), or nowhere.
// The layer's callback carries no context, so the one log is remembered here.
void RouteLayerDebugLines(DiagnosticLog* log);
// The callback handed to voSSLayer_SetDebuggerW.
void LayerDebugLine(const char16_t* text, int32_t flags);

} // namespace tarnel
