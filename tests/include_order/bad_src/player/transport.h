#pragma once
namespace tarnel {
class Application;
void TransportPlay(Application& app);
} // namespace tarnel
