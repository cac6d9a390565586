#pragma once

#include <QWidget>
#include <functional>

namespace tarnel {

class StringTable;

// The view shown while the playlist is empty: five rows (help, add a folder, load a playlist, auto-refresh
// setup, internet radio), moved through with the cursor keys and run with Enter or a click.
class WelcomePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 5;

    WelcomePanel(const StringTable& strings, int rowHeight, std::function<void(int row)> run,
                 QWidget* parent);

    int highlighted() const { return m_highlight; }
    QString rowText(int row) const;
    int rowHeight() const { return m_rowHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int rowAt(int y) const;
    void setHighlight(int row);

    QStringList m_texts;
    int m_rowHeight;
    int m_highlight = 0;
    std::function<void(int)> m_run;
};

} // namespace tarnel
