/*
 * Text helpers and a line-keeping editor for freedesktop key files such as desktop entries and
 * mimeapps.list. KeyFile holds the file as a list of lines: a group is found by its first header
 * line matching after trimming, it runs until the next line that starts with '[', and a key is
 * found by the text before its first '='. Each edit touches only the line it concerns or appends,
 * so other groups, comments and blank lines come back unchanged from text(). The free functions
 * quote Exec arguments, escape values, strip accelerator marks and split or join ';' lists.
 */
#include "shell/desktop_entries.h"

namespace tarnel {

// Escaping runs in two layers in this order, Exec quoting first and key file doubling after; a"b
// becomes "a\"b" and then "a\\"b".
std::optional<QString> QuotedExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Any control character, tab and line breaks included, rejects the whole argument instead
        // of being escaped.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The key file level: every backslash doubled; a literal % escaped for the field codes.
    quoted.replace(u'\\', QLatin1String("\\\\"));
    quoted.replace(u'%', QLatin1String("%%"));
    return quoted;
}

// Only backslash, newline, carriage return and tab are escaped; a value with a tab between a and b
// becomes a, backslash, t, b.
QString KeyFileValue(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else
            out += c;
    }
    return out;
}

QString WithoutAccelerator(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A single & is dropped and the character after it kept; && yields one & by skipping the
        // second; a trailing & is dropped.
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

KeyFile::KeyFile(const QString& text) {
    // Empty text gives no lines; a final newline would leave an empty last element, which is
    // dropped so text() adds exactly one newline back.
    if (!text.isEmpty())
        m_lines = text.split(u'\n');
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
}

QString KeyFile::text() const {
    // No lines gives an empty string; otherwise every line, the last included, ends in a newline.
    return m_lines.isEmpty() ? QString() : m_lines.join(u'\n') + u'\n';
}

int KeyFile::groupStart(const QString& group) const {
    const QString header = u'[' + group + u']';
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].trimmed() == header)
            return i;
    return -1;
}

int KeyFile::groupEnd(int start) const {
    // The returned index is one past the group's last line: the next header's line or the line
    // count.
    int i = start + 1;
    while (i < m_lines.size() && !m_lines[i].trimmed().startsWith(u'['))
        ++i;
    return i;
}

int KeyFile::keyLine(const QString& group, const QString& key) const {
    const int start = groupStart(group);
    if (start < 0)
        return -1;
    const int end = groupEnd(start);
    for (int i = start + 1; i < end; ++i) {
        const QString& line = m_lines[i];
        const qsizetype eq = line.indexOf(u'=');
        // A key needs a non-empty name before '=' on a line not starting with '#'; for a repeated
        // key the first line wins.
        if (eq > 0 && !line.startsWith(u'#') && line.left(eq).trimmed() == key)
            return i;
    }
    return -1;
}

std::optional<QString> KeyFile::value(const QString& group, const QString& key) const {
    const int i = keyLine(group, key);
    if (i < 0)
        return std::nullopt;
    // The value is all text after the first '=', trimmed, so a=b=c gives b=c.
    return m_lines[i].mid(m_lines[i].indexOf(u'=') + 1).trimmed();
}

void KeyFile::setValue(const QString& group, const QString& key, const QString& value) {
    // The line is written as key=value without spaces and replaces an existing key line where it
    // stands.
    const QString line = key + u'=' + value;
    if (const int i = keyLine(group, key); i >= 0) {
        m_lines[i] = line;
        return;
    }
    int start = groupStart(group);
    if (start < 0) {
        // A missing group is appended at the end, after one blank line when the last line has
        // content.
        if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + group + u']');
        m_lines.append(line);
        return;
    }
    // After the group's last key, before the blank lines that part it from the next group.
    int end = groupEnd(start);
    while (end > start + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

void KeyFile::remove(const QString& group, const QString& key) {
    if (const int i = keyLine(group, key); i >= 0)
        m_lines.removeAt(i);
}

void KeyFile::removeGroupIfEmpty(const QString& group) {
    const int start = groupStart(group);
    if (start < 0)
        return;
    const int end = groupEnd(start);
    // Lines that are blank or start with '#' do not keep the group; any other line does.
    for (int i = start + 1; i < end; ++i)
        if (!m_lines[i].trimmed().isEmpty() && !m_lines[i].startsWith(u'#'))
            return;
    m_lines.remove(start, end - start);
    // The blank line that parted it from the group before goes with it.
    if (start > 0 && m_lines[start - 1].trimmed().isEmpty() &&
        (start == m_lines.size() || m_lines[start].trimmed().isEmpty()))
        m_lines.removeAt(start - 1);
}

QStringList ListEntries(const QString& value) {
    QStringList entries;
    // Each entry is trimmed and blank entries are dropped, so ";;a; " gives just a.
    for (const QString& e : value.split(u';'))
        if (!e.trimmed().isEmpty())
            entries.append(e.trimmed());
    return entries;
}

QString ListValue(const QStringList& entries) {
    // Every entry gets a trailing ';', as in a;b;, and an empty list gives an empty string.
    return entries.isEmpty() ? QString() : entries.join(u';') + u';';
}

} // namespace tarnel
