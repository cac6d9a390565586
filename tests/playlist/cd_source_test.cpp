/*
 * Checks which paths count as CD sources and how track paths and titles are read. Only existing
 * .cue files count, in any letter case; folders, missing files, other names and device files do
 * not. Track names give their source folder, and titles are built from artist, title and length.
 */
#include "playlist/cd_source.h"
#include "sound/layer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(CdSource, CueSheetsAndOpticalDrivesAreSourcesAndNothingElseIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"disc.cue", "DISC2.CUE", "song.mp3", "cue"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name;
    }
    // A folder named with .cue must not count as a source.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.cue"));
    // A drive list that accepts every path, so any false result comes from IsCdSource's own
    // checks.
    const auto knowsAll = [](const QString&) { return true; };
    struct Case {
        QString path;
        bool source;
    };
    const Case cases[] = {
        {dir.filePath("disc.cue"), true},
        {dir.filePath("DISC2.CUE"), true},
        {dir.filePath("song.mp3"), false},
        {dir.filePath("cue"), false},
        {dir.filePath("folder.cue"), false},
        {dir.filePath("gone.cue"), false},
        {"/dev/null", false}, // a character device, whatever the drive list says
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCdSource(c.path, knowsAll), c.source) << c.path.toStdString();
}

TEST(CdSource, TrackPathsAndTitles) {
    EXPECT_EQ(CdSourceOfTrack("/dev/sr0/Track01.cda"), "/dev/sr0");
    EXPECT_EQ(CdSourceOfTrack("/m/disc.cue/track12.CDA"), "/m/disc.cue");
    EXPECT_EQ(CdSourceOfTrack("/m/Track01.mp3"), QString());
    EXPECT_EQ(CdSourceOfTrack("/m/MyTrack.cda"), QString());

    struct Case {
        CdTrack track;
        const char* title;
    };
    // Both artist and title give "artist - title", a title alone is used by itself, and an empty
    // title falls back to the file name. The length is shown as m:ss, truncated (754999 ms shows
    // 12:34, not 12:35), and is left off when it is 0.
    const Case cases[] = {
        {{"/dev/sr0/Track01.cda", 1, 2000, "Tone", "Band"}, "Band - Tone (0:02)"},
        {{"/dev/sr0/Track02.cda", 2, 754999, "Tone", ""}, "Tone (12:34)"},
        {{"/dev/sr0/Track03.cda", 3, 61000, "", "Band"}, "Track03.cda (1:01)"},
        {{"/dev/sr0/Track04.cda", 4, 0, "", ""}, "Track04.cda"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CdTrackTitle(c.track), QString::fromUtf8(c.title));
}

} // namespace
} // namespace tarnel
