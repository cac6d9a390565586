#pragma once

#include "base/message_pump.h"
#include "base/text_file.h"
#include "playlist/formats/own_playlist_playback.h"
#include "support/playlist_fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tarnel::test {

// A player that records what it is asked to start, answering from a script.
class RecordingPlayback final : public PlaybackRestorePort {
public:
    PlaybackSnapshot snapshot() const override { return now; }
    bool streamsSupported() const override { return streams; }
    void setPlaying(bool on) override {
        calls << (on ? QStringLiteral("playing") : QStringLiteral("stopped"));
    }
    bool startStream(const QString& station, bool paused) override {
        QString shown = station;
        shown.replace(QLatin1Char('\r'), QLatin1Char('|'));
        calls << QStringLiteral("stream %1%2").arg(shown, paused ? QStringLiteral(" paused") : QString());
        return streamStarts;
    }
    bool startSong(int row, bool paused, bool fade) override {
        calls << QStringLiteral("song %1%2%3")
                     .arg(row)
                     .arg(paused ? QStringLiteral(" paused") : QString())
                     .arg(fade ? QStringLiteral(" fade") : QString());
        return !failingRows.contains(row);
    }
    std::int64_t songLengthMs() const override { return lengthMs; }
    void seek(std::int64_t ms) override { calls << QStringLiteral("seek %1").arg(ms); }
    void shiftStartBack(std::int64_t ms) override { calls << QStringLiteral("elapsed %1").arg(ms); }
    bool fadeRunning() const override { return fading; }
    void fadeIn(int ms) override { calls << QStringLiteral("fade in %1").arg(ms); }
    void setFullVolume(int volume) override { calls << QStringLiteral("volume %1").arg(volume); }

    PlaybackSnapshot now;
    bool streams = true;
    bool streamStarts = true;
    QList<int> failingRows;
    std::int64_t lengthMs = 300000;
    bool fading = false;
    QStringList calls;
};

// A playlist rig with the player plugged in and a temporary folder for files.
struct OwnPlaylistRig : PlaylistRig {
    RecordingPlayback playback;
    QTemporaryDir dir;

    explicit OwnPlaylistRig(std::int64_t capacity = 100000) : PlaylistRig(capacity) {
        app.playbackRestore.connect(&playback);
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Writes a file from lines joined with CR LF (and a final one), UTF-8 with a byte order mark.
    QString write(const QString& name, const QStringList& lines, bool bom = true) const {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        if (bom)
            f.write("\xEF\xBB\xBF");
        f.write((lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
        return path(name);
    }
    // Creates an empty file (and its folders).
    QString touch(const QString& name) const {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        return p;
    }
    // Writes a file of exactly these bytes (and its folders).
    QString writeBytes(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name);
    }
    // The song rows' paths in row order.
    QStringList songs() const {
        QStringList out;
        for (int i = 0; i < pl.count(); ++i)
            if (pl.rows.isSong(i))
                out << pl.rows.path(i);
        return out;
    }
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Log lines without their time stamps.
    QStringList logLines() const {
        QStringList out;
        for (const QString& l : shell.debugLines)
            out << l.mid(l.indexOf(QLatin1Char(' '), l.indexOf(QLatin1String(", ")) + 2) + 1);
        return out;
    }
};

// A message pump that asks the reading to stop on its third visit and records how long each visit was.
class AbortingPump final : public MessagePump {
public:
    void postWork(WorkItem) override {}
    void pumpMessages() override {}
    void pumpMessagesFor(int ms) override {
        durations.push_back(ms);
        if (durations.size() == 3)
            playlist->abortReading = true;
    }
    void sleepMs(int) override {}
    int pendingWork() const override { return 0; }
    void quitLoop() override {}
    Playlist* playlist = nullptr;
    std::vector<int> durations;
};

} // namespace tarnel::test
