#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tarnel {

// One argument of a desktop entry's Exec line, quoted by the Desktop Entry rules: in double quotes, with
// " ` $ \ escaped, then \ doubled for the key file and % written as %%. Nothing for a text with a line break
// or another control character, which no Exec line can carry safely.
std::optional<QString> QuotedExecArgument(const QString& argument);

// A key file value as a desktop entry or mimeapps.list holds it: \ doubled, line breaks and tabs escaped.
QString KeyFileValue(const QString& text);

// A caption without its accelerator mark ("Open with &Tarnel" -> "Open with Tarnel"; "&&" stays one "&").
QString WithoutAccelerator(const QString& caption);

// The lines of a key file (desktop entry, mimeapps.list), kept as written so that another program's groups
// and comments survive a rewrite. Group and key names are compared exactly.
class KeyFile {
public:
    explicit KeyFile(const QString& text = {});
    QString text() const;
    std::optional<QString> value(const QString& group, const QString& key) const;
    void setValue(const QString& group, const QString& key, const QString& value);
    void remove(const QString& group, const QString& key);
    // Drops a group that holds no key any more.
    void removeGroupIfEmpty(const QString& group);

private:
    int groupStart(const QString& group) const;
    int groupEnd(int start) const;
    int keyLine(const QString& group, const QString& key) const;

    QStringList m_lines;
};

// The entries of a ";"-separated list value ("a.desktop;b.desktop;").
QStringList ListEntries(const QString& value);
QString ListValue(const QStringList& entries);

} // namespace tarnel
