#pragma once

namespace tarnel {

// The system-wide keys of the global actions, as the keyboard options page and the shut-down switch them.
class GlobalKeyRegistration {
public:
    virtual ~GlobalKeyRegistration() = default;
    // On: takes the bound keys of the global actions from the system (again, after a change of the
    // bindings). Off: gives them all back.
    virtual void registerGlobalKeys(bool on) = 0;
};

} // namespace tarnel
