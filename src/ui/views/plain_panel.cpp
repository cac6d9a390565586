/*
 * Paints a base-coloured panel with one elided line of text and passes double clicks to an
 * optional callback.
 */
#include "ui/views/plain_panel.h"

#include <QPainter>

namespace tarnel {

PlainPanel::PlainPanel(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void PlainPanel::setText(const QString& text) {
    // An unchanged text skips the repaint.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void PlainPanel::paintEvent(QPaintEvent*) {
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    // There are 4 pixels of padding on each side, so the text is elided to the widget's width
    // minus 8.
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 8));
}

void PlainPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (onDoubleClick)
        onDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace tarnel
