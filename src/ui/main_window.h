#pragma once

#include <QLabel>
#include <QMainWindow>
#include <functional>

namespace tarnel {

// The player's main window. Closing it runs the quit action instead of closing it directly: the shut-down
// sequence decides when the window goes.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::function<void()> onClose);

    void setStatusText(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_onClose;
    QLabel* m_status = nullptr;
};

} // namespace tarnel
