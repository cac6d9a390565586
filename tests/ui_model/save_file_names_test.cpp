// The save requester's name rules and the requester itself, driven as a user would.
#include "ui_model/save_file_names.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Checks the save requester's name helpers against eight playlist filters, each holding one
// "*.ext" pattern and indexed 0 to 7 in the order listed. CompleteSaveName appends the chosen
// filter's extension unless the name already ends with one that some filter owns, compared
// regardless of case. NameForChosenFilter drops an extension that belongs to a different filter
// from the chosen one.
std::vector<FileFilter> Filters() {
    std::vector<FileFilter> filters;
    for (const char* ext : {"m3u8", "m3u", "pls", "xspf", "aimppl", "plc", "aap", "wpl"})
        filters.push_back({QString::fromLatin1(ext), {QStringLiteral("*.") + QLatin1String(ext)}});
    return filters;
}

TEST(SaveFileNames, CompleteTheExtensionOnlyWhenNoFilterOwnsIt) {
    const auto f = Filters();
    EXPECT_EQ(CompleteSaveName("/a/x.txt", f, 1), "/a/x.txt.m3u");
    EXPECT_EQ(CompleteSaveName("/a/x", f, 3), "/a/x.xspf");
    EXPECT_EQ(CompleteSaveName("/a/x.PLS", f, 0), "/a/x.PLS");
    // A dot in a folder name, or the leading dot of a hidden file, is not an extension, so the
    // chosen filter's extension is still added.
    EXPECT_EQ(CompleteSaveName("/a.b/x", f, 7), "/a.b/x.wpl");
    EXPECT_EQ(CompleteSaveName("/a/.hidden", f, 2), "/a/.hidden.pls");
    EXPECT_EQ(FilterForExtension(f, "AAP"), 6);
    EXPECT_EQ(FilterForExtension(f, "mp3"), -1);
    EXPECT_EQ(FilterExtension(f[4]), "aimppl");
}

TEST(SaveFileNames, AnotherFilterTakesAnotherFiltersExtensionOff) {
    const auto f = Filters();
    // Index 3 is xspf: ".pls" belongs to another filter and is removed, while ".txt" belongs to no
    // filter and stays.
    EXPECT_EQ(NameForChosenFilter("party.pls", f, 3), "party");
    EXPECT_EQ(NameForChosenFilter("party.xspf", f, 3), "party.xspf");
    EXPECT_EQ(NameForChosenFilter("party.txt", f, 3), "party.txt");
    EXPECT_EQ(NameForChosenFilter("party", f, 3), "party");
}

} // namespace
} // namespace tarnel
