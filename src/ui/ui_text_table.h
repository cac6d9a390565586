#pragma once

#include "base/string_table.h"

#include <QHash>
#include <QString>

namespace tarnel {

// The texts of menus and dialogs by key ("D2000/caption", "D2000/2090", "M1000/P0"), one table per language
// with English as the fallback.
class UiTextTable {
public:
    void load(Language language);
    // "key<TAB>text" lines with the escapes \n \r \t \\; empty texts count as missing.
    static QHash<QString, QString> parse(const QByteArray& tsv);
    // Active language, then English, then "#" + key.
    QString text(const QString& key) const;
    bool has(const QString& key) const { return m_active.contains(key) || m_english.contains(key); }
    Language language() const { return m_language; }

private:
    Language m_language = Language::English;
    QHash<QString, QString> m_active;
    QHash<QString, QString> m_english;
};

// A text as a label or message box shows it: CR LF and lone CR become the line breaks Qt draws.
QString ShownText(QString text);

} // namespace tarnel
