// The File menu's playlist commands: Load playlist, Add playlist, Reload, Save and Save as,
// with the open and save requesters answered by the recording fake.
#include "actions/area_operations.h"
#include "playlist/formats/own_playlist_test_rig.h"

#include <QStringDecoder>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

struct CommandRig : test::OwnPlaylistRig {
    test::ScriptedDialogs& dialogs = shell.dialogs;

    CommandRig() {
        app.settings.Sorting = false;
        app.locations.basePath = path("base/tarnel");
        QDir().mkpath(path("base"));
    }
};

TEST(LoadPlaylistCommand, AsksForOnePlaylistAndReplacesThePlaylistWithIt) {
    CommandRig rig;
    // The rig's row strings build a directory row and a song row, so the playlist starts with a
    // count of 2, as the next test checks.
    rig.rows({"D0 /old", "1 /old/a.mp3"});
    rig.app.stations.add("Old", "http://old/x", "");
    rig.pl.file.lastDialogFolder = rig.path("lists");
    const QString list =
        rig.writeBytes("lists/new.pls", "[playlist]\r\nFile1=/n/b.mp3\r\nFile2=http://new/y\r\n");
    rig.dialogs.openAnswers = {list};
    operations::LoadPlaylistCommand(rig.app, 6);

    EXPECT_EQ(rig.dialogs.openRequests, QStringList({"Open playlist in " + rig.path("lists")}));
    ASSERT_EQ(rig.dialogs.openFilters.size(), 1u);
    EXPECT_EQ(rig.dialogs.openFilters[0].text, "Playlists (*.m3u; *.m3u8 *.pls; *.xspf; *.aap; *.wpl)");
    EXPECT_EQ(rig.dialogs.openFilters[0].patterns,
              QStringList({"*.m3u", "*.m3u8", "*.pls", "*.xspf", "*.aimppl", "*.plc", "*.aap", "*.wpl"}));
    EXPECT_EQ(rig.songs(), QStringList({"/n/b.mp3"}));
    ASSERT_EQ(rig.app.stations.size(), 1);
    EXPECT_EQ(rig.app.stations.at(0).address, "http://new/y");
    EXPECT_EQ(rig.pl.file.lastDialogFolder, rig.path("lists"));
    // After loading, the playlist still needs Save as.
    EXPECT_TRUE(rig.pl.file.needsSaveAs);
}

// Three ways the command can end. A chosen file that is not a playlist is ignored, and the rows
// stay. An exhausted answer queue is a cancel, and the rows stay. An unreadable playlist empties
// the rows and logs the path.
TEST(LoadPlaylistCommand, IgnoresOtherFilesAndLeavesAnEmptyPlaylistWhenTheFileCannotBeRead) {
    CommandRig rig;
    rig.rows({"D0 /old", "1 /old/a.mp3"});
    rig.dialogs.openAnswers = {rig.writeBytes("song.mp3", "x")};
    operations::LoadPlaylistCommand(rig.app, 6);
    EXPECT_EQ(rig.pl.count(), 2);
    // openAnswers was used up by the call above, so this requester gets no answer.
    operations::LoadPlaylistCommand(rig.app, 6); // cancelled
    EXPECT_EQ(rig.pl.count(), 2);

    rig.dialogs.openAnswers = {rig.path("gone.xspf")};
    operations::LoadPlaylistCommand(rig.app, 6);
    // The rows are cleared before reading, so a playlist file that does not exist leaves zero
    // rows, not the old two.
    EXPECT_EQ(rig.pl.count(), 0);
    EXPECT_TRUE(rig.logLines().contains("Error loading playlist (" + rig.path("gone.xspf") + ")"));
}

// Add playlist first saves the current rows to the default playlist in the own m3u8 format, then
// appends the chosen list after the existing rows and resyncs the view.
TEST(AddPlaylistCommand, SavesTheCurrentPlaylistFirstThenAppends) {
    CommandRig rig;
    rig.rows({"D0 /old", "1 /old/a.mp3"});
    const QString list = rig.writeBytes("more.m3u", "/n/b.mp3\r\n");
    rig.dialogs.openAnswers = {list};
    operations::AddPlaylistCommand(rig.app, 3);
    EXPECT_EQ(rig.songs(), QStringList({"/old/a.mp3", "/n/b.mp3"}));
    EXPECT_TRUE(rig.logLines().contains("Saving playlist (m3u8 utf8 Tarnel): " +
                                        rig.app.locations.defaultPlaylist()));
    EXPECT_TRUE(rig.view.inSync(rig.pl.count()));

    // The default playlist itself is not saved over first.
    CommandRig again;
    again.rows({"D0 /old", "1 /old/a.mp3"});
    const QString defaultList = again.writeBytes("base/tarnel.m3u8", "/d/c.mp3\r\n");
    again.dialogs.openAnswers = {defaultList};
    operations::AddPlaylistCommand(again.app, 3);
    EXPECT_EQ(again.songs(), QStringList({"/old/a.mp3", "/d/c.mp3"}));
    EXPECT_FALSE(again.logLines().join('\n').contains("Saving playlist"));
}

TEST(AddPlaylistCommand, IsRefusedWhenThePlaylistIsFull) {
    CommandRig rig;
    // With this capacity, the two rows already fill the playlist, so the command stops before any
    // requester is shown.
    rig.pl.setCapacity(3, 1);
    rig.rows({"D0 /old", "1 /old/a.mp3"});
    rig.dialogs.openAnswers = {rig.writeBytes("more.m3u", "/n/b.mp3\r\n")};
    operations::AddPlaylistCommand(rig.app, 3);
    EXPECT_TRUE(rig.dialogs.openRequests.isEmpty());
    EXPECT_EQ(rig.pl.count(), 2);
}

// Reload empties the rows and the stations before reading. A vanished file therefore still leaves
// both empty.
TEST(ReloadPlaylistCommand, EmptiesThePlaylistFirst) {
    CommandRig rig;
    rig.rows({"D0 /old", "1 /old/a.mp3"});
    rig.app.stations.add("Old", "http://old/x", "");
    rig.pl.file.fileName = rig.path("vanished.m3u8");
    operations::ReloadPlaylist(rig.app, 9);
    EXPECT_EQ(rig.pl.count(), 0);
    EXPECT_TRUE(rig.app.stations.empty());
}

// When the playlist needs Save as, the requester starts in lastDialogFolder with an empty name and
// filter 0. The filter indexes follow the order of the eight entries checked below.
TEST(SavePlaylistAsCommand, OffersTheEightFormatsAndCompletesTheName) {
    CommandRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    rig.pl.file.needsSaveAs = true;
    rig.pl.file.lastDialogFolder = rig.path("lists");
    QDir().mkpath(rig.path("lists"));
    // A save answer is a path plus a filter index. Index 1 is the m3u entry, so the m3u extension
    // is appended to x.txt even though it already has an extension.
    rig.dialogs.saveAnswers = {{rig.path("lists/x.txt"), 1}};
    operations::SavePlaylistAs(rig.app, 11);

    ASSERT_EQ(rig.dialogs.saveRequests.size(), 1u);
    const SaveFileRequest& asked = rig.dialogs.saveRequests[0];
    EXPECT_EQ(asked.title, "Save playlist as");
    EXPECT_EQ(asked.folder, rig.path("lists"));
    EXPECT_EQ(asked.name, "");
    EXPECT_EQ(asked.filter, 0);
    QStringList texts, patterns;
    for (const FileFilter& f : asked.filters) {
        texts << f.text;
        patterns << f.patterns.join(';');
    }
    EXPECT_EQ(
        texts,
        QStringList({"m3u8 playlist (UTF8)", "m3u playlist (Ansi; export)", "pls playlist (Ansi; export)",
                     "xspf playlist (UTF8; export)", "AIMP3 / aimppl playlist (UTF16; export)",
                     "AIMP2 / plc playlist (UTF16; export)", "Apollo / aap playlist (Ansi; export)",
                     "Windows Media Player / wpl playlist (UTF8; export)"}));
    EXPECT_EQ(patterns,
              QStringList({"*.m3u8", "*.m3u", "*.pls", "*.xspf", "*.aimppl", "*.plc", "*.aap", "*.wpl"}));
    // Saving to x.txt with the m3u filter writes x.txt.m3u; an export keeps the playlist's name.
    EXPECT_EQ(rig.bytes(rig.path("lists/x.txt.m3u")), "/m/a.mp3\r\n");
    EXPECT_EQ(rig.logLines().last(), "Saving playlist (m3u ansi generic): " + rig.path("lists/x.txt.m3u"));
    EXPECT_TRUE(rig.pl.file.needsSaveAs);
    EXPECT_EQ(rig.pl.file.lastDialogFolder, rig.path("lists"));

    // The own format under a new name becomes the playlist's file; the next Save as starts from it.
    QDir().mkpath(rig.path("own"));
    // Filter 0 is the own m3u8 format. It appends ".m3u8", makes the result the playlist's file
    // and clears needsSaveAs. The written file starts with a UTF-8 byte order mark and the own
    // header line.
    rig.dialogs.saveAnswers = {{rig.path("own/Party"), 0}};
    operations::SavePlaylistAs(rig.app, 11);
    EXPECT_EQ(rig.pl.file.fileName, rig.path("own/Party.m3u8"));
    EXPECT_FALSE(rig.pl.file.needsSaveAs);
    EXPECT_TRUE(rig.bytes(rig.path("own/Party.m3u8")).startsWith("\xEF\xBB\xBF#Tarnel100m3u\r\n"));

    // With a named file and no need for Save as, the requester starts from the file's folder and
    // base name. It also picks the filter of the file's extension: .wpl is the eighth entry, index
    // 7.
    rig.pl.file.fileName = rig.path("own/Party.wpl");
    rig.pl.file.needsSaveAs = false;
    operations::SavePlaylistAs(rig.app, 11); // cancelled
    // The cancelled call still records its request, so there are three in all.
    ASSERT_EQ(rig.dialogs.saveRequests.size(), 3u);
    EXPECT_EQ(rig.dialogs.saveRequests[2].folder, rig.path("own"));
    EXPECT_EQ(rig.dialogs.saveRequests[2].name, "Party");
    EXPECT_EQ(rig.dialogs.saveRequests[2].filter, 7);
}

// A refused target is reported and the requester comes back. The first three Ok answers
// acknowledge three refusals: a read-only file, a directory and a file whose name starts with a
// dot. Cancel on the overwrite question asks for a file again, and the final Ok lets the pls
// output replace the existing file.
TEST(SavePlaylistAsCommand, AsksBeforeOverwritingAndRefusesWhatCannotBeWritten) {
    CommandRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    rig.pl.file.needsSaveAs = true;
    const QString existing = rig.writeBytes("old.pls", "old");
    const QString readOnly = rig.writeBytes("ro.pls", "read-only");
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    QDir().mkpath(rig.path("folder.pls"));
    const QString hidden = rig.writeBytes(".hidden.pls", "hidden");
    rig.dialogs.answers = {kAnswerOk, kAnswerOk, kAnswerOk, kAnswerCancel, kAnswerOk};
    rig.dialogs.saveAnswers = {
        {readOnly, 2}, {rig.path("folder"), 2}, {hidden, 2}, {existing, 2}, {existing, 2}};
    operations::SavePlaylistAs(rig.app, 11);

    const QString refused = "No write permission: The selected file is readonly, a system file or there is a "
                            "directory with the same name!\n";
    const QString overwrite = "File exists: Do you want to overwrite the existing file?\n" + existing;
    EXPECT_EQ(rig.dialogs.asked, QStringList({refused + readOnly, refused + rig.path("folder.pls"),
                                              refused + hidden, overwrite, overwrite}));
    EXPECT_EQ(rig.bytes(readOnly), "read-only");
    EXPECT_EQ(rig.bytes(existing), "[playlist]\r\nFile1=/m/a.mp3\r\nNumberOfEntries=1\r\nVersion=2\r\n");
}

// Save writes straight to fileName only when Save as is not needed. Otherwise, or when the write
// fails, it falls back to the Save as requester, which is cancelled here because no answers are
// queued.
TEST(SavePlaylistCommand, WritesThePlaylistsFileOrAsksForOne) {
    CommandRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    rig.pl.file.fileName = rig.path("list.xspf");
    rig.pl.file.needsSaveAs = false;
    operations::SavePlaylist(rig.app, 10);
    EXPECT_TRUE(rig.bytes(rig.path("list.xspf")).contains("<location>file:///m/a.mp3</location>"));
    EXPECT_TRUE(rig.dialogs.saveRequests.empty());

    rig.pl.file.needsSaveAs = true;
    operations::SavePlaylist(rig.app, 10);
    EXPECT_EQ(rig.dialogs.saveRequests.size(), 1u);

    // A file that cannot be written falls back to Save as.
    rig.pl.file.fileName = rig.path("no/such/folder/list.m3u8");
    rig.pl.file.needsSaveAs = false;
    operations::SavePlaylist(rig.app, 10);
    EXPECT_EQ(rig.dialogs.saveRequests.size(), 2u);

    // noSaveListMenu turns both Save and Save as into no-ops: no request is added.
    rig.app.shell.switches.noSaveListMenu = true;
    operations::SavePlaylist(rig.app, 10);
    operations::SavePlaylistAs(rig.app, 11);
    EXPECT_EQ(rig.dialogs.saveRequests.size(), 2u);
}

} // namespace
} // namespace tarnel
