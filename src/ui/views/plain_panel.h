#pragma once

#include <QWidget>
#include <functional>

namespace tarnel {

// A plain white panel (display, title, header, welcome rows): filled with the window colour, with an optional
// line of text and a double-click callback.
class PlainPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlainPanel(const QString& objectName, QWidget* parent);

    void setText(const QString& text);
    QString text() const { return m_text; }
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_text;
};

} // namespace tarnel
