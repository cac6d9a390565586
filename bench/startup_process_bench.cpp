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
#include <benchmark/benchmark.h>
#include <csignal>
#include <map>
#include <memory>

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

void BM_FreshProcess(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const int songs = static_cast<int>(state.range(1));
    const QString argument = kind == kEmpty ? QString() : CollectionFor(kind, songs).argument;
    double painted = 0, ready = 0, loadWindow = 0, loadAll = 0, peak = 0, after = 0;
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
        peak = StatusKiB(player.processId(), "VmHWM:") / 1024;
        after = StatusKiB(player.processId(), "VmRSS:") / 1024;
        ::kill(pid_t(player.processId()), SIGTERM);
        player.waitForFinished(30000);
        const int paintedAt = TimeOf(lines, QStringLiteral("  main window painted"));
        if (paintedAt < 0) {
            state.SkipWithError("the window was not painted within a minute");
            break;
        }
        painted = paintedAt - started;
        ready = TimeOf(lines, QStringLiteral("Performing misc options")) - started;
        if (kind != kEmpty) {
            loadWindow = TimeOf(lines, QStringLiteral("  closing....")) -
                         TimeOf(lines, QStringLiteral("Loading playlist"));
            loadAll = TimeOf(lines, QStringLiteral("Starting timers / spectrum")) -
                      TimeOf(lines, QStringLiteral("Performing settings"));
        }
        state.SetIterationTime(ready / 1000.0);
    }
    state.counters["painted_ms"] = painted; // the window's first paint (before the playlist is loaded)
    state.counters["ready_ms"] = ready;     // exec to the end of the start-up, the playlist loaded
    if (kind == kOwn || kind == kM3u8)
        state.counters["load_ms"] = loadWindow; // "Loading playlist" to "closing....", rows built
    if (kind != kEmpty)
        // "Performing settings" to "Starting timers / spectrum": with reading the file or the folder
        state.counters["load_all_ms"] = loadAll;
    if (kind == kEmpty)
        EmptyRun().rssMiB = after;
    else if (EmptyRun().rssMiB > 0)
        state.counters["B_per_row_beyond_path"] =
            (after - EmptyRun().rssMiB) * 1048576.0 / songs -
            double(SongPath(CollectionFor(kind, songs).dir.path() + QStringLiteral("/Music"), 0)
                       .toUtf8()
                       .size());
    state.counters["peak_MiB"] = peak;
    state.counters["rss_MiB"] = after;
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
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel
