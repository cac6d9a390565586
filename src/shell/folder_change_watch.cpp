/*
 * Watches folders through one non-blocking inotify descriptor. add registers a folder and hands
 * out its position in m_watches as the monitor number. poll drains every queued record, maps each
 * record's watch descriptor back to that position, and returns the positions that saw a change.
 * When the kernel drops a folder's watch, the folder keeps its number, but its entry becomes -1
 * and never matches again.
 */
#include "shell/folder_change_watch.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tarnel {

namespace {

// Names created, deleted or renamed, and the folder itself going away. Links are not followed, so a link to
// a large tree costs nothing.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

} // namespace

FolderChangeWatch::FolderChangeWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

int FolderChangeWatch::add(const QString& folder) {
    if (!m_fd.valid() || folder.isEmpty())
        return -1;
    const QByteArray path = QFile::encodeName(folder);
    // Adding a folder that is already watched yields the same descriptor; events then credit only
    // the first monitor holding it, because poll finds the first match.
    const int wd = inotify_add_watch(m_fd.get(), path.constData(), kMask);
    if (wd < 0)
        return -1;
    m_watches.push_back(wd);
    return static_cast<int>(m_watches.size()) - 1;
}

void ReadPendingEvents(int fd, const std::function<void(std::span<const char>)>& apply) {
    // The kernel hands out only whole records per read, so each batch given to apply starts and
    // ends on record boundaries; the alignment suits the record header.
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: nothing more waits
        }
        apply(std::span<const char>(buffer.data(), static_cast<std::size_t>(n)));
    }
}

std::vector<int> FolderChangeWatch::poll() {
    std::vector<bool> fired(m_watches.size(), false);
    if (m_fd.valid()) {
        ReadPendingEvents(m_fd.get(), [&](std::span<const char> events) {
            const auto n = static_cast<ssize_t>(events.size());
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                inotify_event event{};
                // The header is copied out rather than cast, because a later record's header need
                // not be aligned; each record is the header plus len bytes of name.
                std::memcpy(&event, events.data() + at, sizeof event);
                at += static_cast<ssize_t>(sizeof event + event.len);
                if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    // Events were lost: any folder may have changed.
                    for (std::size_t i = 0; i < m_watches.size(); ++i)
                        fired[i] = m_watches[i] >= 0;
                    continue;
                }
                const auto it = std::find(m_watches.begin(), m_watches.end(), event.wd);
                if (it == m_watches.end())
                    continue;
                const auto index = static_cast<std::size_t>(it - m_watches.begin());
                if ((event.mask & (IN_IGNORED | IN_UNMOUNT)) != 0)
                    *it = -1; // the watch is gone with its folder
                else
                    fired[index] = true;
            }
        });
    }
    std::vector<int> result;
    for (std::size_t i = 0; i < fired.size(); ++i)
        if (fired[i])
            result.push_back(static_cast<int>(i));
    return result;
}

} // namespace tarnel
