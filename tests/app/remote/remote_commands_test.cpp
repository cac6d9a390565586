/*
 * Tests OnRemoteCommand, the numeric command entry for remote clients, and the hand-over and text
 * queries beside it. A command returns a 32-bit reply: a state, the resulting setting, or 1 for
 * done and 0 for refused or unknown. Queries that return text write it into a client's POSIX
 * shared-memory block named after the client number. Block creates such a block filled with 0xFF
 * so any byte the player leaves untouched can be told apart, and the tests check which blocks the
 * player refuses to write.
 */
#include "app/application.h"
#include "app/remote/remote_requests.h"
#include "app/remote/trm1.h"
#include "support/fakes.h"
#include "support/playlist_fakes.h"
#include "timers/ir_timer.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {
namespace {

class RemoteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { app.strings.load(Language::English); }
    // Passes a code and its optional parameter, which for the block queries is the client number.
    std::uint32_t cmd(int code, std::uint32_t lParam = 0) { return OnRemoteCommand(app, code, lParam); }

    test::FakeShell shell;
    Application app{shell.clock, shell.pump, shell.ports(), shell.sink()};
};

// A client's shared-memory block, filled with 0xFF and removed at the end.
class Block {
public:
    // Any leftover block of the same name is removed first so O_EXCL can create it; fchmod sets
    // the mode again because shm_open applies the process umask.
    Block(std::uint32_t n, off_t size, mode_t mode = 0600) : m_name("/tarnel_" + std::to_string(n)) {
        ::shm_unlink(m_name.c_str());
        m_fd = ::shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
        EXPECT_GE(m_fd, 0);
        ::fchmod(m_fd, mode);
        EXPECT_EQ(::ftruncate(m_fd, size), 0);
        std::vector<unsigned char> fill(std::size_t(size), 0xFF);
        EXPECT_EQ(::pwrite(m_fd, fill.data(), fill.size(), 0), ssize_t(size));
    }
    ~Block() {
        ::close(m_fd);
        ::shm_unlink(m_name.c_str());
    }
    std::vector<unsigned char> bytes(std::size_t n) const {
        std::vector<unsigned char> out(n);
        EXPECT_EQ(::pread(m_fd, out.data(), n, 0), ssize_t(n));
        return out;
    }
    int fd() const { return m_fd; }

private:
    std::string m_name;
    int m_fd = -1;
};

TEST_F(RemoteCommandsTest, StateQueries) {
    // Query 1 answers 0 when idle, 1 for a stream and 2 when paused; query 2 answers 3 while
    // starting and 7 while reading files; the listed codes are not commands and answer 0.
    EXPECT_EQ(cmd(1), 0u);
    app.player.currentKind = kKindStream;
    EXPECT_EQ(cmd(1), 1u);
    app.player.paused = true;
    EXPECT_EQ(cmd(1), 2u);
    app.shell.startupPhase = true;
    app.shell.playerState = PlayerState::Starting;
    EXPECT_EQ(cmd(2), 3u);
    app.shell.startupPhase = false;
    app.shell.playerState = PlayerState::ReadingFiles;
    EXPECT_EQ(cmd(2), 7u);
    for (int code : {0, -1, -2, 3, 199, 206, 999, 818, 802})
        EXPECT_EQ(cmd(code), 0u) << code;
}

// Each row: the state, the command, whether it is carried out. The reply is the setting either way.
TEST_F(RemoteCommandsTest, RefusalRules) {
    struct Case {
        const char* what;
        std::function<void(Application&)> state;
        int code;
        bool carried;
    };
    const std::vector<Case> cases = {
        {"idle", [](Application&) {}, 411, true},
        {"--nomsg", [](Application& a) { a.shell.switches.noMsg = true; }, 411, false},
        {"busy", [](Application& a) { a.shell.busy = true; }, 411, false},
        {"modal dialog", [](Application& a) { a.shell.modalDepth = 1; }, 411, false},
        {"kiosk: fading stays", [](Application& a) { a.shell.kiosk = true; }, 411, true},
        {"kiosk: file information", [](Application& a) { a.shell.kiosk = true; }, 391, false},
        {"kiosk: repeat", [](Application& a) { a.shell.kiosk = true; }, 401, false},
        {"kiosk: volume", [](Application& a) { a.shell.kiosk = true; }, 231, false},
        {"kiosk --volume: volume",
         [](Application& a) {
             a.shell.kiosk = true;
             a.shell.switches.volume = true;
         },
         231, true},
        {"repeat", [](Application&) {}, 401, true},
        {"volume 10 %", [](Application&) {}, 231, true},
    };
    // Each row runs against a fresh Application so no state leaks between rows; the settings start
    // away from what the commands set, so a carried command shows as a change.
    for (const Case& c : cases) {
        test::FakeShell s;
        Application fresh{s.clock, s.pump, s.ports(), s.sink()};
        fresh.settings.Fading = false;
        fresh.settings.GetFileInfos = false;
        fresh.settings.RepeatMode = 2;
        fresh.settings.Volume = 200;
        c.state(fresh);
        const std::uint32_t reply = OnRemoteCommand(fresh, c.code, 0);
        if (c.code == 391) {
            EXPECT_EQ(fresh.settings.GetFileInfos, c.carried) << c.what;
            EXPECT_EQ(reply, c.carried ? 1u : 0u) << c.what;
        } else if (c.code == 411) {
            EXPECT_EQ(fresh.settings.Fading, c.carried) << c.what;
            EXPECT_EQ(reply, c.carried ? 1u : 0u) << c.what;
        } else if (c.code == 401) {
            EXPECT_EQ(fresh.settings.RepeatMode, c.carried ? 0 : 2) << c.what;
            EXPECT_EQ(reply, std::uint32_t(fresh.settings.RepeatMode)) << c.what;
        } else {
            // Command 231 carried brings the volume from 200 to 25; refused, it stays 200, and the
            // reply is the volume in both cases.
            EXPECT_EQ(fresh.settings.Volume, c.carried ? 25 : 200) << c.what;
            EXPECT_EQ(reply, std::uint32_t(fresh.settings.Volume)) << c.what;
        }
    }
}

TEST_F(RemoteCommandsTest, SwitchesToggleSetAndClear) {
    app.settings.Fading = false;
    // 410 toggles fading, 411 sets it and 412 clears it; 467 toggles the end-song mode between 0
    // and 3, and 463 sets it to 2.
    EXPECT_EQ(cmd(410), 1u);
    EXPECT_EQ(cmd(411), 1u); // already on: stays on
    EXPECT_EQ(cmd(412), 0u);
    app.settings.EndSongMode = 0;
    EXPECT_EQ(cmd(467), 1u);
    EXPECT_EQ(app.settings.EndSongMode, 3);
    EXPECT_EQ(cmd(467), 0u);
    EXPECT_EQ(app.settings.EndSongMode, 0);
    EXPECT_EQ(cmd(463), 1u);
    EXPECT_EQ(app.settings.EndSongMode, 2);
    app.shell.spectrumAtStart = false;
    EXPECT_EQ(cmd(421), 1u);
    EXPECT_TRUE(app.shell.spectrumAtStart);
    EXPECT_EQ(cmd(421), 1u); // already on: stays on
    EXPECT_EQ(cmd(420), 0u);
    EXPECT_EQ(cmd(422), 0u);
    EXPECT_FALSE(app.shell.spectrumAtStart);
}

TEST_F(RemoteCommandsTest, ShowsHidesAndLeavesGapsVisible) {
    // Command 600 shows the window normally and 601 minimises it; under --nomsg the show command
    // is refused with 0.
    EXPECT_EQ(cmd(600), 1u);
    ASSERT_FALSE(shell.window.shows.empty());
    EXPECT_EQ(shell.window.shows.back(), ShowState::Normal);
    EXPECT_EQ(cmd(601), 1u);
    EXPECT_EQ(shell.window.minimiseCalls, 1);
    EXPECT_EQ(cmd(611), 0u); // not a command
    app.shell.switches.noMsg = true;
    EXPECT_EQ(cmd(600), 0u);
}

TEST_F(RemoteCommandsTest, TheShutdownTimerAndPagingReachTheirParts) {
    struct Step {
        int code;
        std::uint32_t reply;
        int remaining; // minutes, -1 for no timer
    };
    // From no timer: 515 starts 30 minutes, 512 adds 30 to reach 60, 518 brings it to 120, 513
    // takes 30 off to 90, 510 clears it, 512 from none starts at 30, and 513 at 30 leaves no
    // timer. Remaining minutes are compared within one minute.
    for (const Step& s : {Step{515, 1, 30}, Step{512, 1, 60}, Step{518, 1, 120}, Step{513, 1, 90},
                          Step{510, 1, -1}, Step{512, 1, 30}, Step{513, 1, -1}}) {
        EXPECT_EQ(cmd(s.code), s.reply) << s.code;
        const int left = IrTimerRemainingMinutes(app);
        if (s.remaining < 0)
            EXPECT_EQ(left, -1) << s.code;
        else
            EXPECT_NEAR(left, s.remaining, 1) << s.code;
    }
    // The timer settings dialog is the user's: the commands wait.
    app.timers.dialogOpen = true;
    EXPECT_EQ(cmd(515), 0u);
    EXPECT_EQ(IrTimerRemainingMinutes(app), -1);
    app.timers.dialogOpen = false;
    EXPECT_EQ(cmd(516), 1u);
    EXPECT_NEAR(IrTimerRemainingMinutes(app), 60, 1);
    // Paging reaches the playlist view.
    test::RecordingPlaylistView view;
    // The cast selects the PlaylistViewPort overload; the view is disconnected at the end because
    // it is a local that dies before the fixture.
    app.playlist.connect(static_cast<PlaylistViewPort*>(&view));
    EXPECT_EQ(cmd(319), 1u);
    EXPECT_EQ(cmd(318), 1u);
    EXPECT_EQ(view.pages, (std::vector<bool>{true, false}));
    app.playlist.connect(static_cast<PlaylistViewPort*>(nullptr));
}

TEST_F(RemoteCommandsTest, SongQueryChecksTheBlock) {
    // The client number adds the process id modulo 1000, so concurrent test processes use
    // different block names.
    const std::uint32_t n = 4000000000u + std::uint32_t(::getpid() % 1000);
    {
        Block small(n, 16);
        // With a 16-byte block query 800 answers 0 and writes only two zero bytes; the byte after
        // them still holds 0xFF.
        EXPECT_EQ(cmd(800, n), 0u);
        const auto b = small.bytes(4);
        EXPECT_EQ(b[0], 0);
        EXPECT_EQ(b[1], 0);
        EXPECT_EQ(b[2], 0xFF); // nothing else written
    }
    {
        // Nothing plays: an empty text, kind, position and length 0; the status carries the modes.
        app.settings.RepeatMode = 1;
        app.settings.Volume = 200;
        Block block(n, 64);
        const std::uint32_t reply = cmd(801, n);
        // For these modes the reply carries the expected status bits, and the first 12 bytes
        // written are zero with the byte after them untouched.
        EXPECT_EQ(reply, (1u << 26) | (6u << 28));
        const auto b = block.bytes(14);
        EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 12), std::vector<unsigned char>(12, 0));
        EXPECT_EQ(b[12], 0xFF);
    }
    struct Refused {
        const char* what;
        std::function<void(int fd)> spoil;
        mode_t mode;
    };
    const std::vector<Refused> refused = {
        {"readable by others", [](int) {}, 0644},
        {"owned by another user", [](int fd) { ASSERT_EQ(::fchown(fd, 65534, 65534), 0); }, 0600},
        {"too small", [](int fd) { ASSERT_EQ(::ftruncate(fd, 3), 0); }, 0600},
    };
    for (const Refused& r : refused) {
        // Each block is made with the given mode, then spoiled; the command must answer 0 and
        // leave the first byte, where one remains, at 0xFF.
        Block block(n, 64, r.mode);
        r.spoil(block.fd());
        EXPECT_EQ(cmd(800, n), 0u) << r.what;
        struct stat st {};
        ::fstat(block.fd(), &st);
        if (st.st_size >= 1) {
            EXPECT_EQ(block.bytes(1)[0], 0xFF) << r.what;
        }
    }
    // A symbolic link in place of the block is not followed.
    Block target(n + 1, 64);
    // A link at the name the player would open, under /dev/shm where Linux keeps shm_open names,
    // points at another block that must stay unwritten.
    const std::string link = "/dev/shm/tarnel_" + std::to_string(n);
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(("/dev/shm/tarnel_" + std::to_string(n + 1)).c_str(), link.c_str()), 0);
    EXPECT_EQ(cmd(800, n), 0u);
    EXPECT_EQ(target.bytes(1)[0], 0xFF);
    ::unlink(link.c_str());
    EXPECT_EQ(cmd(800, n), 0u); // no block at all
}

TEST_F(RemoteCommandsTest, SignedClientNumber) {
    // A client number of -7 passed as an unsigned value is read as signed, so the player opens
    // /tarnel_-7; ftruncate leaves this block zero-filled.
    const std::string name = "/tarnel_-7";
    ::shm_unlink(name.c_str());
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    EXPECT_NE(cmd(800, std::uint32_t(-7)), 0u);
    ::close(fd);
    ::shm_unlink(name.c_str());
}

TEST_F(RemoteCommandsTest, HistoryInBothOrders) {
    app.playlist.previousSongs.push_back({"/m/a.ogg", "A", "10:00:00"});
    app.playlist.previousSongs.push_back({"/m/b.ogg", "B", "10:03:00"});
    const std::uint32_t n = 3000000000u + std::uint32_t(::getpid() % 1000);
    // Reads L UTF-16 units from the block and checks the terminating zero unit right after them.
    auto text = [](const Block& b, std::uint32_t l) {
        const auto bytes = b.bytes(2 * (l + 1));
        EXPECT_EQ(remote::GetU16(bytes.data() + 2 * l), 0); // terminator
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), l);
    };
    Block block(n, 4096);
    // Query 810 lists the history oldest first as time and file name, 817 lists full paths newest
    // first; each reply is the text length in UTF-16 units.
    std::uint32_t l = cmd(810, n);
    EXPECT_EQ(text(block, l), "10:00:00   a.ogg\r\n10:03:00   b.ogg");
    l = cmd(817, n);
    EXPECT_EQ(text(block, l), "/m/b.ogg\r\n/m/a.ogg");
    Block tight(n + 1, 4 * 8); // 4 × (L + 1) bytes are needed: L = 17 does not fit
    EXPECT_EQ(cmd(816, n + 1), 0u);
}

TEST_F(RemoteCommandsTest, HandOverWaitsForTheMainLoop) {
    QTemporaryDir dir;
    app.playlist.file.fileName = dir.path() + "/loaded.m3u8";
    EXPECT_EQ(ReceiveHandOver(app, 1, app.playlist.file.fileName), 1u);
    EXPECT_EQ(ReceiveHandOver(app, 2, "/other"), 2u); // lost: one is still pending
    // Only one piece of work is queued, for the first hand-over.
    EXPECT_TRUE(app.remote.received.pending);
    EXPECT_EQ(shell.pump.pendingWork(), 1);
    EXPECT_TRUE(shell.debugLines.join('\n').contains("SendMessageA_CopyData Received"));
    EXPECT_TRUE(shell.debugLines.join('\n').contains("  Received (Mode 1): " + app.playlist.file.fileName));
    shell.pump.runAll();
    EXPECT_FALSE(app.remote.received.pending);
    // The handed-over name is the loaded playlist's own file, and after the pump the playlist
    // stays empty.
    EXPECT_EQ(app.playlist.count(), 0);

    // 8-bit text is stored as mode -1; "test" shows the player. While busy the request is dropped.
    EXPECT_EQ(ReceiveHandOver(app, 0, "test"), 1u);
    EXPECT_EQ(app.remote.received.mode, -1);
    app.shell.busy = true;
    shell.pump.runAll();
    EXPECT_TRUE(shell.window.shows.empty());
    app.shell.busy = false;
    // The dropped request is not retried, so a new one is needed once busy clears, and the window
    // is shown exactly once.
    EXPECT_EQ(ReceiveHandOver(app, 0, "test"), 1u);
    shell.pump.runAll();
    ASSERT_EQ(shell.window.shows.size(), 1u);
    EXPECT_EQ(shell.window.shows.back(), ShowState::Normal);
}

TEST_F(RemoteCommandsTest, TextQueryAndTestBox) {
    // Text query 1 opens the test message box and returns an empty text; query 100 returns empty
    // while nothing plays and asks no dialog.
    EXPECT_EQ(RemoteWindowText(app, 1), QString());
    EXPECT_EQ(shell.dialogs.asked, QStringList{"Tarnel / Test: Test message received"});
    EXPECT_EQ(RemoteWindowText(app, 100), QString()); // nothing plays
    EXPECT_EQ(shell.dialogs.asked.size(), 1);
}

} // namespace
} // namespace tarnel
