#pragma once

#include <QString>
#include <QStringView>

namespace tarnel {

// Every file the program writes is read line by line, so no value may carry a raw CR or LF: a name like
// "x<LF>#Dir=0,evil.mp3" would otherwise come back as a second line, a tag of its own.
//
// A path (it starts with "/") that holds a line break is written as a file URL, "file:///m/a%0Ab.mp3",
// which percent-encodes the break (and "%" and "#"), is never taken for a tag and is what other programs
// reading a playlist expect of a location anyway; FromOneLine turns it back into the path. Any other text
// with a line break has each break replaced by a space.
QString ToOneLine(const QString& text);
// A value read from one line: a file URL becomes its local path, anything else stays as it is.
QString FromOneLine(QStringView text);
// For lines nobody reads back (logs, the terminal): CR and LF become the visible "%0D" and "%0A".
QString EscapeLineBreaks(const QString& text);

inline bool HasLineBreak(QStringView text) {
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n')
            return true;
    return false;
}

} // namespace tarnel
