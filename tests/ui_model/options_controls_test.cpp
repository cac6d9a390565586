// The options dialog's control table: every control reads and writes its setting, with the ranges, signs
// and offsets the settings use.
#include "ui_model/options_controls.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(OptionControls, EveryValueOfEveryControlSurvivesStoreAndFill) {
    for (const OptionControl& c : OptionControls()) {
        SCOPED_TRACE(c.id);
        Settings s;
        const Settings untouched = s;
        // Storing what the control shows changes nothing.
        EXPECT_FALSE(StoreOptionValue(c, s, FillOptionValue(c, s)));
        EXPECT_EQ(s, untouched);
        for (int v = c.min; v <= c.max; ++v) {
            if (c.effect == OptionEffect::Registrations && v == 2)
                continue; // "always" lives on the desktop, not in the settings
            StoreOptionValue(c, s, v);
            EXPECT_EQ(FillOptionValue(c, s), v);
        }
        if (c.kind == OptionKind::Combo) {
            EXPECT_EQ(static_cast<int>(c.items.size()), c.max + 1);
        }
    }
}

TEST(OptionControls, TheTableHoldsEachSettingsControlOnce) {
    const std::vector<int> expected = {3100, 3120, 3121, 3122, 3123, 3124, 3125, 3160, 3170, 3171, 3175,
                                       3176, 3180, 3185, 3205, 3206, 3220, 3225, 3230, 3240, 3241, 3242,
                                       3260, 3261, 3262, 3270, 3276, 3290, 3291, 3301, 3410, 3520, 3521,
                                       3530, 3535, 3550, 3560, 3565, 3567, 3570, 3573, 3575, 3580};
    std::vector<int> ids;
    for (const OptionControl& c : OptionControls()) {
        ids.push_back(c.id);
        EXPECT_EQ(c.page, c.id / 100 * 100) << c.id;
    }
    EXPECT_EQ(ids, expected);
}

// A value in the settings, the value its control shows, and a store with what it leaves in the settings.
struct Case {
    int id;
    void (*prepare)(Settings&);
    int shown;
    int stored;
    bool (*check)(const Settings&);
};

TEST(OptionControls, ValuesConvertClampAndKeepTheirSign) {
    const Case cases[] = {
        // Crossfade 2..20 s.
        {3220, [](Settings& s) { s.CrossfadeTime = 12; }, 12, 1,
         [](const Settings& s) { return s.CrossfadeTime == 2; }},
        {3220, [](Settings&) {}, 12, 25, [](const Settings& s) { return s.CrossfadeTime == 20; }},
        // Intro 20..99 s: the magnitude; the sign (intro mode on or off) stays.
        {3225, [](Settings& s) { s.IntroMode = -30; }, 30, 10,
         [](const Settings& s) { return s.IntroMode == -20; }},
        {3225, [](Settings& s) { s.IntroMode = 45; }, 45, 150,
         [](const Settings& s) { return s.IntroMode == 99; }},
        // End after: the check box is the sign, the up-down the magnitude.
        {3241, [](Settings& s) { s.EndStreams = -7; }, 0, 1,
         [](const Settings& s) { return s.EndStreams == 7; }},
        {3261, [](Settings& s) { s.EndStreams = -7; }, 7, 9,
         [](const Settings& s) { return s.EndStreams == -9; }},
        {3240, [](Settings& s) { s.EndTrackers = 5; }, 1, 0,
         [](const Settings& s) { return s.EndTrackers == -5; }},
        {3262, [](Settings& s) { s.EndCDAudio = 5; }, 5, 70,
         [](const Settings& s) { return s.EndCDAudio == 60; }},
        {3260, [](Settings& s) { s.EndTrackers = 5; }, 5, 1,
         [](const Settings& s) { return s.EndTrackers == 3; }},
        // Offsets: the window state's first entry is -1, the priority's -2.
        {3180, [](Settings& s) { s.PlayerWindowState = -1; }, 0, 3,
         [](const Settings& s) { return s.PlayerWindowState == 2; }},
        {3580, [](Settings& s) { s.Priority = -2; }, 0, 9, [](const Settings& s) { return s.Priority == 3; }},
        {3580, [](Settings& s) { s.Priority = 1; }, 3, 2, [](const Settings& s) { return s.Priority == 0; }},
        // Bits of shared settings leave the other bits alone.
        {3160, [](Settings& s) { s.Spectrum = 1; }, 0, 1, [](const Settings& s) { return s.Spectrum == 3; }},
        {3530, [](Settings& s) { s.RegisterFolders = 0b1110; }, 0, 1,
         [](const Settings& s) { return s.RegisterFolders == 0b1111; }},
        {3520, [](Settings& s) { s.RegisterFolders = 0b1111; }, 1, 2,
         [](const Settings& s) { return s.RegisterFolders == 0b1011; }},
        {3521, [](Settings& s) { s.RegisterFolders = 0b1000; }, 1, 0,
         [](const Settings& s) { return s.RegisterFolders == 0; }},
        // Three-state values and combo indexes outside their ranges are clamped.
        {3575, [](Settings& s) { s.DisableWindowsSounds = 1; }, 1, 7,
         [](const Settings& s) { return s.DisableWindowsSounds == 2; }},
        {3176, [](Settings& s) { s.TrayRightClick = 1; }, 1, -3,
         [](const Settings& s) { return s.TrayRightClick == 0; }},
        {3122, [](Settings&) {}, 0, 5, [](const Settings& s) { return s.ElapsedTime; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const OptionControl* control = FindOptionControl(c.id);
        ASSERT_NE(control, nullptr);
        Settings s;
        c.prepare(s);
        EXPECT_EQ(FillOptionValue(*control, s), c.shown);
        EXPECT_TRUE(StoreOptionValue(*control, s, c.stored));
        EXPECT_TRUE(c.check(s));
    }
    EXPECT_EQ(FindOptionControl(3200), nullptr); // the device list is not a plain control
}

TEST(OptionControls, ThreeClicksBringAThreeStateButtonBack) {
    int value = 1;
    std::vector<int> captions;
    for (int i = 0; i < 3; ++i) {
        value = NextThreeState(value);
        captions.push_back(ThreeStateCaption(3575, value));
    }
    EXPECT_EQ(captions, (std::vector<int>{3577, 3575, 3576}));
    EXPECT_EQ(value, 1);
}

TEST(FileTypeGroups, GroupsComeFromTheLayersListsUnderTheirHeadings) {
    const auto groups = FileTypeGroups("mp3;ogg,OGA; ;wav", "mod,xm", "mid", true);
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_EQ(groups[1].caption, "ogg,OGA");
    EXPECT_EQ(groups[1].extensions, (QStringList{"ogg", "oga"}));
    EXPECT_EQ(groups[3].heading, 3301);
    EXPECT_EQ(groups[3].extensions, (QStringList{"mod", "xm"}));
    EXPECT_EQ(groups[4].extensions, (QStringList{"mid"}));
    EXPECT_EQ(groups[5].heading, 3302);
    EXPECT_EQ(groups[5].extensions, (QStringList{"cda"}));
    EXPECT_TRUE(FileTypeGroups("", "", "", false).empty());
}

TEST(FileTypeGroups, ClicksAddOrRemoveTheWholeGroupButNeverTheLastType) {
    const auto groups = FileTypeGroups("mp3;ogg,oga", "mod", "", false);
    const FileTypeGroup &mp3 = groups[0], &ogg = groups[1];
    QString used = "|mp3|ogg|";
    EXPECT_EQ(FileTypeGroupState(used, ogg), 1);
    EXPECT_EQ(FileTypeGroupState(used, mp3), 2);
    EXPECT_EQ(FileTypeGroupState(used, groups[2]), 0);

    EXPECT_TRUE(ToggleFileTypeGroup(used, ogg)); // indeterminate: removed
    EXPECT_EQ(used, "|mp3|");
    EXPECT_FALSE(ToggleFileTypeGroup(used, mp3)); // the only one left
    EXPECT_EQ(used, "|mp3|");
    EXPECT_TRUE(ToggleFileTypeGroup(used, ogg)); // unchecked: added, each once
    EXPECT_EQ(used, "|mp3|ogg|oga|");
    EXPECT_EQ(FileTypeGroupState(used, ogg), 2);
    EXPECT_TRUE(ToggleFileTypeGroup(used, mp3));
    EXPECT_EQ(used, "|ogg|oga|");
}

} // namespace
} // namespace tarnel
