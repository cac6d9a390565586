#pragma once

#include "base/unique_fd.h"

#include <QString>
#include <span>
#include <unordered_map>
#include <vector>

namespace tarnel {

// Change notifications for whole folder trees: a monitor per tree fires when a file or folder anywhere in it
// is created, deleted or renamed, or when the tree's folder itself goes. All monitors share one inotify
// instance with a watch on every folder of every tree (links are never followed). Nothing is read between
// checks: poll() collects what the system queued since the last one, so many changes fire a monitor once.
class TreeChangeWatch {
public:
    struct Monitor {
        QString root;
        int rootWatch = -1;
        bool valid = false;      // a tree that could not be watched, or that went away, never fires
        bool incomplete = false; // the system's watch limit was reached inside the tree
        int watches = 0;
    };

    TreeChangeWatch();

    // Watches the tree under `root`. The new monitor's number; it is invalid when `root` cannot be watched.
    int add(const QString& root);
    // Closes every monitor.
    void clear();
    // Closes one monitor (it stays in the list, invalid) and watches its tree again.
    void close(int i);
    void reopen(int i);
    int count() const { return static_cast<int>(m_monitors.size()); }
    const Monitor& monitor(int i) const { return m_monitors[static_cast<std::size_t>(i)]; }
    // The monitors that fired since the last poll, each once, ascending. They stay armed.
    std::vector<int> poll();

    // Applies a buffer of inotify events: marks fired monitors (`fired` holds one flag per monitor) and
    // invalidates monitors whose root watch went away. A lost-events record fires every valid monitor.
    static void ApplyEvents(std::span<const char> events, const std::unordered_map<int, int>& monitorOfWatch,
                            std::vector<Monitor>& monitors, std::vector<char>& fired);

private:
    void watchTree(Monitor& m, int index);

    UniqueFd m_fd;
    std::vector<Monitor> m_monitors;
    std::unordered_map<int, int> m_monitorOfWatch; // watch descriptor -> monitor number
};

} // namespace tarnel
