#pragma once

// An Application without a screen, for the playlist benchmarks.

#include "app/application.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

namespace tarnel::bench {

class StillClock final : public Clock {
public:
    std::int64_t steadyMs() const override { return 1000; }
    QDateTime localNow() const override { return QDateTime(QDate(2024, 1, 1), QTime(12, 0)); }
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

class NoWindow final : public WindowPort {
public:
    bool createWindows() override { return true; }
    bool windowsExist() const override { return true; }
    void showMainWindow(ShowState) override {}
    bool isMinimised() const override { return false; }
    void minimiseMainWindow() override {}
    void setMainWindowEnabled(bool) override {}
    void destroyWindows() override {}
};

class NoDisplay final : public DisplayPort {
public:
    void setCaption(const QString&) override {}
    void setPlayerState(PlayerState) override {}
    void setStatusText(const QString&) override {}
};

class NoDialogs final : public DialogPort {
public:
    int messageBox(const QString&, const QString&, MessageIcon, MessageButtons) override { return kAnswerOk; }
};

struct Rig {
    StillClock clock;
    IdlePump pump;
    NoWindow window;
    NoDisplay display;
    NoDialogs dialogs;
    Application app{clock, pump, Ports{window, display, dialogs}, [](const QString&) {}};

    explicit Rig(std::int64_t capacity) { app.playlist.setCapacity(capacity, 1); }
};

// Resident memory of this process in bytes.
inline std::int64_t ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
}

// A path of about 60 characters for song `i` of `folders` folders.
inline QString SongPath(int i, int folders, int songs) {
    const int perFolder = songs / folders;
    return QStringLiteral("/home/listener/Music/Artist %1/Album Title/%2 Song.mp3")
        .arg(i / perFolder, 5, 10, QLatin1Char('0'))
        .arg(i % perFolder, 5, 10, QLatin1Char('0'));
}

} // namespace tarnel::bench
