#pragma once

#include "ui_model/spectrum_bands.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <span>

namespace tarnel {

// The spectrum analyzer: 32 bars with falling peak markers, or the turning figure of the alternative
// display, drawn ten times a second from the engine's levels while it runs.
class SpectrumPanel final : public QWidget {
    Q_OBJECT
public:
    // Bars at a pitch of 4 with a gap of 18 % of it, 24 high (the panel adds its border and one pixel).
    static constexpr int kPitch = 4;
    static constexpr int kGap = kPitch * 18 / 100;
    static constexpr int kBarsHeight = 24;
    static constexpr int kWidth = kGap + kSpectrumBands * kPitch;
    static constexpr int kHeight = kBarsHeight + 2 + 1;

    explicit SpectrumPanel(QWidget* parent);

    // Fills the levels (0..1) of the song heard; false: nothing to show (the bars fall).
    std::function<bool(std::span<float> levels)> readLevels;
    // A double click asks to switch the display.
    std::function<void()> onDoubleClick;

    void setRunning(bool on);
    bool running() const { return m_timer.isActive(); }
    void setAlternative(bool on);
    bool alternative() const { return m_alternative; }
    // One frame as the timer draws it.
    void step();
    const SpectrumBars& bars() const { return m_bars; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void paintBars(QPainter& painter);
    void paintFigure(QPainter& painter);

    QTimer m_timer;
    QElapsedTimer m_clock;
    SpectrumBars m_bars;
    std::array<float, kSpectrumBands> m_levels{};
    bool m_alternative = false;
    bool m_drawing = false;
};

} // namespace tarnel
