/*
 * Checks FolderChangeWatch against real folders in a temporary directory. add returns an index for
 * each folder it can watch and -1 for one it cannot. poll returns the indices of folders whose
 * direct entries changed since the last poll, each index at most once. Every poll drains all
 * pending changes, so each later step starts from a quiet watch.
 */
#include "shell/folder_change_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(FolderChangeWatch, NamesThatComeAndGoFireTheirFolderOnceAndSubfoldersAreNotWatched) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString a = root.filePath("a");
    const QString b = root.filePath("b");
    ASSERT_TRUE(QDir().mkpath(a + "/deep") && QDir().mkpath(b));
    FolderChangeWatch watch;
    ASSERT_TRUE(watch.valid());
    // The indices follow the order of the adds, so a poll result can be compared with a plain
    // vector of them.
    EXPECT_EQ(watch.add(a), 0);
    EXPECT_EQ(watch.add(b), 1);
    EXPECT_EQ(watch.add(root.filePath("missing")), -1) << "a missing folder never fires";
    EXPECT_TRUE(watch.poll().empty());

    for (const char* name : {"one.sf2", "two.sf2", "three.sf2"}) {
        QFile f(a + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Three creates and a rename are four changes in folder a, yet poll collapses them into the
    // single index 0.
    ASSERT_TRUE(QFile::rename(a + "/one.sf2", a + "/uno.sf2"));
    EXPECT_EQ(watch.poll(), std::vector<int>{0}) << "many changes, one report";
    EXPECT_TRUE(watch.poll().empty());

    QFile deep(a + "/deep/x.sf2");
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.close();
    EXPECT_TRUE(watch.poll().empty()) << "not recursive";

    ASSERT_TRUE(QFile::remove(a + "/two.sf2"));
    QFile inB(b + "/p.m3u8");
    ASSERT_TRUE(inB.open(QIODevice::WriteOnly));
    EXPECT_EQ(watch.poll(), (std::vector<int>{0, 1})) << "still armed after firing";

    // A watched folder that goes away fires once and then stays quiet.
    ASSERT_TRUE(QDir(b).removeRecursively());
    EXPECT_EQ(watch.poll(), std::vector<int>{1});
    ASSERT_TRUE(QDir().mkpath(b));
    QFile again(b + "/q.m3u8");
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    EXPECT_TRUE(watch.poll().empty());
}

} // namespace
} // namespace tarnel
