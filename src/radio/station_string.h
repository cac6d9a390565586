#pragma once

#include <QString>

namespace tarnel {

// The one string that describes a stream: its address, a CR, the caption, a CR, the homepage.
struct StationString {
    QString address;
    QString caption;
    QString homepage;

    // Line feeds are dropped; a CR beyond the second belongs to the homepage and is dropped too.
    static StationString parse(const QString& text);
    // The address, then the caption when it is not empty, then the homepage when both are not empty.
    QString join() const;
};

} // namespace tarnel
