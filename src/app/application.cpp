#include "app/application.h"

namespace tarnel {

Application::Application(const Clock& clk, MessagePump& messagePump, Ports screen, DebugSink debugSink)
    : clock(clk), pump(messagePump), ports(screen), diagnostics(clk, std::move(debugSink)), playLog(clk) {}

} // namespace tarnel
