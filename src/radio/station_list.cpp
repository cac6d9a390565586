#include "radio/station_list.h"

#include <algorithm>

namespace tarnel {

int StationList::add(const QString& caption, const QString& address, const QString& homepage) {
    if (full())
        return -1;
    Station s{caption.trimmed(), address.trimmed(), homepage};
    if (s.address.isEmpty())
        return -1;
    if (s.caption.isEmpty())
        s.caption = s.address;
    const QString key = s.caption.toLower();
    // Before the first station whose caption sorts above the new one: equal captions keep their order. The
    // list is kept sorted, so a binary search finds the place (a long list read from a playlist stays quick).
    const auto at = std::upper_bound(
        m_stations.begin(), m_stations.end(), key,
        [](const QString& newKey, const Station& other) { return newKey < other.caption.toLower(); });
    const auto placed = m_stations.insert(at, std::move(s));
    return static_cast<int>(placed - m_stations.begin());
}

void StationList::removeAt(int index) {
    if (index >= 0 && index < size())
        m_stations.erase(m_stations.begin() + index);
}

} // namespace tarnel
