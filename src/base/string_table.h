#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <utility>

namespace tarnel {

enum class Language { English, German };

// German when the desktop's first user-interface language is German, else English.
Language ChooseLanguage(const QStringList& uiLanguages);

// The numbered program texts of one language, with English as the fallback.
class StringTable {
public:
    // Reads the tables compiled into the program.
    void load(Language language);
    // Parses "id<TAB>text" lines with the escapes \n \r \t \\; empty texts count as missing.
    static QHash<int, QString> parse(const QByteArray& tsv);

    // The text of `id`: active language, then English, then "#" + id.
    QString text(int id) const;
    Language language() const { return m_language; }
    const QHash<int, QString>& active() const { return m_active; }
    const QHash<int, QString>& english() const { return m_english; }

private:
    Language m_language = Language::English;
    QHash<int, QString> m_active;
    QHash<int, QString> m_english;
};

using Placeholder = std::pair<QStringView, QString>;

// Replaces "$" + letter tokens (case-sensitive) named in `values`, left to right in one pass; a bare "$" is
// replaced only when `values` names u"$". Inserted values are never scanned again.
QString Fill(const QString& text, std::initializer_list<Placeholder> values);

} // namespace tarnel
