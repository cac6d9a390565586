#pragma once

namespace tarnel {

class Application;

// What runs an action once the dispatcher has let it through. `run` is empty for an operation the program
// does not have yet; `waitsFor` then names it, so the gap shows in the table and in the log.
struct ActionOperation {
    void (*run)(Application& app, int slot) = nullptr;
    const char* waitsFor = nullptr;
};

// The operation of each of the 171 slots: one table, so an action with nothing behind it is visible.
const ActionOperation& ActionOperationFor(int slot);

} // namespace tarnel
