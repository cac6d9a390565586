/*
 * Holds two widgets of the player window. SongDisplay paints an optional format picture, a time
 * field and the elided title on one line. The time field is as wide as the widest of the sample
 * strings it is given, so the title stays put as the time changes, and setSong repaints only the
 * time rectangle when nothing else changed. PositionBar fills part of its width, in proportion to
 * position over length, with the highlight colour and turns a left press into onSeek with the
 * pointer x and the bar width.
 */
#include "ui/main_window/song_display.h"

#include "ui/art/artwork.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarnel {

namespace {

constexpr int kFormatWidth = 16;
constexpr int kFormatHeight = 14;
constexpr int kFormatMargin = 4;

} // namespace

SongDisplay::SongDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("songDisplay"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void SongDisplay::setTitleFont(const QFont& font) {
    setFont(font);
    // Clearing the samples makes the next setSong measure the field width in the new font, even if
    // the samples are the same.
    m_samples.clear();
}

void SongDisplay::setSong(const QString& time, const QStringList& fieldSamples, const QString& title) {
    bool all = false;
    if (fieldSamples != m_samples) {
        m_samples = fieldSamples;
        const QFontMetrics metrics(font());
        // Kept so that new samples which measure the same width do not force a full repaint.
        const int width = m_fieldWidth;
        m_fieldWidth = 0;
        for (const QString& sample : fieldSamples)
            m_fieldWidth = std::max(m_fieldWidth, metrics.horizontalAdvance(sample));
        all = m_fieldWidth != width;
    }
    if (title != m_title) {
        m_title = title;
        all = true;
    }
    if (all) {
        // A full repaint draws the time as well, so it is stored here too.
        m_time = time;
        update();
    } else if (time != m_time) {
        // Each second only the time changes: the title keeps its pixels.
        m_time = time;
        update(timeRect());
    }
}

void SongDisplay::setFormatPicture(int picture, const QColor& colour) {
    if (picture == m_format && colour == m_formatColour)
        return;
    m_format = picture;
    m_formatColour = colour;
    renderPictures();
}

void SongDisplay::renderPictures() {
    // Cleared first, so a negative picture leaves a null image and paintEvent draws none.
    m_formatImage = {};
    if (m_format >= 0) {
        const QPalette& p = palette();
        const KeyColours colours{p.color(QPalette::Active, QPalette::ButtonText).name(),
                                 m_formatColour.isValid() ? m_formatColour.name() : QString()};
        // The button text colour and the given colour (an empty name when it is invalid) are the
        // key colours; the picture is drawn at the screen scale on the Base colour.
        m_formatImage =
            RenderArtwork(art::kFormat + 20 * m_format, QSize(kFormatWidth, kFormatHeight),
                          devicePixelRatioF(), p.color(QPalette::Active, QPalette::Base), colours);
    }
    update();
}

int SongDisplay::formatWidth() const {
    // Space kept for the picture: 16 + 4 = 20 pixels when one is set; otherwise the time starts at
    // x 0.
    return m_format >= 0 ? kFormatWidth + kFormatMargin : 0;
}

QRect SongDisplay::timeRect() const {
    return {formatWidth(), 0, m_fieldWidth, height()};
}

void SongDisplay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    const int left = formatWidth();
    if (!m_formatImage.isNull())
        painter.drawImage(QPoint(2, (height() - kFormatHeight) / 2), m_formatImage);
    const QRect time = timeRect();
    if (event->rect().intersects(time))
        painter.drawText(time, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_time);
    // The title starts after the time field and stops 2 pixels short of the right edge; the width
    // is clamped to 0 for a narrow widget.
    const QRect titleRect(left + m_fieldWidth, 0, std::max(0, width() - left - m_fieldWidth - 2), height());
    // An update of the time alone does not reach this rectangle, so the title is not drawn again.
    if (m_title.isEmpty() || !event->rect().intersects(titleRect))
        return;
    const QString text = QStringLiteral("-  ") + m_title;
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, titleRect.width()));
}

void SongDisplay::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        renderPictures();
}

void SongDisplay::mouseDoubleClickEvent(QMouseEvent*) {
    if (onDoubleClick)
        onDoubleClick();
}

PositionBar::PositionBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("positionBar"));
    setCursor(Qt::PointingHandCursor);
    // The paint covers every pixel: nothing under the bar needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PositionBar::setPosition(int position, int length) {
    if (position == m_position && length == m_length)
        return;
    // The width is measured before and after the change so that only the pixels that differ are
    // repainted.
    const int before = filledWidth();
    m_position = position;
    m_length = length;
    // A move within the same pixel shows nothing new; a move repaints the columns between the two ends.
    const int after = filledWidth();
    if (after != before)
        update(QRect(std::min(before, after), 0, std::abs(after - before), height()));
}

int PositionBar::filledWidth() const {
    // A zero or negative length shows an empty bar and avoids dividing by zero.
    if (m_length <= 0)
        return 0;
    // The position is clamped to 0..length and then rounded: position 1 of length 3 on a width of
    // 100 gives 33.33, which becomes 33.
    const double filled = static_cast<double>(std::clamp(m_position, 0, m_length)) * width() / m_length;
    return static_cast<int>(std::lround(filled));
}

void PositionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    painter.fillRect(rect(), p.color(QPalette::Base));
    painter.fillRect(QRect(0, 0, filledWidth(), height()), p.color(QPalette::Highlight));
    painter.setPen(p.color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PositionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onSeek)
        onSeek(static_cast<int>(event->position().x()), width());
}

} // namespace tarnel
