#pragma once

// Widgets need an application object; the view benchmarks run without a screen.

#include <QApplication>
#include <memory>

namespace tarnel::bench {

class ScreenlessQt {
public:
    ScreenlessQt() {
        if (QApplication::instance() == nullptr) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
        }
    }

private:
    int m_argc = 1;
    char m_name[16] = "view_bench";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

} // namespace tarnel::bench
