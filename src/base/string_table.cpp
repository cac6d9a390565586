/*
 * Loads the numbered program texts from "id<TAB>text" resources compiled into the program. English
 * is always loaded as the fallback, beside the active language. text() looks an id up in the
 * active table, then in English, then returns "#id". Fill substitutes "$" + letter placeholders in
 * a text fetched that way.
 */
#include "base/string_table.h"

#include <QFile>

namespace tarnel {

Language ChooseLanguage(const QStringList& uiLanguages) {
    // Only the first language is checked, case-insensitively by prefix, so "de-AT" or "DE" selects
    // German, and "en-US" followed by "de" does not.
    if (!uiLanguages.isEmpty() && uiLanguages.first().startsWith(QLatin1String("de"), Qt::CaseInsensitive))
        return Language::German;
    return Language::English;
}

namespace {

QString Unescape(QStringView raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash at the very end of the value is kept as it stands.
        if (c != u'\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const QChar n = raw[++i];
        switch (n.unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'\\':
            out += u'\\';
            break;
        // An unknown escape keeps both characters: "\x" stays "\x".
        default:
            out += c;
            out += n;
        }
    }
    return out;
}

QHash<int, QString> LoadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return StringTable::parse(file.readAll());
}

} // namespace

QHash<int, QString> StringTable::parse(const QByteArray& tsv) {
    QHash<int, QString> table;
    const QString text = QString::fromUtf8(tsv);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const auto tab = line.indexOf(u'\t');
        // Lines with no tab, or with a tab as the first character (no id), are skipped.
        if (tab <= 0)
            continue;
        bool ok = false;
        // A non-numeric first field, such as a heading line, makes the line ignored.
        const int id = line.left(tab).toInt(&ok);
        if (!ok)
            continue;
        QString value = Unescape(line.mid(tab + 1));
        // An empty text is left out so the English text shows instead. A repeated id replaces the
        // earlier one.
        if (!value.isEmpty())
            table.insert(id, value);
    }
    return table;
}

void StringTable::load(Language language) {
    m_language = language;
    m_english = LoadResource(QStringLiteral(":/lang/en/strings.tsv"));
    // For English the active table is the same English table, so the fallback never finds anything
    // different.
    m_active =
        language == Language::German ? LoadResource(QStringLiteral(":/lang/de/strings.tsv")) : m_english;
}

QString StringTable::text(int id) const {
    if (auto it = m_active.constFind(id); it != m_active.constEnd())
        return *it;
    if (auto it = m_english.constFind(id); it != m_english.constEnd())
        return *it;
    return QLatin1Char('#') + QString::number(id);
}

QString Fill(const QString& text, std::initializer_list<Placeholder> values) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'$') {
            out += text[i];
            continue;
        }
        bool replaced = false;
        // The token is always two characters, "$" plus one letter, so only names of that form in
        // `values` can match.
        if (i + 1 < text.size() && text[i + 1].isLetter()) {
            const QStringView token = QStringView(text).mid(i, 2);
            for (const auto& [name, value] : values) {
                if (name == token) {
                    out += value;
                    // Skips the letter, which has been consumed with the "$".
                    ++i;
                    replaced = true;
                    break;
                }
            }
        }
        if (replaced)
            continue;
        // When "$" is not followed by a named token, a u"$" entry replaces only the dollar sign:
        // with {u"$", "€"}, "$x" becomes "€x". Without such an entry both characters are kept, so
        // "$m" stays "$m".
        for (const auto& [name, value] : values) {
            if (name == u"$") {
                out += value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += u'$';
    }
    return out;
}

} // namespace tarnel
