#pragma once

#include <QWidget>
#include <functional>

namespace tarnel {

// The bar between the directory list and the playlist, or (moving) the dark bar shown while one is dragged.
class SplitterBar final : public QWidget {
    Q_OBJECT
public:
    SplitterBar(const QString& objectName, Qt::Orientation orientation, bool moving, QWidget* parent);

    // A drag with the left button: the pointer in the parent's coordinates, at every move and at the release
    // (`done`). Unset, the bar does not move.
    std::function<bool()> dragStarts;
    std::function<void(QPoint parentPos, bool done)> dragged;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
};

} // namespace tarnel
