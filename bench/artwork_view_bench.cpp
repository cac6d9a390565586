// What the window's pictures and the analyzer cost: every picture the window renders at start-up, and one
// analyzer frame (levels to bars, then painted).
#include "screenless_qt.h"
#include "ui/art/artwork.h"
#include "ui/main_window/spectrum_panel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace tarnel {
namespace {

// Transport and mode buttons (normal and pressed), the format picture and the window icon.
void RenderStartupArtwork(benchmark::State& state) {
    bench::ScreenlessQt qt;
    const qreal dpr = static_cast<qreal>(state.range(0)) / 2.0;
    const QPalette palette = QApplication::palette();
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i)
            for (bool pressed : {false, true})
                benchmark::DoNotOptimize(ButtonImage(art::kTransport + 20 * i, pressed, palette, dpr));
        for (int n : {art::kRepeatModes, art::kNextSong})
            for (bool pressed : {false, true})
                benchmark::DoNotOptimize(ButtonImage(n, pressed, palette, dpr));
        benchmark::DoNotOptimize(
            RenderArtwork(art::kFormat + 20, QSize(16, 14), dpr, Qt::white, {"#000000", "#00a000"}));
        benchmark::DoNotOptimize(StateIcon(0, dpr));
    }
}
BENCHMARK(RenderStartupArtwork)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// One frame of the analyzer at the screen's scale: 10 of them a second while a song plays.
void SpectrumFrame(benchmark::State& state) {
    bench::ScreenlessQt qt;
    SpectrumPanel panel(nullptr);
    panel.resize(SpectrumPanel::kWidth + 2, SpectrumPanel::kHeight);
    panel.setAlternative(state.range(0) != 0);
    int frame = 0;
    panel.readLevels = [&frame](std::span<float> levels) {
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i] = 0.3f * (1.0f + std::sin(static_cast<float>(frame + static_cast<int>(i)))) /
                        static_cast<float>(i + 1);
        return true;
    };
    QImage target(panel.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ++frame;
        panel.step();
        panel.render(&target);
    }
}
BENCHMARK(SpectrumFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarnel
