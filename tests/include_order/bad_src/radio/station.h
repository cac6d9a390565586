#pragma once
namespace tarnel {
class Application;
// Names the application without taking it: neither pure nor an operations header.
struct Station {
    friend class Application;
};
} // namespace tarnel
