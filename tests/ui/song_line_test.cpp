/*
 * Checks SongTimeText on a table of milliseconds: partial seconds are dropped, hours show only
 * from 3600000 ms, and a negative time reads 0:00.
 */
#include "ui/main_window/song_line.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(SongLine, TimesReadAsMinutesAndSecondsAndHoursOnlyWhenThereAreAny) {
    const struct {
        int ms;
        const char* text;
    } cases[] = {{0, "0:00"},        {999, "0:00"},        {61000, "1:01"}, {600000, "10:00"},
                 {3599999, "59:59"}, {3723000, "1:02:03"}, {-5, "0:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(SongTimeText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

} // namespace
} // namespace tarnel
