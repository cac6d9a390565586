/*
 * Draws a fixed set of kRows text lines, centred vertically, with one of them highlighted. A line
 * is chosen with Enter or Return or a left click, and m_run is then called with its row index. The
 * texts are read once at construction. Keys and mouse movement both go through setHighlight, which
 * clamps the row and repaints only when the row changes.
 */
#include "ui/views/welcome_panel.h"

#include "base/string_table.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tarnel {

WelcomePanel::WelcomePanel(const StringTable& strings, int rowHeight, std::function<void(int)> run,
                           QWidget* parent)
    : QWidget(parent), m_rowHeight(rowHeight), m_run(std::move(run)) {
    setObjectName(QStringLiteral("view4"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    for (int row = 0; row < kRows; ++row)
        m_texts.append(strings.text(1800 + 2 * row));
}

QString WelcomePanel::rowText(int row) const {
    return m_texts.value(row);
}

int WelcomePanel::rowAt(int y) const {
    // Uses the same top as paintEvent so hits match what is drawn: a height of 300 with rows
    // totalling 200 px gives top 50, and with 40 px rows y = 130 lands on row (130 - 50) / 40 = 2.
    const int top = std::max(0, (height() - kRows * m_rowHeight) / 2);
    if (y < top)
        return -1;
    const int row = (y - top) / m_rowHeight;
    return row < kRows ? row : -1;
}

void WelcomePanel::setHighlight(int row) {
    // Clamping keeps Up on the first row and Down on the last row where they are.
    row = std::clamp(row, 0, kRows - 1);
    if (row == m_highlight)
        return;
    m_highlight = row;
    update();
}

void WelcomePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int top = std::max(0, (height() - kRows * m_rowHeight) / 2);
    for (int row = 0; row < kRows; ++row) {
        const QRect r(0, top + row * m_rowHeight, width(), m_rowHeight);
        const bool lit = row == m_highlight;
        if (lit)
            painter.fillRect(r.adjusted(8, 2, -8, -2), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(lit ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(r.adjusted(24, 0, -24, 0), Qt::AlignVCenter | Qt::AlignLeft, m_texts.value(row));
    }
}

void WelcomePanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        setHighlight(m_highlight - 1);
        break;
    case Qt::Key_Down:
        setHighlight(m_highlight + 1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Home:
        setHighlight(0);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_End:
        setHighlight(kRows - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_run)
            m_run(m_highlight);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WelcomePanel::mouseMoveEvent(QMouseEvent* event) {
    // Moving over the margins above or below the rows keeps the current highlight.
    if (const int row = rowAt(static_cast<int>(event->position().y())); row >= 0)
        setHighlight(row);
}

void WelcomePanel::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(static_cast<int>(event->position().y()));
    // The row is taken where the button is released, so a release outside the rows runs nothing.
    if (event->button() == Qt::LeftButton && row >= 0) {
        setHighlight(row);
        if (m_run)
            m_run(row);
    }
}

} // namespace tarnel
