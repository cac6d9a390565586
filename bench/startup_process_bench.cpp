// The real program in a fresh process, as a user starts it: an empty playlist, and playlists of 10^5 and
// 10^6 rows named on the command line (the own format, a plain m3u8 list) or a folder of 10^5 songs.
// Each run starts the optimised program offscreen on a base path in a temporary folder and reads its
// diagnostic log: the time from exec to the window painted, the load from its first log line to the rows
// built, and the peak and final resident memory.
#include "base/text_file.h"
#include "playlist/formats/own_playlist_writer.h"
#include "support/headless_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <map>
#include <memory>
#include <vector>

namespace tarnel {
namespace {

constexpr int kSongsPerFolder = 1000;

enum Kind : int { kEmpty, kOwn, kM3u8, kFolder };

// Song `i` of a collection in folders of 1000, paths of about 56 characters.
QString SongPath(const QString& root, int i) {
    return root + QStringLiteral("/Artist %1/Album/%2 Song Title.mp3")
                      .arg(i / kSongsPerFolder, 4, 10, QLatin1Char('0'))
                      .arg(i % kSongsPerFolder, 4, 10, QLatin1Char('0'));
}

// What the program is given to load, made once per kind and size.
struct Collection {
    QTemporaryDir dir;
    QString argument;

    Collection(Kind kind, int songs) {
        const QString root = dir.path() + QStringLiteral("/Music");
        if (kind == kOwn) {
            test::HeadlessApplication rig(2000000);
            for (int i = 0; i < songs; ++i) {
                if (i % kSongsPerFolder == 0)
                    rig.app.playlist.rows.append(QStringView(QFileInfo(SongPath(root, i)).path()),
                                                 kDirectoryNode);
                rig.app.playlist.rows.append(QStringView(SongPath(root, i)), 1);
            }
            argument = dir.path() + QStringLiteral("/own.m3u8");
            SaveOwnPlaylist(rig.app, argument, false);
        } else if (kind == kM3u8) {
            argument = dir.path() + QStringLiteral("/list.m3u8");
            QFile f(argument);
            if (f.open(QIODevice::WriteOnly)) {
                QByteArray text = "#EXTM3U\n";
                for (int i = 0; i < songs; ++i)
                    text += SongPath(root, i).toUtf8() + '\n';
                f.write(text);
            }
        } else if (kind == kFolder) {
            for (int i = 0; i < songs; ++i) {
                const QString song = SongPath(root, i);
                if (i % kSongsPerFolder == 0)
                    QDir().mkpath(QFileInfo(song).path());
                QFile(song).open(QIODevice::WriteOnly);
            }
            argument = root;
        }
    }
};

Collection& CollectionFor(Kind kind, int songs) {
    static std::map<std::pair<int, int>, std::unique_ptr<Collection>> made;
    auto& c = made[{kind, songs}];
    if (!c)
        c = std::make_unique<Collection>(kind, songs);
    return *c;
}

// Milliseconds since midnight of a diagnostic log line ("2026-12-15, 18:41:44.123 text"), or -1.
int LineTime(const QString& line) {
    const auto comma = line.indexOf(QLatin1String(", "));
    if (comma < 0)
        return -1;
    const QTime t = QTime::fromString(line.mid(comma + 2, 12), QStringLiteral("hh:mm:ss.zzz"));
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}

// The time of the first line that starts with `text` (after the time stamp), or -1.
int TimeOf(const std::vector<QString>& lines, const QString& text) {
    for (const QString& line : lines) {
        const auto comma = line.indexOf(QLatin1String(", "));
        if (comma >= 0 && line.mid(comma + 15).startsWith(text))
            return LineTime(line);
    }
    return -1;
}

// A value in kB from /proc/PID/status ("VmHWM:", "VmRSS:").
double StatusKiB(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toDouble();
    return 0;
}

// Resident memory of the program with an empty playlist, from the first case.
struct Baseline {
    double rssMiB = 0;
};
Baseline& EmptyRun() {
    static Baseline b;
    return b;
}

// The middle value of the runs (the mean of the middle two for an even count).
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void BM_FreshProcess(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const int songs = static_cast<int>(state.range(1));
    const QString argument = kind == kEmpty ? QString() : CollectionFor(kind, songs).argument;
    // Each figure is the median of the runs; painted also gives its range.
    std::vector<double> painted, ready, loadWindow, loadAll, peak, after;
    for (auto _ : state) {
        QTemporaryDir base;
        QDir().mkpath(base.path() + QStringLiteral("/run"));
        QFile::setPermissions(base.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.path() + QStringLiteral("/run"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess player;
        player.setProcessEnvironment(env);
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        QStringList args{QStringLiteral("--base=") + base.path() + QStringLiteral("/b.ini"),
                         QStringLiteral("--multiinst"), QStringLiteral("--nosavelist"),
                         QStringLiteral("--set:ap0")}; // no automatic playback: the songs are not there
        if (!argument.isEmpty())
            args.append(argument);
        const QString log = base.path() + QStringLiteral("/b.dbg");
        const int started = QTime::currentTime().msecsSinceStartOfDay();
        player.start(QStringLiteral(TARNEL_PROGRAM), args);
        if (!player.waitForStarted(10000)) {
            state.SkipWithError("the program did not start");
            break;
        }
        std::vector<QString> lines;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && (TimeOf(lines, QStringLiteral("  main window painted")) < 0 ||
                                            TimeOf(lines, QStringLiteral("Performing misc options")) < 0)) {
            QThread::msleep(5);
            lines = ReadTextFile(log).lines;
        }
        peak.push_back(StatusKiB(player.processId(), "VmHWM:") / 1024);
        after.push_back(StatusKiB(player.processId(), "VmRSS:") / 1024);
        ::kill(pid_t(player.processId()), SIGTERM);
        player.waitForFinished(30000);
        const int paintedAt = TimeOf(lines, QStringLiteral("  main window painted"));
        if (paintedAt < 0) {
            state.SkipWithError("the window was not painted within a minute");
            break;
        }
        painted.push_back(paintedAt - started);
        ready.push_back(TimeOf(lines, QStringLiteral("Performing misc options")) - started);
        if (kind != kEmpty) {
            loadWindow.push_back(TimeOf(lines, QStringLiteral("  closing....")) -
                                 TimeOf(lines, QStringLiteral("Loading playlist")));
            loadAll.push_back(TimeOf(lines, QStringLiteral("Starting timers / spectrum")) -
                              TimeOf(lines, QStringLiteral("Performing settings")));
        }
        state.SetIterationTime(ready.back() / 1000.0);
    }
    if (painted.empty())
        return;
    // the window's first paint (before the playlist is loaded), median and range
    state.counters["painted_ms"] = Median(painted);
    state.counters["painted_min"] = *std::min_element(painted.begin(), painted.end());
    state.counters["painted_max"] = *std::max_element(painted.begin(), painted.end());
    state.counters["ready_ms"] = Median(ready); // exec to the end of the start-up, the playlist loaded
    if (kind == kOwn || kind == kM3u8) {
        // "Loading playlist" to "closing....", rows built
        state.counters["load_ms"] = Median(loadWindow);
        state.counters["load_min"] = *std::min_element(loadWindow.begin(), loadWindow.end());
        state.counters["load_max"] = *std::max_element(loadWindow.begin(), loadWindow.end());
    }
    if (kind != kEmpty)
        // "Performing settings" to "Starting timers / spectrum": with reading the file or the folder
        state.counters["load_all_ms"] = Median(loadAll);
    if (kind == kEmpty)
        EmptyRun().rssMiB = Median(after);
    else if (EmptyRun().rssMiB > 0)
        state.counters["B_per_row_beyond_path"] =
            (Median(after) - EmptyRun().rssMiB) * 1048576.0 / songs -
            double(SongPath(CollectionFor(kind, songs).dir.path() + QStringLiteral("/Music"), 0)
                       .toUtf8()
                       .size());
    state.counters["peak_MiB"] = Median(peak);
    state.counters["rss_MiB"] = Median(after);
    state.counters["peak_per_rss"] = Median(peak) / Median(after);
    std::string target = "target: ";
    if (kind == kEmpty)
        target += "painted <= 150 ms";
    else
        target += "<= 150 B per row beyond the path";
    if (kind == kOwn)
        target +=
            songs >= 1000000 ? ", load <= 300 ms, peak <= 1.5 x rss" : ", load <= 25 ms, peak <= 1.5 x rss";
    state.SetLabel(target);
}

BENCHMARK(BM_FreshProcess)
    ->ArgNames({"kind", "songs"})
    ->Args({kEmpty, 0})
    ->Args({kOwn, 100000})
    ->Args({kOwn, 1000000})
    ->Args({kM3u8, 100000})
    ->Args({kM3u8, 1000000})
    ->Args({kFolder, 100000})
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel
