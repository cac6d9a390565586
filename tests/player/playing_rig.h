#pragma once

#include "app/tick.h"
#include "player/fade_timer.h"
#include "player/player_connections.h"
#include "sound/file_type_lists.h"
#include "support/fake_layer.h"
#include "support/playlist_fakes.h"

#include <map>

namespace tarnel::test {

// The real player on a scripted layer whose songs move on with the fake clock while they play: the fade
// timer steps every 100 ms while a tear is active and at once when the displays fall behind, and the player
// tick runs every 1000 ms, as in the program.
struct PlayingRig {
    FakeLayer layer; // outlives the application, which releases it
    PlaylistRig rig;
    Application& app = rig.app;
    Player& p = rig.app.player;
    // The playlist's song start reaches the real player (the rig's playlist had a scripted one).
    PlayerConnections connections{app};
    FakeClock& clock = rig.shell.clock;
    std::map<int, std::vector<int>> patternScript; // per handle: the pattern of each tick; the last one stays
    int capsQuery6 = 4;                            // trackers report milliseconds
    std::int64_t sinceTick = 0;
    bool songsMove = true;
    int fadeSteps = 0; // the fade timer's 100 ms steps so far

    PlayingRig() {
        layer.clock = &clock;
        layer.texts[16] = QStringLiteral("mp3,ogg");
        layer.texts[17] = QStringLiteral("mod,it");
        LayerFunctions fn = layer.functions();
        fn.CanUseItem = [this](int32_t code) { return code == 6 ? capsQuery6 : layer.queries.value(code); };
        fn.MusicGetPattern = [this](int32_t h) {
            auto it = patternScript.find(h);
            return it == patternScript.end() || it->second.empty() ? 0 : it->second.front();
        };
        fn.MusicGetPatterns = [](int32_t) { return 40; };
        app.sound.layer.bind(fn, nullptr);
        app.sound.types = BuildFileTypeLists(QStringLiteral("mp3,ogg"), QStringLiteral("mod,it"), {}, true);
        app.sound.slotCount = 4;
        app.sound.tearEndDelayMs = 80;
        Settings& s = app.settings;
        s.RandomSeek = false;
        s.RepeatMode = 1;
        s.Volume = 200;
        s.EndSongMode = 1;
        s.CrossfadeTime = 12;
        s.IntroMode = -30;
        s.EndTrackers = s.EndStreams = s.EndCDAudio = -5;
        s.AutoPlay = false;
        rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3", "1 /m/d.mod"});
    }

    QStringList log() const { return LogTexts(rig.shell.debugLines); }
    int logCount(const QString& line) const { return static_cast<int>(log().count(line)); }
    std::int32_t current() { return p.current() ? p.current()->handle : 0; }
    FakeLayer::Song& song(std::int32_t h) { return layer.songs[h]; }

    // Plays row `row` as the play command does from the stopped state.
    bool start(int row) {
        app.playlist.curItem = row;
        p.playing = true;
        const bool ok = connections.songStarter().startSong(row, kStartForcedFlag);
        sinceTick = 0;
        return ok;
    }
    static constexpr int kStartForcedFlag = 8;

    // What the program's loop does after handling an event, before it waits for the next one.
    void beforeWaiting() {
        if (DisplaysBehind(app))
            FadeTimerStep(app);
    }

    // Runs the program's timers for `ms`; `each` is called after every player tick.
    void run(std::int64_t ms, const std::function<void()>& each = {}) {
        beforeWaiting();
        for (std::int64_t t = 0; t < ms; t += 100) {
            clock.advance(100);
            if (songsMove)
                for (auto& [h, s] : layer.songs)
                    if (s.playing && !s.paused && !s.unloaded)
                        s.position = std::min(s.position + 100, s.length);
            if (FadeTimerBusy(app)) {
                FadeTimerStep(app);
                ++fadeSteps;
            }
            beforeWaiting();
            sinceTick += 100;
            if (sinceTick >= 1000) {
                sinceTick = 0;
                Tick(app);
                beforeWaiting();
                for (auto& [h, script] : patternScript)
                    if (script.size() > 1)
                        script.erase(script.begin());
                if (each)
                    each();
            }
        }
    }
    // Runs until `done` holds after a tick, at most `limitMs`; the time it took, -1 when it never held.
    std::int64_t runUntil(const std::function<bool()>& done, std::int64_t limitMs) {
        const std::int64_t from = clock.steadyMs();
        std::int64_t at = -1;
        for (std::int64_t t = 0; t < limitMs && at < 0; t += 1000)
            run(1000, [&] {
                if (at < 0 && done())
                    at = clock.steadyMs() - from;
            });
        return at;
    }
};

} // namespace tarnel::test
