#pragma once

namespace tarnel {

// Marks a modal dialog or question while it runs: its own event loop lets keys, menus and timers through, and
// actions must wait until it is answered. Nested ones count.
class ModalOperation {
public:
    explicit ModalOperation(int& depth) : m_depth(depth) { ++m_depth; }
    ~ModalOperation() { --m_depth; }
    ModalOperation(const ModalOperation&) = delete;
    ModalOperation& operator=(const ModalOperation&) = delete;

private:
    int& m_depth;
};

} // namespace tarnel
