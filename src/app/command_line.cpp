/*
 * Keeps the program's arguments and, after each change, derives a typed line and an upper-cased
 * switch line. Only arguments before the first bare "--" count as switches. hasSwitch and
 * optionCodes search the switch line, while switchValue and firstArgument read the raw arguments,
 * so returned values keep their case.
 */
#include "app/command_line.h"

namespace tarnel {

namespace {

// Separators after which the rest of an argument is a path: a path must never fake a switch.
constexpr QStringView kPathValueSwitches[] = {u"--BASE=", u"--LOADTIMER=", u"--LOADTIMER:"};

} // namespace

CommandLine::CommandLine(QStringList arguments) : m_args(std::move(arguments)) {
    rebuild();
}

// Command-file lines are trimmed and empty ones dropped. They are appended after any existing
// "--", and anything after it is never a switch.
void CommandLine::appendCommandFileLines(const QStringList& lines) {
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            m_args.append(trimmed);
    }
    rebuild();
}

void CommandLine::rebuild() {
    m_typed = m_args.join(u' ');
    m_switchEnd = static_cast<int>(m_args.size());
    // m_switchEnd becomes the index of the first bare "--", or the argument count when there is
    // none.
    for (int i = 0; i < m_args.size(); ++i) {
        if (m_args[i] == QLatin1String("--")) {
            m_switchEnd = i;
            break;
        }
    }
    QStringList switches;
    for (int i = 0; i < m_switchEnd; ++i) {
        if (!isSwitchArgument(i))
            continue;
        QString upper = m_args[i].toUpper();
        // A switch that carries a path is cut right after its separator. For example,
        // "--BASE=/A/--PLAY" keeps only "--BASE=", so the path cannot make hasSwitch find PLAY.
        for (QStringView sep : kPathValueSwitches) {
            const auto at = upper.indexOf(sep);
            if (at >= 0) {
                upper.truncate(at + sep.size());
                break;
            }
        }
        switches.append(upper);
    }
    m_switchLine = switches.join(u' ');
}

bool CommandLine::isSwitchArgument(int index) const {
    if (index < 0 || index >= m_switchEnd)
        return false;
    const QString& a = m_args[index];
    // A switch needs text after the two dashes, so a bare "--" is never one.
    return a.size() > 2 && a.startsWith(QLatin1String("--"));
}

bool CommandLine::hasSwitch(QStringView name) const {
    // The match is a case-insensitive substring search in the switch line, so a name is also found
    // inside a longer switch, e.g. "PLAY" in "--PLAYLIST".
    return m_switchLine.contains(QLatin1String("--") + name.toString().toUpper());
}

QString CommandLine::firstArgument() const {
    for (int i = 0; i < m_args.size(); ++i) {
        if (i == m_switchEnd)
            continue; // the bare "--" itself
        if (!isSwitchArgument(i))
            return m_args[i];
    }
    return {};
}

QString CommandLine::switchValue(QStringView nameWithSeparator) const {
    const QString needle = QLatin1String("--") + nameWithSeparator.toString().toUpper();
    for (int i = 0; i < m_switchEnd; ++i) {
        if (!isSwitchArgument(i))
            continue;
        const auto at = m_args[i].toUpper().indexOf(needle);
        // The value is cut from the raw argument, so its case survives: "--base=/Music" gives
        // "/Music".
        if (at >= 0)
            return m_args[i].mid(at + needle.size());
    }
    return {};
}

QString CommandLine::optionCodes(QStringView name) const {
    const QString needle = QLatin1String("--") + name.toString().toUpper() + QLatin1Char(':');
    const auto at = m_switchLine.indexOf(needle);
    if (at < 0)
        return {};
    const auto start = at + needle.size();
    // The codes run up to the next space in the switch line and are lower-cased, so "--SORT:AB
    // --X" gives "ab".
    auto end = m_switchLine.indexOf(u' ', start);
    if (end < 0)
        end = m_switchLine.size();
    return m_switchLine.mid(start, end - start).toLower();
}

} // namespace tarnel
