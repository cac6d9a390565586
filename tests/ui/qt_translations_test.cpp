/*
 * Checks that installing the German Qt translations changes both the key names from LayoutKeyName
 * and Qt's standard button texts, that asking for English installs nothing and returns false, and
 * that removing the installed translators brings back the English texts.
 */
#include "ui/local_keys.h"
#include "ui/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Windows key codes of the keys whose names differ in German.
constexpr int kLeft = 0x25;
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;

// A new button box on each call, so the text is taken from whichever translators are installed at
// that moment.
QString CancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslations, GermanKeyNamesAndStandardButtonsOnlyInGerman) {
    EXPECT_FALSE(InstallQtTranslations(*qApp, Language::English));
    EXPECT_EQ(LayoutKeyName(kLeft), "Left");
    EXPECT_EQ(CancelText(), "Cancel");

    // The assert stops the test here when the German file cannot be loaded, since every check
    // below would then fail for the same reason.
    ASSERT_TRUE(InstallQtTranslations(*qApp, Language::German)) << "qtbase_de.qm is missing";
    EXPECT_EQ(LayoutKeyName(kLeft), "Links");
    EXPECT_EQ(LayoutKeyName(kInsert), "Einfg");
    EXPECT_EQ(LayoutKeyName(kDelete), "Entf");
    EXPECT_EQ(CancelText(), "Abbrechen");

    // Taking the application's direct child translators away undoes the German install, so later
    // tests in the same program see English again; the check after the loop relies on the
    // installed translators being direct children of qApp.
    for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
        QCoreApplication::removeTranslator(t);
    EXPECT_EQ(LayoutKeyName(kLeft), "Left");
}

} // namespace
} // namespace tarnel
