#pragma once
namespace tarnel {
class Application;
bool ConnectStation(Application& app);
} // namespace tarnel
