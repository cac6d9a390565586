#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

// The command line in the form the rest of the program reads it. A switch argument starts with "--", is
// longer than two characters and comes before a bare "--". Switches are found by substring search in the
// switch line (so "--nosavelistmenu" also counts as "--nosavelist"), but only in switch arguments: a path
// containing
// "/PLAY" never switches anything on.
class CommandLine {
public:
    CommandLine() = default;
    explicit CommandLine(QStringList arguments);

    // Adds the lines of the command file, one argument per trimmed non-empty line.
    void appendCommandFileLines(const QStringList& lines);

    const QStringList& arguments() const { return m_args; }
    // The arguments joined with blanks, as typed (for logs).
    const QString& typed() const { return m_typed; }
    // The switch arguments, upper-cased, joined with one blank; values of --base= and --loadtimer= cut off.
    const QString& switchLine() const { return m_switchLine; }
    bool isEmpty() const { return m_args.isEmpty(); }

    // `name` without the leading "--", any case: HasSwitch("PLAY").
    bool hasSwitch(QStringView name) const;
    // The first argument that is not a switch argument, verbatim; empty if none.
    QString firstArgument() const;
    // The value after "--NAME" + separator (e.g. "BASE=" or "LOADTIMER:") in the first switch argument that
    // carries it, taken from the argument as typed. Returns a null string when no argument has it.
    QString switchValue(QStringView nameWithSeparator) const;
    // Option codes after "--NAME:" (e.g. "SET"), from the switch line up to the next blank, lower-cased.
    QString optionCodes(QStringView name) const;

    bool isSwitchArgument(int index) const;

private:
    void rebuild();

    QStringList m_args;
    QString m_typed;
    QString m_switchLine;
    int m_switchEnd = 0; // index of a bare "--" (switches end there), or the argument count
};

} // namespace tarnel
