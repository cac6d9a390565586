/*
 * Loads texts by key from the program's embedded resources, always English and also German when
 * chosen. parse() turns "key<TAB>text" lines into a hash, and text() looks a key up in the active
 * table, then in English.
 */
#include "ui/ui_text_table.h"

#include <QFile>

namespace tarnel {

namespace {

QString Unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end stays as it is; any other escaped character stands for
        // itself, so "\\" gives "\" and "\q" gives "q".
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out.append(text[i]);
            continue;
        }
        const QChar next = text[++i];
        out.append(next == u'n'   ? QChar(u'\n')
                   : next == u'r' ? QChar(u'\r')
                   : next == u't' ? QChar(u'\t')
                                  : next);
    }
    return out;
}

QHash<QString, QString> LoadResource(const QString& path) {
    QFile file(path);
    // A resource that cannot be opened gives an empty table, so lookups fall back to English or to
    // "#" + key.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return UiTextTable::parse(file.readAll());
}

} // namespace

QHash<QString, QString> UiTextTable::parse(const QByteArray& tsv) {
    QHash<QString, QString> table;
    for (const QByteArray& raw : tsv.split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        const auto tab = line.indexOf(u'\t');
        // No tab (-1) or a tab at 0 (empty key) skips the line; a later line with the same key
        // replaces the earlier one.
        if (tab <= 0)
            continue;
        const QString text = Unescape(QStringView(line).mid(tab + 1));
        if (!text.isEmpty())
            table.insert(line.left(tab), text);
    }
    return table;
}

void UiTextTable::load(Language language) {
    m_language = language;
    m_english = LoadResource(QStringLiteral(":/lang/en/ui.tsv"));
    // For any language but German the active table is the English one.
    m_active = language == Language::German ? LoadResource(QStringLiteral(":/lang/de/ui.tsv")) : m_english;
}

QString UiTextTable::text(const QString& key) const {
    if (const auto it = m_active.constFind(key); it != m_active.constEnd())
        return *it;
    if (const auto it = m_english.constFind(key); it != m_english.constEnd())
        return *it;
    // For example a key "M1000/P0" found in neither table gives "#M1000/P0".
    return u'#' + key;
}

QString ShownText(QString text) {
    // CR LF is replaced first; otherwise its CR would become one break and the LF a second one.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace tarnel
