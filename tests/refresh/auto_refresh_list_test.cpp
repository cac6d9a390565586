#include "refresh/auto_refresh_list.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(AutoRefreshList, TheRootHoldsEverythingAndTheListStopsAt256) {
    AutoRefreshList list;
    EXPECT_TRUE(list.addDirectory("/music"));
    EXPECT_TRUE(list.addDirectory("/musicals")); // a longer name is no subfolder
    EXPECT_TRUE(list.addDirectory("//"));
    EXPECT_EQ(list.directories, std::vector<QString>({"/"}));
    EXPECT_FALSE(list.addDirectory("/music"));

    AutoRefreshList full;
    for (int i = 0; i < AutoRefreshList::kMaxDirectories; ++i)
        ASSERT_TRUE(full.addDirectory(QString("/d%1").arg(i)));
    EXPECT_FALSE(full.addDirectory("/another"));
}

TEST(AutoRefreshList, IntervalRangesApplyToTheMagnitude) {
    EXPECT_TRUE(AutoRefreshList::timerInRange(-10));
    EXPECT_FALSE(AutoRefreshList::timerInRange(0));
    EXPECT_FALSE(AutoRefreshList::timerInRange(std::numeric_limits<int>::min()));
    EXPECT_TRUE(AutoRefreshList::monitorInRange(-30));
    EXPECT_FALSE(AutoRefreshList::monitorInRange(31));
}

} // namespace
} // namespace tarnel
