/*
 * Tests parsing and lookup of the numbered text tables held in Qt resources, choosing a language
 * from the UI language list, and Fill, which replaces placeholder tokens.
 */
#include "base/string_table.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// A resource that fails to open only marks the test failed, and it parses as an empty table.
QHash<int, QString> Table(const char* resource) {
    QFile f(QString::fromLatin1(resource));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << resource;
    return StringTable::parse(f.readAll());
}

TEST(StringTable, GermanAndEnglishHoldTheSameIds) {
    const auto en = Table(":/lang/en/strings.tsv");
    const auto de = Table(":/lang/de/strings.tsv");
    ASSERT_GT(en.size(), 300);
    QList<int> enIds = en.keys(), deIds = de.keys();
    std::sort(enIds.begin(), enIds.end());
    std::sort(deIds.begin(), deIds.end());
    EXPECT_EQ(enIds, deIds);
    // Placeholders must survive translation, or a filled text loses its value.
    for (auto it = en.cbegin(); it != en.cend(); ++it) {
        const QString& english = it.value();
        const QString german = de.value(it.key());
        // Each $ starts a token: a following letter makes it two characters, such as $A, and
        // otherwise the token is the bare $, as at the end of "Loading song...\r$". Each token
        // must reappear in the German text.
        for (qsizetype i = english.indexOf(u'$'); i >= 0; i = english.indexOf(u'$', i + 1)) {
            const QString token = english.mid(i, i + 1 < english.size() && english[i + 1].isLetter() ? 2 : 1);
            EXPECT_TRUE(german.contains(token)) << it.key() << " lacks " << token.toStdString();
        }
    }
}

TEST(StringTable, LookupFallsBackToEnglishThenToTheNumber) {
    StringTable german;
    german.load(Language::German);
    // An id that neither table holds comes back as # followed by its number.
    EXPECT_EQ(german.text(27), "#27");
    EXPECT_EQ(german.text(2799), "#2799");
    EXPECT_NE(german.text(1000), german.english().value(1000)) << "German caption expected";
    StringTable english;
    english.load(Language::English);
    EXPECT_EQ(english.text(1000), "Tarnel (Stopped)");
    EXPECT_EQ(english.text(1021), "Loading song...\r$");
}

TEST(StringTable, ParseEscapesAndEmptyEntries) {
    // Only the first tab separates id from text, so row 3 keeps x\ty. Rows with an empty text or a
    // non-numeric id such as bad are dropped. The escapes \t, \\, \r and \n become tab, backslash,
    // CR and LF.
    const auto t = StringTable::parse("1\ta\\tb\\\\n\\r\\n\r\n2\t\n3\tx\ty\nbad\tz\n");
    EXPECT_EQ(t.value(1), "a\tb\\n\r\n");
    EXPECT_FALSE(t.contains(2)); // empty counts as missing
    EXPECT_EQ(t.value(3), "x\ty");
    EXPECT_EQ(t.size(), 2);
}

TEST(StringTable, LanguageFromTheFirstUiLanguage) {
    EXPECT_EQ(ChooseLanguage({"de-DE", "en-US"}), Language::German);
    EXPECT_EQ(ChooseLanguage({"de"}), Language::German);
    EXPECT_EQ(ChooseLanguage({"en-US", "de-DE"}), Language::English);
    EXPECT_EQ(ChooseLanguage({}), Language::English);
}

TEST(Fill, ReplacesNamedTokensOnceLeftToRight) {
    // Replacement text is not scanned again, so the $T inside "Artist $T" survives. Tokens are
    // case-sensitive, so $l stays as it is.
    EXPECT_EQ(Fill("$A - $T", {{u"$A", "Artist $T"}, {u"$T", "Title"}}), "Artist $T - Title");
    EXPECT_EQ(Fill("$L and $l", {{u"$L", "up"}}), "up and $l");
    EXPECT_EQ(Fill("Loading song...\r$", {{u"$", "a.mp3"}}), "Loading song...\ra.mp3");
    EXPECT_EQ(Fill("cost $5", {{u"$T", "x"}}), "cost $5");
    EXPECT_EQ(Fill("$", {}), "$");
    EXPECT_EQ(Fill("$Tx", {{u"$", "v"}}), "vTx");
}

} // namespace
} // namespace tarnel
