#pragma once

#include "app/application.h"

namespace tarnel {

// Marks a modal dialog or question while it runs: its own event loop lets keys, menus and timers through, and
// actions must wait until it is answered. Nested ones count.
class ModalOperation {
public:
    explicit ModalOperation(Application* app) : m_app(app) {
        if (m_app != nullptr)
            ++m_app->shell.modalDepth;
    }
    ~ModalOperation() {
        if (m_app != nullptr)
            --m_app->shell.modalDepth;
    }
    ModalOperation(const ModalOperation&) = delete;
    ModalOperation& operator=(const ModalOperation&) = delete;

private:
    Application* m_app;
};

} // namespace tarnel
