#include "radio/station_list.h"
#include "radio/station_string.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

QStringList Captions(const StationList& list) {
    QStringList out;
    for (const Station& s : list.stations())
        out << s.caption + "=" + s.address;
    return out;
}

TEST(StationList, KeepsCaptionOrderIgnoringCaseAndEqualCaptionsInTheOrderAdded) {
    StationList list;
    EXPECT_EQ(list.add("Jazz", "http://j1", ""), 0);
    EXPECT_EQ(list.add("  ", " http://bare ", ""), 0); // the address stands in for a missing caption
    EXPECT_EQ(list.add("jazz", "http://j2", "http://home"), 2);
    EXPECT_EQ(list.add("Ambient", "http://a", ""), 0);
    EXPECT_EQ(list.add("Zeta", "   ", ""), -1);
    EXPECT_EQ(Captions(list), QStringList({"Ambient=http://a", "http://bare=http://bare", "Jazz=http://j1",
                                           "jazz=http://j2"}));
    EXPECT_EQ(list.at(3).homepage, "http://home");
    list.removeAt(0);
    EXPECT_EQ(list.at(0).caption, "http://bare");
}

TEST(StationList, HoldsAtMost2048Stations) {
    StationList list;
    for (int i = 0; i < StationList::kMaxStations; ++i)
        ASSERT_GE(list.add(QString::number(i), "http://s", ""), 0);
    EXPECT_EQ(list.add("one more", "http://s", ""), -1);
    EXPECT_EQ(list.size(), StationList::kMaxStations);
}

TEST(StationString, JoinsAndSplitsAddressCaptionAndHomepage) {
    struct Case {
        StationString parts;
        QString joined;
    } cases[] = {
        {{"http://a", "", ""}, "http://a"},
        {{"http://a", "Cap", ""}, "http://a\rCap"},
        {{"http://a", "Cap", "http://h"}, "http://a\rCap\rhttp://h"},
        {{"http://a", "", "http://h"}, "http://a"}, // a homepage needs a caption before it
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parts.join(), c.joined) << c.joined.toStdString();
    const StationString s = StationString::parse("http://a\n\rMy\n Cap\rhttp://h\r/x\n");
    EXPECT_EQ(s.address, "http://a");
    EXPECT_EQ(s.caption, "My Cap");
    EXPECT_EQ(s.homepage, "http://h/x");
}

} // namespace
} // namespace tarnel
