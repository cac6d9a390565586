/*
 * Exercises TreeChangeWatch, which watches whole folder trees. add gives each root an index and a
 * Monitor: watches counts the folders under watch, and valid says whether the tree is still
 * watched. poll reports each changed tree's index once. The fixture builds music/a/b/c holding one
 * file, plus a sibling folder named other outside the tree. The last test feeds hand-built inotify
 * records straight into the static ApplyEvents, with a map from watch descriptor to monitor index,
 * to reach cases that are hard to cause on a real file system.
 */
#include "shell/tree_change_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>

namespace tarnel {
namespace {

// Creates or truncates an empty file. The QFile closes it when it goes out of scope, so the change
// is complete before the next poll.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

class TreeChangeWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/music");
        deep = root + QStringLiteral("/a/b/c");
        ASSERT_TRUE(QDir().mkpath(deep));
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/other")));
        Touch(deep + QStringLiteral("/old.mp3"));
    }
    QTemporaryDir dir;
    QString root;
    QString deep;
};

TEST(TreeChangeWatch, AChangeAtDepthThreeFiresOnceAtTheNextPoll) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
    };
    const Case cases[] = {
        {"create", [](const QString& d) { Touch(d + QStringLiteral("/new.mp3")); }},
        {"rename", [](const QString& d) { ASSERT_TRUE(QFile::rename(d + "/old.mp3", d + "/renamed.mp3")); }},
        {"delete", [](const QString& d) { ASSERT_TRUE(QFile::remove(d + "/old.mp3")); }},
        {"new folder", [](const QString& d) { ASSERT_TRUE(QDir(d).mkdir("sub")); }},
        {"burst of 200",
         [](const QString& d) {
             for (int i = 0; i < 200; ++i)
                 Touch(d + QStringLiteral("/burst%1.mp3").arg(i));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString music = tmp.path() + QStringLiteral("/music");
        const QString folder = music + QStringLiteral("/a/b/c");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/other")));
        Touch(folder + QStringLiteral("/old.mp3"));
        TreeChangeWatch watch;
        const int other = watch.add(tmp.path() + QStringLiteral("/other"));
        const int tree = watch.add(music);
        // Four watches, one each for music, a, b and c; the file old.mp3 adds none.
        EXPECT_EQ(watch.monitor(tree).watches, 4);
        EXPECT_TRUE(watch.poll().empty());
        c.change(folder);
        // Only the tree holding c is reported, even for a burst of 200 creates; the other root,
        // added first, stays silent.
        EXPECT_EQ(watch.poll(), std::vector<int>{tree});
        EXPECT_TRUE(watch.poll().empty()) << "a change fires once";
        EXPECT_TRUE(watch.monitor(other).valid);
    }
}

TEST_F(TreeChangeWatchTest, MissingRootNeverFiresAndARemovedRootFiresOnceThenEnds) {
    TreeChangeWatch watch;
    const int missing = watch.add(dir.path() + QStringLiteral("/nowhere"));
    const int music = watch.add(root);
    EXPECT_FALSE(watch.monitor(missing).valid);
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/nowhere")));
    Touch(dir.path() + QStringLiteral("/nowhere/x.mp3"));
    // A root that was missing when added stays invalid, so creating it afterwards is never seen.
    EXPECT_TRUE(watch.poll().empty()) << "a folder that could not be watched never fires";

    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_EQ(watch.poll(), std::vector<int>{music});
    EXPECT_FALSE(watch.monitor(music).valid);
    ASSERT_TRUE(QDir().mkpath(root));
    Touch(root + QStringLiteral("/back.mp3"));
    EXPECT_TRUE(watch.poll().empty());
}

TEST_F(TreeChangeWatchTest, LinksAreNotFollowedAndClearDropsEveryWatch) {
    // A link back to the root and one to / must not add watches (nor loop).
    ASSERT_TRUE(QFile::link(root, deep + QStringLiteral("/loop")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), root + QStringLiteral("/everything")));
    TreeChangeWatch watch;
    const int music = watch.add(root);
    // Still four watches: neither the link back to the root nor the link to / is descended.
    EXPECT_EQ(watch.monitor(music).watches, 4);
    Touch(dir.path() + QStringLiteral("/other/outside.mp3"));
    EXPECT_TRUE(watch.poll().empty()) << "a change outside the tree";

    watch.clear();
    EXPECT_EQ(watch.count(), 0);
    Touch(deep + QStringLiteral("/after.mp3"));
    EXPECT_TRUE(watch.poll().empty());
}

// The system drops events when its queue is full and says so with one record: every tree may have changed.
TEST(TreeChangeWatchEvents, LostEventsFireEveryValidMonitorAndARootWatchGoingEndsItsMonitor) {
    // Appends one inotify_event to a byte buffer, in the layout the kernel hands to read. The
    // value-initialised event leaves len at zero, so no name follows it.
    auto record = [](std::vector<char>& out, int wd, std::uint32_t mask) {
        inotify_event e{};
        e.wd = wd;
        e.mask = mask;
        const auto at = out.size();
        out.resize(at + sizeof e);
        std::memcpy(out.data() + at, &e, sizeof e);
    };
    std::vector<TreeChangeWatch::Monitor> monitors(3);
    monitors[0] = {QStringLiteral("/a"), 1, true, false, 2};
    monitors[1] = {QStringLiteral("/b"), 3, false, false, 0};
    monitors[2] = {QStringLiteral("/c"), 4, true, false, 1};
    // Descriptors 1 and 2 belong to the first monitor and 4 to the third; the second monitor,
    // already invalid, owns none.
    const std::unordered_map<int, int> owner{{1, 0}, {2, 0}, {4, 2}};

    std::vector<char> events;
    record(events, 2, IN_IGNORED); // a subfolder's watch went with the subfolder
    record(events, 4, IN_UNMOUNT); // the third tree's file system went away
    record(events, 4, IN_IGNORED);
    std::vector<char> fired(3, 0);
    // Descriptor 2's IN_IGNORED leaves the first monitor valid. Descriptor 4's unmount and
    // IN_IGNORED end the third monitor without marking it fired.
    TreeChangeWatch::ApplyEvents(events, owner, monitors, fired);
    EXPECT_EQ(fired, (std::vector<char>{0, 0, 0})) << "an unmount is not a change";
    EXPECT_TRUE(monitors[0].valid);
    EXPECT_FALSE(monitors[2].valid);

    events.clear();
    record(events, -1, IN_Q_OVERFLOW);
    TreeChangeWatch::ApplyEvents(events, owner, monitors, fired);
    // The overflow record carries wd -1 and so matches no owner. Instead, every monitor that is
    // still valid fires. After the step above that is only the first: the second started invalid
    // and the third was ended.
    EXPECT_EQ(fired, (std::vector<char>{1, 0, 0}));
}

} // namespace
} // namespace tarnel
