// Feeds arbitrary bytes to the playlist load as an own-format file (and as a plain m3u when the header is
// missing): every tag rule, the station and auto-refresh lists, restoring the stored state. What was read is
// saved and read again twice: from then on saving must give the same bytes.
#include "app/application.h"
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

using namespace tarnel;

class StillClock final : public Clock {
public:
    std::int64_t steadyMs() const override { return m_now += 7; }
    QDateTime localNow() const override { return QDateTime(QDate(2024, 1, 1), QTime(12, 0)); }

private:
    mutable std::int64_t m_now = 0;
};

class IdlePump final : public MessagePump {
public:
    void postWork(WorkItem) override {}
    void pumpMessages() override {}
    void pumpMessagesFor(int) override {}
    void sleepMs(int) override {}
    int pendingWork() const override { return 0; }
    void quitLoop() override {}
};

class NoScreen final : public WindowPort, public DisplayPort, public DialogPort {
public:
    bool createWindows() override { return true; }
    bool windowsExist() const override { return true; }
    void showMainWindow(ShowState) override {}
    bool isMinimised() const override { return false; }
    void minimiseMainWindow() override {}
    void setMainWindowEnabled(bool) override {}
    void destroyWindows() override {}
    void setCaption(const QString&) override {}
    void setPlayerState(PlayerState) override {}
    void setStatusText(const QString&) override {}
    int messageBox(const QString&, const QString&, MessageIcon, MessageButtons) override { return kAnswerOk; }
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run {
    StillClock clock;
    IdlePump pump;
    NoScreen screen;
    Application app{clock, pump, Ports{screen, screen, screen}, [](const QString&) {}};

    Run() { app.playlist.setCapacity(40000, 1); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString input = dir.filePath(size % 2 ? "in.m3u8" : "in.m3u");
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Run first;
    first.app.settings.UsePlaylistSettings = size % 3 != 0;
    LoadPlaylistFile(first.app, input, false, size % 5 == 0);
    if (first.app.playlist.curItem < 0 ||
        first.app.playlist.curItem >= std::max(1, first.app.playlist.count()))
        __builtin_trap();
    const QString once = dir.filePath("once.m3u8"), twice = dir.filePath("twice.m3u8"),
                  thrice = dir.filePath("thrice.m3u8");
    if (!SaveOwnPlaylist(first.app, once, false))
        return 0;

    Run second;
    LoadPlaylistFile(second.app, once, false, true);
    SaveOwnPlaylist(second.app, twice, false);
    Run third;
    LoadPlaylistFile(third.app, twice, false, true);
    SaveOwnPlaylist(third.app, thrice, false);
    if (ReadAll(twice) != ReadAll(thrice))
        __builtin_trap();
    return 0;
}
