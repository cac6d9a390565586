// The playlist view with a million rows: building its rows after a load, selecting, inverting, removing,
// scrolling a page, and what the list keeps per row.

#include "playlist/batch_append.h"
#include "playlist/playlist_view_sync.h"
#include "playlist_bench_rig.h"
#include "screenless_qt.h"
#include "ui/lists/owner_list_box.h"
#include "ui/lists/playlist_view.h"
#include "ui/ui_fonts.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <memory>

namespace tarnel {
namespace {

constexpr int kRows = 1'000'000;

using bench::ScreenlessQt;

// What the list itself holds for a million rows, all selected: resident memory (first, while the heap is
// fresh) and its own arrays.
void ListBytesPerRow(benchmark::State& state) {
    ScreenlessQt qt;
    for (auto _ : state) {
        OwnerListBox list(OwnerListBox::SelectionMode::Extended);
        const std::int64_t before = bench::ResidentBytes();
        list.appendRows(kRows);
        list.selectAll();
        const std::int64_t after = bench::ResidentBytes();
        state.counters["resident_bytes_per_row"] = static_cast<double>(after - before) / kRows;
        state.counters["held_bytes_per_row"] = static_cast<double>(list.rowMemoryBytes()) / kRows;
    }
}
BENCHMARK(ListBytesPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// Titles beyond ASCII: German umlauts and a dash.
QString AccentedPath(int i) {
    return QStringLiteral("/home/listener/Musik/Künstler %1/Über das Album/%2 Lied – Ärger.mp3")
        .arg(i / 1000, 5, 10, QLatin1Char('0'))
        .arg(i % 1000, 5, 10, QLatin1Char('0'));
}

// A playlist of a million songs in a thousand folders, loaded but not yet shown, and the view over it.
struct ViewRig {
    explicit ViewRig(bool accented = false) : rig(kRows + 10'000) {
        for (int i = 0; i < kRows; ++i)
            rig.app.playlist.addBuffer.add(accented ? AccentedPath(i) : bench::SongPath(i, 1000, kRows));
        BatchAppend(rig.app, false, kRows, true);
        view = std::make_unique<PlaylistView>(rig.app, ComputeFonts(QApplication::font()),
                                              PlaylistView::Hooks{}, nullptr);
        view->resize(800, 600);
        rig.app.playlist.connect(static_cast<PlaylistViewPort*>(view.get()));
    }
    ~ViewRig() { rig.app.playlist.connect(static_cast<PlaylistViewPort*>(nullptr)); }

    ScreenlessQt qt;
    bench::Rig rig;
    std::unique_ptr<PlaylistView> view;
};

void BuildRowsAfterLoad(benchmark::State& state) {
    ViewRig r(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        r.view->cleared();
        state.ResumeTiming();
        BuildRows(r.rig.app, 0);
    }
    if (r.view->rowCount() != r.rig.app.playlist.count())
        state.SkipWithError("the view does not hold every row");
    state.counters["rows"] = r.view->rowCount();
}
BENCHMARK(BuildRowsAfterLoad)
    ->ArgName("accented")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void SelectAll(benchmark::State& state) {
    ViewRig r;
    BuildRows(r.rig.app, 0);
    for (auto _ : state) {
        state.PauseTiming();
        r.view->clearSelection();
        state.ResumeTiming();
        r.view->selectAll();
    }
    if (r.view->selCount() != r.view->rowCount())
        state.SkipWithError("not every row selected");
}
BENCHMARK(SelectAll)->Unit(benchmark::kMillisecond)->Iterations(20);

void InvertSelection(benchmark::State& state) {
    ViewRig r;
    BuildRows(r.rig.app, 0);
    for (int row = 0; row < r.view->rowCount(); row += 3)
        r.view->setSel(row, true);
    const int before = r.view->selCount();
    for (auto _ : state)
        r.view->invertSelection();
    if (state.iterations() % 2 == 0 && r.view->selCount() != before)
        state.SkipWithError("inverting twice changed the selection");
}
BENCHMARK(InvertSelection)->Unit(benchmark::kMillisecond)->Iterations(20);

// All rows selected, every second of them goes in one pass.
void RemoveEverySecondSelectedRow(benchmark::State& state) {
    ViewRig r;
    const int n = r.rig.app.playlist.count();
    for (auto _ : state) {
        state.PauseTiming();
        r.view->cleared();
        r.view->appendRows(n);
        r.view->selectAll();
        std::vector<int> rows;
        const std::vector<int> selected = r.view->selItems();
        for (std::size_t i = 0; i < selected.size(); i += 2)
            rows.push_back(selected[i]);
        state.ResumeTiming();
        r.view->rowsRemoved(rows);
        benchmark::DoNotOptimize(r.view->selCount());
    }
    if (r.view->rowCount() != n / 2)
        state.SkipWithError("wrong number of rows left");
}
BENCHMARK(RemoveEverySecondSelectedRow)->Unit(benchmark::kMillisecond)->Iterations(5);

// One page down from the middle of the list, painted.
void ScrollOnePage(benchmark::State& state) {
    ViewRig r;
    BuildRows(r.rig.app, 0);
    QImage image(r.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    r.view->setTopIndex(kRows / 2);
    for (auto _ : state) {
        r.view->setTopIndex(r.view->topIndex() + r.view->visibleRows());
        r.view->viewport()->render(&image);
    }
    state.counters["rows_per_page"] = r.view->visibleRows();
}
BENCHMARK(ScrollOnePage)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace tarnel
