// Searching and removing among a million rows with the real view: a quick-find keystroke, removing a
// hundred thousand scattered rows with the view and the search results kept up, and removing all missing
// songs when every file exists, beside a plain loop of stat calls over the same files.

#include "playlist/batch_append.h"
#include "playlist/playlist_search.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/remove_items.h"
#include "playlist_bench_rig.h"
#include "screenless_qt.h"
#include "ui/lists/playlist_view.h"
#include "ui/ui_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/stat.h>

namespace tarnel {
namespace {

constexpr int kRows = 1'000'000;

using bench::ScreenlessQt;

// `n` songs from `paths(i)`, loaded and shown in the real view.
template <typename Paths> struct ViewRig {
    ViewRig(int n, Paths paths) : rig(n + 10'000) {
        for (int i = 0; i < n; ++i)
            rig.app.playlist.addBuffer.add(paths(i));
        BatchAppend(rig.app, false, n, true);
        view = std::make_unique<PlaylistView>(rig.app, ComputeFonts(QApplication::font()),
                                              PlaylistView::Hooks{}, nullptr);
        view->resize(800, 600);
        rig.app.playlist.connect(static_cast<PlaylistViewPort*>(view.get()));
        BuildRows(rig.app, 0);
    }
    ~ViewRig() { rig.app.playlist.connect(static_cast<PlaylistViewPort*>(nullptr)); }

    ScreenlessQt qt;
    bench::Rig rig;
    std::unique_ptr<PlaylistView> view;
};

QString MillionPath(int i) {
    return bench::SongPath(i, 1000, kRows);
}

// Three terms, one required and one excluded, against a million titles; a few hundred results.
void QuickFindKeystroke(benchmark::State& state) {
    ViewRig r(kRows, MillionPath);
    r.rig.app.playlist.searchResults.text = QStringLiteral("00042 song; +00042; -00042 x");
    for (auto _ : state)
        RunSearch(r.rig.app);
    const auto& search = r.rig.app.playlist.searchResults;
    if (search.message != 0 || search.rows.empty())
        state.SkipWithError("the search found nothing");
    state.counters["results"] = static_cast<double>(search.rows.size());
}
BENCHMARK(QuickFindKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

// Every tenth song of a million selected and removed in one pass, with search results to keep up.
void RemoveScatteredSelection(benchmark::State& state) {
    ViewRig r(kRows, MillionPath);
    Application& app = r.rig.app;
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.playlist.searchResults.text = QStringLiteral("00001 song");
        RunSearch(app);
        r.view->clearSelection();
        int picked = 0;
        for (int row = 0; row < app.playlist.count() && picked < 100'000; ++row) {
            if (app.playlist.rows.isNode(row))
                continue;
            if (++removed % 10 == 0) {
                r.view->setSel(row, true);
                ++picked;
            }
        }
        const int before = app.playlist.count();
        state.ResumeTiming();
        RemoveSelected(app, true);
        state.PauseTiming();
        if (before - app.playlist.count() < picked || r.view->rowCount() != app.playlist.count())
            state.SkipWithError("the rows and the view disagree");
        state.counters["removed"] = before - app.playlist.count();
        state.ResumeTiming();
    }
}
BENCHMARK(RemoveScatteredSelection)->Unit(benchmark::kMillisecond)->Iterations(3);

// A hundred thousand real, empty files in a hundred folders.
class FileTree {
public:
    static constexpr int kFiles = 100'000;
    FileTree() {
        ok = m_dir.isValid();
        for (int i = 0; i < kFiles; ++i) {
            const QString p = path(i);
            if (i % 1000 == 0)
                QDir().mkpath(p.left(p.lastIndexOf(u'/')));
            QFile f(p);
            if (!f.open(QIODevice::WriteOnly))
                ok = false;
        }
    }
    QString path(int i) const {
        return m_dir.path() + QStringLiteral("/Artist %1/%2 Song.mp3")
                                  .arg(i / 1000, 3, 10, QLatin1Char('0'))
                                  .arg(i % 1000, 4, 10, QLatin1Char('0'));
    }
    bool ok = true;

private:
    QTemporaryDir m_dir;
};

const FileTree& Files() {
    static const FileTree tree;
    return tree;
}

void RemoveAllMissingWhenEveryFileExists(benchmark::State& state) {
    const FileTree& files = Files();
    ViewRig r(FileTree::kFiles, [&files](int i) { return files.path(i); });
    const int before = r.rig.app.playlist.count();
    for (auto _ : state)
        RemoveAllMissing(r.rig.app);
    if (!files.ok || r.rig.app.playlist.count() != before)
        state.SkipWithError("a song was taken for missing");
    state.counters["rows"] = before;
}
BENCHMARK(RemoveAllMissingWhenEveryFileExists)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: one stat call per file, paths already in the file system's encoding.
void StatLoopFloor(benchmark::State& state) {
    const FileTree& files = Files();
    std::vector<QByteArray> paths;
    for (int i = 0; i < FileTree::kFiles; ++i)
        paths.push_back(QFile::encodeName(files.path(i)));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QByteArray& p : paths) {
            struct stat st {};
            found += ::stat(p.constData(), &st) == 0 ? 1 : 0;
        }
    }
    if (found != FileTree::kFiles)
        state.SkipWithError("a file is missing");
}
BENCHMARK(StatLoopFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace tarnel
