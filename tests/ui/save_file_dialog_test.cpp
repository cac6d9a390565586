// The save requester driven as a user would: the filter and name it starts with, another filter
// taking another filter's extension off the typed name, and OK running the request's check, which may keep
// it open.
#include "ui/ui_shell.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Eight filters in a fixed order, each with one pattern: index 1 is m3u, 2 is pls and 3 is xspf.
std::vector<FileFilter> Filters() {
    std::vector<FileFilter> filters;
    for (const char* ext : {"m3u8", "m3u", "pls", "xspf", "aimppl", "plc", "aap", "wpl"})
        filters.push_back(
            {QLatin1String(ext) + QLatin1String(" playlist"), {QStringLiteral("*.") + QLatin1String(ext)}});
    return filters;
}

TEST(SaveFileDialog, StartsWithTheRequestedFilterAndName) {
    QTemporaryDir dir;
    SaveFileRequest request;
    request.title = QStringLiteral("Save playlist as");
    request.folder = dir.path();
    request.name = QStringLiteral("Party");
    request.filters = Filters();
    // Index 3 is the xspf filter, which the dialog reports back through chosenFilter.
    request.filter = 3;
    SaveFileDialog dialog(nullptr, request);
    ASSERT_NE(dialog.nameEdit(), nullptr);
    EXPECT_EQ(dialog.nameEdit()->text(), "Party");
    EXPECT_EQ(dialog.chosenFilter(), 3);
    EXPECT_EQ(dialog.windowTitle(), "Save playlist as");
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.nameFilters().size(), 8);

    dialog.nameEdit()->setText(QStringLiteral("party.xspf"));
    // Switching to the pls filter removes ".xspf", because that is another filter's extension.
    emit dialog.filterSelected(dialog.nameFilters()[2]);
    EXPECT_EQ(dialog.nameEdit()->text(), "party");
    dialog.nameEdit()->setText(QStringLiteral("party.txt"));
    // ".txt" belongs to no filter in the list, so switching filters leaves the name unchanged.
    emit dialog.filterSelected(dialog.nameFilters()[1]);
    EXPECT_EQ(dialog.nameEdit()->text(), "party.txt");
}

TEST(SaveFileDialog, OkRunsTheCheckAndClosesOnlyWhenItAgrees) {
    QTemporaryDir dir;
    QStringList checked;
    bool agree = false;
    SaveFileRequest request;
    request.folder = dir.path();
    request.filters = Filters();
    request.filter = 2;
    // The check gets the full path built from the folder and the typed name, together with the
    // filter index, and it may change the path; its return value decides whether the dialog
    // closes.
    request.accept = [&](QString& path, int filter) {
        checked << path + QLatin1Char(' ') + QString::number(filter);
        path += QLatin1String(".pls");
        return agree;
    };
    SaveFileDialog dialog(nullptr, request);
    dialog.nameEdit()->setText(QStringLiteral("mix"));
    QMetaObject::invokeMethod(&dialog, "accept");
    // The check saw dir/mix and filter 2, even though the name field held no extension.
    EXPECT_EQ(checked, QStringList({dir.path() + "/mix 2"}));
    // A refusal keeps the dialog open and leaves no chosen path.
    EXPECT_TRUE(dialog.chosenPath().isEmpty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    agree = true;
    // The check runs again on the typed name, so ".pls" is added once: the chosen path is mix.pls,
    // which is the path the check handed back.
    QMetaObject::invokeMethod(&dialog, "accept");
    EXPECT_EQ(dialog.chosenPath(), dir.path() + "/mix.pls");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace tarnel
