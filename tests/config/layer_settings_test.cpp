/*
 * Checks two layer helpers against hand-built LayerSettingsFacts. NormaliseUsedFileTypes filters a
 * type list down to the layer's playable types and falls back to the layer's default list.
 * ApplyLayerForcedSettings lets four query values override the user's settings.
 */
#include "config/layer_settings.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(LayerSettings, UsedFileTypesKeepOnlyPlayableTypes) {
    LayerSettingsFacts layer;
    layer.defaultFileTypes = "mp3;ogg,FLAC";
    layer.playableTypes = {"mp3", "ogg", "flac", "mod"};
    // Matching ignores case and repeats: MP3 and Ogg are kept once each, xyz is not playable, and
    // the second mp3 is dropped, giving "|mp3|ogg|" with a bar at both ends.
    EXPECT_EQ(NormaliseUsedFileTypes("MP3,Ogg,xyz,mp3", layer), "|mp3|ogg|");
    EXPECT_EQ(NormaliseUsedFileTypes("|mod|flac|", layer), "|mod|flac|");
    EXPECT_EQ(NormaliseUsedFileTypes("xyz", layer), "|mp3|ogg|flac|");
    EXPECT_EQ(NormaliseUsedFileTypes("", layer), "|mp3|ogg|flac|");

    const Settings defaults = DefaultSettings(EngineSettingsFacts());
    EXPECT_EQ(NormaliseUsedFileTypes(defaults.UsedFileTypes, EngineSettingsFacts()),
              "|mp3|ogg|oga|opus|flac|wav|aiff|m4a|mp4|aac|wma|ape|wv|mpc|");
    EXPECT_TRUE(defaults.Keys == DefaultKeyBindings());
}

TEST(LayerSettings, TheLayerForcesWhatItCannotDoOtherwise) {
    struct Case {
        int cdda, jitter, accurate, block;
        bool expectCdda, expectJitter, expectAccurate, expectBlock;
    } cases[] = {
        {-1, -1, -1, -1, true, true, false, true}, // nothing forced: the user's choice stays
        {0, -1, -1, -1, false, false, false, true}, {1, 0, 1, 0, true, false, true, true},
        {-1, 1, 0, 1, true, true, false, false},    {0, 1, 2, 7, false, true, false, true},
    };
    for (const Case& c : cases) {
        Settings s;
        s.CDDA = s.CDDAJitterCorrection = true;
        s.CheckAccurateStreams = false;
        s.BlockIDEWhileLoading = true;
        LayerSettingsFacts layer;
        layer.cddaQuery = c.cdda;
        layer.cddaJitterQuery = c.jitter;
        layer.accurateStreamsQuery = c.accurate;
        layer.blockWhileLoadingQuery = c.block;
        // In this table, CDDA and jitter correction follow a query of 0 or 1, accurate-stream
        // checks turn on at 1, and blocking turns off only at 1. CDDA forced off also clears
        // jitter correction unless that query is 1.
        ApplyLayerForcedSettings(s, layer);
        EXPECT_EQ(s.CDDA, c.expectCdda) << c.cdda;
        EXPECT_EQ(s.CDDAJitterCorrection, c.expectJitter) << c.jitter;
        EXPECT_EQ(s.CheckAccurateStreams, c.expectAccurate) << c.accurate;
        EXPECT_EQ(s.BlockIDEWhileLoading, c.expectBlock) << c.block;
    }
}

} // namespace
} // namespace tarnel
