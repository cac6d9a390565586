/*
 * Turns left-button drags on a bar into calls to dragged with the pointer in parent coordinates.
 * dragStarts can refuse a drag at the press. m_dragging ties the press, the moves and the release
 * together. The moving variant is dark, has no resize cursor and starts hidden.
 */
#include "ui/main_window/splitter_bar.h"

#include <QMouseEvent>

namespace tarnel {

SplitterBar::SplitterBar(const QString& objectName, Qt::Orientation orientation, bool moving, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    setAutoFillBackground(true);
    setBackgroundRole(moving ? QPalette::ButtonText : QPalette::Button);
    if (!moving)
        setCursor(orientation == Qt::Horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    if (moving)
        hide();
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    // With dragged unset no drag starts, so later moves and the release are ignored too.
    if (event->button() != Qt::LeftButton || !dragged || (dragStarts && !dragStarts()))
        return;
    m_dragging = true;
    dragged(mapToParent(event->position().toPoint()), false);
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging)
        dragged(mapToParent(event->position().toPoint()), false);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // The flag is cleared before the final call, so moves after the release are not reported.
    m_dragging = false;
    dragged(mapToParent(event->position().toPoint()), true);
}

} // namespace tarnel
