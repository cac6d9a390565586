#pragma once

#include "app/application.h"
#include "base/clock.h"
#include "base/message_pump.h"
#include "ui_model/command_state.h"
#include "ui_model/keyboard_lights.h"
#include "ui_model/ports.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>
#include <utility>
#include <vector>

namespace tarnel::test {

// A clock that only moves when the test says so, or by a fixed step at every reading (benchmarks and fuzzers
// that need time to pass without a test to move it).
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t stepPerReading = 0)
        : m_now(QDate(2009, 3, 7), QTime(9, 5, 3, 7)), m_stepPerReading(stepPerReading) {}
    std::int64_t steadyMs() const override { return m_steady += m_stepPerReading; }
    QDateTime localNow() const override { return m_now.addMSecs(m_steady - m_start); }
    void advance(std::int64_t ms) { m_steady += ms; }
    void setSteady(std::int64_t ms) { m_start += ms - m_steady, m_steady = ms; }
    void setLocalNow(const QDateTime& now) { m_now = now, m_start = m_steady; }

private:
    mutable std::int64_t m_steady = 1000;
    std::int64_t m_start = 1000;
    QDateTime m_now;
    std::int64_t m_stepPerReading;
};

// Queues work like the real pump; the test decides when the main loop "runs" it.
class FakeMessagePump final : public MessagePump {
public:
    void postWork(WorkItem item) override { queue.push_back(std::move(item)); }
    void pumpMessages() override { ++pumps; }
    void pumpMessagesFor(int ms) override {
        ++pumps;
        if (clock)
            clock->advance(ms);
    }
    void sleepMs(int ms) override {
        if (clock)
            clock->advance(ms);
    }
    int pendingWork() const override { return static_cast<int>(queue.size()); }
    void quitLoop() override { ++quitRequests; }

    // Runs queued items as the main loop would, including items they post.
    void runAll() {
        while (!queue.empty()) {
            WorkItem item = std::move(queue.front());
            queue.pop_front();
            item();
        }
    }

    FakeClock* clock = nullptr;
    std::deque<WorkItem> queue;
    int pumps = 0;
    int quitRequests = 0;
};

class RecordingCommandListener final : public CommandStateListener {
public:
    void onCommandChanged(int code) override { changed.push_back(code); }
    void onBusyChanged(bool busy) override { busyChanges.push_back(busy); }
    std::vector<int> changed;
    std::vector<bool> busyChanges;
};

class RecordingWindow final : public WindowPort {
public:
    bool createWindows() override {
        ++created;
        exists = createSucceeds;
        return createSucceeds;
    }
    bool windowsExist() const override { return exists; }
    void showMainWindow(ShowState state) override {
        shows.push_back(state);
        minimised = state == ShowState::MinimisedNoActivate;
    }
    bool isMinimised() const override { return minimised; }
    void minimiseMainWindow() override {
        minimised = true;
        ++minimiseCalls;
    }
    void setMainWindowEnabled(bool on) override { enabled = on; }
    void showPreviousSongs() override { ++previousSongsShown; }
    void destroyWindows() override {
        exists = false;
        ++destroyed;
    }

    bool createSucceeds = true;
    bool exists = false;
    bool minimised = false;
    bool enabled = false;
    int created = 0;
    int destroyed = 0;
    int minimiseCalls = 0;
    int previousSongsShown = 0;
    std::vector<ShowState> shows;
};

class RecordingDisplay final : public DisplayPort {
public:
    void setCaption(const QString& caption) override { captions.append(caption); }
    void setPlayerState(PlayerState state) override { states.push_back(state); }
    void setStatusText(const QString& text) override { statusTexts.append(text); }
    void songTimeChanged() override { events.append(QStringLiteral("time")); }
    void songTitleChanged() override { events.append(QStringLiteral("title")); }
    void songInfoCleared() override { events.append(QStringLiteral("cleared")); }
    void streamInfoChanged() override { events.append(QStringLiteral("stream")); }
    void showTitleNotice() override { events.append(QStringLiteral("notice")); }
    void volumeChanged() override { events.append(QStringLiteral("volume")); }
    void playModeChanged() override { events.append(QStringLiteral("playMode")); }
    void highlightEndSong(bool on) override {
        endSongHighlights.push_back({on, clock != nullptr ? clock->steadyMs() : 0});
    }
    QStringList captions;
    std::vector<PlayerState> states;
    QStringList statusTexts;
    QStringList events;
    // Each highlight with the time it came, when the display has a clock.
    std::vector<std::pair<bool, std::int64_t>> endSongHighlights;
    const FakeClock* clock = nullptr;
};

// A keyboard whose lock-key lights the test reads and the user may change too; every change the program
// makes is recorded.
class FakeKeyboardLights final : public KeyboardLightsPort {
public:
    LockLights lights() override {
        ++reads;
        return shown;
    }
    void setLight(LockKey key, bool on) override {
        changes.emplace_back(key, on);
        (key == LockKey::Num ? shown.num : key == LockKey::Caps ? shown.caps : shown.scroll) = on;
    }
    LockLights shown;
    std::vector<std::pair<LockKey, bool>> changes;
    int reads = 0;
};

class RecordingMenus final : public MenuPort {
public:
    void quickFilesChanged() override { events.append(QStringLiteral("quickFiles")); }
    void soundFontMenuChanged() override { events.append(QStringLiteral("soundFonts")); }
    void popupSoundFontMenu() override { events.append(QStringLiteral("popupSoundFonts")); }
    QStringList events;
};

// Answers message boxes from a script (kAnswerOk when the script is empty) and records what was asked. The
// file requesters answer from their scripts too (cancel when empty). A save requester tries the scripted
// names in turn, as a user typing again after a refusal, until the request's check lets one through; an
// empty name cancels.
class ScriptedDialogs final : public DialogPort {
public:
    struct SaveAnswer {
        QString path;
        int filter = 0;
    };

    QString openFile(const QString& title, const QString& startFolder,
                     const std::vector<FileFilter>& filters) override {
        openRequests.append(title + QLatin1String(" in ") + startFolder);
        openFilters = filters;
        if (openAnswers.empty())
            return {};
        const QString a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    QString saveFile(const SaveFileRequest& request) override {
        saveRequests.push_back(request);
        while (!saveAnswers.empty()) {
            SaveAnswer a = saveAnswers.front();
            saveAnswers.pop_front();
            if (a.path.isEmpty())
                return {};
            if (!request.accept || request.accept(a.path, a.filter))
                return a.path;
        }
        return {};
    }

    int messageBox(const QString& caption, const QString& text, MessageIcon, MessageButtons) override {
        asked.append(caption + QLatin1String(": ") + text);
        if (answers.empty())
            return kAnswerOk;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList asked;
    std::deque<int> answers;
    QStringList openRequests; // "title in folder"
    std::vector<FileFilter> openFilters;
    std::deque<QString> openAnswers;
    std::vector<SaveFileRequest> saveRequests;
    std::deque<SaveAnswer> saveAnswers;
};

// Everything an Application needs, faked, with the debug lines recorded.
struct FakeShell {
    FakeClock clock;
    FakeMessagePump pump;
    RecordingWindow window;
    RecordingDisplay display;
    ScriptedDialogs dialogs;
    RecordingMenus menus;
    QStringList debugLines;

    FakeShell() {
        pump.clock = &clock;
        display.clock = &clock;
    }
    Ports ports() { return Ports{window, display, dialogs, menus}; }
    DebugSink sink() {
        return [this](const QString& line) { debugLines.append(line); };
    }
};

} // namespace tarnel::test
