// The rules that choose the keyboard's lights in LED mode: what each state shows, how loud a song must be
// for one, two or three lights, and that only the lights that differ are touched.
#include "support/fakes.h"
#include "ui_model/keyboard_lights.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarnel {
namespace {

std::string Shown(const LockLights& l) {
    return std::string(l.num ? "N" : "-") + (l.caps ? "C" : "-") + (l.scroll ? "S" : "-");
}

TEST(KeyboardLights, EachOverrideShowsItsLightsInBothBlinkPhases) {
    struct Case {
        int value;
        const char* phaseOff;
        const char* phaseOn;
    };
    const std::vector<Case> cases = {
        {kLightsAllOff, "---", "---"},
        {kLightsAllOn, "NCS", "NCS"},
        {kLightsAlternating, "N--", "-CS"},                    // Num against Caps and Scroll
        {kLightsStopped, "-C-", "-C-"},                        // Caps on
        {kLightsPaused, "---", "-C-"},                         // Caps blinking
        {kLightsReadingFiles, "--S", "--S"},                   // Scroll on
        {kLightsDeletingFiles, "---", "--S"},                  // Scroll blinking
        {kLightsStopped + kLightsReadingFiles, "-CS", "-CS"},  //
        {kLightsPaused + kLightsDeletingFiles, "---", "-CS"},  // both blink together
        {kLightsStopped + kLightsDeletingFiles, "-C-", "-CS"}, //
        {kLightsPlaying + kLightsReadingFiles, "--S", "--S"},  // Num is never part of a state
        {kLightsPaused + 1, "---", "-C-"},                     // the low bits name no light
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(LightsForOverride(c.value, false)), c.phaseOff) << c.value;
        EXPECT_EQ(Shown(LightsForOverride(c.value, true)), c.phaseOn) << c.value;
    }
}

TEST(KeyboardLights, TheStateValueFollowsThePlayerAndItsFileWork) {
    struct Case {
        LightsPlayerState state;
        int value;
    };
    auto s = [](bool playing, bool paused, bool empty, bool deleting, bool reading) {
        return LightsPlayerState{playing, paused, empty, deleting, reading};
    };
    const std::vector<Case> cases = {
        {s(false, false, false, false, false), 16},     // stopped: Caps on
        {s(true, true, false, false, false), 32},       // paused: Caps blinking
        {s(true, false, false, false, false), 0},       // playing: the analyzer
        {s(true, false, false, false, true), 256},      // playing while files are read: Scroll on
        {s(true, true, false, true, false), 32 + 512},  // paused while files go: Scroll blinks too
        {s(false, false, false, true, true), 16 + 768}, // both at once add both
        {s(false, true, false, false, false), 16},      // a pause left over without a song is a stop
        {s(false, false, true, false, false), 3},       // stopped with an empty playlist: in turns
        {s(false, false, true, false, true), 3},        // also while files are read into it
        {s(true, false, true, false, false), 0},        // a station plays with no rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightsStateValue(c.state), c.value)
            << c.state.playing << c.state.paused << c.state.playlistEmpty << c.state.deletingFiles
            << c.state.readingFiles;
}

TEST(KeyboardLights, EightBandsWeightedByTheirFactorsTellHowManyLightsBurn) {
    struct Case {
        std::vector<std::pair<int, float>> bands;
        float level;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {{}, 0.0f, "---"},
        {{{2, 0.3f}}, 0.45f, "N--"}, // a loud bass alone: Num Lock
        {{{4, 0.3f}}, 0.45f, "N--"},
        {{{7, 0.4f}}, 0.5f, "NC-"},
        {{{11, 0.5f}}, 0.5f, "NC-"}, // exactly two lights' worth
        {{{11, 0.49f}}, 0.49f, "N--"},
        {{{15, 0.5f}}, 0.75f, "NCS"},
        {{{19, 0.2f}}, 0.4f, "N--"},
        {{{23, 0.2f}}, 0.5f, "NC-"},
        {{{27, 0.25f}}, 0.75f, "NCS"},
        {{{27, 1.0f}}, 3.0f, "NCS"},                                  // three lights at most
        {{{11, 0.24f}}, 0.24f, "---"},                                // below a quarter: dark
        {{{0, 1.0f}, {1, 1.0f}, {3, 1.0f}, {31, 1.0f}}, 0.0f, "---"}, // bands outside the eight count nothing
        {{{2, 0.1f}, {11, 0.3f}, {27, 0.05f}}, 0.3f, "N--"},          // the strongest weighted band wins
        {{{2, 0.1f}, {11, 0.3f}, {27, 0.2f}}, 0.6f, "NC-"},
    };
    for (const Case& c : cases) {
        LightBands bands{};
        for (const auto& [band, level] : c.bands)
            bands[static_cast<std::size_t>(band)] = level;
        EXPECT_NEAR(SpectrumLightLevel(bands), c.level, 1e-6) << c.shown;
        EXPECT_EQ(Shown(LightsForCount(SpectrumLightCount(bands))), c.shown) << c.level;
    }
}

TEST(KeyboardLights, OnlyTheLightsThatDifferAreSwitched) {
    test::FakeKeyboardLights keyboard;
    keyboard.shown = {true, false, true};
    ShowLights(keyboard, {true, true, false});
    const std::vector<std::pair<LockKey, bool>> changed = {{LockKey::Caps, true}, {LockKey::Scroll, false}};
    EXPECT_EQ(keyboard.changes, changed);
    EXPECT_EQ(keyboard.shown, (LockLights{true, true, false}));

    keyboard.changes.clear();
    ShowLights(keyboard, {true, true, false});
    EXPECT_TRUE(keyboard.changes.empty()) << "the lights showed what was wanted";
    EXPECT_EQ(keyboard.reads, 2) << "each time the keyboard is asked what it shows";
}

} // namespace
} // namespace tarnel
