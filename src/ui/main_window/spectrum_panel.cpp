/*
 * Drives the spectrum panel. A 100 ms precise timer calls step, which fills m_levels through
 * readLevels, advances m_bars with StepSpectrum and schedules a repaint. paintEvent draws the
 * frame and then either the bars with their peak markers or the turning figure. m_clock runs from
 * construction and sets only the figure's angle. Stopping the panel clears bars and levels so it
 * paints empty.
 */
#include "ui/main_window/spectrum_panel.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace tarnel {

namespace {

// 100 ms per frame, which is ten frames a second.
constexpr int kFrameMs = 100;
// Height in pixels of a peak marker; StepSpectrum is given the same value.
constexpr int kMarker = 1;
// Width of the frame line around the panel.
constexpr int kBorder = 1;

} // namespace

SpectrumPanel::SpectrumPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spectrum"));
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &SpectrumPanel::step);
    m_clock.start();
}

void SpectrumPanel::setRunning(bool on) {
    // Setting the same state again does nothing, so a running timer is not restarted and a stopped
    // panel is not cleared twice.
    if (on == running())
        return;
    if (on) {
        m_timer.start();
    } else {
        m_timer.stop();
        m_bars = {};
        m_levels.fill(0.0f);
        update();
    }
}

void SpectrumPanel::setAlternative(bool on) {
    m_alternative = on;
    update();
}

void SpectrumPanel::step() {
    // A nested call of step while a frame is being computed returns at once.
    if (m_drawing)
        return;
    m_drawing = true;
    // A missing callback or a false result zeroes the levels, so StepSpectrum lets the bars fall
    // rather than freezing them.
    if (!readLevels || !readLevels(m_levels))
        m_levels.fill(0.0f);
    StepSpectrum(m_bars, m_levels, kBarsHeight, kMarker);
    update();
    m_drawing = false;
}

void SpectrumPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    painter.fillRect(rect(), p.color(QPalette::Base));
    painter.setPen(p.color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The bars stand on the panel's lower border.
    painter.translate(kBorder, height() - kBorder - kBarsHeight);
    if (m_alternative)
        paintFigure(painter);
    else
        paintBars(painter);
}

void SpectrumPanel::paintBars(QPainter& painter) {
    const QColor colour = palette().color(QPalette::Highlight);
    QColor peakColour = colour;
    peakColour.setAlphaF(0.7f);
    // Bars one pixel narrower than the pitch keep them apart on any screen.
    const int barWidth = std::max(1, kPitch - std::max(kGap, 1));
    for (int i = 0; i < kSpectrumBands; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const int x = kGap + i * kPitch;
        const int h = m_bars.height[u];
        if (h > 0)
            painter.fillRect(x, kBarsHeight - h, barWidth, h, colour);
        if (m_bars.peak[u] > 0)
            painter.fillRect(x, kBarsHeight - m_bars.peak[u], barWidth, kMarker, peakColour);
    }
}

void SpectrumPanel::paintFigure(QPainter& painter) {
    // Drawn at twice the size and shrunk smoothly: half a turn every 8.192 s.
    const qreal dpr = devicePixelRatioF();
    const int h2 = kBarsHeight; // the middle line of the large picture
    // The image is sized in device pixels: twice the bar area times the device pixel ratio.
    QImage large(QSize(2 * kWidth, 2 * kBarsHeight) * dpr, QImage::Format_ARGB32_Premultiplied);
    large.setDevicePixelRatio(dpr);
    large.fill(Qt::transparent);
    {
        QPainter p(&large);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = palette().color(QPalette::Highlight);
        // phi goes from 0 to π over each 8192 ms. s holds its cosine and c its sine.
        const double phi = std::numbers::pi * static_cast<double>(m_clock.elapsed() % 8192) / 8192.0;
        const double s = std::cos(phi);
        const double c = std::sin(phi);
        // Example: w = round((0 + 128 − 24) / 32) = 3 and x0 = (0 + (4 − 3) × 32) / 2 = 16, so 32
        // bands of 3 px span 96 px centred in 128.
        const int w = static_cast<int>(std::lround((kGap + 32.0 * kPitch - 24.0) / 32.0));
        const int x0 = (kGap + (kPitch - w) * 32) / 2;
        p.setPen(QPen(colour, 1.5));
        p.drawLine(2 * x0, h2, 2 * (x0 + 32 * w), h2);
        // Half extents of the tilted plane: 24 / 2.2 ≈ 10.9, scaled by the angle's sine and
        // cosine.
        const double hy = kBarsHeight / 2.2 * c;
        const double hx = kBarsHeight / 2.2 * s;
        QColor faint = colour;
        faint.setAlphaF(0.35f);
        p.setPen(QPen(faint, 1));
        // A parallelogram reaching one band width past both ends of the bands, skewed by hx and
        // hy.
        const QPolygonF shape({QPointF(2 * (x0 - w) - hx, h2 - hy), QPointF(2 * (x0 + 33 * w) - hx, h2 - hy),
                               QPointF(2 * (x0 + 33 * w) + hx, h2 + hy),
                               QPointF(2 * (x0 - w) + hx, h2 + hy)});
        p.drawPolygon(shape);
        p.setPen(QPen(colour, 1));
        for (int i = 0; i < kSpectrumBands; ++i) {
            // Each band tilts by its weighted level. 2w + 1 parallel lines, one pixel apart, fill
            // a band in the doubled image.
            const double level = WeightedBand(m_levels[static_cast<std::size_t>(i)], i);
            const int m = static_cast<int>(std::lround(c * level * kBarsHeight / 2.4));
            const int a = static_cast<int>(std::lround(s * level * (kBarsHeight / 2.4)));
            for (int k = 0; k <= 2 * w; ++k)
                p.drawLine(2 * (x0 + i * w - a) + k, h2 - 2 * m, 2 * (x0 + i * w + a) + k, h2 + 2 * m);
        }
    }
    // Smooth scaling shrinks the double-size picture into the kWidth by kBarsHeight area.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kWidth, kBarsHeight), large);
}

void SpectrumPanel::mouseDoubleClickEvent(QMouseEvent*) {
    if (onDoubleClick)
        onDoubleClick();
}

} // namespace tarnel
