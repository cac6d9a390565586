#pragma once

#include <QString>
#include <vector>

namespace tarnel {

// A favourite internet radio station.
struct Station {
    QString caption;
    QString address;
    QString homepage;

    bool operator==(const Station&) const = default;
};

// The favourite stations, kept sorted by caption (case-insensitively); stations with equal captions stay in
// the order they were added. They live in the own playlist file.
class StationList {
public:
    static constexpr int kMaxStations = 2048;

    // Adds a station at its sorted place. The address and caption are trimmed; an empty caption becomes the
    // address. Returns the new index, or -1 when the list is full or the address is empty.
    int add(const QString& caption, const QString& address, const QString& homepage);
    void removeAt(int index);
    void clear() { m_stations.clear(); }

    int size() const { return static_cast<int>(m_stations.size()); }
    bool empty() const { return m_stations.empty(); }
    bool full() const { return size() >= kMaxStations; }
    const Station& at(int index) const { return m_stations[static_cast<std::size_t>(index)]; }
    const std::vector<Station>& stations() const { return m_stations; }

private:
    std::vector<Station> m_stations;
};

} // namespace tarnel
