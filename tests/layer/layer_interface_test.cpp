// The library's answers to the player's start-up questions: version, status, capabilities, texts, devices.
#include "layer_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace tarnel::layer::test {
namespace {

// Splits on both ',' and ';'. Appending "," flushes the last item, and empty items are dropped.
// Example: "mp3;ogg,,mp3" gives {"mp3", "ogg"}, with the duplicate merged by the set.
std::set<std::string> Split(const std::string& list) {
    std::set<std::string> out;
    std::string item;
    for (const char c : list + ",") {
        if (c == ',' || c == ';') {
            if (!item.empty())
                out.insert(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    return out;
}

// Only 0x10001103 is accepted; the value one below it and zero both give 0.
TEST(LayerInterface, AcceptsItsInterfaceVersionOnly) {
    EXPECT_NE(voSSLayer_Version(0x10001103u), 0);
    EXPECT_EQ(voSSLayer_Version(0x10001102u), 0);
    EXPECT_EQ(voSSLayer_Version(0), 0);
}

// The session pre-initialises the engine so that every item has its answer. Each expectation's
// message names what that item means.
TEST(LayerInterface, ReportsAHealthyStatusAndItsCapabilities) {
    LayerSession session;
    EXPECT_EQ(voSSLayer_CanUseItem(32), 0) << "status";
    EXPECT_EQ(voSSLayer_CanUseItem(13), 15) << "sixteen songs at once";
    EXPECT_EQ(voSSLayer_CanUseItem(16), 2) << "end callback";
    EXPECT_EQ(voSSLayer_CanUseItem(14), 1) << "device list refreshable";
    EXPECT_EQ(voSSLayer_CanUseItem(3), 2) << "exact length is the user's choice";
    EXPECT_EQ(voSSLayer_CanUseItem(18), 2) << "blocking load is the user's choice";
    EXPECT_EQ(voSSLayer_CanUseItem(0), 1) << "CD audio is read digitally";
    EXPECT_NE(voSSLayer_CanUseItem(4), 0) << "spectrum";
    EXPECT_EQ(voSSLayer_CanUseItem(10), 1) << "CD audio";
    EXPECT_NE(voSSLayer_CanUseItem(17), 0) << "internet streams";
    EXPECT_GE(voSSLayer_CanUseItem(7), 1) << "at least the silent output";

    // The end delay from item 12 must lie in 20..500.
    const int endDelay = voSSLayer_CanUseItem(12);
    EXPECT_GE(endDelay, 20);
    EXPECT_LE(endDelay, 500);

    EXPECT_EQ(U8(voSSLayer_GetInfoStringW(0)), "Tarnel sound engine 1.0.0");
    EXPECT_EQ(U8(voSSLayer_GetInfoStringW(4)), "1.0.0");
    const std::string description = U8(voSSLayer_GetInfoStringW(5));
    EXPECT_NE(description.find("FFmpeg 5."), std::string::npos) << description;
    EXPECT_NE(U8(voSSLayer_GetInfoStringW(49)).find("libavcodec.so."), std::string::npos);
    // An unknown info code yields an empty string, not a failure.
    EXPECT_EQ(U8(voSSLayer_GetInfoStringW(999)), "");

    // Restriction texts: a run of non-empty texts, then empty ones.
    std::vector<std::string> restrictions;
    // Stops at the first empty text or after code 95, so at most 16 texts are taken. A text after
    // a gap would not be seen.
    for (int code = 80; code <= 95 && !U8(voSSLayer_GetInfoStringW(code)).empty(); ++code)
        restrictions.push_back(U8(voSSLayer_GetInfoStringW(code)));
    // Without an optical drive disc images still play, and the engine says what is missing.
    if (!std::filesystem::exists("/dev/sr0") && !std::filesystem::exists("/dev/cdrom")) {
        // Checked only where neither drive node exists; with a drive the list goes unchecked.
        EXPECT_NE(std::find(restrictions.begin(), restrictions.end(), "no CD drive found"),
                  restrictions.end());
    }
}

TEST(LayerInterface, ListsPlayableTypesThatReallyPlay) {
    LayerSession session;
    const std::set<std::string> types = Split(U8(voSSLayer_GetInfoStringW(16)));
    for (const char* must :
         {"mp3", "ogg", "oga", "opus", "flac", "wav", "aiff", "m4a", "mp4", "aac", "wma", "ape", "wv", "mpc"})
        EXPECT_TRUE(types.count(must)) << must;
    // Every playable type is used by default: files, modules, MIDI and CD tracks.
    std::set<std::string> all = types;
    // Item 25 must equal exactly the union of item 16, item 17 and "cda". Sets make order and
    // repeats irrelevant.
    const std::set<std::string> trackers = Split(U8(voSSLayer_GetInfoStringW(17)));
    all.insert(trackers.begin(), trackers.end());
    all.insert("cda");
    EXPECT_EQ(Split(U8(voSSLayer_GetInfoStringW(25))), all);

    // A listed type that FFmpeg can write must load as a song.
    TempDir dir;
    // Each pair is an extension and the ffmpeg encoder arguments for it. The tone lasts one
    // second, so the length must be 1000 ms within 60 ms.
    const std::vector<std::pair<std::string, std::vector<std::string>>> writable = {
        {"aiff", {"-c:a", "pcm_s16be"}}, {"wma", {"-c:a", "wmav2"}}, {"wv", {"-c:a", "wavpack"}},
        {"aac", {"-c:a", "aac"}},        {"mp4", {"-c:a", "aac"}},   {"oga", {"-c:a", "flac"}}};
    for (const auto& [type, codec] : writable) {
        const std::string path = dir.file("tone." + type);
        ASSERT_TRUE(MakeSong(path, "sine=frequency=500:sample_rate=44100:duration=1", codec)) << type;
        // With flags 0 the load's outcome is known on return, and 0 means refused.
        const int32_t h = voSSLayer_LoadSongW(2, U16(path).c_str(), 0);
        EXPECT_NE(h, 0) << type;
        EXPECT_NEAR(voSSLayer_SongLength(h), 1000, 60) << type;
        voSSLayer_UnloadSong(h);
    }
}

TEST(LayerInterface, ASongOfTheWrongKindIsRefusedWithAReason) {
    LayerSession session;
    TempDir dir;
    const std::string path = dir.file("tone.wav");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=500:duration=1", {"-c:a", "pcm_s16le"}));
    // The same WAV under each other kind must be refused. With flags 0 that shows as 0 on return.
    // With flags 2 a handle may come back, and the load must then end in -1. It is polled every 10
    // ms up to 500 times (5 s), where 0 means still loading.
    for (const int kind : {1, 3, 4, 0, 7}) {
        EXPECT_EQ(voSSLayer_LoadSongW(kind, U16(path).c_str(), 0), 0) << kind;
        const int32_t h = voSSLayer_LoadSongW(kind, U16(path).c_str(), 2);
        if (h != 0) {
            int32_t state = 0;
            for (int i = 0; i < 500 && (state = voSSLayer_LoadSongFinished(h)) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(state, -1) << kind;
            voSSLayer_LoadSongAbort(h);
        }
    }
    EXPECT_EQ(voSSLayer_IsStreamMIDI(1), 0);
    // The diagnostic lines say why.
    std::string all;
    // Lines holds everything the debugger callback got since this session began; joining them lets
    // each find search it all.
    for (const std::string& line : LayerSession::Lines())
        all += line + "\n";
    EXPECT_NE(all.find("not a tracker module"), std::string::npos) << all;
    EXPECT_NE(all.find("not a CD track"), std::string::npos) << all;
    EXPECT_NE(all.find("unknown song kind 7"), std::string::npos) << all;
}

TEST(LayerInterface, DeviceListEndsWithTheSilentOutputAndKeepsStableIds) {
    LayerSession session;
    // The refresh returns the device count, which item 7 must repeat.
    const int count = voSSLayer_RefreshDeviceList(&session.log.host);
    ASSERT_GE(count, 1);
    EXPECT_EQ(voSSLayer_CanUseItem(7), count);
    int32_t info = -1;
    // The silent output is last; the second byte of info holds its kind, 2.
    EXPECT_EQ(U8(voSSLayer_GetDeviceNameW(count - 1, &info)), "Silent output (no sound)");
    EXPECT_EQ((info >> 8) & 0xFF, 2) << "kind silent";
    // Every id must map back to its own index.
    for (int i = 0; i < count; ++i) {
        const std::u16string id = voSSLayer_GetDeviceSSLIDW(i);
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(voSSLayer_GetDeviceFromSSLIDW(id.c_str()), i);
    }
    // An unknown id gives -1. Index count is one past the end: its name is empty and Init refuses
    // it, while the last real index initialises.
    EXPECT_EQ(voSSLayer_GetDeviceFromSSLIDW(U16("pulse:no-such-sink").c_str()), -1);
    EXPECT_EQ(U8(voSSLayer_GetDeviceNameW(count, &info)), "");
    EXPECT_EQ(voSSLayer_Init(count, &session.log.host, 0, 0), 0) << "no such device";
    EXPECT_NE(voSSLayer_Init(count - 1, &session.log.host, 0, 0), 0);
}

} // namespace
} // namespace tarnel::layer::test
