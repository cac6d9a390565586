// The player with the real engine in this process, on its silent output: generated songs played through
// the transport commands, with the fade timer and the player tick on the real clock.
#include "app/fade_timer_driver.h"
#include "app/tick.h"
#include "base/qt_message_pump.h"
#include "player/layer_song_calls.h"
#include "player/transport.h"
#include "playlist/add_commands.h"
#include "playlist/music_file_types.h"
#include "playlist/scan_directory.h"
#include "refresh/drives.h"
#include "sound/sound_operations.h"
#include "support/audio_test_support.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "support/playlist_fakes.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using namespace tarnel::test;

// The function-local static creates one `QCoreApplication` for the whole process on the first
// call. `argc` and `argv` are static because Qt needs them to stay valid for the application's
// lifetime.
QCoreApplication& QtCore() {
    static int argc = 1;
    static char name[] = "test_layer_player";
    static char* argv[] = {name, nullptr};
    static QCoreApplication core(argc, argv);
    return core;
}

// Every export of the engine linked into this test.
LayerFunctions EngineFunctions() {
    LayerFunctions fn;
// `TARNEL_LAYER_EXPORTS` applies the macro to each export name, so every `fn.name` is bound to the
// linked `voSSLayer_name`.
#define TARNEL_BIND_ENGINE(name) fn.name = voSSLayer_##name;
    TARNEL_LAYER_EXPORTS(TARNEL_BIND_ENGINE)
#undef TARNEL_BIND_ENGINE
    return fn;
}

// The fixture gives each test a fully started player on the engine's silent output, with a fixed
// play mode, an empty playlist bound to a recording view, and a log captured in `lines_`.
class RealPlayback : public ::testing::Test {
protected:
    // Whether the test makes its songs with ffmpeg.
    virtual bool makesSongs() const { return true; }

    void SetUp() override {
        // Subclasses that make no songs override `makesSongs`, so they run without ffmpeg.
        if (makesSongs() && !OnPath("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed; it makes the test songs";
        QtCore();
        app_.strings.load(Language::English);
        app_.playlist.setCapacity(1000, 1);
        app_.playlist.connect(&view_);
        app_.sound.dialogs = &dialogs_;
        // Whatever candidates it is given, the loader reports the engine in this process as bound,
        // so `StartLayer` uses its exports.
        app_.sound.loader = [](const LayerCandidates&) {
            LayerLoadResult r;
            r.outcome = LayerOutcome::Bound;
            r.functions = EngineFunctions();
            return r;
        };
        ASSERT_TRUE(StartLayer(app_));
        // The default settings are derived from facts read from the started layer, so they can
        // only be built after `StartLayer`.
        app_.settings = DefaultSettings(ReadLayerFacts(app_));
        const Layer& layer = app_.sound.layer;
        // `query(7)` is used as the device count, and bits 8 to 15 of each device's info word hold
        // its kind. If several devices are silent, the last one wins.
        for (int i = 0; i < layer.query(7); ++i) {
            std::int32_t info = 0;
            layer.deviceName(i, &info);
            if (((info >> 8) & 0xFF) == VOSSLAYER_DEVICE_SILENT)
                app_.settings.OutputDevice = layer.deviceId(i);
        }
        ASSERT_FALSE(app_.settings.OutputDevice.isEmpty()) << "the engine has a silent output";
        app_.sound.deviceCount = layer.refreshDeviceList(app_.sound.host());
        ASSERT_TRUE(PrepareSoundSystem(app_, true));
        // The slot count is `query(13) + 1` kept within 2 to 16; for example, 3 gives 4 slots and
        // 0 gives 2.
        app_.sound.slotCount = std::clamp(layer.query(13) + 1, 2, 16);
        app_.player.nextSlot = -1;
        Settings& s = app_.settings;
        s.RandomSeek = false;
        s.RepeatMode = 1;
        s.EndSongMode = 1;
        s.AutoPlay = false;
        s.EndTrackers = s.EndStreams = s.EndCDAudio = -5;
        s.IntroMode = -20;
    }

    void TearDown() override {
        // `SetUp` can stop before the sound system opens (a skip or a failed assertion), so it is
        // only closed when it is open.
        if (app_.sound.open)
            CloseSoundSystemAtExit(app_);
    }

    // Songs of `seconds` each, as playlist rows 1.. under one folder row.
    void makeSongs(const std::vector<int>& seconds) {
        Playlist& pl = app_.playlist;
        // The folder row comes first, so the songs are rows 1 to n.
        pl.rows.append(QString::fromStdString(dir_.path().string()), kDirectoryNode);
        // Incremented before use, so the first song is a 440 Hz tone, the next 550 Hz, and so on:
        // each song has its own tone.
        int frequency = 330;
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            const std::string path = dir_.file("song" + std::to_string(i) + ".flac");
            ASSERT_TRUE(MakeSong(path,
                                 "sine=frequency=" + std::to_string(frequency += 110) +
                                     ":sample_rate=44100:duration=" + std::to_string(seconds[i]),
                                 {"-c:a", "flac"}));
            pl.rows.append(QString::fromStdString(path), 1);
            paths_.push_back(QString::fromStdString(path));
        }
        // The view is told about all rows at once, after they have been appended.
        view_.rowsAppended(0, pl.count());
    }

    // Runs the program's timers until `done` holds (checked every 50 ms) or `limitMs` passed; the time it
    // took, or -1.
    std::int64_t runUntil(const std::function<bool()>& done, std::int64_t limitMs) {
        // The fade timer, a one-second player tick and a 50 ms check all run in a local event loop
        // until the check stops it. The timers are destroyed when the call returns. `done` is
        // first checked about 50 ms in, so a condition that already holds returns roughly 50, not
        // 0.
        FadeTimerDriver fade(app_);
        QTimer tick;
        QTimer check;
        QEventLoop loop;
        QObject::connect(&tick, &QTimer::timeout, [this] { Tick(app_); });
        const std::int64_t from = clock_.steadyMs();
        std::int64_t took = -1;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (done()) {
                took = clock_.steadyMs() - from;
                loop.quit();
            } else if (clock_.steadyMs() - from > limitMs) {
                loop.quit();
            }
        });
        tick.start(1000);
        check.start(50);
        loop.exec();
        return took;
    }

    SystemClock clock_;
    QtMessagePump pump_;
    RecordingWindow window_;
    RecordingDisplay display_;
    ScriptedDialogs messageBoxes_;
    RecordingMenus menus_;
    ScriptedSoundDialogs dialogs_;
    RecordingPlaylistView view_;
    QMutex linesLock_;
    QStringList lines_;
    // Members are built in declaration order, so the clock, pump and recording ports already exist
    // when `app_` takes references to them. Every access to `lines_`, here and in the tests, goes
    // through `linesLock_`.
    Application app_{clock_, pump_, Ports{window_, display_, messageBoxes_, menus_},
                     [this](const QString& line) {
                         QMutexLocker lock(&linesLock_);
                         lines_.append(line);
                     }};
    TempDir dir_;
    std::vector<QString> paths_;
};

// The engine notices the cut at the end of its read-ahead and reports the end; the song must not hang or
// run on for its old length.
TEST_F(RealPlayback, AFileCutWhilePlayingEndsTheSongAndTheNextStarts) {
    makeSongs({12, 12});
    TransportPlay(app_);
    ASSERT_TRUE(app_.player.songLoaded());
    ASSERT_EQ(app_.playlist.currentSongPath, paths_[0]);
    // Playing for a moment, then the file loses everything after its first two seconds.
    ASSERT_EQ(runUntil([] { return false; }, 1000), -1);
    // A sixth of the 12 s FLAC is roughly its first two seconds.
    std::filesystem::resize_file(paths_[0].toStdString(),
                                 std::filesystem::file_size(paths_[0].toStdString()) / 6);
    const std::int64_t took = runUntil([&] { return app_.playlist.currentSongPath == paths_[1]; }, 8000);
    ASSERT_GE(took, 0) << "the next song started";
    EXPECT_LT(took, 5000) << "not the 12 s of the whole song";
    ASSERT_TRUE(app_.player.songLoaded());
    // The second song's position is read now and again 1.5 s later, to show that it is moving.
    const int position = song_calls::Position(app_.sound.layer, app_.player.current()->handle);
    runUntil([] { return false; }, 1500);
    EXPECT_GT(song_calls::Position(app_.sound.layer, app_.player.current()->handle), position) << "and plays";
}

TEST_F(RealPlayback, IntroModeEndsEachSongAfterTwentySeconds) {
    makeSongs({30, 30});
    app_.settings.IntroMode = 20;
    app_.settings.CrossfadeTime = 2;
    // The intro and crossfade settings only take effect through `ApplyPlayMode`, before play
    // starts.
    ApplyPlayMode(app_);
    TransportPlay(app_);
    ASSERT_EQ(app_.playlist.currentSongPath, paths_[0]);
    const std::int64_t took = runUntil([&] { return app_.playlist.currentSongPath == paths_[1]; }, 25000);
    // The player tick fires once a second, so the switch lands between 20 s and the tick after it,
    // allowed up to 22.5 s.
    EXPECT_GT(took, 20000);
    EXPECT_LT(took, 22500) << "the first tick after 20 s";
    QMutexLocker lock(&linesLock_);
    EXPECT_EQ(LogTexts(lines_).count(QStringLiteral("Timer event: Ending song (IntroMode)")), 1);
}

// The fixture disc image (three tones with CD-TEXT) read through the engine's CD audio.
class RealCdPlayback : public RealPlayback {
protected:
    // CD tests read a fixture image instead of generated songs, so ffmpeg is not needed.
    bool makesSongs() const override { return false; }
    void SetUp() override {
        TARNEL_REQUIRE_FIXTURES();
        cue_ = test::FixturesDir() + "/cd/tones.cue";
        if (!QFile::exists(cue_))
            GTEST_SKIP() << "the CD image fixture is missing: " << cue_.toStdString();
        // The base `SetUp` runs only after the fixture checks, so a missing image skips the test
        // before the layer is started.
        RealPlayback::SetUp();
    }
    // "D<depth> path" for a folder row, "<depth> path | title" for a song, one a line.
    std::string rows() const {
        const PlaylistRows& r = app_.playlist.rows;
        QStringList out;
        for (int i = 0; i < r.count(); ++i)
            out << (r.isNode(i) ? QString("D%1 %2").arg(r.depth(i)).arg(r.path(i))
                                : QString("%1 %2 | %3").arg(r.depth(i)).arg(r.path(i), r.title(i)));
        return out.join('\n').toStdString();
    }
    std::string discRows() const {
        return QStringList{"D0 " + cue_, "1 " + cue_ + "/Track01.cda | Test Performer - Tone A 440 Hz (0:02)",
                           "1 " + cue_ + "/Track02.cda | Test Performer - Tone B 660 Hz (0:02)",
                           "1 " + cue_ + "/Track03.cda | Other Performer - Tone C 880 Hz (0:02)"}
            .join('\n')
            .toStdString();
    }
    QStringList log() {
        QMutexLocker lock(&linesLock_);
        return LogTexts(lines_);
    }
    QString cue_;
};

TEST_F(RealCdPlayback, TheCueSheetAddedAsAFolderListsItsTracksWithCdTextAndLengthsAndATrackPlaysAsCdAudio) {
    const std::vector<CdTrack> tracks = ListCdTracks(app_.sound.layer, cue_);
    ASSERT_EQ(tracks.size(), 3u);
    // At 75 sectors per second, 150 sectors are 2000 ms, and 163 and 187 sectors are 2173.3 and
    // 2493.3 ms, hence the 1 ms tolerance.
    const int lengths[] = {2000, 2173, 2493}; // 150, 163 and 187 sectors of 1/75 s
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tracks[i].number, i + 1);
        EXPECT_NEAR(tracks[i].lengthMs, lengths[i], 1) << "track " << i + 1;
    }

    // The 4 rows are the disc's folder row plus its three tracks.
    EXPECT_EQ(AddDirectory(app_, cue_, false, EnabledFileTypes(app_)), 4);
    EXPECT_EQ(rows(), discRows());
    EXPECT_EQ(app_.playlist.lastAddDirectory, cue_);

    // The third track: its number is read from the row's path.
    app_.playlist.curItem = 3;
    TransportPlay(app_);
    ASSERT_TRUE(app_.player.songLoaded());
    EXPECT_EQ(app_.player.currentKind, VOSSLAYER_KIND_CD);
    EXPECT_EQ(app_.playlist.currentSongPath, cue_ + "/Track03.cda");
    EXPECT_NEAR(app_.player.currentLength, 2493, 1);
    const std::int32_t handle = app_.player.current()->handle;
    EXPECT_GE(runUntil([&] { return song_calls::Position(app_.sound.layer, handle) >= 500; }, 10000), 0)
        << "the track plays";
}

TEST_F(RealCdPlayback, ASourceWithoutAudioTracksAddsNothing) {
    TempDir images;
    const std::string bin = images.file("data.bin");
    {
        QFile data(QString::fromStdString(bin));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        // The image holds 300 sectors of 2352 bytes, all zero, read only through the data-track
        // sheet.
        ASSERT_TRUE(data.resize(300 * 2352));
    }
    struct Case {
        const char* name;
        QByteArray sheet;
    };
    // The cases are a sheet with only a data track, a sheet whose image file is absent, and an
    // empty sheet whose upper-case ".CUE" is still taken as a cue sheet.
    const Case cases[] = {
        {"data.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"},
        {"missing.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
        {"empty.CUE", ""},
    };
    // With the "/music" row present, a count of 1 after each add shows that no row was added.
    app_.playlist.rows.append(QStringLiteral("/music"), kDirectoryNode);
    for (const Case& c : cases) {
        const QString sheet = QString::fromStdString(images.file(c.name));
        QFile f(sheet);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.sheet);
        f.close();
        EXPECT_EQ(AddDirectory(app_, sheet, false, EnabledFileTypes(app_)), 0) << c.name;
        EXPECT_EQ(app_.playlist.count(), 1) << c.name;
        EXPECT_TRUE(log().contains("  no audio tracks on " + sheet)) << c.name;
    }
}

// An optical drive whose disc is the image: "Refresh drive content" reads its tracks, again on every
// refresh, and an auto-refresh folder on it keeps its own rows.
TEST_F(RealCdPlayback, RefreshDriveContentReadsTheDiscOfAnOpticalDrive) {
    // The one optical device reports the cue sheet as its disc.
    app_.drives.opticalDrives = [this] { return std::vector<OpticalDevice>{{11, 0, cue_}}; };
    DetectDrives(app_);
    ASSERT_EQ(app_.drives.drives.size(), 1u);
    EXPECT_TRUE(log().contains("  detected: " + cue_));
    // Two rounds with the same rows show that a refresh replaces the disc's rows instead of adding
    // them again.
    for (int round = 0; round < 2; ++round) {
        RefreshDriveContent(app_, 0);
        EXPECT_EQ(rows(), discRows()) << "refresh " << round;
    }
    // Both flags must be cleared once the refresh has finished.
    EXPECT_FALSE(app_.shell.busy);
    EXPECT_FALSE(app_.autoRefresh.reading);
}

} // namespace
} // namespace tarnel
