#pragma once

#include "base/unique_fd.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace tarnel {

// Reads what waits on a non-blocking inotify descriptor, handing each batch of records to `apply`, until
// nothing more waits.
void ReadPendingEvents(int fd, const std::function<void(std::span<const char>)>& apply);

// Change notifications for a few folders (not their subfolders): files or folders created, deleted or
// renamed inside. One inotify instance for all of them, read without waiting when the owner checks; a
// folder that cannot be watched, or that went away, never fires.
class FolderChangeWatch {
public:
    FolderChangeWatch();

    bool valid() const { return m_fd.valid(); }
    // Starts watching `folder`; its monitor number, or -1 when it cannot be watched.
    int add(const QString& folder);
    // The monitors that fired since the last check, each once, ascending. They stay armed.
    std::vector<int> poll();

private:
    UniqueFd m_fd;
    std::vector<int> m_watches; // monitor number -> watch descriptor, -1 when invalid
};

} // namespace tarnel
